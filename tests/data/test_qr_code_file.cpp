// The QR code file's reading: the owner filter over the file's text, and the
// read under the exclusive lock on real files, against a lock held by
// another process; the widening's line rules.

#include "data/qr_code_file.h"
#include "support/lock_holder_process.h"
#include "support/sample_resident.h"
#include "support/scratch_dir.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace std::chrono_literals;
using Rows = QList<csv::Row>;
using Owner = std::optional<QString>;

Q_DECLARE_METATYPE(Owner)

namespace {

const QString kBen = "8a1d2c3b-4e5f-4a6b-8c7d-9e0f1a2b3c4d";
// Ends in its own CR LF, while row() returns a line without an end. Tests add the line end
// themselves, so they can vary it.
const QString kHeader = "UUID;Besitzer;Ausgestellt;UseDate;Status;Abholer\r\n";

// Joins the fields without quoting. A picker that needs quotes must be passed in already quoted,
// as it would stand in the file.
QString row(const QString &code, const QString &owner, const QString &picker = "Anwohner persönlich")
{
    return code + ';' + owner + ";2024-07-29T08:15:30.123Z;kein Aktualisierungsdatum;gültig;" + picker;
}

// The parsed counterpart of row(): the same six fields with quoting resolved. A picker passed to
// row() as "Meier; ""Ede""" is passed here as Meier; "Ede".
csv::Row fields(const QString &code, const QString &owner, const QString &picker = "Anwohner persönlich")
{
    return {code, owner, "2024-07-29T08:15:30.123Z", "kein Aktualisierungsdatum", "gültig", picker};
}

// What the filter must give: every parsed row after the first whose field 1
// is the owner.
Rows by_full_parse(const QString &text, const Owner &owner)
{
    Rows out;
    const Rows rows = csv::parse(text);
    // Starts at 1 to leave out the header. With no rows at all the loop does not run.
    for (qsizetype i = 1; i < rows.size(); ++i) {
        // The size check comes before the index, since blank and one-field rows have no field 1.
        // Without an owner nothing matches, not even an empty field.
        if (owner && rows[i].size() > 1 && rows[i][1] == *owner)
            out.append(rows[i]);
    }
    return out;
}

}  // namespace

// Most tests pair a table with a slot that runs once per row. Those touching the disk build their
// own folder each time, and owner_filter and widen work on bytes alone. The lock wait is the one
// setting the tests share.
class TestQrCodeFile : public QObject {
    Q_OBJECT

private slots:
    void owner_filter_data();
    void owner_filter();
    void filter_reads_as_the_codec_does_data();
    void filter_reads_as_the_codec_does();
    // Qt Test runs initTestCase before the tests wherever it is declared, so the short wait
    // already holds for them.
    void initTestCase() { LockedFile::set_lock_wait(200ms); }
    void read_data();
    void read();
    void read_against_a_lock_of_another_process();
    void widen_data();
    void widen();
    void append_code_data();
    void append_code();
    void picker_name_data();
    void picker_name();
    void save_picker_data();
    void save_picker();
    void picker_against_a_lock_of_another_process();
    void status_rewrite_data();
    void status_rewrite();
    void status_rewrite_keeps_what_came_meanwhile();
};

