#pragma once
// What a screen says, in place of its list, about a data file it could not
// read: one sentence that names the file (the file name part of its path as
// configured) and what to do. The reason's detail goes to log.txt as before.

#include "core/locked_file.h"

#include <QString>
#include <exception>

// The file has no header line, or its header lacks a column that is read by
// name. Its message begins with the path.
class HeaderError : public FileError {
public:
    // `column` empty: there is no header line at all.
    HeaderError(const QString &path, const QString &column = QString());
    QString column() const { return m_column; }

private:
    QString m_column;
};

namespace file_problem {

// How the screen reads the file again once another workstation lets go of it.
enum class Again {
    Reopen,   // by opening the view again
    Restart,  // by starting the program again (the statistics count once)
};

// The sentence for the failure `e` of a read of the file at `path`:
// not UTF-8 (NotUtf8Error), held by another workstation (LockError), missing
// (MissingFileError), no header or a missing column (HeaderError), anything
// else as unreadable.
QString text(const std::exception &e, const QString &path, Again again = Again::Reopen);

// The file has no header line.
QString no_header(const QString &path);
// The header of the file lacks `column`.
QString missing_column(const QString &path, const QString &column);
// config.ini names no such file; `what` is "Datenbankdatei" or "QR-Code-Datei".
QString no_path(const QString &what);

}  // namespace file_problem
