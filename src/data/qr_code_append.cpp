// The QR code creation's append of the new code's row.

#include "data/qr_code_file.h"

#include "core/utf8.h"

#include <QFileInfo>

namespace qr_code_file {

QStringList standard_header()
{
    return {QStringLiteral("UUID"),    QStringLiteral("Besitzer"), QStringLiteral("Ausgestellt"),
            QStringLiteral("UseDate"), QStringLiteral("Status"),   QStringLiteral("Abholer")};
}

void append_code(const QString &path, const QStringList &row)
{
    LockedFile file = LockedFile::open(path, LockedFile::Access::Write, LockedFile::Missing::Create);
    QString text;
    if (file.holds_no_text()) {
        text += csv::encode_row(standard_header());
    } else {
        const char last = file.last_byte();
        if (last != '\n' && last != '\r')
            text += QLatin1String("\r\n");
    }
    text += csv::encode_row(row);
    file.append(encode_utf8(text));
}

void check_before_append(const QString &path)
{
    if (!QFileInfo::exists(path))
        return;  // the append makes it
    try {
        LockedFile file = LockedFile::open(path, LockedFile::Access::ReadShared);
        file.read_all();  // UTF-8, or it throws
    } catch (const MissingFileError &) {
        // Gone meanwhile: the append makes it.
    }
}

}  // namespace qr_code_file
