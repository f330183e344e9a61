// The CSV reader and its two writers (csv::encode_row, CsvTable::encode_rows)
// on arbitrary text. Properties, for the rows R = csv::parse(T) of any text T
// that is strict UTF-8:
// - the bytes decode and encode back to themselves;
// - CsvTable::parse(T) holds R: the same row count, each row's fields by
//   field() and row(), empty fields past a row's end, find_uuid as a search
//   over field 0;
// - both writers give the same text, for CR LF and for LF;
// - CR LF: parse(encode(R)) == R for every R. A row of one empty field is
//   written as "" (not as an empty line) and reads back as one empty field;
//   a row without fields is written as an empty line and reads back as a
//   row without fields;
// - LF: parse(encode(R)) == R when no field of R holds a CR. A bare CR ends
//   a line when read, and LF rows leave a field bare that holds a CR but
//   nothing else that needs quotes, so such a field splits its row. For any
//   R, R1 = parse(encode(R)) is a fixed point: parse(encode(R1)) == R1;
// - append_row and replace_row give back the fields they were given.

#include "fuzz_support.h"

#include "core/csv_codec.h"
#include "core/csv_table.h"
#include "core/utf8.h"

namespace {

using Rows = QList<csv::Row>;

QString encode_each(const Rows &rows, QStringView line_end)
{
    QString out;
    for (const csv::Row &row : rows)
        out += csv::encode_row(row, line_end);
    return out;
}

QString encode_table(const CsvTable &table, QStringView line_end)
{
    QString out;
    table.encode_rows(out, line_end);
    return out;
}

bool has_cr(const Rows &rows)
{
    for (const csv::Row &row : rows) {
        for (const QString &field : row) {
            if (field.contains(u'\r'))
                return true;
        }
    }
    return false;
}

void check(const QString &text)
{
    const Rows rows = csv::parse(text);
    const CsvTable table = CsvTable::parse(text);

    fuzz::expect(table.row_count() == rows.size(), "CsvTable and csv::parse give as many rows");
    fuzz::expect(table.empty() == rows.isEmpty(), "CsvTable::empty");
    for (qsizetype r = 0; r < rows.size(); ++r) {
        fuzz::expect(table.row(r) == rows[r], "CsvTable::row is csv::parse's row");
        fuzz::expect(table.field_count(r) == rows[r].size(), "CsvTable::field_count");
        for (qsizetype f = 0; f < rows[r].size(); ++f)
            fuzz::expect(table.field(r, f) == rows[r][f], "CsvTable::field");
        fuzz::expect(table.field(r, rows[r].size()).isEmpty(), "a field past the row's end is empty");
        fuzz::expect(table.field(r, -1).isEmpty(), "a field before the row's start is empty");
    }
    // find_uuid against a plain search, for the field 0 of a few rows.
    for (qsizetype probe = 0; probe < rows.size() && probe < 4; ++probe) {
        const QString uuid = rows[probe].value(0);
        qsizetype expected = -1;
        for (qsizetype r = 0; r < rows.size(); ++r) {
            if (!rows[r].isEmpty() && rows[r][0] == uuid) {
                expected = r;
                break;
            }
        }
        fuzz::expect(table.find_uuid(uuid) == expected, "find_uuid is the first row with that field 0");
    }

    for (const QStringView line_end : {QStringView(u"\r\n"), QStringView(u"\n")}) {
        const QString written = encode_each(rows, line_end);
        fuzz::expect(encode_table(table, line_end) == written, "CsvTable::encode_rows writes as csv::encode_row",
                     QStringLiteral("line end %1").arg(line_end.size() == 2 ? "CR LF" : "LF"));
        const Rows again = csv::parse(written);
        const bool exact = line_end.size() == 2 || !has_cr(rows);
        if (exact) {
            fuzz::expect(again == rows, "encoded rows read back as they were",
                         QStringLiteral("line end %1\nrows:\n%2read back:\n%3")
                                 .arg(line_end.size() == 2 ? "CR LF" : "LF", fuzz::show(rows), fuzz::show(again)));
        } else {
            const Rows third = csv::parse(encode_each(again, line_end));
            fuzz::expect(third == again, "a second LF round trip changes nothing",
                         QStringLiteral("once:\n%1twice:\n%2").arg(fuzz::show(again), fuzz::show(third)));
        }
    }
    if (!rows.isEmpty())
        fuzz::expect(CsvTable::parse(encode_table(table, u"\r\n")).row(0) == rows[0], "the first row reads back");

    // Edits keep what they are given, whatever it holds.
    CsvTable edited = table;
    const csv::Row added = rows.isEmpty() ? csv::Row{QString()} : rows.last();
    edited.append_row(added);
    fuzz::expect(edited.row(edited.row_count() - 1) == added, "append_row keeps the fields");
    edited.replace_row(0, rows.value(0));
    fuzz::expect(edited.row(0) == rows.value(0), "replace_row keeps the fields");
    fuzz::expect(edited.take_first_row() == rows.value(0), "take_first_row gives the first row");
    fuzz::expect(edited.row_count() == rows.size(), "take_first_row removes one row");
    QString one;
    CsvTable::encode_row(one, added);
    fuzz::expect(one == csv::encode_row(added), "CsvTable::encode_row writes as csv::encode_row");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = fuzz::bytes(data, size);
    const std::optional<QString> text = decode_utf8(input);
    fuzz::expect(text.has_value() == is_utf8(input), "decode_utf8 gives text exactly for UTF-8");
    if (!text)
        return 0;
    fuzz::expect(encode_utf8(*text) == input, "strict UTF-8 decodes and encodes back to the same bytes");
    try {
        check(*text);
    } catch (const std::exception &e) {
        fuzz::unexpected("CSV reader or writer", e);
    }
    return 0;
}
