// The picker edit of a QR card up to the dialog: the lookup that fills it,
// its retry, and a second press during the lookup.

#include "picker_fixture.h"

// Opens the picker dialog from a QR card and checks what the lookup in the code file puts into it.
// The fixture's start() returns with the lookup still under way, so a test can attach spies, hold
// a lock or press again before FileJob::wait_for_all() delivers the result. Whatever the lookup
// meets, the dialog ends up shown: with the name, or empty together with a console line, a log
// record or a request for the file-locked dialog. A locked lookup can be repeated with retry() as
// long as something keeps the dialog alive.
class TestPickerLookup : public QObject, public PickerFixture {
    Q_OBJECT

private slots:
    void initTestCase() { PickerFixture::initTestCase(); }
    void init() { PickerFixture::init(); }
    void cleanup() { PickerFixture::cleanup(); }
    void lookup_fills_the_dialog_data();
    void lookup_fills_the_dialog();
    void lookup_retry_fills_the_dialog_data();
    void lookup_retry_fills_the_dialog();
    void a_second_press_during_the_lookup_opens_no_second_dialog();
};

void TestPickerLookup::lookup_fills_the_dialog_data()
{
    QTest::addColumn<QByteArray>("file");  // "-": none, "/": a folder
    QTest::addColumn<QString>("lock");     // held by another process: "shared", "exclusive" or none
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("console");  // the line about the file, if any
    QTest::addColumn<int>("locked_dialogs");
    QTest::addColumn<QString>("log");      // the start of the error log's record, if any

    // The row of another code comes first, so a lookup that took the first row would give "Udo"
    // and not "Ede". The line ends are mixed, CR LF and LF.
    const QByteArray file = kHeader + "\r\n" + six(kOther, "Udo") + "\r\n" + six(kCode, "Ede") + "\n";
    QTest::newRow("the code's picker") << file << "" << "Ede" << "" << 0 << "";
    QTest::newRow("a five-field row: empty") << kHeader + "\n" + five(kCode) + "\n" << "" << "" << "" << 0 << "";
    // The QByteArray is spelled out because Qt Test takes a bare literal as a QString, which would
    // not match the type of the "file" column.
    QTest::newRow("missing file: empty, the console says so")
            << QByteArray("-") << "" << "" << "Die Datei qr.csv wurde nicht gefunden." << 0 << "";
    QTest::newRow("a shared lock elsewhere does not hinder it") << file << "shared" << "Ede" << "" << 0 << "";
    QTest::newRow("an exclusive lock elsewhere: the file-locked dialog, the field empty")
            << file << "exclusive" << "" << "" << 1 << "";
    // The single byte 0xFC is "ü" in Latin-1 but can never occur in UTF-8, so decoding the file
    // fails.
    QTest::newRow("not UTF-8: empty, logged")
            << kHeader + "\n" + six(kCode, "M\xfcller") + "\n" << "" << "" << "" << 0
            << "ERROR - Fehler beim Lesen des Abholers: qr.csv: Die Datei ist nicht im Format UTF-8 gespeichert.";
    QTest::newRow("a folder: empty, logged")
            << QByteArray("/") << "" << "" << "" << 0 << "ERROR - Fehler beim Lesen des Abholers: qr.csv";
}

void TestPickerLookup::lookup_fills_the_dialog()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, lock);
    QFETCH(QString, name);
    QFETCH(QString, console);
    QFETCH(int, locked_dialogs);
    QFETCH(QString, log);

    if (file == "/")
        QVERIFY(QDir(m_dir->path()).mkdir("qr.csv"));
    else if (file != "-")
        write_bytes(path(), file);
    // Declared at function level so that the lock is held until the test ends; it stays null for
    // the rows without a lock.
    std::unique_ptr<LockHolderProcess> other;
    if (!lock.isEmpty()) {
        other = std::make_unique<LockHolderProcess>(path(), lock);
        QVERIFY(other->locked());
    }

    // Capturing starts before the lookup does, since the line about a missing file is printed
    // while it runs.
    StdoutCapture out;
    QPointer<PickerDialog> picker = start();
    QVERIFY(picker);
    // Attaching the spy after start() is early enough: the request is delivered during the wait
    // below, not before.
    QSignalSpy locked(picker.data(), &PickerDialog::retryDialogRequested);
    QVERIFY(FileJob::wait_for_all());
    const QStringList lines = out.lines();
    QVERIFY(picker->shown());
    QCOMPARE(picker->name(), name);
    QCOMPARE(locked.size(), locked_dialogs);
    if (locked_dialogs > 0)
        QCOMPARE(locked[0][0].toString(), QString("get_current_picker_name"));
    QStringList about_the_file;
    for (const QString &line : lines) {
        if (line.startsWith("Die Datei "))
            about_the_file.append(line);
    }
    // Compares the whole list, so a line printed twice fails as well. Other output that does not
    // begin with "Die Datei " is ignored.
    QCOMPARE(about_the_file, console.isEmpty() ? QStringList() : QStringList{console});
    // The list's own load logs a file it cannot show; the lookup adds its own record.
    const QStringList records = LogWatch::instance().records().filter("Abholer");
    // The filter keeps the records that name the Abholer. In the folder row, for example, a record
    // of the list's load is passed over and exactly one must be left.
    QCOMPARE(records.size(), log.isEmpty() ? 0 : 1);
    if (!log.isEmpty())
        QVERIFY2(records[0].startsWith(log), qPrintable(records[0]));
}

