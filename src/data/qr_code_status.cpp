// The status refresh's read and rewrite of the QR code file.

#include "data/qr_code_file.h"

#include "core/utf8.h"
#include "data/file_problem.h"

namespace qr_code_file {

namespace {

// Refusing a file without text before parsing gives both callers a header row, which they take
// without checking the row count.
CsvTable parse(const QByteArray &bytes, const QString &path)
{
    if (holds_no_text(bytes))
        throw HeaderError(path);
    return CsvTable::parse(decode_checked_utf8(bytes));
}

FileError no_data_rows(const QString &path)
{
    return FileError(QStringLiteral("%1: Die Datei enthält keine Datenzeilen.").arg(path));
}

}  // namespace

StatusRows read_status_rows(const QString &path)
{
    LockedFile file = LockedFile::open(path, LockedFile::Access::Read);
    const QByteArray bytes = file.read_all();
    // The lock is given up before the parsing, which works on the bytes already read.
    file.close();
    CsvTable table = parse(bytes, path);
    StatusRows read;
    read.header = table.take_first_row();
    for (qsizetype r = 0; r < table.row_count(); ++r) {
        if (table.field_count(r) > 0)
            read.rows.append(table.row(r));
    }
    return read;
}

void rewrite_status(const QString &path, const StatusChanges &changes)
{
    LockedFile file = LockedFile::open(path, LockedFile::Access::Write);
    const QByteArray original = file.read_all();
    CsvTable table = parse(original, path);
    const QStringList header = table.row(0);
    // indexOf gives -1 for a column the header lacks, so each index is tested before use. Without
    // "UUID" no row matches, but the file is still rewritten.
    const qsizetype uuid_at = header.indexOf(QStringLiteral("UUID"));
    const qsizetype use_date_at = header.indexOf(QStringLiteral("UseDate"));
    const qsizetype status_at = header.indexOf(QStringLiteral("Status"));

    QString text;
    text.reserve(original.size() + 64);
    text += csv::encode_row(header);
    bool any_row = false;
    for (qsizetype r = 1; r < table.row_count(); ++r) {
        if (table.field_count(r) == 0)
            continue;  // a blank line is no row
        any_row = true;
        QStringList fields = table.row(r);
        // Short rows gain empty fields up to the header's width; a longer
        // row keeps what it holds beyond it.
        while (fields.size() < header.size())
            fields.append(QString());
        // The padding above keeps this index within the row: under a six-column header a row of
        // two fields has six by now, so any column found in the header exists here too.
        const auto change = uuid_at >= 0 ? changes.constFind(fields[uuid_at]) : changes.cend();
        if (change != changes.cend()) {
            // An unset use_date leaves the row's date alone, while the status is replaced in every
            // matched row whose header has that column.
            if (change->use_date && use_date_at >= 0)
                fields[use_date_at] = *change->use_date;
            if (status_at >= 0)
                fields[status_at] = change->status;
        }
        text += csv::encode_row(fields);
    }
    // Thrown before the replace, so a file with only a header, or a header and blank lines, is not
    // written.
    if (!any_row)
        throw no_data_rows(path);
    table = CsvTable();
    file.replace(original, encode_utf8(text));
}

}  // namespace qr_code_file
