// The QR card: what it shows for a row of the QR code file, its console
// lines, and its QR image, decoded back with zbarimg.

#include "record/qr_card.h"
#include "record/qr_image.h"
#include "support/stdout_capture.h"

#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextBoundaryFinder>
#include <QtTest>

namespace {

// A hyphenated UUID of 36 characters with hex letters in it. The letters let a test tell stored
// upper case from lower case, and the length decides the size of the QR image.
const QString kCode = "0b9e4a2c-7d1f-4e3a-8b6c-5d2e1f0a9b8c";
// A valid UUID too, and different from kCode, so a card that took the owner for the code or showed
// it among its labels would fail the comparisons.
const QString kOwner = "3f2b8c1e-5a4d-4e7b-9c2a-1d6e8f0a2b34";

// The pieces of `text` that Unicode line breaking keeps on one line, in
// order, with the steering characters read as what they stand for (a
// zero-width space as nothing, a no-break space as a space) and the blanks
// at a piece's end left out.
QStringList unbreakable_pieces(const QString &text)
{
    QStringList pieces;
    // The split runs on the text as laid out. Taking the steering characters out first would move
    // the boundaries that are to be tested.
    QTextBoundaryFinder lines(QTextBoundaryFinder::Line, text);
    qsizetype start = 0;
    // toNextBoundary() returns -1 past the last boundary. For "kein Aktualisierungsdatum" it gives
    // 5 and 25, so the pieces are "kein " and "Aktualisierungsdatum" before trimming.
    for (qsizetype end = lines.toNextBoundary(); end != -1; end = lines.toNextBoundary()) {
        // A boundary at the piece's own start would add an empty piece.
        if (end == start)
            continue;
        QString piece = text.mid(start, end - start);
        piece.remove(QChar(0x200B)).replace(QChar(0x00A0), u' ');
        pieces.append(piece.trimmed());
        start = end;
    }
    return pieces;
}

// Whether module (x, y) of a QR image drawn 10 px per module with a quiet
// zone of 4 is dark.
bool dark(const QImage &image, int x, int y)
{
    // Samples the middle of the module, away from its edges: module (0, 8) is read at pixel (45,
    // 125). Coordinates down to -4 fall into the quiet zone.
    return qGray(image.pixel((x + 4) * 10 + 5, (y + 4) * 10 + 5)) < 128;
}

}  // namespace

// Each test builds its own QRCard, so no state passes between tests or rows. A test gives the card
// a row with set_fields and compares what its getters derive from it. Where console lines matter,
// the capture has to exist before the call that prints them, and display_item and wrapped are
// static and need no card.
class TestQrCard : public QObject {
    Q_OBJECT

private slots:
    // QtTest pairs the functions by name: the one ending in _data fills a table, and the other
    // runs once for each row of it.
    void shows_data();
    void shows();
    void display_item_data();
    void display_item();
    void wrapped_data();
    void wrapped();
    void same_fields_do_not_rebuild();
    void captions_and_used_status_data();
    void captions_and_used_status();
    void get_uuid_data();
    void get_uuid();
    void qr_image_reads_back_data();
    void qr_image_reads_back();
};

void TestQrCard::shows_data()
{
    QTest::addColumn<QStringList>("fields");
    // Says whether the code text gives an image, which also decides one of the children in the
    // count.
    QTest::addColumn<bool>("image");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<QStringList>("console");

    // The eight are the check box, the image, the code label, four labels for the fields from the
    // third on, and the pencil. The owner is the second field and gets no label.
    QTest::newRow("six fields: eight children")
            << QStringList{kCode, kOwner, "2024-07-29T08:15:30.123Z", "kein Aktualisierungsdatum", "gültig",
                           "Anwohner persönlich"}
            << true << kCode
            << QStringList{"Datum: 2024-07-29 Uhrzeit: 08:15:30", "kein Aktualisierungsdatum", "gültig",
                           "Anwohner persönlich"}
            << QStringList{"Anzahl der Kinder in QRCard: 8"};
    QTest::newRow("picker with a comma stays one label")
            << QStringList{kCode, kOwner, "t", "u", "gültig", "Müller, Hans"} << true << kCode
            << QStringList{"t", "u", "gültig", "Müller, Hans"} << QStringList{"Anzahl der Kinder in QRCard: 8"};
    // With no field after the owner there are no labels, which leaves 1 + 1 + 1 + 0 + 1 = 4
    // children.
    QTest::newRow("two fields: check box, image, code, pencil")
            << QStringList{kCode, kOwner} << true << kCode << QStringList{}
            << QStringList{"Anzahl der Kinder in QRCard: 4"};
    // A blank code is empty once trimmed, so the image falls away and a console line reports it.
    // The code label stays: 1 + 0 + 1 + 1 + 1 = 4.
    QTest::newRow("empty code text: no image, owner never shows")
            << QStringList{" ", "", " gültig "} << false << "" << QStringList{"gültig"}
            << QStringList{"Ungültiger QR-Code-Wert: ", "Anzahl der Kinder in QRCard: 4"};
    // A timestamp that cannot be converted costs a console line, which comes before the count
    // because the labels are made first.
    QTest::newRow("trimmed code text, timestamp without fraction as stored")
            << QStringList{" " + kCode + " ", kOwner, " 2024-07-29T08:15:30Z "} << true << kCode
            << QStringList{"2024-07-29T08:15:30Z"}
            << QStringList{"Konnte 2024-07-29T08:15:30Z nicht in ein datetime-Objekt umwandeln. "
                           "Überprüfen Sie das Format.",
                           "Anzahl der Kinder in QRCard: 5"};
}

