// The QR code file's reading: the owner filter over the file's text, and the
// read under the exclusive lock on real files, against a lock held by
// another process; the widening's line rules.

#include "qr_code_file_fixture.h"

// QtTest runs a slot once for each row its _data twin adds, and QFETCH picks the row's values by
// column name, so both sides must agree on names and types. QObject has to stay the first base, as
// moc demands.
class TestQrCodeFileRead : public QObject, public QrCodeFileFixture {
    Q_OBJECT

private slots:
    // Declared here so that moc lists it for QtTest. The call must stay qualified: a bare
    // initTestCase() would call this slot again without end.
    void initTestCase() { QrCodeFileFixture::initTestCase(); }
    void owner_filter_data();
    void owner_filter();
    void filter_reads_as_the_codec_does_data();
    void filter_reads_as_the_codec_does();
    void read_data();
    void read();
    void read_against_a_lock_of_another_process();
    void widen_data();
    void widen();
};

void TestQrCodeFileRead::owner_filter_data()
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
    // Owner() means no owner at all, unlike Owner("") in the next case: on the same c1 row with
    // its empty owner field the first finds nothing, the second finds the row.
    QTest::newRow("no owner matches no row, not even an empty owner field")
            << kHeader + row("c1", "") + "\r\n" + a1 + "\r\n" << Owner() << Rows{} << true << 0;
    QTest::newRow("empty owner matches an empty field")
            << kHeader + row("c1", "") + "\r\n" << Owner("") << Rows{fields("c1", "")} << true << 0;
    // No header is put in front, so a1 itself is taken for it: has_header is true and only c3
    // comes back, though both rows carry the owner.
    QTest::newRow("the header is never a row")
            << a1 + "\r\n" + a2 + "\n" << Owner(kAnna) << Rows{fields("c3", kAnna, "Peter Schneider")} << true << 0;
    QTest::newRow("CR LF and LF lines, no end on the last")
            << kHeader + a1 + "\n" + a2 << Owner(kAnna)
            << Rows{fields("c1", kAnna), fields("c3", kAnna, "Peter Schneider")} << true << 0;
    // row() gets the picker in its raw CSV form. The record runs over two lines, each doubled
    // quote becomes one, and the CR LF stays in the value.
    QTest::newRow("picker quoted with separator, quote and line end")
            << kHeader + row("c1", kAnna, "\"Meier; \"\"Ede\"\"\r\njun.\"") + "\r\n" << Owner(kAnna)
            << Rows{fields("c1", kAnna, "Meier; \"Ede\"\r\njun.")} << true << 0;
    QTest::newRow("quoted owner field")
            << kHeader + "c1;\"" + kAnna + "\";x\r\n" << Owner(kAnna) << Rows{{"c1", kAnna, "x"}} << true << 0;
    // The two short rows are c9 and the quoted field, whose separator stands inside the quotes and
    // splits nothing. Blank lines are neither rows nor short rows.
    QTest::newRow("blank lines pass, one-field rows are counted")
            << kHeader + "\r\n" + "c9\r\n" + a1 + "\r\n\r\n" + "\"c8;still field 0\"\r\n" << Owner(kAnna)
            << Rows{fields("c1", kAnna)} << true << 2;
    QTest::newRow("five-column row of the old layout")
            << kHeader + "c1;" + kAnna + ";t;kein Aktualisierungsdatum;gültig\r\n" << Owner(kAnna)
            << Rows{{"c1", kAnna, "t", "kein Aktualisierungsdatum", "gültig"}} << true << 0;
}

void TestQrCodeFileRead::owner_filter()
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

