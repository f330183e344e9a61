// The QR code file's reading: the owner filter over the file's text, and the
// read under the exclusive lock on real files, against a lock held by
// another process.

#include "record/qr_code_file.h"
#include "support/lock_holder_process.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace std::chrono_literals;
using Rows = QList<csv::Row>;
using Status = qr_code_file::ReadResult::Status;
using Owner = std::optional<QString>;

// Runs the owner filter and the locked read of the QR code file against known results. The filter
// works on bytes in memory: one test compares its rows, header flag and short-row count with
// hand-written values, another compares its rows with those of a full csv::parse of the same text.
// The locked read gets real files in a temporary folder, the last time while a second process
// holds the lock. Tables come from the _data slots, which QtTest runs before the slot of the same
// name; the metatype declarations let Owner and Status be columns there.
Q_DECLARE_METATYPE(Owner)
Q_DECLARE_METATYPE(qr_code_file::ReadResult::Status)

namespace {

const QString kAnna = "3f2b8c1e-5a4d-4e7b-9c2a-1d6e8f0a2b34";
const QString kBen = "8a1d2c3b-4e5f-4a6b-8c7d-9e0f1a2b3c4d";
const QString kHeader = "UUID;Besitzer;Ausgestellt;UseDate;Status;Abholer\r\n";

// Gives one line without a line end, so each case picks CR LF, LF or none. The picker goes in as
// raw text: a caller that needs quotes must write them itself.
QString row(const QString &code, const QString &owner, const QString &picker = "Anwohner persönlich")
{
    return code + ';' + owner + ";2024-07-29T08:15:30.123Z;kein Aktualisierungsdatum;gültig;" + picker;
}

// The parsed counterpart of row(): its constant fields must stay equal to those in row(), and the
// picker is given here without quoting.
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
    for (qsizetype i = 1; i < rows.size(); ++i) {
        // The size test must come first, since a one-field row has no index 1. An absent owner
        // matches nothing, while an owner that is an empty string is a value and matches an empty
        // field.
        if (owner && rows[i].size() > 1 && rows[i][1] == *owner)
            out.append(rows[i]);
    }
    return out;
}

}  // namespace

class TestQrCodeFile : public QObject {
    Q_OBJECT

private slots:
    void owner_filter_data();
    void owner_filter();
    void filter_reads_as_the_codec_does_data();
    void filter_reads_as_the_codec_does();
    void read_locked_data();
    void read_locked();
    void read_against_a_lock_of_another_process();
};

