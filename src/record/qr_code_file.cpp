#include "record/qr_code_file.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <string>

namespace qr_code_file {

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
    const QByteArray bytes = file.readAll();
    const bool read_failed = file.error() != QFileDevice::NoError;
    const QString read_error = file.errorString();
    lock.release();
    file.close();
    if (read_failed) {
        result.status = ReadResult::Status::Unreadable;
        result.error_text = QStringLiteral("%1 kann nicht gelesen werden: %2").arg(path, read_error);
        return result;
    }

    QStringDecoder decode(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    result.text = decode(bytes);
    if (decode.hasError()) {
        result.text.clear();
        result.status = ReadResult::Status::NotUtf8;
        result.error_text = QStringLiteral("%1 ist kein UTF-8-Text").arg(path);
        return result;
    }
    result.status = ReadResult::Status::Read;
    return result;
}

namespace {

constexpr char16_t kQuote = u'"';
constexpr char16_t kSep = u';';

// Walks the text field by field with the CSV codec's reading rules (a quote
// opens quoting only at the start of a field; text after the closing quote
// joins the field; a quote left open runs to the end), without building rows.
class FieldScanner {
public:
    explicit FieldScanner(QStringView text) : m_data(text.utf16()), m_size(text.size()) {}

    qsizetype pos() const { return m_pos; }
    bool at_end() const { return m_pos >= m_size; }
    bool at_line_end() const
    {
        return m_pos < m_size && (m_data[m_pos] == u'\r' || m_data[m_pos] == u'\n');
    }
    bool at_separator() const { return m_pos < m_size && m_data[m_pos] == kSep; }
    void skip_separator() { ++m_pos; }

    void skip_line_end()
    {
        if (m_pos < m_size && m_data[m_pos] == u'\r')
            ++m_pos;
        if (m_pos < m_size && m_data[m_pos] == u'\n')
            ++m_pos;
    }

    // The field at the current position, decoded; a view into the text for a
    // bare field, into `scratch` for a quoted one. Stops before the next
    // separator or line end.
    QStringView field(std::u16string &scratch)
    {
        if (m_pos < m_size && m_data[m_pos] == kQuote)
            return quoted(scratch);
        const qsizetype from = m_pos;
        skip_bare();
        return QStringView(m_data + from, m_pos - from);
    }

    // Moves past the rest of the row's fields, up to its line end.
    void skip_rest_of_row(std::u16string &scratch)
    {
        while (at_separator()) {
            skip_separator();
            field(scratch);
        }
    }

    QStringView slice(qsizetype from, qsizetype to) const { return QStringView(m_data + from, to - from); }

private:
    void skip_bare()
    {
        while (m_pos < m_size) {
            const char16_t c = m_data[m_pos];
            if (c == kSep || c == u'\r' || c == u'\n')
                return;
            ++m_pos;
        }
    }

    QStringView quoted(std::u16string &scratch)
    {
        scratch.clear();
        ++m_pos;
        for (;;) {
            const char16_t *quote = std::char_traits<char16_t>::find(
                    m_data + m_pos, size_t(m_size - m_pos), kQuote);
            if (!quote) {
                scratch.append(m_data + m_pos, m_data + m_size);
                m_pos = m_size;
                break;
            }
            const qsizetype at = quote - m_data;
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
        return QStringView(scratch.data(), qsizetype(scratch.size()));
    }

    const char16_t *m_data;
    qsizetype m_size;
    qsizetype m_pos = 0;
};

}  // namespace

OwnerRows owner_rows(QStringView text, const std::optional<QString> &owner)
{
    OwnerRows result;
    FieldScanner scan(text);
    std::u16string scratch;
    if (scan.at_end())
        return result;
    const QString wanted = owner.value_or(QString());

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
        const qsizetype row_start = scan.pos();
        scan.field(scratch);
        if (!scan.at_separator()) {
            ++result.short_rows;
            scan.skip_line_end();
            continue;
        }
        scan.skip_separator();
        const bool matches = scan.field(scratch) == wanted && owner.has_value();
        scan.skip_rest_of_row(scratch);
        if (matches)
            result.rows.append(csv::parse(scan.slice(row_start, scan.pos())).value(0));
        scan.skip_line_end();
    }
    return result;
}

}  // namespace qr_code_file