void TestQrCard::shows()
{
    QFETCH(QStringList, fields);
    QFETCH(bool, image);
    QFETCH(QString, code);
    QFETCH(QStringList, labels);
    QFETCH(QStringList, console);

    QRCard card;
    QCOMPARE(card.child_count(), 0);  // never given a row
    // Started after the bare card was checked, so the lines compared are those of set_fields
    // alone.
    StdoutCapture out;
    card.set_fields(fields);
    QCOMPARE(out.lines(), console);
    QCOMPARE(card.code_text(), code);
    QCOMPARE(!card.qr_png().isEmpty(), image);
    // The PNG bytes and the data URI have to agree: both are there or neither is.
    QCOMPARE(card.qr_image().startsWith("data:image/png;base64,"), image);
    QCOMPARE(card.labels(), labels);
    // In order: the check box, the image if there is one, the code label, one child for each
    // label, and the pencil.
    QCOMPARE(card.child_count(), 1 + (image ? 1 : 0) + 1 + int(labels.size()) + 1);
    // What the card lays out is the same texts, break chances steered.
    QCOMPARE(card.wrapped_code(), QRCard::wrapped(code));
    // Compared first because a failed QCOMPARE leaves the function, which keeps the loop from
    // indexing past a shorter list.
    QCOMPARE(card.wrapped_labels().size(), labels.size());
    for (qsizetype i = 0; i < labels.size(); ++i)
        QCOMPARE(card.wrapped_labels()[i], QRCard::wrapped(labels[i]));
}

void TestQrCard::wrapped_data()
{
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QStringList>("pieces");

    // A UUID gets a break chance behind every hyphen, so a narrow card can wrap it in up to five
    // lines.
    QTest::newRow("code UUID: after each hyphen")
            << kCode << QStringList{"0b9e4a2c-", "7d1f-", "4e3a-", "8b6c-", "5d2e1f0a9b8c"};
    QTest::newRow("UUID in braces, capitals")
            << "{6C5D4E3F-2A1B-4C0D-9E8F-7A6B5C4D3E2F}"
            << QStringList{"{6C5D4E3F-", "2A1B-", "4C0D-", "9E8F-", "7A6B5C4D3E2F}"};
    // Unicode alone would keep the code in one piece: no break between a
    // hyphen and a digit.
    QTest::newRow("no UUID: as Unicode breaks it") << "0b9e4a2c-7d1f" << QStringList{"0b9e4a2c-7d1f"};
    // The blank behind each caption must not break, or "Datum:" could stand on one line and its
    // date on the next. Only the blank between the two pairs may.
    QTest::newRow("date: between date and time")
            << "Datum: 2026-11-03 Uhrzeit: 09:14:22" << QStringList{"Datum: 2026-11-03", "Uhrzeit: 09:14:22"};
    QTest::newRow("no use date: between the words")
            << "kein Aktualisierungsdatum" << QStringList{"kein", "Aktualisierungsdatum"};
    QTest::newRow("picker with a comma") << "Müller, Hans" << QStringList{"Müller,", "Hans"};
    QTest::newRow("timestamp as stored") << "2024-07-29T08:15:30Z" << QStringList{"2024-07-29T08:15:30Z"};
}

void TestQrCard::wrapped()
{
    QFETCH(QString, shown);
    QFETCH(QStringList, pieces);

    const QString laid_out = QRCard::wrapped(shown);
    // Checks where the text can break; the comparison after it checks that steering the breaks
    // added no visible character and lost none.
    QCOMPARE(unbreakable_pieces(laid_out), pieces);
    // The same characters otherwise: the card shows what it holds.
    QCOMPARE(QString(laid_out).remove(QChar(0x200B)).replace(QChar(0x00A0), u' '), shown);
}