void TestQrCodeFile::owner_filter_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Owner>("owner");
    QTest::addColumn<Rows>("rows");
    QTest::addColumn<bool>("has_header");
    QTest::addColumn<int>("short_rows");

    const QString a1 = row("c1", kAnna), b1 = row("c2", kBen), a2 = row("c3", kAnna, "Peter Schneider");

    QTest::newRow("empty file") << "" << Owner(kAnna) << Rows{} << false << 0;
    QTest::newRow("header only") << kHeader << Owner(kAnna) << Rows{} << true << 0;
    QTest::newRow("owner's rows in file order, others never")
            << kHeader + a1 + "\r\n" + b1 + "\r\n" + a2 + "\r\n" << Owner(kAnna)
            << Rows{fields("c1", kAnna), fields("c3", kAnna, "Peter Schneider")} << true << 0;
    QTest::newRow("trailing blank does not match")
            << kHeader + row("c1", kAnna + " ") + "\r\n" << Owner(kAnna) << Rows{} << true << 0;
    QTest::newRow("letter case does not match")
            << kHeader + row("c1", kAnna.toUpper()) + "\r\n" << Owner(kAnna) << Rows{} << true << 0;
    QTest::newRow("no owner matches no row, not even an empty owner field")
            << kHeader + row("c1", "") + "\r\n" + a1 + "\r\n" << Owner() << Rows{} << true << 0;
    QTest::newRow("empty owner matches an empty field")
            << kHeader + row("c1", "") + "\r\n" << Owner("") << Rows{fields("c1", "")} << true << 0;
    // Both lines belong to the owner, but the first stands in the header's place and is dropped,
    // so c3 alone is left.
    QTest::newRow("the header is never a row")
            << a1 + "\r\n" + a2 + "\n" << Owner(kAnna) << Rows{fields("c3", kAnna, "Peter Schneider")} << true << 0;
    QTest::newRow("CR LF and LF lines, no end on the last")
            << kHeader + a1 + "\n" + a2 << Owner(kAnna)
            << Rows{fields("c1", kAnna), fields("c3", kAnna, "Peter Schneider")} << true << 0;
    // The picker's line end lies inside quotes, so this one record covers two physical lines.
    // Outer quotes go and doubled ones become single: the field reads Meier; "Ede", a line end,
    // then jun.
    QTest::newRow("picker quoted with separator, quote and line end")
            << kHeader + row("c1", kAnna, "\"Meier; \"\"Ede\"\"\r\njun.\"") + "\r\n" << Owner(kAnna)
            << Rows{fields("c1", kAnna, "Meier; \"Ede\"\r\njun.")} << true << 0;
    QTest::newRow("quoted owner field")
            << kHeader + "c1;\"" + kAnna + "\";x\r\n" << Owner(kAnna) << Rows{{"c1", kAnna, "x"}} << true << 0;
    // The count of 2 comes from c9 and from the last line, whose semicolon is inside quotes and so
    // separates nothing. The two blank lines add nothing to it.
    QTest::newRow("blank lines pass, one-field rows are counted")
            << kHeader + "\r\n" + "c9\r\n" + a1 + "\r\n\r\n" + "\"c8;still field 0\"\r\n" << Owner(kAnna)
            << Rows{fields("c1", kAnna)} << true << 2;
    // The owner is field 1 in this layout too, so the row matches and comes back with its five
    // fields, not padded to six.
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

    const qr_code_file::OwnerRows found = qr_code_file::owner_rows(text.toUtf8(), owner);
    QCOMPARE(found.rows, rows);
    QCOMPARE(found.has_header, has_header);
    QCOMPARE(found.short_rows, short_rows);
}

// These rows carry no expected result. How odd quoting or a lone CR is to be read is left to
// csv::parse, and the filter has to agree with it.
void TestQrCodeFile::filter_reads_as_the_codec_does_data()
{
    QTest::addColumn<QString>("text");

    const QString a = kAnna;
    QTest::newRow("quote inside a bare field") << "h\r\nc1;" + a + ";Ede \"Zange\" Meier\r\nc2;" + a + "\r\n";
    QTest::newRow("text after a closing quote") << "h\r\n\"c1\"x;\"" + a + "\"\r\nc2;" + a + "y\r\n";
    QTest::newRow("quote left open at the end") << "h\r\nc1;" + a + ";\"open\r\nc2;" + a + "\r\n";
    // The quoted header runs over two physical lines, the second ending in ";x". A filter that cut
    // at each line end would take that second line for a row with x in field 1, and the owner "x"
    // tried below would then match it wrongly.
    QTest::newRow("line end inside the header") << "\"h\r\n" + a + "\";x\r\nc1;" + a + "\r\n";
    QTest::newRow("lone CR line ends") << "h\rc1;" + a + "\rc2;" + a + ";p\r";
    QTest::newRow("byte-order mark") << QString(QChar(0xFEFF)) + "UUID;x\r\nc1;" + a + "\r\n";
    // The line break is part of the first owner field, so kAnna alone matches c2, and kAnna
    // followed by CR LF matches c1.
    QTest::newRow("owner in a quoted field with a line break")
            << "h\r\nc1;\"" + a + "\r\n\";x\r\nc2;" + a + "\r\n";
    QTest::newRow("plain and quoted rows mixed")
            << "h\r\nc1;" + a + "\r\n\"c2\";" + a + ";x\r\nc3;" + a + ";\"p;q\"\nc4;" + a + "\rc5;" + a + "\r\n";
    QTest::newRow("CR inside a bare field") << "h\nc1;" + a + ";x\ry\nc2;" + a + "\n";
    QTest::newRow("non-ASCII owner field") << "h\r\nc1;Jürgen Weiß;x\r\nc2;Jürgen Weiß\r\n";
}