// Expected rows are written out by hand here, unlike in the comparison with the codec further
// down, where they are computed.
void TestQrCodeFile::owner_filter_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Owner>("owner");
    QTest::addColumn<Rows>("rows");
    QTest::addColumn<bool>("has_header");
    QTest::addColumn<int>("short_rows");

    const QString a1 = row("c1", kAnna), b1 = row("c2", kBen), a2 = row("c3", kAnna, "Peter Schneider");

    // Without any text there is no header, the one case in this table where has_header is false.
    QTest::newRow("empty file") << "" << Owner(kAnna) << Rows{} << false << 0;
    QTest::newRow("header only") << kHeader << Owner(kAnna) << Rows{} << true << 0;
    QTest::newRow("owner's rows in file order, others never")
            << kHeader + a1 + "\r\n" + b1 + "\r\n" + a2 + "\r\n" << Owner(kAnna)
            << Rows{fields("c1", kAnna), fields("c3", kAnna, "Peter Schneider")} << true << 0;
    // The owner is compared exactly: a blank more or another letter case makes it a different
    // owner.
    QTest::newRow("trailing blank does not match")
            << kHeader + row("c1", kAnna + " ") + "\r\n" << Owner(kAnna) << Rows{} << true << 0;
    QTest::newRow("letter case does not match")
            << kHeader + row("c1", kAnna.toUpper()) + "\r\n" << Owner(kAnna) << Rows{} << true << 0;
    // Owner() means no owner and Owner("") an owner whose id is empty. The former must not fall
    // back to matching empty fields, while the latter, in the next row, does match them.
    QTest::newRow("no owner matches no row, not even an empty owner field")
            << kHeader + row("c1", "") + "\r\n" + a1 + "\r\n" << Owner() << Rows{} << true << 0;
    QTest::newRow("empty owner matches an empty field")
            << kHeader + row("c1", "") + "\r\n" << Owner("") << Rows{fields("c1", "")} << true << 0;
    // The first line counts as the header whatever it holds. Here it is a row of the very owner
    // asked for, and still only c3 comes back.
    QTest::newRow("the header is never a row")
            << a1 + "\r\n" + a2 + "\n" << Owner(kAnna) << Rows{fields("c3", kAnna, "Peter Schneider")} << true << 0;
    QTest::newRow("CR LF and LF lines, no end on the last")
            << kHeader + a1 + "\n" + a2 << Owner(kAnna)
            << Rows{fields("c1", kAnna), fields("c3", kAnna, "Peter Schneider")} << true << 0;
    // The quoted picker contains a line end, so one row spans two lines of text and must come back
    // as one row.
    QTest::newRow("picker quoted with separator, quote and line end")
            << kHeader + row("c1", kAnna, "\"Meier; \"\"Ede\"\"\r\njun.\"") + "\r\n" << Owner(kAnna)
            << Rows{fields("c1", kAnna, "Meier; \"Ede\"\r\njun.")} << true << 0;
    // Quotes around the owner are no part of its value, so the field has to be unquoted before it
    // is compared.
    QTest::newRow("quoted owner field")
            << kHeader + "c1;\"" + kAnna + "\";x\r\n" << Owner(kAnna) << Rows{{"c1", kAnna, "x"}} << true << 0;
    // The count of 2 comes from c9 and from the quoted c8 field, whose separator lies inside the
    // quotes and so starts no second field. The blank lines are not counted.
    QTest::newRow("blank lines pass, one-field rows are counted")
            << kHeader + "\r\n" + "c9\r\n" + a1 + "\r\n\r\n" + "\"c8;still field 0\"\r\n" << Owner(kAnna)
            << Rows{fields("c1", kAnna)} << true << 2;
    // The row comes back with its five fields and is not padded to six.
    QTest::newRow("five-column row of the old layout")
            << kHeader + "c1;" + kAnna + ";t;kein Aktualisierungsdatum;gültig\r\n" << Owner(kAnna)
            << Rows{{"c1", kAnna, "t", "kein Aktualisierungsdatum", "gültig"}} << true << 0;
}

void TestQrCodeFile::owner_filter()
{
    QFETCH(QString, text);
    QFETCH(Owner, owner);
    QFETCH(Rows, rows);
    QFETCH(bool, has_header);
    QFETCH(int, short_rows);

    // The filter takes UTF-8 bytes but returns decoded fields, so the expected rows can be given
    // as strings.
    const qr_code_file::OwnerRows found = qr_code_file::owner_rows(text.toUtf8(), owner);
    QCOMPARE(found.rows, rows);
    QCOMPARE(found.has_header, has_header);
    QCOMPARE(found.short_rows, short_rows);
}

