// The add dialog on real files: its checks, what it writes, what the list
// shows afterwards, and how it meets another workstation's lock or a failed
// write. Saves run as background file jobs: each step waits for them to be
// applied, and while one runs the dialog stays as it is.

#include "entry_dialogs_fixture.h"

// Fills in AddEntryPopup by field index, starts its save and compares the bytes of the database
// file, the rows RV holds and the signals the dialog sent. save_entry() only starts the append;
// FileJob::wait_for_all() lets it finish and be applied, so outcomes are checked after that call.
// new_entry() holds the record being saved, and where a save is to succeed it is read before the
// wait, because the dialog goes once closed. RV shows the newest row first, so an added row is
// entry(0), while in the file it comes last.
class TestEntryDialogsAdd : public QObject, public EntryDialogsFixture {
    Q_OBJECT

private slots:
    // Qt Test finds its functions through the slots of this class, so the fixture's three are
    // declared again here and passed on.
    void initTestCase() { EntryDialogsFixture::initTestCase(); }
    void init() { EntryDialogsFixture::init(); }
    void cleanup() { EntryDialogsFixture::cleanup(); }
    void add_checks_the_fields_data();
    void add_checks_the_fields();
    void add_saves_as_typed_and_shows_it_first();
    void add_to_a_missing_file_writes_the_header();
    void add_while_locked_offers_a_retry_with_a_new_uuid();
    void add_that_cannot_write_stays_open();
};

void TestEntryDialogsAdd::add_checks_the_fields_data()
{
    // One text for each field, in the order Anrede, Vorname, Nachname, Strasse, Hausnummer, Ort,
    // Postleitzahl.
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QString>("alert");  // empty: none

    QTest::newRow("all empty but the presets") << QStringList{"", "", "", "", "", "Quorndel", "00000"}
                                               << "Bitte füllen Sie das Feld 'Anrede' aus.";
    // Vorname holds only blanks and a tab, and the three fields after it are empty too, yet the
    // alert names Vorname alone: the first field that fails in this order.
    QTest::newRow("only blanks count as empty") << QStringList{"Frau", " \t ", "", "", "", "Quorndel", "00000"}
                                                << "Bitte füllen Sie das Feld 'Vorname' aus.";
    QTest::newRow("emptied preset") << QStringList{"Frau", "Eva", "Ko", "Weg", "1", "", "00000"}
                                    << "Bitte füllen Sie das Feld 'Ort' aus.";
    // A Postleitzahl of "0" passes: the fields must be filled, their form is not checked.
    QTest::newRow("all filled") << QStringList{"Frau", "Eva", "Ko", "Weg", "1", "Ort", "0"} << QString();
}

void TestEntryDialogsAdd::add_checks_the_fields()
{
    QFETCH(QStringList, texts);
    QFETCH(QString, alert);

    auto *popup = new AddEntryPopup(m_rv.get(), m_rv.get());
    // A new dialog starts with Ort and Postleitzahl preset, which is why other tests here type
    // only into fields 0 to 4.
    QCOMPARE(popup->texts(), (QStringList{"", "", "", "", "", "Quorndel", "00000"}));
    for (int i = 0; i < texts.size(); ++i)
        popup->set_text(i, texts[i]);
    QSignalSpy alerts(popup, &AddEntryPopup::alertRequested);
    QCOMPARE(popup->validate_fields(), alert.isEmpty());
    // One alert however many fields are empty: the first row has five empty ones and still expects
    // a count of 1.
    QCOMPARE(alerts.count(), alert.isEmpty() ? 0 : 1);
    if (!alert.isEmpty()) {
        QCOMPARE(alerts.at(0).at(0).toString(), alert);
        popup->save_entry();  // saves nothing, stays open
        // The job never started. The wait and the file comparison below would also show a write
        // that began some other way.
        QVERIFY(!popup->job()->running());
        QVERIFY(FileJob::wait_for_all());
        QCOMPARE(read_bytes(db()), three_rows());
    }
}

void TestEntryDialogsAdd::add_saves_as_typed_and_shows_it_first()
{
    auto *popup = new AddEntryPopup(m_rv.get(), m_rv.get());
    // Each odd text tests one rule of the file format: outer blanks are kept, a comma is ordinary
    // text, and a semicolon or a quote makes the field need quotes.
    const QStringList texts{"Frau", " Eva ", "Koch, Weber", "Weg; \"1\"", "2", "Quorndel", "00000"};
    for (int i = 0; i < texts.size(); ++i)
        popup->set_text(i, texts[i]);
    QSignalSpy closed(popup, &AddEntryPopup::closeRequested);
    popup->save_entry();
    const QString uuid = popup->new_entry().value(0);  // the popup goes once closed
    QCOMPARE(closed.count(), 0);  // until the append is applied
    QVERIFY(FileJob::wait_for_all());

    QCOMPARE(closed.count(), 1);
    // The form of a random UUID, version 4: lower case, no braces, a 4 opening the third group and
    // 8, 9, a or b opening the fourth.
    QVERIFY2(QRegularExpression("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$")
                     .match(uuid).hasMatch(),
             qPrintable(uuid));
    // Weg; "1" is stored as "Weg; ""1""": the whole field in quotes and each inner quote doubled.
    // The blanks around Eva need no quotes.
    QCOMPARE(read_bytes(db()),
             three_rows() + uuid.toUtf8() + ";Frau; Eva ;Koch, Weber;\"Weg; \"\"1\"\"\";2;Quorndel;00000\r\n");
    // No search text: the full list, newest first.
    QCOMPARE(m_rv->rowCount(), 4);
    QCOMPARE(m_rv->entry(0), QStringList{uuid} + texts);
    QCOMPARE(LogWatch::instance().records(), QStringList());
}

