// Who collects with a code: the picker lookup and the picker save.

#include "data/qr_code_file.h"

#include "core/utf8.h"

namespace qr_code_file {

QString picker_name(const QString &path, const QString &code)
{
    LockedFile file = LockedFile::open(path, LockedFile::Access::ReadShared);
    const QByteArray bytes = file.read_all();
    file.close();
    const CsvTable rows = CsvTable::parse(decode_checked_utf8(bytes));
    for (qsizetype r = 0; r < rows.row_count(); ++r) {
        // A blank line parses to a row with no fields, so the count is checked before field 0 is
        // read. The first match ends the search even when it is short: with five fields, 5 > 5
        // fails and the answer is empty, whatever later rows with the same code hold.
        if (rows.field_count(r) > 0 && rows.field(r, kCodeUuid) == code)
            return rows.field_count(r) > kPicker ? rows.field(r, kPicker).toString() : QString();
    }
    return QString();
}

void save_picker(const QString &path, const std::optional<QString> &code, const QString &name)
{
    LockedFile file = LockedFile::open(path, LockedFile::Access::Write);
    const QByteArray original = file.read_all();
    CsvTable rows = CsvTable::parse(decode_checked_utf8(original));
    // Without a code the loop ends before its first row, yet the file is still written back below.
    for (qsizetype r = 0; code && r < rows.row_count(); ++r) {
        if (rows.field_count(r) == 0 || rows.field(r, kCodeUuid) != *code)
            continue;
        QStringList fields = rows.row(r);
        // A five-field row gets the name at index 5, where picker_name looks; a two-field row gets
        // it at index 2, where picker_name does not find it.
        if (fields.size() <= kPicker)
            fields.append(name);
        else
            fields[kPicker] = name;
        rows.replace_row(r, fields);
    }
    QString text;
    text.reserve(original.size() + name.size() + 64);
    rows.encode_rows(text, u"\n");
    rows = CsvTable();
    file.replace(original, encode_utf8(text));
}

}  // namespace qr_code_file
