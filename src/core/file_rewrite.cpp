#include "core/file_rewrite.h"

#include "core/text_file.h"

namespace file_rewrite {

namespace {

bool write_whole(QFileDevice &file, const QByteArray &bytes)
{
    return file.seek(0) && file.write(bytes) == bytes.size() && file.flush() && file.resize(bytes.size());
}

}  // namespace

void replace_content(QFileDevice &file, const QByteArray &original, const QByteArray &replacement)
{
    if (write_whole(file, replacement))
        return;
    const QString reason = file.errorString();
    write_whole(file, original);
    throw FileError(QStringLiteral("%1 kann nicht geschrieben werden: %2").arg(file.fileName(), reason));
}

}  // namespace file_rewrite