void TestQrCodeFile::filter_reads_as_the_codec_does()
{
    QFETCH(QString, text);
    // Each text meets all these owners, so near misses count too: kAnna + "y" is the owner of c2
    // in the case with text after a closing quote, and the absent owner must give no rows.
    for (const Owner &owner :
         {Owner(kAnna), Owner(kAnna + "y"), Owner(kAnna + "\r\n"), Owner("x"), Owner("Jürgen Weiß"), Owner()})
        QCOMPARE(qr_code_file::owner_rows(text.toUtf8(), owner).rows, by_full_parse(text, owner));
}

void TestQrCodeFile::read_locked_data()
{
    QTest::addColumn<QByteArray>("bytes");  // empty: no file
    QTest::addColumn<bool>("as_folder");
    QTest::addColumn<Status>("status");
    // True where the bytes must come back and the error text must be empty; false where it is the
    // other way round.
    QTest::addColumn<bool>("read");

    QTest::newRow("missing") << QByteArray() << false << Status::Missing << false;
    QTest::newRow("a folder") << QByteArray() << true << Status::Unreadable << false;
    // The mark is expected back as well, since the result is compared with the whole of these
    // bytes.
    QTest::newRow("UTF-8 with mark, umlauts, emoji")
            << QByteArray("\xef\xbb\xbfUUID;x\r\nc1;M\xc3\xbcller \xe2\x82\xac \xf0\x9f\x98\x80\r\n") << false
            << Status::Read << true;
    QTest::newRow("Latin-1") << QByteArray("UUID;x\r\nc1;M\xfcller\r\n") << false << Status::NotUtf8 << false;
    // C0 AF spells a one-byte character in two bytes, which UTF-8 forbids. The next two cases are
    // an encoded surrogate and a lead byte whose second byte never comes.
    QTest::newRow("overlong") << QByteArray("UUID;x\r\nc1;\xc0\xafx\r\n") << false << Status::NotUtf8 << false;
    QTest::newRow("surrogate") << QByteArray("UUID;x\r\nc1;\xed\xa0\x80\r\n") << false << Status::NotUtf8 << false;
    QTest::newRow("cut at the end") << QByteArray("UUID;x\r\nc1;M\xc3") << false << Status::NotUtf8 << false;
}

void TestQrCodeFile::read_locked()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, as_folder);
    QFETCH(Status, status);
    QFETCH(bool, read);

    QTemporaryDir dir;
    const QString path = dir.filePath("qrcodes.csv");
    if (as_folder)
        QVERIFY(QDir(dir.path()).mkdir("qrcodes.csv"));
    // The block ends the life of f, which flushes and closes the file before read_locked opens it.
    if (!bytes.isEmpty()) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    const qr_code_file::ReadResult result = qr_code_file::read_locked(path, 200ms);
    QCOMPARE(result.status, status);
    // A failed read must hand out no bytes, not even for a file that was there but is not UTF-8.
    QCOMPARE(result.bytes, read ? bytes : QByteArray());
    QCOMPARE(result.error_text.isEmpty(), read);
    QCOMPARE(QFileInfo::exists(path), !bytes.isEmpty() || as_folder);  // nothing created
}

void TestQrCodeFile::read_against_a_lock_of_another_process()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("qrcodes.csv");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(kHeader.toUtf8());
    // Closed by hand, because f itself lives to the end of the test and its text must be on disk
    // before the first read.
    f.close();

    // A shared lock has to stop the read just as an exclusive one does, because the read asks for
    // an exclusive lock.
    for (const QString mode : {"exclusive", "shared"}) {
        LockHolderProcess other(path, mode);
        QVERIFY(other.locked());
        const qr_code_file::ReadResult read = qr_code_file::read_locked(path, 200ms);
        QCOMPARE(read.status, Status::LockFailed);
        QVERIFY(!read.error_text.isEmpty());
        // Released before the second read, which then gets the full content: the failed attempt
        // before it has left nothing behind that blocks the file.
        other.release();
        QCOMPARE(qr_code_file::read_locked(path, 200ms).bytes, kHeader.toUtf8());
    }
}

QTEST_GUILESS_MAIN(TestQrCodeFile)
#include "test_qr_code_file.moc"
