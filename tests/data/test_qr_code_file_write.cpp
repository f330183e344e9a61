// The QR code file's writers on real files: a new code appended, the picker's
// name and its save, the status rewrite and what came meanwhile, each also
// against a lock held by another process.

#include "qr_code_file_fixture.h"

// The writers differ in their line ends, and the byte compares pin this: append_code leaves
// existing lines alone and ends its row with CR LF, save_picker turns all the file's line ends
// into LF, and rewrite_status turns them into CR LF. Each run works in a ScratchDir of its own, so
// no row sees another's file.
class TestQrCodeFileWrite : public QObject, public QrCodeFileFixture {
    Q_OBJECT

private slots:
    void initTestCase() { QrCodeFileFixture::initTestCase(); }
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

void TestQrCodeFileWrite::append_code_data()
{
    QTest::addColumn<QByteArray>("before");  // null: no file
    QTest::addColumn<QByteArray>("after");

    // The expected last field shows the quoting: the picker Meier; "Ede" holds a separator and
    // quotes, so it is wrapped in quotes and its own are doubled. The other fields stay bare.
    const QByteArray row = "n1;" + kAnna.toUtf8() + ";2026-12-21T10:00:00.000Z;kein Aktualisierungsdatum;"
                           "g\xc3\xbcltig;\"Meier; \"\"Ede\"\"\"\r\n";
    const QByteArray header = kHeader.toUtf8();
    QTest::newRow("after the last row") << header + "c1;x\n" << header + "c1;x\n" + row;
    // Without the added CR LF the new row would run on in the last line, as c1;xn1 and so on.
    QTest::newRow("a last line without its end is ended") << header + "c1;x" << header + "c1;x\r\n" + row;
    QTest::newRow("a missing file gets the header first") << QByteArray() << header + row;
    // QByteArray("") is empty but not null, so append_code finds a file of zero bytes here, and no
    // file at all in the case before.
    QTest::newRow("an empty file gets the header first") << QByteArray("") << header + row;
    // Only the absence of content brings the header in; the names of an existing one are not
    // compared with the standard ones.
    QTest::newRow("another header stays") << QByteArray("UUID;Owner;Date;UseDate;Status;Abholer\r\n")
                                          << QByteArray("UUID;Owner;Date;UseDate;Status;Abholer\r\n") + row;
}

// Byte for byte: CR LF, quoted only where the row needs it.
void TestQrCodeFileWrite::append_code()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    ScratchDir dir;
    const QString path = dir.file("qrcodes.csv");
    // The test has to be isNull: with isEmpty the empty file would never be written, and that case
    // would repeat the missing one.
    if (!before.isNull())
        write_bytes(path, before);
    qr_code_file::append_code(path, {"n1", kAnna, "2026-12-21T10:00:00.000Z", "kein Aktualisierungsdatum", "gültig",
                                     "Meier; \"Ede\""});
    QCOMPARE(read_bytes(path), after);
}

void TestQrCodeFileWrite::picker_name_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");

    const QByteArray header = kHeader.toUtf8();
    QTest::newRow("the code's picker") << header + row("c1", kAnna, "Ede").toUtf8() + "\n" << "c1" << "Ede";
    // With duplicates the first row answers here, while save_picker changes every row of the code.
    QTest::newRow("the first of two rows")
            << header + row("c1", kAnna, "Ede").toUtf8() + "\n" + row("c1", kAnna, "Udo").toUtf8() << "c1" << "Ede";
    QTest::newRow("quoted, with separator and line break")
            << header + "c1;a;b;c;d;\"Meier;\r\njun.\"\r\n" << "c1" << "Meier;\r\njun.";
    // A missing sixth field gives an empty name, and so does an unknown code in the next case; the
    // result alone does not tell them apart.
    QTest::newRow("a five-field row has none") << header + "c1;a;b;c;d\r\n" << "c1" << "";
    QTest::newRow("no such code") << header + row("c1", kAnna).toUtf8() << "c9" << "";
    // The first line is searched like a row: "UUID" matches its first field, and its sixth,
    // "Abholer", comes back. A caller must not take such a hit for a code.
    QTest::newRow("the header is searched too") << header << "UUID" << "Abholer";
    QTest::newRow("blank lines pass") << header + "\r\n\r\n" + row("c1", kAnna, "Ede").toUtf8() << "c1" << "Ede";
}

void TestQrCodeFileWrite::picker_name()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, code);
    QFETCH(QString, name);
    ScratchDir dir;
    write_bytes(dir.file("qrcodes.csv"), bytes);
    QCOMPARE(qr_code_file::picker_name(dir.file("qrcodes.csv"), code), name);
}