void TestPickerLookup::lookup_retry_fills_the_dialog_data()
{
    QTest::addColumn<bool>("typed");  // typed into the dialog, which stays open, else closed first
    QTest::addColumn<QString>("name");

    QTest::newRow("closed, then Erneut versuchen: shown again, filled") << false << "Ede";
    QTest::newRow("still open and typed into: the typed name stays") << true << "Eva";
}

void TestPickerLookup::lookup_retry_fills_the_dialog()
{
    QFETCH(bool, typed);
    QFETCH(QString, name);

    write_bytes(path(), kHeader + "\n" + six(kCode, "Ede") + "\n");
    // Declared outside the block, it outlives the lock. If it went with the block, a dismissed
    // picker would have nothing left to hold it and the retry would have no dialog to work on.
    QObject locked_dialog;  // the file-locked dialog on screen keeps the edit
    QPointer<PickerDialog> picker;
    {
        LockHolderProcess other(path());
        QVERIFY(other.locked());
        picker = start();
        QVERIFY(picker);
        QSignalSpy locked(picker.data(), &PickerDialog::retryDialogRequested);
        connect(picker, &PickerDialog::retryDialogRequested, &locked_dialog,
                [&] { picker->keep_while_open(&locked_dialog); });
        QVERIFY(FileJob::wait_for_all());
        QCOMPARE(locked.size(), 1);
        QVERIFY(picker->shown());
        QCOMPARE(picker->name(), QString());
    }
    // Both ways lead to the same retry. Dismissed, the dialog is hidden and comes back with "Ede"
    // from the file; left open with "Eva" typed, it keeps "Eva" although the file still says
    // "Ede".
    if (typed)
        picker->set_name("Eva");
    else
        picker->dismiss_dialog();
    QVERIFY(picker);  // held by the file-locked dialog
    QCOMPARE(picker->shown(), typed);

    // The name is the one the request carried. The lock ended with the block, so this lookup can
    // read the file.
    picker->retry("get_current_picker_name");
    QVERIFY(FileJob::wait_for_all());
    QVERIFY(picker->shown());
    QCOMPARE(picker->name(), name);
    // A lock that was met and then retried is no error for the log.
    QCOMPARE(LogWatch::instance().records(), QStringList());
}

void TestPickerLookup::a_second_press_during_the_lookup_opens_no_second_dialog()
{
    write_bytes(path(), kHeader + "\n" + six(kCode, "Ede") + "\n");
    QPointer<PickerDialog> first;
    {
        // The lock keeps the first lookup from finishing, which leaves time for the second press.
        LockHolderProcess other(path());
        QVERIFY(other.locked());
        first = start();
        QVERIFY(first);
        QCOMPARE(m_card->open_edit_dialog(), first.data());  // still waiting for the lock
    }
    QVERIFY(FileJob::wait_for_all());
    // Only the showing is checked, not the name: the lookup may have read the file after the lock
    // ended or have given up waiting before that.
    QVERIFY(first->shown());
    QPointer<PickerDialog> second = m_card->open_edit_dialog();  // a dialog of its own, once the first is shown
    // The first dialog still exists here, so a different address really means a second object.
    QVERIFY(second && second != first);
    QVERIFY(FileJob::wait_for_all());
    // The second dialog runs a lookup of its own and does not depend on how the first one ended.
    QCOMPARE(second->name(), QString("Ede"));
}

QTEST_MAIN(TestPickerLookup)
#include "test_picker_lookup.moc"
