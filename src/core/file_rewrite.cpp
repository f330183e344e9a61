/*
 * Overwrites an open file in place and, when that fails, puts the former bytes back through the
 * same helper before throwing, so that the exception can say whether the restore worked.
 */
#include "core/file_rewrite.h"

namespace file_rewrite {

namespace {

// The reason it failed; empty when all went in.
QString write_whole(QFileDevice &file, const QByteArray &bytes)
{
    // Without the seek, bytes written after the cut would start at the old read position and leave
    // a gap before them.
    if (!file.seek(0) || !file.resize(0))
        return file.errorString();
    const qint64 written = file.write(bytes);
    if (written < 0 || !file.flush())
        return file.errorString();
    if (written < bytes.size())
        return QStringLiteral("nur %1 von %2 Bytes geschrieben").arg(written).arg(bytes.size());
    return QString();
}

}  // namespace

RewriteError::RewriteError(const QString &file, const QString &reason, bool restored)
    : FileError(QStringLiteral("%1: Schreiben fehlgeschlagen (%2); der vorige Inhalt %3.")
                    .arg(file, reason,
                         restored ? QStringLiteral("ist wiederhergestellt")
                                  : QStringLiteral("konnte nicht wiederhergestellt werden"))),
      m_reason(reason),
      m_restored(restored)
{
}

void replace_content(QFileDevice &file, const QByteArray &original, const QByteArray &replacement)
{
    const QString reason = write_whole(file, replacement);
    if (reason.isEmpty())
        return;
    // The reason is already copied, so the first failure can be cleared before the second attempt
    // uses the same file object.
    file.unsetError();
    const bool restored = write_whole(file, original).isEmpty();
    throw RewriteError(file.fileName(), reason, restored);
}

}  // namespace file_rewrite