// The table holds only texts. The right answer is whatever csv::parse makes of them, so a change
// to the codec's rules must be followed by the filter.
void TestQrCodeFile::filter_reads_as_the_codec_does_data()
{
    QTest::addColumn<QString>("text");

    const QString a = kAnna;
    QTest::newRow("quote inside a bare field") << "h\r\nc1;" + a + ";Ede \"Zange\" Meier\r\nc2;" + a + "\r\n";
    QTest::newRow("text after a closing quote") << "h\r\n\"c1\"x;\"" + a + "\"\r\nc2;" + a + "y\r\n";
    QTest::newRow("quote left open at the end") << "h\r\nc1;" + a + ";\"open\r\nc2;" + a + "\r\n";
    // The header's first field runs over a line end, so a filter that skipped only up to the first
    // CR LF would go on inside the header.
    QTest::newRow("line end inside the header") << "\"h\r\n" + a + "\";x\r\nc1;" + a + "\r\n";
    QTest::newRow("lone CR line ends") << "h\rc1;" + a + "\rc2;" + a + ";p\r";
    QTest::newRow("byte-order mark") << QString(QChar(0xFEFF)) + "UUID;x\r\nc1;" + a + "\r\n";
    // The owner field here is the id plus CR LF. It must match the owner given with that line end
    // and not the plain id.
    QTest::newRow("owner in a quoted field with a line break")
            << "h\r\nc1;\"" + a + "\r\n\";x\r\nc2;" + a + "\r\n";
    QTest::newRow("plain and quoted rows mixed")
            << "h\r\nc1;" + a + "\r\n\"c2\";" + a + ";x\r\nc3;" + a + ";\"p;q\"\nc4;" + a + "\rc5;" + a + "\r\n";
    QTest::newRow("CR inside a bare field") << "h\nc1;" + a + ";x\ry\nc2;" + a + "\n";
    // Umlauts take two bytes in UTF-8, which checks that the comparison holds for an owner that is
    // not plain ASCII.
    QTest::newRow("non-ASCII owner field") << "h\r\nc1;Jürgen Weiß;x\r\nc2;Jürgen Weiß\r\n";
}

void TestQrCodeFile::filter_reads_as_the_codec_does()
{
    QFETCH(QString, text);
    // Every text is tried with every owner. "x" is also field 1 of the header in two of the texts,
    // where it must find nothing, and the id plus "y" fits the row with text right after the id.
    for (const Owner &owner :
         {Owner(kAnna), Owner(kAnna + "y"), Owner(kAnna + "\r\n"), Owner("x"), Owner("Jürgen Weiß"), Owner()})
        QCOMPARE(qr_code_file::owner_rows(text.toUtf8(), owner).rows, by_full_parse(text, owner));
}

void TestQrCodeFile::read_data()
{
    QTest::addColumn<QByteArray>("bytes");  // empty: no file
    QTest::addColumn<bool>("as_folder");
    QTest::addColumn<QString>("failure");   // empty: read

    QTest::newRow("missing") << QByteArray() << false << "Die Datei wurde nicht gefunden.";
    QTest::newRow("a folder") << QByteArray() << true << "Das ist ein Ordner, keine Datei.";
    // Covers UTF-8 sequences of two, three and four bytes. The read returns the bytes as stored,
    // the mark included.
    QTest::newRow("UTF-8 with mark, umlauts, emoji")
            << QByteArray("\xef\xbb\xbfUUID;x\r\nc1;M\xc3\xbcller \xe2\x82\xac \xf0\x9f\x98\x80\r\n") << false << "";
    const QString not_utf8 = "Die Datei ist nicht im Format UTF-8 gespeichert. Bitte in der Tabellenkalkulation als „CSV UTF-8“ speichern.";
    QTest::newRow("Latin-1") << QByteArray("UUID;x\r\nc1;M\xfcller\r\n") << false << not_utf8;
    // C0 AF spells the slash in two bytes where one is enough, which UTF-8 forbids.
    QTest::newRow("overlong") << QByteArray("UUID;x\r\nc1;\xc0\xafx\r\n") << false << not_utf8;
    // ED A0 80 would decode to U+D800, half of a surrogate pair, which is no character of its own
    // and is invalid in UTF-8.
    QTest::newRow("surrogate") << QByteArray("UUID;x\r\nc1;\xed\xa0\x80\r\n") << false << not_utf8;
    // C3 announces a two-byte character, but the file ends before the second byte.
    QTest::newRow("cut at the end") << QByteArray("UUID;x\r\nc1;M\xc3") << false << not_utf8;
}

