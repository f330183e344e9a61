#pragma once
// The data files' text encoding: strict UTF-8. A byte-order mark at the start
// is the encoding mark, not text: decode_utf8 leaves it in (as U+FEFF at the
// start), the CSV reader (core/csv_table.h) passes over it, and a rewrite
// (core/locked_file.h) writes it back where the file had it. Nothing adds one
// to a file without it.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <optional>

// The UTF-8 byte-order mark.
inline constexpr QByteArrayView kByteOrderMark = "\xEF\xBB\xBF";

// Whether `bytes` is UTF-8 without overlong forms, surrogates or code points
// above U+10FFFF.
bool is_utf8(QByteArrayView bytes);

// The text of `bytes`, a byte-order mark at the start kept as U+FEFF; none
// when they are not UTF-8 in the sense above.
std::optional<QString> decode_utf8(QByteArrayView bytes);
// The same for bytes known to be UTF-8 (what LockedFile::read_all gives),
// without checking them a second time.
QString decode_checked_utf8(QByteArrayView bytes);

QByteArray encode_utf8(QStringView text);

// Whether `bytes` begin with the byte-order mark.
inline bool starts_with_mark(QByteArrayView bytes) { return bytes.startsWith(kByteOrderMark); }
// Whether `bytes` hold no text: nothing, or only the byte-order mark.
inline bool holds_no_text(QByteArrayView bytes) { return bytes.isEmpty() || bytes == kByteOrderMark; }

// The same check as is_utf8 over a text that comes in pieces (a file read
// block by block): a sequence may be split between two pieces.
class Utf8Check {
public:
    // Checks `piece` after those before it; false once the text so far is
    // not UTF-8.
    bool add(QByteArrayView piece);
    // Whether the whole text was UTF-8, its end not inside a sequence.
    bool finish() const { return m_ok && m_carry.isEmpty(); }

private:
    QByteArray m_carry;  // the start of a sequence the last piece ended in
    bool m_ok = true;
};
