// The QR code file's owner filter against a full parse, on arbitrary UTF-8.
// The input's first byte picks the owner: '0' none, '1' the field 1 of a
// parsed row (the second byte picks which), '2' the file's text up to its
// first LF, anything else the empty text; the file follows the second
// byte. Properties, for the rows R = csv::parse(file):
// - owner_rows(file, owner).rows is every row of R after the first whose
//   field 1 equals the owner exactly, in file order (no owner: none);
// - has_header is false exactly for a file without text (empty, or only
//   the byte-order mark);
// - short_rows counts the rows of R after the first with one field.

#include "fuzz_support.h"

#include "core/csv_codec.h"
#include "core/utf8.h"
#include "data/qr_code_file.h"

namespace {

using Rows = QList<csv::Row>;
using Owner = std::optional<QString>;

// What the filter must give: every parsed row after the first whose field 1
// is the owner.
Rows by_full_parse(const Rows &rows, const Owner &owner)
{
    Rows out;
    for (qsizetype i = 1; i < rows.size(); ++i) {
        if (owner && rows[i].size() > 1 && rows[i][1] == *owner)
            out.append(rows[i]);
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const QByteArray file = fuzz::bytes(data + 2, size - 2);
    const std::optional<QString> text = decode_utf8(file);
    if (!text)
        return 0;
    const Rows rows = csv::parse(*text);

    Owner owner;
    switch (data[0]) {
    case '0':
        break;
    case '1':
        owner = rows.isEmpty() ? QString() : rows[data[1] % rows.size()].value(1);
        break;
    case '2':
        owner = text->section(u'\n', 0, 0);
        break;
    default:
        owner = QString();
    }

    try {
        const qr_code_file::OwnerRows found = qr_code_file::owner_rows(file, owner);
        const Rows expected = by_full_parse(rows, owner);
        fuzz::expect(found.rows == expected, "owner_rows gives the parsed rows of the owner",
                     QStringLiteral("owner %1\nowner_rows:\n%2full parse:\n%3")
                             .arg(owner ? fuzz::show({{*owner}}) : QStringLiteral("none\n"),
                                  fuzz::show(found.rows), fuzz::show(expected)));
        fuzz::expect(found.has_header == !holds_no_text(file), "has_header is false exactly for a file without text");
        int short_rows = 0;
        for (qsizetype i = 1; i < rows.size(); ++i)
            short_rows += rows[i].size() == 1 ? 1 : 0;
        fuzz::expect(found.short_rows == short_rows, "short_rows counts the rows with one field",
                     QStringLiteral("owner_rows %1, full parse %2").arg(found.short_rows).arg(short_rows));
    } catch (const std::exception &e) {
        fuzz::unexpected("owner_rows", e);
    }
    return 0;
}
