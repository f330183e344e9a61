/*
 * Checks bytes strictly before Qt decodes them, so that malformed input is refused as a whole
 * instead of turning into replacement characters that a rewrite would save.
 */
#include "core/utf8.h"

#include <QStringDecoder>
#include <QStringEncoder>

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
            // The mask picks the top bit of each of the eight bytes, so byte order does not
            // matter.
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
        // C0 and C1 could only begin overlong forms, so two-byte sequences need no range check
        // later.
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
            // Each following byte adds six bits: E2 82 AC gives 0x2, 0x82, then 0x20AC.
            code = code << 6 | (p[i] & 0x3F);
        }
        // Refuses overlong forms such as E0 80 80 and surrogates such as ED A0 80, which is D800.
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
    // ConvertInitialBom keeps a leading byte-order mark as a character; by default Qt would drop
    // it.
    QStringDecoder decoder(QStringConverter::Utf8,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    return decoder(bytes);
}

QByteArray encode_utf8(QStringView text)
{
    QStringEncoder encoder(QStringConverter::Utf8);
    return encoder(text);
}