void TestQrCodeFileWrite::save_picker_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("code");  // empty: none
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("after");

    // a and b end with the separator before the picker, so a case completes a row by adding the
    // name. The header has no line end, so that each case can choose one.
    const QByteArray a = "c1;" + kAnna.toUtf8() + ";2024-07-29T08:15:30.123Z;kein Aktualisierungsdatum;g\xc3\xbcltig;";
    const QByteArray b = "c2;" + kBen.toUtf8() + ";2024-07-29T08:15:30.123Z;kein Aktualisierungsdatum;g\xc3\xbcltig;";
    const QByteArray header = "UUID;Besitzer;Ausgestellt;UseDate;Status;Abholer";
    QTest::newRow("CR LF and LF lines all end in LF, others unchanged")
            << header + "\r\n" + a + "Ede\r\n" + b + "Udo\n" << "c1" << "Peter Schneider"
            << header + "\n" + a + "Peter Schneider\n" + b + "Udo\n";
    // chopped(1) takes off the last separator and leaves five fields. Saving has to put the
    // separator back before the name.
    QTest::newRow("a five-field row gets the name appended")
            << header + "\n" + a.chopped(1) + "\r\n" << "c1" << "Ede" << header + "\n" + a + "Ede\n";
    QTest::newRow("every row of the code")
            << header + "\n" + a + "Ede\n" + b + "Udo\n" + a + "Max\n" << "c1" << "Eva"
            << header + "\n" + a + "Eva\n" + b + "Udo\n" + a + "Eva\n";
    // The separator and the quotes force the quoting. The CR inside the name is not turned into LF
    // like a line end, and the blanks at both ends survive.
    QTest::newRow("separator and quote quoted, a lone CR bare, blanks kept")
            << header + "\n" + a + "Ede\n" << "c1" << " M\u00fcller; \"Ede\"\rjun. "
            << header + "\n" + a + "\" M\xc3\xbcller; \"\"Ede\"\"\rjun. \"\n";
    QTest::newRow("a line feed in the name is quoted")
            << header + "\n" + a + "Ede\n" << "c1" << "Ede\nMeier" << header + "\n" + a + "\"Ede\nMeier\"\n";
    QTest::newRow("empty name") << header + "\n" + a + "Ede\n" << "c1" << "" << header + "\n" + a + "\n";
    // The code column is empty, so save_picker gets nullopt: "X" lands nowhere, yet the file is
    // written anew with LF line ends.
    QTest::newRow("no code: nothing changes but the line ends")
            << header + "\r\n" + a + "Ede\r\n" << "" << "X" << header + "\n" + a + "Ede\n";
    QTest::newRow("blank lines stay") << header + "\n\n" + a + "Ede\n" << "c1" << "Udo"
                                      << header + "\n\n" + a + "Udo\n";
}

void TestQrCodeFileWrite::save_picker()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, code);
    QFETCH(QString, name);
    QFETCH(QByteArray, after);
    ScratchDir dir;
    const QString path = dir.file("qrcodes.csv");
    write_bytes(path, before);
    qr_code_file::save_picker(path, code.isEmpty() ? std::nullopt : std::optional<QString>(code), name);
    QCOMPARE(read_bytes(path), after);
    // picker_name looks at the first match only, which is enough even for a repeated code, since
    // the byte compare above has covered the other rows.
    if (!code.isEmpty())
        QCOMPARE(qr_code_file::picker_name(path, code), name);  // reads back whole
}

void TestQrCodeFileWrite::picker_against_a_lock_of_another_process()
{
    ScratchDir dir;
    const QString path = dir.file("qrcodes.csv");
    const QByteArray before = kHeader.toUtf8() + row("c1", kAnna, "Ede").toUtf8() + "\r\n";
    write_bytes(path, before);
    {
        // Each holder lives in a block of its own, so the reader is destroyed before the writer
        // asks for its exclusive lock.
        LockHolderProcess reader(path, "shared");
        QVERIFY(reader.locked());
        QCOMPARE(qr_code_file::picker_name(path, "c1"), QString("Ede"));  // shares with readers
        QVERIFY_THROWS_EXCEPTION(LockError, qr_code_file::save_picker(path, QString("c1"), "Udo"));
        QVERIFY_THROWS_EXCEPTION(LockError, qr_code_file::append_code(path, {"n1"}));
    }
    {
        LockHolderProcess writer(path, "exclusive");
        QVERIFY(writer.locked());
        QVERIFY_THROWS_EXCEPTION(LockError, qr_code_file::picker_name(path, "c1"));
    }
    // Neither the refused save nor the refused append may have left a trace in the file.
    QCOMPARE(read_bytes(path), before);
    // Unlike append_code, save_picker does not create a missing file; it throws, as picker_name
    // does.
    QVERIFY_THROWS_EXCEPTION(MissingFileError, qr_code_file::save_picker(dir.file("fehlt.csv"), QString("c1"), "U"));
    QVERIFY_THROWS_EXCEPTION(MissingFileError, qr_code_file::picker_name(dir.file("fehlt.csv"), "c1"));
}

