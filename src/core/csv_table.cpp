/*
 * Reads CSV text into one string plus two index lists, and writes rows back from them. parse fills
 * the lists in a single pass: a row names a run of neighbouring spans, and a span names a start
 * and a length in the string. Text that is not one piece of the input, and fields stored later, go
 * behind it, so existing offsets stay valid. Replaced text and spans are not reclaimed, so edits
 * only make the string and the span list grow.
 */
#include "core/csv_table.h"

#include "core/csv_codec.h"


#include <limits>
#include <stdexcept>
#include <string>

namespace {

constexpr char16_t kQuote = u'"';
constexpr char16_t kSep = u';';

bool is_line_end(char16_t c) { return c == u'\r' || c == u'\n'; }

// Whether csv::encode_field would quote `field` for rows ended by `line_end`.
bool needs_quotes(QStringView field, bool cr_ends_lines)
{
    if (field.startsWith(QChar(0xfeff)))
        return true;
    // Must pick the same characters as csv::encode_field, because encode_row_at copies a field
    // bare when this says no.
    for (const QChar c : field) {
        const char16_t u = c.unicode();
        if (u == kSep || u == kQuote || u == u'\n' || (cr_ends_lines && u == u'\r'))
            return true;
    }
    return false;
}

// Offsets and counts are held in 32 bits: 4294967295 still passes, one more throws instead of
// wrapping to 0.
uint32_t checked(qsizetype n)
{
    if (n < 0 || quint64(n) > std::numeric_limits<uint32_t>::max())
        throw std::length_error("Die Datenbankdatei ist zu groß.");
    return uint32_t(n);
}

}  // namespace

CsvTable CsvTable::parse(QString text, Start start)
{
    CsvTable table;
    // Checked before anything is read, since the offsets cast to uint32_t below are positions
    // within this text.
    checked(text.size());
    table.m_chars = std::move(text);
    const auto *data = reinterpret_cast<const char16_t *>(table.m_chars.utf16());
    const qsizetype size = table.m_chars.size();

    // Fields whose text is not one piece of the file (doubled quotes, text
    // after a closing quote) are put together here and moved behind the text.
    QString joined;
    std::vector<size_t> joined_spans;

    // A byte-order mark is the file's encoding mark, no part of the first
    // column's name (core/utf8.h).
    qsizetype pos = start == Start::File && size > 0 && data[0] == u'\ufeff' ? 1 : 0;
    auto read_unquoted = [&] {
        const qsizetype from = pos;
        // A quote does not stop the scan, so a field such as a"b is read whole; only a quote at
        // the field's start leads to read_quoted.
        while (pos < size && data[pos] != kSep && !is_line_end(data[pos]))
            ++pos;
        return from;
    };
    auto piece = [&](qsizetype from, qsizetype to) { return QStringView(data + from, to - from); };

    // From the opening quote: a doubled quote is one quote, line ends belong
    // to the field, text after the closing quote joins it unquoted, and a
    // quote still open at the end of the text ends the field there.
    auto read_quoted = [&] {
        ++pos;
        const qsizetype inner = pos;
        qsizetype copied = pos;  // start of what is not yet in `built`
        QString built;
        bool is_joined = false;
        qsizetype end = size;
        for (;;) {
            const char16_t *quote = std::char_traits<char16_t>::find(data + pos, size_t(size - pos), kQuote);
            if (!quote) {
                pos = size;
                break;
            }
            const qsizetype at = quote - data;
            // For "a""b"c the first pass appends a" (the piece takes in one quote of the pair) and
            // goes on at b. The next quote closes the field, b is appended, and c follows as the
            // last piece, giving a"bc.
            if (at + 1 < size && data[at + 1] == kQuote) {
                built.append(piece(copied, at + 1));
                pos = copied = at + 2;
                is_joined = true;
                continue;
            }
            end = at;
            pos = at + 1;
            const qsizetype rest = read_unquoted();
            if (rest != pos) {
                built.append(piece(copied, end));
                copied = rest;
                end = pos;
                is_joined = true;
            }
            break;
        }
        if (!is_joined) {
            table.m_spans.push_back({uint32_t(inner), uint32_t(end - inner)});
            return;
        }
        built.append(piece(copied, end));
        joined_spans.push_back(table.m_spans.size());
        table.m_spans.push_back({checked(joined.size()), checked(built.size())});
        joined.append(built);
    };

    while (pos < size) {
        const auto first = uint32_t(table.m_spans.size());
        if (!is_line_end(data[pos])) {
            for (;;) {
                if (pos < size && data[pos] == kQuote) {
                    read_quoted();
                } else {
                    const qsizetype from = read_unquoted();
                    table.m_spans.push_back({uint32_t(from), uint32_t(pos - from)});
                }
                if (pos < size && data[pos] == kSep) {
                    // The loop runs again even when the separator was the last character, so a;
                    // gives two fields, the second empty.
                    ++pos;
                    continue;
                }
                break;
            }
        }
        // CR LF is taken together as one line end; as two, every such line would be followed by a
        // row without fields.
        if (pos < size && data[pos] == u'\r')
            ++pos;
        if (pos < size && data[pos] == u'\n')
            ++pos;
        table.m_rows.push_back({first, uint32_t(table.m_spans.size()) - first});
    }

    if (!joined.isEmpty()) {
        // Joined spans were counted from the start of `joined`: behind a text of 10 characters, a
        // start of 4 becomes 14. The append may move the string's buffer, so `data` must not be
        // read after it.
        const uint32_t base = checked(table.m_chars.size());
        checked(qsizetype(base) + joined.size());
        table.m_chars.append(joined);
        for (const size_t i : joined_spans)
            table.m_spans[i].start += base;
    }
    return table;
}

