/*
 * Turns rows of fields into CSV text and hands parsed text back as lists. Writing goes from
 * encode_row to encode_field for each field, while reading is left to CsvTable. CsvTable calls
 * both encoders in turn when it writes, so a change to the quoting here reaches its output too.
 */
#include "core/csv_codec.h"

#include "core/csv_table.h"

#include <algorithm>

namespace csv {

namespace {
constexpr char16_t kQuote = u'"';
}  // namespace

QString encode_field(const QString &field, QStringView line_end)
{
    qsizetype quotes = 0;
    bool needs_quotes = false;
    for (const QChar c : field) {
        if (c == QChar(kQuote)) {
            ++quotes;
            needs_quotes = true;
        } else if (c == kSeparator
                   || std::find(line_end.begin(), line_end.end(), c) != line_end.end()) {
            needs_quotes = true;
        }
    }
    // A field that begins with U+FEFF would read as the encoding mark at
    // the start of a file.
    if (field.startsWith(QChar(0xfeff)))
        needs_quotes = true;
    if (!needs_quotes)
        return field;

    QString out;
    // One more character per inner quote plus the two outer ones: a"b has 3 characters and 1
    // quote, so 6 are reserved for "a""b".
    out.reserve(field.size() + quotes + 2);
    out.append(QChar(kQuote));
    for (const QChar c : field) {
        if (c == QChar(kQuote))
            out.append(c);
        out.append(c);
    }
    out.append(QChar(kQuote));
    return out;
}

QString encode_row(const Row &row, QStringView line_end)
{
    QString out;
    if (row.size() == 1 && row.front().isEmpty()) {
        out.append(QLatin1String("\"\"")).append(line_end);
        return out;
    }
    // A row without fields skips this loop and becomes the bare line end, which parse reads back
    // as a row without fields.
    for (qsizetype i = 0; i < row.size(); ++i) {
        if (i > 0)
            out.append(kSeparator);
        out.append(encode_field(row[i], line_end));
    }
    out.append(line_end);
    return out;
}

QList<Row> parse(QStringView text)
{
    // One reader for every data file: the compact table's.
    const CsvTable table = CsvTable::parse(text.toString());
    QList<Row> rows;
    rows.reserve(table.row_count());
    for (qsizetype r = 0; r < table.row_count(); ++r)
        rows.append(table.row(r));
    return rows;
}

}  // namespace csv