void TestQrCodeFile::read()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, as_folder);
    QFETCH(QString, failure);

    QTemporaryDir dir;
    const QString path = dir.filePath("qrcodes.csv");
    if (as_folder)
        QVERIFY(QDir(dir.path()).mkdir("qrcodes.csv"));
    // The QFile closes at the end of this block, so the bytes are on file before the read starts.
    if (!bytes.isEmpty()) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    try {
        // If the read succeeds where a failure was expected, this line may pass, and the check of
        // the empty failure text then catches it.
        QCOMPARE(qr_code_file::read(path), bytes);
        QVERIFY(failure.isEmpty());
    } catch (const FileError &e) {
        QCOMPARE(e.text(), path + ": " + failure);
    }
    QCOMPARE(QFileInfo::exists(path), !bytes.isEmpty() || as_folder);  // nothing created
}

void TestQrCodeFile::read_against_a_lock_of_another_process()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("qrcodes.csv");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(kHeader.toUtf8());
    // Closed here so that the header is written out and this process holds no handle when the
    // other one takes its lock.
    f.close();

    for (const QString mode : {"exclusive", "shared"}) {
        LockHolderProcess other(path, mode);
        QVERIFY(other.locked());
        // Reading the text demands the exclusive lock, so even another reader's shared lock makes
        // it fail.
        QVERIFY_THROWS_EXCEPTION(LockError, qr_code_file::read(path));
        // The statistics read shares with readers.
        if (mode == "shared")
            QCOMPARE(qr_code_file::rows_after_header(path).row_count(), 0);
        else
            QVERIFY_THROWS_EXCEPTION(LockError, qr_code_file::rows_after_header(path));
        // Released by hand, so the read below succeeds while the helper object is still in scope.
        other.release();
        QCOMPARE(qr_code_file::read(path), kHeader.toUtf8());
    }
}

void TestQrCodeFile::widen_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");

    // Widening adds ";Abholer" to the header and an empty sixth field, a bare separator, to each
    // line of five fields.
    const QByteArray widened = "UUID;a;b;UseDate;Status;Abholer\n1;2;3;4;5;\n6;7;8;9;10;\n";
    // Widened lines change from CR LF to LF, and the last line, which had no end, gets one.
    QTest::newRow("old file, CR LF, last line open")
        << QByteArray("UUID;a;b;UseDate;Status\r\n1;2;3;4;5\r\n6;7;8;9;10") << widened;
    QTest::newRow("widened file stays as it is") << widened << widened;
    // Lines of six or three fields and blank lines keep their bytes, CR LF included. The last line
    // has five fields: it gains the separator, and its CR gives way to LF.
    QTest::newRow("other counts, blank lines and lone CR kept")
        << QByteArray("UUID;a;b;UseDate;Status\n1;2;3;4;5;6\r\n1;2;3\r\n\r\n\n7;8;9;10;11\r")
        << QByteArray("UUID;a;b;UseDate;Status;Abholer\n1;2;3;4;5;6\r\n1;2;3\r\n\r\n\n7;8;9;10;11;\n");
    QTest::newRow("blanks at the ends of a widened line go")
        << QByteArray("UUID;a;b;UseDate;Status\n  1;2;3;4;5 \t\r\n")
        << QByteArray("UUID;a;b;UseDate;Status;Abholer\n1;2;3;4;5;\n");
    // Separators are counted without regard to quotes: 1;"2;x";3;4;5 has five of them, passes for
    // a six-field line and stays as it is.
    QTest::newRow("a quoted separator counts")
        << QByteArray("UUID;a;b;UseDate;Status\n1;\"2;x\";3;4;5\n")
        << QByteArray("UUID;a;b;UseDate;Status;Abholer\n1;\"2;x\";3;4;5\n");
    QTest::newRow("header only") << QByteArray("UUID;a;b;UseDate;Status\r\n")
                                 << QByteArray("UUID;a;b;UseDate;Status;Abholer\n");
    // The header decides for the whole text. Once it has six columns, even five-field rows and CR
    // LF stay untouched.
    QTest::newRow("six-column header: nothing changes")
        << QByteArray("UUID;a;b;UseDate;Status;Abholer\r\n1;2;3;4;5\r\n")
        << QByteArray("UUID;a;b;UseDate;Status;Abholer\r\n1;2;3;4;5\r\n");
    QTest::newRow("byte-order mark kept") << QByteArray("\xef\xbb\xbfUUID;a;b;UseDate;Status\n")
                                          << QByteArray("\xef\xbb\xbfUUID;a;b;UseDate;Status;Abholer\n");
    QTest::newRow("umlauts kept") << QByteArray("UUID;a;b;UseDate;Status\n1;2;3;4;g\xc3\xbcltig\n")
                                  << QByteArray("UUID;a;b;UseDate;Status;Abholer\n1;2;3;4;g\xc3\xbcltig;\n");
}

