#pragma once
// Whole text files in the platform's text encoding (UTF-8 here, the ANSI code
// page on Windows) with the platform's line end.

#include <QString>
#include <optional>
#include <stdexcept>

class FileError : public std::runtime_error {
public:
    explicit FileError(const QString &message);
    QString text() const { return QString::fromUtf8(what()); }
};

namespace text_file {

// "\r\n" on Windows, "\n" elsewhere.
QString platform_line_end();

// The file's text decoded from the platform encoding; none when there is no
// such file. Throws FileError when it exists but cannot be read.
std::optional<QString> read_platform(const QString &path);

// Replaces the file's content with `text`, "\n" turned into the platform line
// end and encoded in the platform encoding. Throws FileError; a file that
// cannot be opened for writing keeps its former content.
void write_platform(const QString &path, const QString &text);

}  // namespace text_file
