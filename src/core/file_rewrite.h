#pragma once
// Replacing the content of a data file that is open and locked.

#include <QByteArray>
#include <QFileDevice>

namespace file_rewrite {

// Writes `replacement` over the whole of `file` (open for reading and
// writing, its lock held by the caller) and cuts it after. When the write
// fails midway, `original` (what the caller read) is written back, so the file
// is never left half written; then throws FileError.
void replace_content(QFileDevice &file, const QByteArray &original, const QByteArray &replacement);

}  // namespace file_rewrite