void TestQrCard::display_item_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("console_line");

    QTest::newRow("server form, UTC as written")
            << "2024-07-29T08:15:30.123Z" << "Datum: 2024-07-29 Uhrzeit: 08:15:30" << false;
    // The fraction is cut off, not rounded: 23:59:59.999999 stays 23:59:59 and does not move into
    // the next day.
    QTest::newRow("blanks around") << "  2024-12-31T23:59:59.999999Z " << "Datum: 2024-12-31 Uhrzeit: 23:59:59"
                                   << false;
    // Parts with one digit are accepted and padded to two: 2024-7-9T8:5:3.1Z becomes 2024-07-09
    // and 08:05:03.
    QTest::newRow("single digits") << "2024-7-9T8:5:3.1Z" << "Datum: 2024-07-09 Uhrzeit: 08:05:03" << false;
    QTest::newRow("no date") << "kein Aktualisierungsdatum" << "kein Aktualisierungsdatum" << false;
    QTest::newRow("no fraction") << "2024-07-29T08:15:30Z" << "2024-07-29T08:15:30Z" << true;
    // Six fraction digits are converted in the row with blanks around; a seventh makes the
    // conversion fail.
    QTest::newRow("seven fraction digits") << "2024-07-29T08:15:30.1234567Z" << "2024-07-29T08:15:30.1234567Z"
                                           << true;
    // 2023 is no leap year, so the form fits but the day does not exist, and the text stays as it
    // was.
    QTest::newRow("no such day") << "2023-02-29T08:15:30.123Z" << "2023-02-29T08:15:30.123Z" << true;
    // A capital T and a Z are enough for a conversion to be tried, so even a name with both costs
    // a console line. It is shown trimmed all the same.
    QTest::newRow("picker with T and Z") << " Tom Zander " << "Tom Zander" << true;
    // Without a capital T no conversion is tried, hence the text as stored and no console line.
    QTest::newRow("lower-case t is no timestamp") << "2024-07-29t08:15:30.123Z" << "2024-07-29t08:15:30.123Z"
                                                  << false;
}

void TestQrCard::display_item()
{
    QFETCH(QString, item);
    QFETCH(QString, shown);
    QFETCH(bool, console_line);

    StdoutCapture out;
    QCOMPARE(QRCard::display_item(item), shown);
    const QStringList lines = out.lines();
    // The count comes first, so lines[0] is read only when there is a line.
    QCOMPARE(lines.size(), console_line ? 1 : 0);
    if (console_line)
        QCOMPARE(lines[0], "Konnte " + item.trimmed()
                                   + " nicht in ein datetime-Objekt umwandeln. Überprüfen Sie das Format.");
}

void TestQrCard::same_fields_do_not_rebuild()
{
    QRCard card;
    // Connected before the first set_fields, so the single signal expected below is that of the
    // first build.
    QSignalSpy rebuilt(&card, &QRCard::fieldsChanged);
    card.set_fields({kCode, kOwner});
    // Serves as a marker: a rebuild on the same fields would be caught if it dropped the
    // selection.
    card.set_selected(true);
    // Started after the first build, whose own count line would otherwise be in the capture.
    StdoutCapture out;
    card.set_fields({kCode, kOwner});
    QCOMPARE(out.lines(), QStringList());
    QCOMPARE(rebuilt.size(), 1);
    QVERIFY(card.is_selected());
    // The empty row differs from the one held, so it does rebuild. Three children tell it from a
    // card never given a row, which has none.
    card.set_fields({});  // an empty row is still a row: check box, code label, pencil
    QCOMPARE(card.child_count(), 3);
}

void TestQrCard::captions_and_used_status_data()
{
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QStringList>("captions");  // one per label
    // Labels start at the third field, so the status, the fifth field, has index 2. Without that
    // field the index is -1.
    QTest::addColumn<int>("status");            // the status label's index
    QTest::addColumn<bool>("used");

    const QString issued = "2024-07-29T08:15:30.123Z";
    QTest::newRow("valid") << QStringList{kCode, kOwner, issued, "kein Aktualisierungsdatum", "gültig", "Ede"}
                           << QStringList{"Ausgestellt", "Verwendet", "", ""} << 2 << false;
    QTest::newRow("used, as the server writes it")
            << QStringList{kCode, kOwner, issued, "2024-08-01T10:00:00.000Z", "Verwendet", "Ede"}
            << QStringList{"Ausgestellt", "Verwendet", "", ""} << 2 << true;
    // The status is compared trimmed and without regard to case: " verwendet " here and
    // "Verwendet" above both count as used.
    QTest::newRow("used, with blanks around") << QStringList{kCode, kOwner, issued, "u", " verwendet ", "Ede"}
                                              << QStringList{"Ausgestellt", "Verwendet", "", ""} << 2 << true;
    // A picker split at its comma adds a label at the end. The status index does not move, because
    // it counts from the front.
    QTest::newRow("a picker with a comma: one label more")
            << QStringList{kCode, kOwner, issued, "u", "verwendet", "Müller", "Hans"}
            << QStringList{"Ausgestellt", "Verwendet", "", "", ""} << 2 << true;
    QTest::newRow("no status field") << QStringList{kCode, kOwner, issued} << QStringList{"Ausgestellt"} << -1
                                     << false;
    QTest::newRow("code and owner only") << QStringList{kCode, kOwner} << QStringList() << -1 << false;
}