void TestQrCodeFile::widen()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    QCOMPARE(qr_code_file::widen(before), after);
    // Widening a second time changes nothing, because the first pass has already given the header
    // its sixth column.
    QCOMPARE(qr_code_file::widen(after), after);
}

void TestQrCodeFile::append_code_data()
{
    QTest::addColumn<QByteArray>("before");  // null: no file
    QTest::addColumn<QByteArray>("after");

    const QByteArray row = "n1;" + kAnna.toUtf8() + ";2026-12-21T10:00:00.000Z;kein Aktualisierungsdatum;"
                           "g\xc3\xbcltig;\"Meier; \"\"Ede\"\"\"\r\n";
    const QByteArray header = kHeader.toUtf8();
    // Appending leaves the existing bytes alone, so the earlier line keeps its LF although the new
    // row ends in CR LF.
    QTest::newRow("after the last row") << header + "c1;x\n" << header + "c1;x\n" + row;
    // Without the added CR LF the new row would run on from the last one as c1;xn1.
    QTest::newRow("a last line without its end is ended") << header + "c1;x" << header + "c1;x\r\n" + row;
    // QByteArray() is null and stands for no file, while QByteArray("") in the next row is empty
    // but not null and creates an empty file.
    QTest::newRow("a missing file gets the header first") << QByteArray() << header + row;
    QTest::newRow("an empty file gets the header first") << QByteArray("") << header + row;
    // A header with other column names is neither replaced nor a reason to refuse the row.
    QTest::newRow("another header stays") << QByteArray("UUID;Owner;Date;UseDate;Status;Abholer\r\n")
                                          << QByteArray("UUID;Owner;Date;UseDate;Status;Abholer\r\n") + row;
}

// Byte for byte: CR LF, quoted only where the row needs it.
void TestQrCodeFile::append_code()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    ScratchDir dir;
    const QString path = dir.file("qrcodes.csv");
    if (!before.isNull())
        write_bytes(path, before);
    qr_code_file::append_code(path, {"n1", kAnna, "2026-12-21T10:00:00.000Z", "kein Aktualisierungsdatum", "gültig",
                                     "Meier; \"Ede\""});
    QCOMPARE(read_bytes(path), after);
}