// `row` must be below row_count(), as it is not checked. The view points into m_chars, so it must
// not be used after a row is appended or replaced.
QStringView CsvTable::field(qsizetype row, qsizetype field) const
{
    const RowRef &r = m_rows[size_t(row)];
    if (field < 0 || field >= qsizetype(r.count))
        return {};
    const Span &s = m_spans[r.first + size_t(field)];
    return QStringView(m_chars).mid(s.start, s.length);
}

QStringList CsvTable::row(qsizetype row) const
{
    const RowRef &r = m_rows[size_t(row)];
    QStringList out;
    out.reserve(r.count);
    for (uint32_t i = 0; i < r.count; ++i)
        out.append(field(row, i).toString());
    return out;
}

QStringList CsvTable::take_first_row()
{
    if (m_rows.empty())
        return {};
    QStringList first = row(0);
    // Later rows move down by one index, while their spans stay where they are.
    m_rows.erase(m_rows.begin());
    return first;
}

CsvTable::Span CsvTable::store(QStringView text)
{
    const uint32_t start = checked(m_chars.size());
    checked(m_chars.size() + text.size());
    m_chars.append(text);
    return {start, uint32_t(text.size())};
}

void CsvTable::append_row(const QStringList &fields)
{
    // The fields' spans are pushed one after another, so the first index and the count are enough
    // to find them.
    const uint32_t first = checked(qsizetype(m_spans.size()));
    for (const QString &f : fields)
        m_spans.push_back(store(f));
    m_rows.push_back({first, uint32_t(fields.size())});
}

void CsvTable::replace_row(qsizetype row, const QStringList &fields)
{
    // The old spans stay unused; edits are few between two loads.
    const uint32_t first = checked(qsizetype(m_spans.size()));
    for (const QString &f : fields)
        m_spans.push_back(store(f));
    // Set last, so that a throw while storing leaves the old row in place.
    m_rows[size_t(row)] = {first, uint32_t(fields.size())};
}

qsizetype CsvTable::find_uuid(QStringView uuid) const
{
    for (qsizetype r = 0; r < row_count(); ++r) {
        // The count is tested because field() gives an empty view for a row without fields, which
        // an empty `uuid` would otherwise match.
        if (m_rows[size_t(r)].count > 0 && field(r, 0) == uuid)
            return r;
    }
    return -1;
}

void CsvTable::encode_row_at(QString &out, qsizetype row, QStringView line_end) const
{
    const bool cr_ends_lines = line_end.contains(u'\r');
    const RowRef &r = m_rows[size_t(row)];
    // Without the quotes this row would be a bare line end and read back with no field instead of
    // one empty field.
    if (r.count == 1 && field(row, 0).isEmpty()) {
        out.append(QLatin1String("\"\""));
    } else {
        for (uint32_t i = 0; i < r.count; ++i) {
            if (i > 0)
                out.append(QChar(kSep));
            const QStringView f = field(row, i);
            if (needs_quotes(f, cr_ends_lines))
                out.append(csv::encode_field(f.toString(), line_end));
            else
                out.append(f);
        }
    }
    out.append(line_end);
}

// Appends to `out` without clearing it; a header removed by take_first_row is not among the rows
// written.
void CsvTable::encode_rows(QString &out, QStringView line_end) const
{
    for (qsizetype r = 0; r < row_count(); ++r)
        encode_row_at(out, r, line_end);
}

void CsvTable::encode_row(QString &out, const QStringList &fields)
{
    out.append(csv::encode_row(fields));
}
