// The one-time widening of an old five-column QR code file by the picker
// column. The file is treated as lines, never parsed into fields.

#include "data/qr_code_file.h"

#include "core/utf8.h"

#include <QStringList>

namespace qr_code_file {

namespace {

// The lines of `text`, each with its own line end ("\r\n", "\n" or "\r").
QStringList lines_with_ends(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\n' || text[i] == u'\r') {
            if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            lines.append(text.mid(start, i + 1 - start));
            start = i + 1;
        }
    }
    if (start < text.size())
        lines.append(text.mid(start));
    return lines;
}

}  // namespace

QByteArray widen(const QByteArray &content)
{
    // A byte-order mark stays part of the first line, so it is written back.
    const std::optional<QString> text = decode_utf8(content);
    if (!text)
        throw FileError(QStringLiteral("Die Datei ist kein gültiger UTF-8-Text"));
    QStringList lines = lines_with_ends(*text);
    if (lines.isEmpty())
        throw FileError(QStringLiteral("Die Datei ist leer und hat keine Kopfzeile"));

    if (lines.first().count(u';') == 4) {
        lines.first() = lines.first().trimmed() + QStringLiteral(";Abholer\n");
        for (qsizetype i = 1; i < lines.size(); ++i) {
            if (lines[i].count(u';') == 4)
                lines[i] = lines[i].trimmed() + QStringLiteral(";\n");
        }
    }
    return encode_utf8(lines.join(QString()));
}

void widen_file(const QString &path)
{
    LockedFile file = LockedFile::open(path, LockedFile::Access::Write);
    const QByteArray original = file.read_all();
    file.replace(original, widen(original));
}

}  // namespace qr_code_file