void TestQrCodeFileRead::filter_reads_as_the_codec_does_data()
{
    // The text is the only column: by_full_parse supplies the expected rows, so these cases pin
    // that two ways of reading agree, not one particular result.
    QTest::addColumn<QString>("text");

    const QString a = kAnna;
    QTest::newRow("quote inside a bare field") << "h\r\nc1;" + a + ";Ede \"Zange\" Meier\r\nc2;" + a + "\r\n";
    QTest::newRow("text after a closing quote") << "h\r\n\"c1\"x;\"" + a + "\"\r\nc2;" + a + "y\r\n";
    QTest::newRow("quote left open at the end") << "h\r\nc1;" + a + ";\"open\r\nc2;" + a + "\r\n";
    // The quoted header runs over a line end, and its second line starts with the owner's name. A
    // filter that cut at every line end would begin the rows too early.
    QTest::newRow("line end inside the header") << "\"h\r\n" + a + "\";x\r\nc1;" + a + "\r\n";
    QTest::newRow("lone CR line ends") << "h\rc1;" + a + "\rc2;" + a + ";p\r";
    QTest::newRow("byte-order mark") << QString(QChar(0xFEFF)) + "UUID;x\r\nc1;" + a + "\r\n";
    QTest::newRow("owner in a quoted field with a line break")
            << "h\r\nc1;\"" + a + "\r\n\";x\r\nc2;" + a + "\r\n";
    QTest::newRow("plain and quoted rows mixed")
            << "h\r\nc1;" + a + "\r\n\"c2\";" + a + ";x\r\nc3;" + a + ";\"p;q\"\nc4;" + a + "\rc5;" + a + "\r\n";
    QTest::newRow("CR inside a bare field") << "h\nc1;" + a + ";x\ry\nc2;" + a + "\n";
    QTest::newRow("non-ASCII owner field") << "h\r\nc1;Jürgen Weiß;x\r\nc2;Jürgen Weiß\r\n";
}

void TestQrCodeFileRead::filter_reads_as_the_codec_does()
{
    QFETCH(QString, text);
    // Some owners belong to certain texts: the one with "y" to c2 of the closing-quote case, the
    // one with CR LF to the quoted line break, "x" to headers whose second field is x. Only the
    // rows are compared, not has_header or short_rows.
    for (const Owner &owner :
         {Owner(kAnna), Owner(kAnna + "y"), Owner(kAnna + "\r\n"), Owner("x"), Owner("Jürgen Weiß"), Owner()})
        QCOMPARE(qr_code_file::owner_rows(text.toUtf8(), owner).rows, by_full_parse(text, owner));
}

void TestQrCodeFileRead::read_data()
{
    QTest::addColumn<QByteArray>("bytes");  // empty: no file
    QTest::addColumn<bool>("as_folder");
    QTest::addColumn<QString>("failure");   // empty: read

    QTest::newRow("missing") << QByteArray() << false << "Die Datei wurde nicht gefunden.";
    QTest::newRow("a folder") << QByteArray() << true << "Das ist ein Ordner, keine Datei.";
    // Covers sequences of two, three and four bytes. The result is compared with the file's own
    // bytes, so read must hand back the mark too.
    QTest::newRow("UTF-8 with mark, umlauts, emoji")
            << QByteArray("\xef\xbb\xbfUUID;x\r\nc1;M\xc3\xbcller \xe2\x82\xac \xf0\x9f\x98\x80\r\n") << false << "";
    const QString not_utf8 = "Die Datei ist nicht im Format UTF-8 gespeichert. Bitte in der Tabellenkalkulation als „CSV UTF-8“ speichern.";
    QTest::newRow("Latin-1") << QByteArray("UUID;x\r\nc1;M\xfcller\r\n") << false << not_utf8;
    // C0 AF spells a slash in two bytes where one is enough, and UTF-8 forbids such longer forms.
    QTest::newRow("overlong") << QByteArray("UUID;x\r\nc1;\xc0\xafx\r\n") << false << not_utf8;
    // ED A0 80 follows the three-byte pattern but gives U+D800, a surrogate, which UTF-8 excludes.
    QTest::newRow("surrogate") << QByteArray("UUID;x\r\nc1;\xed\xa0\x80\r\n") << false << not_utf8;
    QTest::newRow("cut at the end") << QByteArray("UUID;x\r\nc1;M\xc3") << false << not_utf8;
}

void TestQrCodeFileRead::read()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, as_folder);
    QFETCH(QString, failure);

    QTemporaryDir dir;
    const QString path = dir.filePath("qrcodes.csv");
    if (as_folder)
        QVERIFY(QDir(dir.path()).mkdir("qrcodes.csv"));
    // The QFile's destructor closes and flushes it at the end of this block, before read opens the
    // path.
    if (!bytes.isEmpty()) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    try {
        QCOMPARE(qr_code_file::read(path), bytes);
        // For the missing file and the folder, bytes is empty, so an empty result in place of an
        // exception would pass the compare above; this line catches it. An unexpected FileError
        // fails in the handler, where failure is empty.
        QVERIFY(failure.isEmpty());
    } catch (const FileError &e) {
        QCOMPARE(e.text(), path + ": " + failure);
    }
    QCOMPARE(QFileInfo::exists(path), !bytes.isEmpty() || as_folder);  // nothing created
}

