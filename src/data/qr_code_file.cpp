#include "data/qr_code_file.h"

#include "core/utf8.h"
#include "data/file_problem.h"

#include <cstring>
#include <string>

namespace qr_code_file {

QByteArray read(const QString &path)
{
    LockedFile file = LockedFile::open(path, LockedFile::Access::Read);
    return file.read_all();  // UTF-8, or it throws
}

CsvTable rows_after_header(const QString &path)
{
    LockedFile file = LockedFile::open(path, LockedFile::Access::ReadShared);
    const QByteArray bytes = file.read_all();
    file.close();
    CsvTable rows = CsvTable::parse(decode_checked_utf8(bytes));
    if (rows.empty())
        throw HeaderError(path);
    rows.take_first_row();
    return rows;
}

namespace {

constexpr char kQuote = '"';
constexpr char kSep = ';';

// Walks the bytes field by field with the CSV codec's reading rules (a quote
// opens quoting only at the start of a field; text after the closing quote
// joins the field; a quote left open runs to the end), without building rows.
class FieldScanner {
public:
    explicit FieldScanner(QByteArrayView bytes) : m_data(bytes.data()), m_size(bytes.size()) {}

    qsizetype pos() const { return m_pos; }
    void set_pos(qsizetype pos) { m_pos = pos; }
    bool at_end() const { return m_pos >= m_size; }
    bool at_line_end() const { return m_pos < m_size && (m_data[m_pos] == '\r' || m_data[m_pos] == '\n'); }
    bool at_separator() const { return m_pos < m_size && m_data[m_pos] == kSep; }
    void skip_separator() { ++m_pos; }

    void skip_line_end()
    {
        if (m_pos < m_size && m_data[m_pos] == '\r')
            ++m_pos;
        if (m_pos < m_size && m_data[m_pos] == '\n')
            ++m_pos;
    }

    // The field at the current position, decoded: a view into the bytes for
    // a bare field, into `scratch` for a quoted one. Stops before the next
    // separator or line end.
    QByteArrayView field(std::string &scratch)
    {
        if (m_pos < m_size && m_data[m_pos] == kQuote)
            return quoted(scratch);
        const qsizetype from = m_pos;
        skip_bare();
        return QByteArrayView(m_data + from, m_pos - from);
    }

    // Moves past the rest of the row's fields, up to its line end.
    void skip_rest_of_row(std::string &scratch)
    {
        while (at_separator()) {
            skip_separator();
            field(scratch);
        }
    }

private:
    void skip_bare()
    {
        while (m_pos < m_size) {
            const char c = m_data[m_pos];
            if (c == kSep || c == '\r' || c == '\n')
                return;
            ++m_pos;
        }
    }

    QByteArrayView quoted(std::string &scratch)
    {
        scratch.clear();
        ++m_pos;
        for (;;) {
            const void *quote = std::memchr(m_data + m_pos, kQuote, size_t(m_size - m_pos));
            if (!quote) {
                scratch.append(m_data + m_pos, m_data + m_size);
                m_pos = m_size;
                break;
            }
            const qsizetype at = static_cast<const char *>(quote) - m_data;
            scratch.append(m_data + m_pos, m_data + at);
            m_pos = at + 1;
            if (m_pos < m_size && m_data[m_pos] == kQuote) {
                scratch.push_back(kQuote);
                ++m_pos;
                continue;
            }
            const qsizetype from = m_pos;
            skip_bare();
            scratch.append(m_data + from, m_data + m_pos);
            break;
        }
        return QByteArrayView(scratch.data(), qsizetype(scratch.size()));
    }

    const char *m_data;
    qsizetype m_size;
    qsizetype m_pos = 0;
};

const char *find(const char *from, const char *to, char c)
{
    return static_cast<const char *>(std::memchr(from, c, size_t(to - from)));
}

// The next `c` at or after a position. The rows ask from positions that only
// grow, so each occurrence is searched for once and the walk over the file
// stays one pass, even where no line holds a `c` (lone-CR line ends, say).
class NextByte {
public:
    NextByte(const char *end, char c) : m_end(end), m_c(c) {}

    // The next `c` at or after `from`; none when the rest holds none.
    const char *from(const char *from)
    {
        if (m_at && m_at >= from)
            return m_at;
        if (m_none_after && from >= m_none_after)
            return nullptr;
        m_at = find(from, m_end, m_c);
        if (!m_at)
            m_none_after = from;
        return m_at;
    }

private:
    const char *m_end;
    char m_c;
    const char *m_at = nullptr;
    const char *m_none_after = nullptr;
};

// A row from within the file: a U+FEFF it starts with is text (fromUtf8 would
// drop it as a mark).
csv::Row decode_row(const char *from, const char *to)
{
    const CsvTable row = CsvTable::parse(decode_utf8(QByteArrayView(from, to - from)).value_or(QString()),
                                         CsvTable::Start::Piece);
    return row.empty() ? csv::Row() : row.row(0);
}

}  // namespace

OwnerRows owner_rows(QByteArrayView utf8, const std::optional<QString> &owner)
{
    OwnerRows result;
    const char *const data = utf8.data();
    const char *const end = data + utf8.size();
    FieldScanner scan(utf8);
    std::string scratch;
    if (starts_with_mark(utf8))
        scan.set_pos(kByteOrderMark.size());  // the encoding mark, no text
    if (scan.at_end())
        return result;
    const QByteArray wanted = owner.value_or(QString()).toUtf8();
    NextByte next_lf(end, '\n'), next_cr(end, '\r'), next_quote(end, kQuote);

    // The header line, whatever it holds.
    if (!scan.at_line_end()) {
        scan.field(scratch);
        scan.skip_rest_of_row(scratch);
    }
    scan.skip_line_end();
    result.has_header = true;

    while (!scan.at_end()) {
        if (scan.at_line_end()) {  // a blank line holds no code
            scan.skip_line_end();
            continue;
        }
        const char *const row = data + scan.pos();
        const char *const lf = next_lf.from(row);
        const char *const line_end = lf ? lf : end;
        const char *cr = next_cr.from(row);
        if (cr && cr >= line_end)
            cr = nullptr;
        const char *const quote = next_quote.from(row);

        // Most rows: no quote, ending in LF or CR LF. Field 1 lies between
        // the first two separators.
        if ((!quote || quote >= line_end) && (!cr || (lf && cr == lf - 1))) {
            const char *const content_end = cr ? cr : line_end;
            const char *const first = find(row, content_end, kSep);
            if (!first) {
                ++result.short_rows;
            } else {
                const char *const second = find(first + 1, content_end, kSep);
                const QByteArrayView field(first + 1, (second ? second : content_end) - (first + 1));
                if (owner && field == wanted)
                    result.rows.append(decode_row(row, content_end));
            }
            scan.set_pos((lf ? lf + 1 : end) - data);
            continue;
        }

        // Quotes or a lone CR: field by field.
        scan.field(scratch);
        if (!scan.at_separator()) {
            ++result.short_rows;
            scan.skip_line_end();
            continue;
        }
        scan.skip_separator();
        const bool matches = scan.field(scratch) == QByteArrayView(wanted) && owner.has_value();
        scan.skip_rest_of_row(scratch);
        if (matches)
            result.rows.append(decode_row(row, data + scan.pos()));
        scan.skip_line_end();
    }
    return result;
}

}  // namespace qr_code_file