void TestQrCodeFile::picker_name_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");

    const QByteArray header = kHeader.toUtf8();
    QTest::newRow("the code's picker") << header + row("c1", kAnna, "Ede").toUtf8() + "\n" << "c1" << "Ede";
    // The first match wins. The second row also has no line end, which must not matter.
    QTest::newRow("the first of two rows")
            << header + row("c1", kAnna, "Ede").toUtf8() + "\n" + row("c1", kAnna, "Udo").toUtf8() << "c1" << "Ede";
    QTest::newRow("quoted, with separator and line break")
            << header + "c1;a;b;c;d;\"Meier;\r\njun.\"\r\n" << "c1" << "Meier;\r\njun.";
    // The picker is field 5. A row that stops at field 4 gives an empty name, the same answer as
    // an unknown code, so callers cannot tell the two apart by the result.
    QTest::newRow("a five-field row has none") << header + "c1;a;b;c;d\r\n" << "c1" << "";
    QTest::newRow("no such code") << header + row("c1", kAnna).toUtf8() << "c9" << "";
    // The header is compared like any other row: asking for the code "UUID" returns its sixth
    // field, the column name.
    QTest::newRow("the header is searched too") << header << "UUID" << "Abholer";
    QTest::newRow("blank lines pass") << header + "\r\n\r\n" + row("c1", kAnna, "Ede").toUtf8() << "c1" << "Ede";
}

void TestQrCodeFile::picker_name()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, code);
    QFETCH(QString, name);
    ScratchDir dir;
    write_bytes(dir.file("qrcodes.csv"), bytes);
    QCOMPARE(qr_code_file::picker_name(dir.file("qrcodes.csv"), code), name);
}

void TestQrCodeFile::save_picker_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("code");  // empty: none
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("after");

    // Both prefixes end in the separator before the picker, so a test appends the name, or nothing
    // for an empty picker.
    const QByteArray a = "c1;" + kAnna.toUtf8() + ";2024-07-29T08:15:30.123Z;kein Aktualisierungsdatum;g\xc3\xbcltig;";
    const QByteArray b = "c2;" + kBen.toUtf8() + ";2024-07-29T08:15:30.123Z;kein Aktualisierungsdatum;g\xc3\xbcltig;";
    const QByteArray header = "UUID;Besitzer;Ausgestellt;UseDate;Status;Abholer";
    // Saving a picker ends every line in LF, whereas appending a code and rewriting the status
    // write CR LF.
    QTest::newRow("CR LF and LF lines all end in LF, others unchanged")
            << header + "\r\n" + a + "Ede\r\n" + b + "Udo\n" << "c1" << "Peter Schneider"
            << header + "\n" + a + "Peter Schneider\n" + b + "Udo\n";
    // chopped(1) removes the closing separator and so makes a five-field row. The save has to add
    // the separator along with the name.
    QTest::newRow("a five-field row gets the name appended")
            << header + "\n" + a.chopped(1) + "\r\n" << "c1" << "Ede" << header + "\n" + a + "Ede\n";
    // Each row with the code is changed, not just the first, and c2 between them keeps its picker.
    QTest::newRow("every row of the code")
            << header + "\n" + a + "Ede\n" + b + "Udo\n" + a + "Max\n" << "c1" << "Eva"
            << header + "\n" + a + "Eva\n" + b + "Udo\n" + a + "Eva\n";
    // The separator and the quotes force quoting, and the inner quotes are doubled. The CR and the
    // blanks at both ends go in unchanged.
    QTest::newRow("separator and quote quoted, a lone CR bare, blanks kept")
            << header + "\n" + a + "Ede\n" << "c1" << " M\u00fcller; \"Ede\"\rjun. "
            << header + "\n" + a + "\" M\xc3\xbcller; \"\"Ede\"\"\rjun. \"\n";
    // A line feed alone is enough for quotes. Bare, it would split the row in two.
    QTest::newRow("a line feed in the name is quoted")
            << header + "\n" + a + "Ede\n" << "c1" << "Ede\nMeier" << header + "\n" + a + "\"Ede\nMeier\"\n";
    // An empty name is written as nothing after the last separator, not as a pair of quotes.
    QTest::newRow("empty name") << header + "\n" + a + "Ede\n" << "c1" << "" << header + "\n" + a + "\n";
    // Without a code no picker changes, but the file is still rewritten, so its CR LF turns into
    // LF.
    QTest::newRow("no code: nothing changes but the line ends")
            << header + "\r\n" + a + "Ede\r\n" << "" << "X" << header + "\n" + a + "Ede\n";
    QTest::newRow("blank lines stay") << header + "\n\n" + a + "Ede\n" << "c1" << "Udo"
                                      << header + "\n\n" + a + "Udo\n";
}

