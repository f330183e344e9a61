/*
 * Checks bytes for strict UTF-8 and converts between them and QString. is_utf8 is the judge:
 * decode_utf8 asks it before decoding, and Utf8Check hands it pieces from which a sequence cut off
 * at the end is held back. decode_checked_utf8 skips the check, so its caller must already have
 * made it.
 */
#include "core/utf8.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <cstdint>
#include <cstring>

bool is_utf8(QByteArrayView bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const auto *end = p + bytes.size();
    while (p < end) {
        // Runs of ASCII, eight bytes at a time.
        while (end - p >= 8) {
            std::uint64_t word;
            std::memcpy(&word, p, 8);
            // A set top bit marks a byte outside ASCII; the word is left to the steps below, which
            // go through it sequence by sequence.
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
        // C0 and C1 are left out because they could begin only overlong forms: C1 81 would give
        // 0x41, plain "A". So two-byte sequences need no range check below.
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
        // Must come before the loop, which reads up to p[length - 1].
        if (end - p < length)
            return false;
        for (int i = 1; i < length; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return false;
            // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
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

std::optional<QString> decode_utf8(QByteArrayView bytes)
{
    if (!is_utf8(bytes))
        return std::nullopt;
    return decode_checked_utf8(bytes);
}

QString decode_checked_utf8(QByteArrayView bytes)
{
    // Without ConvertInitialBom the decoder would drop a mark at the start.
    QStringDecoder decoder(QStringConverter::Utf8,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    return decoder(bytes);
}

QByteArray encode_utf8(QStringView text)
{
    QStringEncoder encoder(QStringConverter::Utf8);
    return encoder(text);
}

namespace {

// The length of the sequence that `lead` begins; 1 for a byte that begins
// none (is_utf8 judges it).
qsizetype sequence_length(unsigned char lead)
{
    return lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
}

// The size of `bytes` without a sequence that is cut off at their end.
qsizetype complete_prefix(QByteArrayView bytes)
{
    const qsizetype size = bytes.size();
    // A cut-off sequence has at most three bytes, so three steps back suffice. For 61 E2 82 the
    // lead E2 is found at back 2 and needs 3, so the prefix is 1 byte long.
    for (qsizetype back = 1; back <= 3 && back <= size; ++back) {
        const auto byte = static_cast<unsigned char>(bytes[size - back]);
        if ((byte & 0xC0) == 0x80)
            continue;  // a continuation byte: its lead stands further back
        return sequence_length(byte) > back ? size - back : size;
    }
    return size;
}

}  // namespace

bool Utf8Check::add(QByteArrayView piece)
{
    if (!m_ok)
        return false;
    if (!m_carry.isEmpty()) {
        // With E2 82 carried over and AC 41 coming in, one byte is taken, the full sequence is
        // checked by itself, and 41 goes on below.
        const qsizetype length = sequence_length(static_cast<unsigned char>(m_carry[0]));
        const qsizetype taken = std::min(length - m_carry.size(), piece.size());
        m_carry += piece.first(taken).toByteArray();
        piece = piece.sliced(taken);
        if (m_carry.size() < length)
            return true;  // the piece was too short to end the sequence
        if (!is_utf8(m_carry))
            return m_ok = false;
        m_carry.clear();
    }
    const qsizetype end = complete_prefix(piece);
    if (!is_utf8(piece.first(end)))
        return m_ok = false;
    m_carry = piece.sliced(end).toByteArray();
    return true;
}