void TestEntryDialogsAdd::add_to_a_missing_file_writes_the_header()
{
    // The list was loaded before, so only the save meets the missing file and has to create it,
    // header first.
    QFile::remove(db());
    auto *popup = new AddEntryPopup(m_rv.get(), m_rv.get());
    for (int i = 0; i < 5; ++i)
        popup->set_text(i, "x");
    popup->save_entry();
    const QString uuid = popup->new_entry().value(0);
    QVERIFY(FileJob::wait_for_all());
    QCOMPARE(read_bytes(db()), kHeader + uuid.toUtf8() + ";x;x;x;x;x;Quorndel;00000\r\n");

    // Reading the new file back shows that header and row form a file the list can load.
    m_rv->load_csv_data();
    QVERIFY(FileJob::wait_for_all());
    QCOMPARE(m_rv->entry(0).value(0), uuid);
}

void TestEntryDialogsAdd::add_while_locked_offers_a_retry_with_a_new_uuid()
{
    auto *popup = new AddEntryPopup(m_rv.get(), m_rv.get());
    for (int i = 0; i < 5; ++i)
        popup->set_text(i, "x");
    QSignalSpy retry(popup, &AddEntryPopup::retryDialogRequested);
    QSignalSpy closed(popup, &AddEntryPopup::closeRequested);
    {
        // The other process holds the lock until this block ends. The wait has to stay inside the
        // block, or the save could get the lock and succeed.
        LockHolderProcess other(db());
        QVERIFY(other.locked());
        popup->save_entry();
        // While the save waits for the lock, neither a second save nor the
        // dismissal does anything.
        const QString waiting_uuid = popup->new_entry().value(0);
        // A save that really started would make a new UUID, so the unchanged one below shows that
        // this call did nothing.
        popup->save_entry();
        popup->dismiss_dialog();
        QCOMPARE(popup->new_entry().value(0), waiting_uuid);
        QCOMPARE(closed.count(), 0);
        QVERIFY(FileJob::wait_for_all());
    }
    QCOMPARE(retry.count(), 1);
    QCOMPARE(closed.count(), 0);
    QCOMPARE(read_bytes(db()), three_rows());
    QCOMPARE(m_rv->rowCount(), 3);
    // Read after the wait this time, as the failed save left the dialog open.
    const QString first_uuid = popup->new_entry().value(0);

    popup->retry_save_entry();
    const QString saved_uuid = popup->new_entry().value(0);
    QVERIFY(FileJob::wait_for_all());
    QCOMPARE(closed.count(), 1);
    QCOMPARE(retry.count(), 1);
    // Each attempt makes its own UUID, so the row in the file must carry the second one and the
    // first must appear nowhere.
    QVERIFY(saved_uuid != first_uuid);
    QCOMPARE(read_bytes(db()), three_rows() + saved_uuid.toUtf8() + ";x;x;x;x;x;Quorndel;00000\r\n");
    QCOMPARE(LogWatch::instance().records(), QStringList());
}

void TestEntryDialogsAdd::add_that_cannot_write_stays_open()
{
    // Changed only after the list was loaded: the three rows stay in memory while the save goes to
    // a path where no file can be created.
    write_bytes(m_dir->file("config.ini"), config_for("fehlt/datenbank.csv"));
    auto *popup = new AddEntryPopup(m_rv.get(), m_rv.get());
    for (int i = 0; i < 5; ++i)
        popup->set_text(i, "x");
    QSignalSpy closed(popup, &AddEntryPopup::closeRequested);
    popup->save_entry();
    QVERIFY(FileJob::wait_for_all());

    QCOMPARE(closed.count(), 0);
    // The job has ended although the write failed, so the dialog is not left waiting.
    QVERIFY(!popup->job()->running());
    QCOMPARE(m_rv->rowCount(), 3);
    const QStringList log = LogWatch::instance().records();
    QCOMPARE(log.size(), 1);
    // Compared only up to the path, which is logged as the configuration gives it; the reason that
    // follows is left open.
    QVERIFY2(log[0].startsWith("ERROR - Fehler beim Speichern des Eintrags: fehlt/datenbank.csv: "), qPrintable(log[0]));
}

QTEST_GUILESS_MAIN(TestEntryDialogsAdd)
#include "test_entry_dialogs_add.moc"
