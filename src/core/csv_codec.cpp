#include "core/csv_codec.h"

#include <algorithm>
#include <string>
#include <vector>

namespace csv {
namespace {

constexpr char16_t kQuote = u'"';
constexpr char16_t kSep = kSeparator.unicode();

// Reads a whole text row by row in one pass. Each row's fields are decoded
// into a scratch buffer reused from row to row, so that a field costs one
// allocation: its own QString.
class RowReader {
public:
    explicit RowReader(QStringView text) : m_data(text.utf16()), m_size(text.size()) {}

    bool at_end() const { return m_pos >= m_size; }

    // The row at the current position; an empty line gives a row without
    // fields. Moves past the row's line end (CR LF, LF or a lone CR).
    Row next()
    {
        m_chars.clear();
        m_ends.clear();
        if (!at_line_end()) {
            for (;;) {
                if (m_pos < m_size && m_data[m_pos] == kQuote)
                    read_quoted();
                else
                    read_unquoted();
                end_field();
                if (m_pos < m_size && m_data[m_pos] == kSep) {
                    ++m_pos;
                    continue;
                }
                break;
            }
        }
        skip_line_end();
        return make_row();
    }

private:
    bool at_line_end() const
    {
        return m_pos < m_size && (m_data[m_pos] == u'\r' || m_data[m_pos] == u'\n');
    }

    void skip_line_end()
    {
        if (m_pos < m_size && m_data[m_pos] == u'\r')
            ++m_pos;
        if (m_pos < m_size && m_data[m_pos] == u'\n')
            ++m_pos;
    }

    void take(qsizetype from, qsizetype to)
    {
        m_chars.insert(m_chars.end(), m_data + from, m_data + to);
    }

    // Up to the next separator or line end; a quote here is an ordinary
    // character.
    void read_unquoted()
    {
        const qsizetype from = m_pos;
        while (m_pos < m_size) {
            const char16_t c = m_data[m_pos];
            if (c == kSep || c == u'\r' || c == u'\n')
                break;
            ++m_pos;
        }
        take(from, m_pos);
    }

    // From the opening quote: a doubled quote is one quote, line ends are
    // part of the field, text after the closing quote joins the field
    // unquoted, and a quote still open at the end of the text ends the field
    // there.
    void read_quoted()
    {
        ++m_pos;
        for (;;) {
            const char16_t *quote = std::char_traits<char16_t>::find(
                    m_data + m_pos, size_t(m_size - m_pos), kQuote);
            if (!quote) {
                take(m_pos, m_size);
                m_pos = m_size;
                return;
            }
            const qsizetype at = quote - m_data;
            take(m_pos, at);
            m_pos = at + 1;
            if (m_pos < m_size && m_data[m_pos] == kQuote) {
                m_chars.push_back(kQuote);
                ++m_pos;
                continue;
            }
            read_unquoted();
            return;
        }
    }

    void end_field() { m_ends.push_back(qsizetype(m_chars.size())); }

    Row make_row() const
    {
        Row row;
        row.reserve(qsizetype(m_ends.size()));
        qsizetype start = 0;
        for (const qsizetype end : m_ends) {
            row.append(QString(reinterpret_cast<const QChar *>(m_chars.data() + start), end - start));
            start = end;
        }
        return row;
    }

    const char16_t *m_data;
    qsizetype m_size;
    qsizetype m_pos = 0;
    std::vector<char16_t> m_chars;
    std::vector<qsizetype> m_ends;  // end of each field in m_chars
};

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
    if (!needs_quotes)
        return field;

    QString out;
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
    QList<Row> rows;
    RowReader reader(text);
    while (!reader.at_end())
        rows.append(reader.next());
    return rows;
}

}  // namespace csv