void TestQrCodeFile::save_picker()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, code);
    QFETCH(QString, name);
    QFETCH(QByteArray, after);
    ScratchDir dir;
    const QString path = dir.file("qrcodes.csv");
    write_bytes(path, before);
    // An empty code in the table stands for no code at all and is passed as nullopt.
    qr_code_file::save_picker(path, code.isEmpty() ? std::nullopt : std::optional<QString>(code), name);
    QCOMPARE(read_bytes(path), after);
    if (!code.isEmpty())
        QCOMPARE(qr_code_file::picker_name(path, code), name);  // reads back whole
}

void TestQrCodeFile::picker_against_a_lock_of_another_process()
{
    ScratchDir dir;
    const QString path = dir.file("qrcodes.csv");
    const QByteArray before = kHeader.toUtf8() + row("c1", kAnna, "Ede").toUtf8() + "\r\n";
    write_bytes(path, before);
    {
        // The block ends this helper's life before the next one asks for its own lock on the same
        // file.
        LockHolderProcess reader(path, "shared");
        QVERIFY(reader.locked());
        QCOMPARE(qr_code_file::picker_name(path, "c1"), QString("Ede"));  // shares with readers
        QVERIFY_THROWS_EXCEPTION(LockError, qr_code_file::save_picker(path, QString("c1"), "Udo"));
        // The lock is refused before anything is written, so the one-field row never reaches the
        // file.
        QVERIFY_THROWS_EXCEPTION(LockError, qr_code_file::append_code(path, {"n1"}));
    }
    {
        LockHolderProcess writer(path, "exclusive");
        QVERIFY(writer.locked());
        QVERIFY_THROWS_EXCEPTION(LockError, qr_code_file::picker_name(path, "c1"));
    }
    QCOMPARE(read_bytes(path), before);
    // Neither saving nor looking up a picker creates the file, unlike append_code, which starts a
    // missing one with the header.
    QVERIFY_THROWS_EXCEPTION(MissingFileError, qr_code_file::save_picker(dir.file("fehlt.csv"), QString("c1"), "U"));
    QVERIFY_THROWS_EXCEPTION(MissingFileError, qr_code_file::picker_name(dir.file("fehlt.csv"), "c1"));
}

void TestQrCodeFile::status_rewrite_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");  // null: unchanged, and the rewrite fails

    const QByteArray header = "UUID;Besitzer;Ausgestellt;UseDate;Status;Abholer";
    const QByteArray used = "2026-12-20T10:00:00.000Z";
    // c1 gets the new use date and status but keeps its picker, and c2 keeps all its values. The
    // rewrite still ends both lines in CR LF.
    QTest::newRow("the changed code only, CR LF everywhere")
            << header + "\n" + "c1;a;t;kein Aktualisierungsdatum;g\xc3\xbcltig;Ede\n" + "c2;a;t;x;y;Udo\r\n"
            << header + "\r\n" + "c1;a;t;" + used + ";Verwendet;Ede\r\n" + "c2;a;t;x;y;Udo\r\n";
    // c2;a has two of six fields and gets four empty ones, giving c2;a;;;; with five separators.
    // The blank lines disappear.
    QTest::newRow("blank lines dropped, short rows padded")
            << header + "\r\n\r\nc2;a\r\n\nc1;a;t;u;s\r\n"
            << header + "\r\nc2;a;;;;\r\nc1;a;t;" + used + ";Verwendet;\r\n";
    // The columns stand in another order here, so fixed positions would change the wrong fields.
    // The note keeps its quotes because it holds a separator.
    QTest::newRow("header as read, columns found by name")
            << QByteArray("Status;UUID;UseDate;Notiz\r\ng;c1;kein;\"x;y\"\r\n")
            << QByteArray("Status;UUID;UseDate;Notiz\r\nVerwendet;c1;") + used + ";\"x;y\"\r\n";
    QTest::newRow("a row longer than the header keeps its fields")
            << header + "\r\nc1;a;t;u;s;p;mehr\r\n" << header + "\r\nc1;a;t;" + used + ";Verwendet;p;mehr\r\n";
    // With the mark left on it, the first column's name would not equal UUID and the code column
    // would not be found.
    QTest::newRow("a byte-order mark is no part of UUID and stays")
            << "\xef\xbb\xbf" + header + "\nc1;a;t;u;s;p\n"
            << "\xef\xbb\xbf" + header + "\r\nc1;a;t;" + used + ";Verwendet;p\r\n";
    // With no data rows the rewrite throws instead of writing, so even the LF after the header
    // stays.
    QTest::newRow("header only: left as it is") << header + "\n" << QByteArray();
    QTest::newRow("header and blank lines: left as they are") << header + "\n\r\n\n" << QByteArray();
}