void TestQrCodeFileRead::read_against_a_lock_of_another_process()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("qrcodes.csv");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(kHeader.toUtf8());
    f.close();

    for (const QString mode : {"exclusive", "shared"}) {
        LockHolderProcess other(path, mode);
        QVERIFY(other.locked());
        // read takes the exclusive lock, so even a shared lock elsewhere stops it, while
        // rows_after_header fails only against the exclusive one.
        QVERIFY_THROWS_EXCEPTION(LockError, qr_code_file::read(path));
        // The statistics read shares with readers.
        if (mode == "shared")
            QCOMPARE(qr_code_file::rows_after_header(path).row_count(), 0);
        else
            QVERIFY_THROWS_EXCEPTION(LockError, qr_code_file::rows_after_header(path));
        other.release();
        // The same call succeeds after the release, so the failed tries left no lock of their own
        // behind.
        QCOMPARE(qr_code_file::read(path), kHeader.toUtf8());
    }
}

void TestQrCodeFileRead::widen_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");

    const QByteArray widened = "UUID;a;b;UseDate;Status;Abholer\n1;2;3;4;5;\n6;7;8;9;10;\n";
    QTest::newRow("old file, CR LF, last line open")
        << QByteArray("UUID;a;b;UseDate;Status\r\n1;2;3;4;5\r\n6;7;8;9;10") << widened;
    QTest::newRow("widened file stays as it is") << widened << widened;
    // Only the line with five fields changes: 7;8;9;10;11 loses its CR and gets a separator and
    // LF. The lines with six and three fields and the blank ones keep even their CR LF.
    QTest::newRow("other counts, blank lines and lone CR kept")
        << QByteArray("UUID;a;b;UseDate;Status\n1;2;3;4;5;6\r\n1;2;3\r\n\r\n\n7;8;9;10;11\r")
        << QByteArray("UUID;a;b;UseDate;Status;Abholer\n1;2;3;4;5;6\r\n1;2;3\r\n\r\n\n7;8;9;10;11;\n");
    QTest::newRow("blanks at the ends of a widened line go")
        << QByteArray("UUID;a;b;UseDate;Status\n  1;2;3;4;5 \t\r\n")
        << QByteArray("UUID;a;b;UseDate;Status;Abholer\n1;2;3;4;5;\n");
    // Separators are counted without regard to quotes: 1;"2;x";3;4;5 has five of them, so it
    // passes for a six-field line and gets nothing appended. The header is widened all the same.
    QTest::newRow("a quoted separator counts")
        << QByteArray("UUID;a;b;UseDate;Status\n1;\"2;x\";3;4;5\n")
        << QByteArray("UUID;a;b;UseDate;Status;Abholer\n1;\"2;x\";3;4;5\n");
    QTest::newRow("header only") << QByteArray("UUID;a;b;UseDate;Status\r\n")
                                 << QByteArray("UUID;a;b;UseDate;Status;Abholer\n");
    // The header decides for the whole file: with six columns there, even a row of five fields
    // stays short and keeps its CR LF.
    QTest::newRow("six-column header: nothing changes")
        << QByteArray("UUID;a;b;UseDate;Status;Abholer\r\n1;2;3;4;5\r\n")
        << QByteArray("UUID;a;b;UseDate;Status;Abholer\r\n1;2;3;4;5\r\n");
    QTest::newRow("byte-order mark kept") << QByteArray("\xef\xbb\xbfUUID;a;b;UseDate;Status\n")
                                          << QByteArray("\xef\xbb\xbfUUID;a;b;UseDate;Status;Abholer\n");
    QTest::newRow("umlauts kept") << QByteArray("UUID;a;b;UseDate;Status\n1;2;3;4;g\xc3\xbcltig\n")
                                  << QByteArray("UUID;a;b;UseDate;Status;Abholer\n1;2;3;4;g\xc3\xbcltig;\n");
}

void TestQrCodeFileRead::widen()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    QCOMPARE(qr_code_file::widen(before), after);
    // A second widening must change nothing, so it can run on a file again without adding a
    // further column.
    QCOMPARE(qr_code_file::widen(after), after);
}

QTEST_GUILESS_MAIN(TestQrCodeFileRead)
#include "test_qr_code_file_read.moc"