void TestQrCodeFileWrite::status_rewrite_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");  // null: unchanged, and the rewrite fails

    const QByteArray header = "UUID;Besitzer;Ausgestellt;UseDate;Status;Abholer";
    const QByteArray used = "2026-12-20T10:00:00.000Z";
    QTest::newRow("the changed code only, CR LF everywhere")
            << header + "\n" + "c1;a;t;kein Aktualisierungsdatum;g\xc3\xbcltig;Ede\n" + "c2;a;t;x;y;Udo\r\n"
            << header + "\r\n" + "c1;a;t;" + used + ";Verwendet;Ede\r\n" + "c2;a;t;x;y;Udo\r\n";
    // c2;a has two of six fields and gets four empty ones, giving c2;a;;;; though no change names
    // it. The row of c1 has five and gets one.
    QTest::newRow("blank lines dropped, short rows padded")
            << header + "\r\n\r\nc2;a\r\n\nc1;a;t;u;s\r\n"
            << header + "\r\nc2;a;;;;\r\nc1;a;t;" + used + ";Verwendet;\r\n";
    // The columns stand in another order, so fixed positions would write into the wrong fields.
    // The note is quoted again on writing because of its separator.
    QTest::newRow("header as read, columns found by name")
            << QByteArray("Status;UUID;UseDate;Notiz\r\ng;c1;kein;\"x;y\"\r\n")
            << QByteArray("Status;UUID;UseDate;Notiz\r\nVerwendet;c1;") + used + ";\"x;y\"\r\n";
    QTest::newRow("a row longer than the header keeps its fields")
            << header + "\r\nc1;a;t;u;s;p;mehr\r\n" << header + "\r\nc1;a;t;" + used + ";Verwendet;p;mehr\r\n";
    // With the mark left on the first name, no column would be called UUID and c1 could not be
    // found; so it is taken off for the search and written back.
    QTest::newRow("a byte-order mark is no part of UUID and stays")
            << "\xef\xbb\xbf" + header + "\nc1;a;t;u;s;p\n"
            << "\xef\xbb\xbf" + header + "\r\nc1;a;t;" + used + ";Verwendet;p\r\n";
    QTest::newRow("header only: left as it is") << header + "\n" << QByteArray();
    // Blank lines are no data rows, so this file fails like the one with a header only, and its
    // mixed line ends stay.
    QTest::newRow("header and blank lines: left as they are") << header + "\n\r\n\n" << QByteArray();
}

void TestQrCodeFileWrite::status_rewrite()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    ScratchDir dir;
    const QString path = dir.file("qrcodes.csv");
    write_bytes(path, before);
    const qr_code_file::StatusChanges changes{{"c1", {QString("2026-12-20T10:00:00.000Z"), "Verwendet"}}};
    try {
        qr_code_file::rewrite_status(path, changes);
        // Reached only if the rewrite returned, which is wrong for the cases with a null "after";
        // the handler checks the reverse, an error where a result was expected.
        QVERIFY2(!after.isNull(), "rewrote a file without data rows");
        QCOMPARE(read_bytes(path), after);
    } catch (const FileError &e) {
        QVERIFY2(after.isNull(), e.what());
        QCOMPARE(e.text(), path + ": Die Datei enthält keine Datenzeilen.");
        QCOMPARE(read_bytes(path), before);
    }
}

// Between a pass's read and its rewrite another workstation issues a code
// and changes a picker: both survive, and a change without a use date keeps
// the row's.
void TestQrCodeFileWrite::status_rewrite_keeps_what_came_meanwhile()
{
    ScratchDir dir;
    const QString path = dir.file("qrcodes.csv");
    write_bytes(path, kHeader.toUtf8() + row("c1", kAnna, "Ede").toUtf8() + "\r\n");
    // What was read here is not handed to rewrite_status, which gets only the path and the
    // changes. It must therefore work on the file's present content, or n2 and "Eva" would be
    // lost.
    const qr_code_file::StatusRows read = qr_code_file::read_status_rows(path);
    QCOMPARE(read.header, qr_code_file::standard_header());
    QCOMPARE(read.rows.size(), 1);

    qr_code_file::append_code(path, fields("n2", kBen, "Udo"));
    qr_code_file::save_picker(path, QString("c1"), "Eva");
    // nullopt as the use date leaves the field alone, so c1 keeps "kein Aktualisierungsdatum" and
    // only its status changes. The LF ends from save_picker become CR LF again.
    qr_code_file::rewrite_status(path, {{"c1", {std::nullopt, "verwendet"}}});

    QCOMPARE(read_bytes(path), kHeader.toUtf8()
                                       + "c1;" + kAnna.toUtf8() + ";2024-07-29T08:15:30.123Z;kein Aktualisierungsdatum;"
                                         "verwendet;Eva\r\n"
                                       + row("n2", kBen, "Udo").toUtf8() + "\r\n");
}

QTEST_GUILESS_MAIN(TestQrCodeFileWrite)
#include "test_qr_code_file_write.moc"
