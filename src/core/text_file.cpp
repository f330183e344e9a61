/*
 * Reads and writes whole text files in the system encoding, and defines FileError, the base of the
 * file exceptions. Line ends are converted on writing only; a text read on Windows keeps its
 * "\r\n".
 */
#include "core/text_file.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>

// Stored as UTF-8, which text() decodes again, so umlauts in messages survive the trip through
// what().
FileError::FileError(const QString &message) : std::runtime_error(message.toStdString()) {}

namespace text_file {

QString platform_line_end()
{
#ifdef Q_OS_WIN
    return QStringLiteral("\r\n");
#else
    return QStringLiteral("\n");
#endif
}

std::optional<QString> read_platform(const QString &path)
{
    QFile file(path);
    if (!file.exists())
        return std::nullopt;
    if (QFileInfo(path).isDir() || !file.open(QIODevice::ReadOnly))
        throw FileError(QStringLiteral("%1 kann nicht gelesen werden: %2").arg(path, file.errorString()));
    QStringDecoder decode(QStringConverter::System);
    QString text = decode(file.readAll());
    return text;
}

void write_platform(const QString &path, const QString &text)
{
    QString out = text;
    // Expects bare "\n" in `text`: on Windows "a\nb" becomes "a\r\nb".
    if (platform_line_end() != QLatin1String("\n"))
        out.replace(u'\n', platform_line_end());
    QStringEncoder encode(QStringConverter::System);
    const QByteArray bytes = encode(out);
    QFile file(path);
    // Opened (and so emptied) only once the bytes are ready.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw FileError(QStringLiteral("%1 kann nicht geschrieben werden: %2").arg(path, file.errorString()));
    // write() may only fill QFile's buffer; flush() brings out an error such as a full disk while
    // it can still be reported.
    if (file.write(bytes) != bytes.size() || !file.flush())
        throw FileError(QStringLiteral("%1 kann nicht geschrieben werden: %2").arg(path, file.errorString()));
}

}  // namespace text_file
