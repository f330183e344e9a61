/*
 * Loads, rewrites, extends and searches the register file. Each operation takes its own lock and
 * gives it up again, so rows from load() may be out of date by the time rewrite() runs; rewrite()
 * therefore reads the file anew under its exclusive lock. The operations that need rows parse them
 * through split(), while append() looks only at the end of the file.
 */
#include "data/database_file.h"

#include "core/utf8.h"
#include "data/file_problem.h"

#include <algorithm>

namespace database_file {

namespace {

// Takes the header off, so index 0 of `rows` is the first data row, unlike in save_details, where
// it is the header.
Content split(QString text)
{
    Content content;
    content.rows = CsvTable::parse(std::move(text));
    content.headers = content.rows.take_first_row();
    return content;
}

}  // namespace

QStringList expected_header()
{
    // The order matters: append() writes this list as the header of an empty file, and
    // missing_column() reports the first name lacking.
    return {QStringLiteral("UUID"), QStringLiteral("Anrede"), QStringLiteral("Vorname"),
            QStringLiteral("Nachname"), QStringLiteral("Strasse"), QStringLiteral("Hausnummer"),
            QStringLiteral("Ort"), QStringLiteral("Postleitzahl")};
}

Content load(const QString &path)
{
    LockedFile file = LockedFile::open(path, LockedFile::Access::Read);
    const QByteArray bytes = file.read_all();
    // Closed before parsing, so that other workstations wait only for the read.
    file.close();
    if (holds_no_text(bytes))
        throw HeaderError(path);
    return split(decode_checked_utf8(bytes));
}

void rewrite(const QString &path, const QStringList &updated_entry, const QStringList &memory_headers,
             const CsvTable &memory_rows)
{
    LockedFile file = LockedFile::open(path, LockedFile::Access::Write, LockedFile::Missing::Create);
    const QByteArray previous = file.read_all();

    // The file's own rows win over those in memory, so a row that another workstation added since
    // the load is kept.
    Content content =
            holds_no_text(previous) ? Content{memory_headers, memory_rows} : split(decode_checked_utf8(previous));
    // value(0) gives an empty string for an empty list, where an index would be out of range.
    const qsizetype at = content.rows.find_uuid(updated_entry.value(0));
    if (at >= 0)
        content.rows.replace_row(at, updated_entry);
    else
        content.rows.append_row(updated_entry);

    QString text;
    text.reserve(previous.size() + updated_entry.join(QString()).size() + 64);
    CsvTable::encode_row(text, content.headers);
    content.rows.encode_rows(text);
    content = Content();
    file.replace(previous, encode_utf8(text));
}

void append(const QString &path, const QStringList &row)
{
    LockedFile file = LockedFile::open(path, LockedFile::Access::Write, LockedFile::Missing::Create);
    QString text;
    if (file.holds_no_text()) {
        CsvTable::encode_row(text, expected_header());
    } else {
        // The file holds text here, so there is a last byte. A lone CR counts as a line end too;
        // after "12345" a CR LF is put in first.
        const char last = file.last_byte();
        if (last != '\n' && last != '\r')
            text.append(QLatin1String("\r\n"));
    }
    CsvTable::encode_row(text, row);
    // Header or line end and the new row go in as one append, so a failed write is cut back as a
    // whole.
    file.append(encode_utf8(text));
}

std::optional<QString> missing_column(const QStringList &headers)
{
    for (const QString &name : expected_header()) {
        if (!headers.contains(name))
            return name;
    }
    return std::nullopt;
}

QVariant value_of(const Record &record, const QString &name)
{
    for (const auto &[column, value] : record) {
        if (column == name)
            return value;
    }
    return QVariant();
}

Record find_record(const QString &path, const QString &uuid, const RecordVisitor &visit)
{
    LockedFile file = LockedFile::open(path, LockedFile::Access::ReadShared);
    const QByteArray bytes = file.read_all();
    file.close();

    const Content content = split(decode_checked_utf8(bytes));
    // As a mapping by column name: of two columns with one name, the later counts.
    const qsizetype uuid_at = content.headers.lastIndexOf(QStringLiteral("UUID"));
    for (qsizetype r = 0; r < content.rows.row_count(); ++r) {
        if (content.rows.field_count(r) == 0)
            continue;
        // The lock is already released here, so a slow visitor holds up no other workstation.
        if (visit)
            visit(content.headers, content.rows, r);
        // Tested inside the loop so that a header without "UUID" and without records gives an
        // empty record instead of an error.
        if (uuid_at < 0)
            throw HeaderError(path, QStringLiteral("UUID"));
        if (uuid_at >= content.rows.field_count(r) || content.rows.field(r, uuid_at) != uuid)
            continue;
        Record record;
        for (qsizetype c = 0; c < content.headers.size(); ++c) {
            // A null value marks a field the row lacks, as distinct from one that is there but
            // empty.
            const QVariant value = c < content.rows.field_count(r) ? QVariant(content.rows.field(r, c).toString())
                                                                   : QVariant();
            // Header A;B;A with the row 1;2;3 gives A = 3, B = 2: the first place, the later
            // value.
            auto same = std::find_if(record.begin(), record.end(),
                                     [&](const auto &entry) { return entry.first == content.headers[c]; });
            if (same != record.end())
                same->second = value;
            else
                record.append({content.headers[c], value});
        }
        return record;
    }
    return {};
}

}  // namespace database_file
