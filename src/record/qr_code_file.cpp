#include "record/qr_code_file.h"

#include <QFile>
#include <QFileInfo>

#include <cstdint>
#include <cstring>
#include <string>

namespace qr_code_file {

namespace {

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
// Runs of ASCII are passed eight bytes at a time.
bool is_utf8(QByteArrayView bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const auto *end = p + bytes.size();
    while (p < end) {
        while (end - p >= 8) {
            std::uint64_t word;
            std::memcpy(&word, p, 8);
            if (word & 0x8080808080808080ULL)
                break;
            p += 8;
        }
        if (p == end)
            break;
        const unsigned char lead = *p;
        if (lead < 0x80) {
            ++p;
            continue;
        }
        int length;
        std::uint32_t code;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            code = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            code = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            code = lead & 0x07;
        } else {
            return false;
        }
        if (end - p < length)
            return false;
        for (int i = 1; i < length; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return false;
            code = code << 6 | (p[i] & 0x3F);
        }
        if (length == 3 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF)))
            return false;
        if (length == 4 && (code < 0x10000 || code > 0x10FFFF))
            return false;
        p += length;
    }
    return true;
}

}  // namespace

ReadResult read_locked(const QString &path, std::chrono::milliseconds wait)
{
    ReadResult result;
    const QFileInfo info(path);
    if (!info.exists()) {
        result.status = ReadResult::Status::Missing;
        result.error_text = QStringLiteral("Datei nicht gefunden: %1").arg(path);
        return result;
    }
    QFile file(path);
    // The exclusive lock needs a descriptor open for writing; nothing is
    // written, and a file that vanished meanwhile is not created.
    if (info.isDir() || !file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly)) {
        result.status = ReadResult::Status::Unreadable;
        result.error_text = QStringLiteral("%1 kann nicht geöffnet werden: %2").arg(path, file.errorString());
        return result;
    }
    FileLock lock = FileLock::acquire(file, FileLock::Mode::Exclusive, wait);
    if (!lock.locked()) {
        result.status = ReadResult::Status::LockFailed;
        result.error_text = lock.error_text();
        return result;
    }
    QByteArray bytes = file.readAll();
    const bool read_failed = file.error() != QFileDevice::NoError;
    const QString read_error = file.errorString();
    lock.release();
    file.close();
    if (read_failed) {
        result.status = ReadResult::Status::Unreadable;
        result.error_text = QStringLiteral("%1 kann nicht gelesen werden: %2").arg(path, read_error);
        return result;
    }
    if (!is_utf8(bytes)) {
        result.status = ReadResult::Status::NotUtf8;
        result.error_text = QStringLiteral("%1 ist kein UTF-8-Text").arg(path);
        return result;
    }
    result.status = ReadResult::Status::Read;
    result.bytes = std::move(bytes);
    return result;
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

csv::Row decode_row(const char *from, const char *to)
{
    return csv::parse(QString::fromUtf8(from, to - from)).value(0);
}

}  // namespace

OwnerRows owner_rows(QByteArrayView utf8, const std::optional<QString> &owner)
{
    OwnerRows result;
    const char *const data = utf8.data();
    const char *const end = data + utf8.size();
    FieldScanner scan(utf8);
    std::string scratch;
    if (scan.at_end())
        return result;
    const QByteArray wanted = owner.value_or(QString()).toUtf8();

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
        const char *const lf = find(row, end, '\n');
        const char *const line_end = lf ? lf : end;
        const char *const cr = find(row, line_end, '\r');

        // Most rows: no quote, ending in LF or CR LF. Field 1 lies between
        // the first two separators.
        if (!find(row, line_end, kQuote) && (!cr || (lf && cr == lf - 1))) {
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