void TestQrCodeFile::status_rewrite()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    ScratchDir dir;
    const QString path = dir.file("qrcodes.csv");
    write_bytes(path, before);
    // Maps a code to its new use date and status. The date is optional, and here it is set.
    const qr_code_file::StatusChanges changes{{"c1", {QString("2026-12-20T10:00:00.000Z"), "Verwendet"}}};
    try {
        qr_code_file::rewrite_status(path, changes);
        // A null result means the rewrite should have thrown, so getting here with one is a
        // failure.
        QVERIFY2(!after.isNull(), "rewrote a file without data rows");
        QCOMPARE(read_bytes(path), after);
    } catch (const FileError &e) {
        // An error is right only for the rows without a result. For the others the exception's own
        // text is reported.
        QVERIFY2(after.isNull(), e.what());
        QCOMPARE(e.text(), path + ": Die Datei enthält keine Datenzeilen.");
        QCOMPARE(read_bytes(path), before);
    }
}

// Between a pass's read and its rewrite another workstation issues a code
// and changes a picker: both survive, and a change without a use date keeps
// the row's.
void TestQrCodeFile::status_rewrite_keeps_what_came_meanwhile()
{
    ScratchDir dir;
    const QString path = dir.file("qrcodes.csv");
    write_bytes(path, kHeader.toUtf8() + row("c1", kAnna, "Ede").toUtf8() + "\r\n");
    // Stands for the pass's read. Its rows are only checked here and are not handed to the
    // rewrite.
    const qr_code_file::StatusRows read = qr_code_file::read_status_rows(path);
    QCOMPARE(read.header, qr_code_file::standard_header());
    QCOMPARE(read.rows.size(), 1);

    qr_code_file::append_code(path, fields("n2", kBen, "Udo"));
    qr_code_file::save_picker(path, QString("c1"), "Eva");
    // Only the change for c1 is passed, so the rewrite has to take everything else from the file
    // as it now stands. Writing back the rows read earlier would lose n2 and restore Ede as the
    // picker.
    qr_code_file::rewrite_status(path, {{"c1", {std::nullopt, "verwendet"}}});

    // The status is written in the letter case passed in, the use date is the row's old one, and
    // CR LF is back although the picker save had left LF.
    QCOMPARE(read_bytes(path), kHeader.toUtf8()
                                       + "c1;" + kAnna.toUtf8() + ";2024-07-29T08:15:30.123Z;kein Aktualisierungsdatum;"
                                         "verwendet;Eva\r\n"
                                       + row("n2", kBen, "Udo").toUtf8() + "\r\n");
}

// Needs no display, as it runs without a GUI application. The moc include below is required
// because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestQrCodeFile)
#include "test_qr_code_file.moc"
