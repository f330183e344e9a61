#pragma once
// Replacing the content of a data file that is open and locked.

#include "core/text_file.h"

#include <QByteArray>
#include <QFileDevice>

namespace file_rewrite {

// A rewrite that failed; the file holds its former content again when
// restored() says so.
class RewriteError : public FileError {
public:
    RewriteError(const QString &file, const QString &reason, bool restored);
    QString reason() const { return m_reason; }
    bool restored() const { return m_restored; }

private:
    QString m_reason;
    bool m_restored;
};

// Writes `replacement` over the whole of `file` (open for reading and
// writing, its lock held by the caller) and cuts it after. When the write
// fails midway, `original` (what the caller read) is written back, so the file
// is never left half written; then throws RewriteError.
void replace_content(QFileDevice &file, const QByteArray &original, const QByteArray &replacement);

}  // namespace file_rewrite