void TestQrCard::captions_and_used_status()
{
    QFETCH(QStringList, fields);
    QFETCH(QStringList, captions);
    QFETCH(int, status);
    QFETCH(bool, used);

    QRCard card;
    StdoutCapture out;
    card.set_fields(fields);
    QCOMPARE(card.captions(), captions);
    QCOMPARE(card.status_index(), status);
    QCOMPARE(card.used(), used);
}

void TestQrCard::get_uuid_data()
{
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QString>("uuid");  // null: none

    QTest::newRow("code UUID, trimmed") << QStringList{" " + kCode, kOwner, "x"} << kCode;
    QTest::newRow("letter case as stored") << QStringList{kCode.toUpper(), kOwner} << kCode.toUpper();
    // The form without hyphens counts as a UUID as well and comes back as stored, with no hyphens
    // put in.
    QTest::newRow("without hyphens") << QStringList{QString(kCode).remove('-'), kOwner}
                                     << QString(kCode).remove('-');
    // Only the code field is asked. Valid UUIDs in the owner and picker fields do not stand in for
    // an empty code.
    QTest::newRow("empty code, picker a UUID") << QStringList{"", kOwner, "t", "u", "s", kCode} << QString();
    QTest::newRow("no UUID") << QStringList{"0b9e4a2c-7d1f", kOwner} << QString();
    // The field is only a filler: for this tag get_uuid leaves out set_fields and asks a card that
    // has no row.
    QTest::newRow("never built") << QStringList{"-"} << QString();
}

void TestQrCard::get_uuid()
{
    QFETCH(QStringList, fields);
    QFETCH(QString, uuid);

    QRCard card;
    if (QTest::currentDataTag() != QLatin1String("never built"))
        card.set_fields(fields);
    QCOMPARE(card.get_uuid().value_or(QString()), uuid);
    // QCOMPARE takes a null and an empty QString as equal, so the comparison above would pass for
    // an empty UUID. This one tells none from empty.
    QCOMPARE(card.get_uuid().has_value(), !uuid.isNull());
}

void TestQrCard::qr_image_reads_back_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("side");  // pixels: (modules + 8) * 10

    // Version v has 17 + 4v modules a side. The 36 bytes exceed the 32 that version 2 holds at
    // level L, so it is version 3: (29 + 8) * 10 = 370.
    QTest::newRow("UUID: version 3") << kCode << 370;
    // 30 bytes fit version 2 at level L; level M (or a raised level) would
    // need version 3.
    QTest::newRow("30 bytes: version 2") << "abcdefghijabcdefghijabcdefghij" << 330;
    QTest::newRow("one digit: version 1") << "7" << 290;
}

void TestQrCard::qr_image_reads_back()
{
    QFETCH(QString, text);
    QFETCH(int, side);

    const QString zbarimg = QStandardPaths::findExecutable("zbarimg");
    // Fails instead of skipping, so a machine without the decoder cannot pass with the image
    // unread.
    if (zbarimg.isEmpty())
        QFAIL("zbarimg (zbar-tools) is missing; scripts/setup installs it");

    QRCard card;
    card.set_fields({text, kOwner});
    const QImage image = QImage::fromData(card.qr_png(), "PNG");
    // Bytes that are no PNG give a null image of size 0 x 0, which stops here, before dark() reads
    // pixels outside it.
    QCOMPARE(image.size(), QSize(side, side));
    // The level is in the format bits beside the top-left finder: for L
    // both modules (0, 8) and (1, 8) are dark, for M only the first.
    QVERIFY(dark(image, 0, 8));
    QVERIFY(dark(image, 1, 8));
    QVERIFY(!dark(image, -1, -1));  // the quiet zone is white

    QTemporaryDir dir;
    const QString png = dir.filePath("qr.png");
    QFile f(png);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(card.qr_png());
    // Closing writes out what is buffered; the decoder is another process and reads the file from
    // disk.
    f.close();
    QProcess decode;
    // With --raw the text comes without the symbology name in front. The line end behind it is
    // trimmed off before the comparison.
    decode.start(zbarimg, {"--raw", "-q", png});
    QVERIFY(decode.waitForFinished(20000));
    QCOMPARE(decode.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(decode.readAllStandardOutput()).trimmed(), text);
}

// No display is needed: QImage and the card work under a plain core application.
QTEST_GUILESS_MAIN(TestQrCard)
#include "test_qr_card.moc"
