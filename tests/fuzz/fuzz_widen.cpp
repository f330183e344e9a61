// The widening of an old five-column QR code file, on arbitrary bytes.
// Properties:
// - input that is not strict UTF-8, or empty, throws FileError; nothing
//   else is thrown and nothing is given back;
// - on any other input the result is UTF-8 and widen(widen(x)) == widen(x);
// - the result has the input's lines (each with its own end: CR LF, LF or a
//   lone CR); when the header line holds exactly four ";", it becomes the
//   trimmed header + ";Abholer\n" and every later line with exactly four ";"
//   its trimmed text + ";\n"; every other line keeps its bytes.

#include "fuzz_support.h"

#include "core/text_file.h"
#include "core/utf8.h"
#include "data/qr_code_file.h"

namespace {

// The lines of `bytes`, each with its own end. ";", CR and LF are single
// bytes in UTF-8, so the split needs no decoding.
QList<QByteArray> lines_of(const QByteArray &bytes)
{
    QList<QByteArray> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\n' || bytes[i] == '\r') {
            if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
                ++i;
            lines.append(bytes.mid(start, i + 1 - start));
            start = i + 1;
        }
    }
    if (start < bytes.size())
        lines.append(bytes.mid(start));
    return lines;
}

// A line that is a piece of UTF-8 between line ends is UTF-8 itself; a
// byte-order mark stays in it (QString::fromUtf8 would drop it).
QByteArray widened_line(const QByteArray &line, const char *suffix)
{
    return encode_utf8(decode_utf8(line).value().trimmed()) + suffix;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = fuzz::bytes(data, size);
    const bool readable = !input.isEmpty() && is_utf8(input);
    QByteArray widened;
    try {
        widened = qr_code_file::widen(input);
    } catch (const FileError &) {
        fuzz::expect(!readable, "widen throws FileError only for empty or non-UTF-8 input");
        return 0;
    } catch (const std::exception &e) {
        fuzz::unexpected("widen", e);
    }
    fuzz::expect(readable, "widen throws FileError for empty or non-UTF-8 input");
    fuzz::expect(is_utf8(widened), "the widened file is UTF-8");

    const QList<QByteArray> before = lines_of(input);
    const QList<QByteArray> after = lines_of(widened);
    fuzz::expect(before.size() == after.size(), "widening keeps the number of lines",
                 QStringLiteral("%1 lines before, %2 after").arg(before.size()).arg(after.size()));
    const bool widens = before.first().count(';') == 4;
    for (qsizetype i = 0; i < before.size(); ++i) {
        QByteArray expected = before[i];
        if (widens && i == 0)
            expected = widened_line(before[i], ";Abholer\n");
        else if (widens && before[i].count(';') == 4)
            expected = widened_line(before[i], ";\n");
        fuzz::expect(after[i] == expected, widens && expected != before[i] ? "a widened line is trimmed and gains its field"
                                                                           : "a line the rules do not touch keeps its bytes",
                     QStringLiteral("line %1: %2 became %3")
                             .arg(i + 1)
                             .arg(QString::fromLatin1(before[i].toHex(' ')), QString::fromLatin1(after[i].toHex(' '))));
    }

    try {
        fuzz::expect(qr_code_file::widen(widened) == widened, "widening a widened file changes nothing");
    } catch (const std::exception &e) {
        fuzz::unexpected("widen of a widened file", e);
    }
    return 0;
}
