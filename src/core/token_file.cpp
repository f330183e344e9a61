/*
 * Stores the token under a relative name, so write() and read() meet in the same file only while
 * the working directory stays the same.
 */
#include "core/token_file.h"

#include "core/text_file.h"

#include <QFile>
#include <QStringEncoder>

namespace token_file {

void write(const std::optional<QString> &token)
{
    constexpr auto owner_only = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    QFile file(kFileName);
    // A new file is created owner-only; an older one is narrowed before the
    // token goes in.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate, owner_only))
        throw FileError(QStringLiteral("%1 kann nicht geschrieben werden: %2").arg(kFileName, file.errorString()));
    // The permissions given to open() apply only to a file it creates; this covers one that
    // existed before.
    if (!file.setPermissions(owner_only))
        throw FileError(QStringLiteral("%1: Rechte nicht setzbar: %2").arg(kFileName, file.errorString()));
    // Checked after the truncation on purpose: the former token is gone even when the answer
    // brought none.
    if (!token)
        throw FileError(QStringLiteral("Die Antwort enthält kein Token (jwt)"));
    QStringEncoder encode(QStringConverter::System);
    const QByteArray bytes = encode(*token);
    if (file.write(bytes) != bytes.size() || !file.flush())
        throw FileError(QStringLiteral("%1 kann nicht geschrieben werden: %2").arg(kFileName, file.errorString()));
}

std::optional<QString> read()
{
    const auto text = text_file::read_platform(kFileName);
    if (!text)
        return std::nullopt;
    // An empty file gives an empty string, not none; none means only that there is no file.
    return text->trimmed();
}

}  // namespace token_file
