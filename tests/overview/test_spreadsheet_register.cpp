// The overview and the statistics on files that a spreadsheet program saved:
// the list and the statistics say why they cannot read a file (not UTF-8,
// another workstation's lock, missing, no header, a missing column); the
// add and the edit write nothing into a Windows-1252 register and report
// it; a register with a byte-order mark shows, hands a row over on a double
// click, and keeps its mark through an edit and an add.

#include "core/file_job.h"
#include "data/database_file.h"
#include "overview/add_entry_popup.h"
#include "overview/card.h"
#include "overview/edit_entry_popup.h"
#include "overview/rv.h"
#include "overview/statistik_screen.h"
#include "shell/shared_screen_manager.h"
#include "support/lock_holder_process.h"
#include "support/log_watch.h"
#include "support/register_files.h"
#include "support/scratch_dir.h"

#include <QSignalSpy>
#include <QtTest>

using namespace std::chrono_literals;
using namespace register_files;

namespace {

// The byte-order mark in UTF-8. In these literals a hex escape runs on through every following hex
// digit, so the letter after it must not be one of a to f; r and l are fine.
const QByteArray kMark = "\xef\xbb\xbf";
// Jürgen Müller, "ü" as Windows-1252 saves it (0xFC).
const QByteArray kJuergen1252 = "j4;Herr;J\xfcrgen;M\xfcller;Weg;1;Quorndel;04711\r\n";
const QByteArray kQrHeader = "UUID;Besitzer;Ausgestellt;UseDate;Status;Abholer\r\n";
// The same name as above, with "ü" as the two bytes of UTF-8. Its use date falls in March, so a
// file with this row counts 1 there.
const QByteArray kUsedInMarch = "q1;a1;2024-01-01T00:00:00.000Z;2024-03-05T10:11:12.123Z;verwendet;J\xc3\xbcrgen\r\n";
const QString kNotUtf8 = "Die Datei datenbank.csv ist nicht im Format UTF-8 gespeichert. Bitte in der "
                         "Tabellenkalkulation als „CSV UTF-8“ speichern.";

// Takes the hand-over as the record screen does.
class RecordScreen : public Screen {
    Q_OBJECT
public:
    // The name has to be the one the hand-over switches to. The empty address means that no page
    // is given.
    RecordScreen() : Screen(QStringLiteral("datensatz_screen"), QUrl()) {}
    // Q_INVOKABLE makes the method callable by name through the meta-object, so a caller need not
    // know this class. Each call is kept, which lets the test see a record handed over twice.
    Q_INVOKABLE void update_details(const database_file::Record &details) { received.append(details); }
    QList<database_file::Record> received;
};

}  // namespace

class TestSpreadsheetRegister : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void the_list_says_why_it_shows_no_rows_data();
    void the_list_says_why_it_shows_no_rows();
    void the_statistics_say_why_they_have_no_counts_data();
    void the_statistics_say_why_they_have_no_counts();
    void an_add_writes_nothing_into_windows_1252();
    void an_edit_writes_nothing_into_windows_1252();
    void a_marked_register_shows_hands_over_and_keeps_its_mark();

private:
    // Usable between init and cleanup, while m_dir is set.
    QString db() const { return m_dir->file("datenbank.csv"); }
    std::unique_ptr<ScratchDir> m_dir;
};

void TestSpreadsheetRegister::initTestCase()
{
    LogWatch::instance();
    // The rows with a lock keep it until the load has given up, so this wait sets how long they
    // take.
    LockedFile::set_lock_wait(300ms);
}

void TestSpreadsheetRegister::init()
{
    m_dir = std::make_unique<ScratchDir>();
    // No register is written here. Each test writes the bytes it needs before it builds a list or
    // a screen.
    write_bytes(m_dir->file("config.ini"), config_for("datenbank.csv"));
    LogWatch::instance().mark();
}

void TestSpreadsheetRegister::cleanup()
{
    // On a timeout QVERIFY returns at once, so the screens and the folder are not taken away here
    // while a job may still use them.
    QVERIFY(FileJob::wait_for_all());  // none outlives its folder
    SharedScreenManager::instance()->clear();
    m_dir.reset();
}

void TestSpreadsheetRegister::the_list_says_why_it_shows_no_rows_data()
{
    QTest::addColumn<QByteArray>("bytes");  // null: no file
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<bool>("locked");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("problem");

    const QByteArray config = config_for("datenbank.csv");
    // The header is plain ASCII and one row holds the foreign bytes. The file is still refused as
    // a whole, with no rows shown.
    QTest::newRow("Windows-1252") << kHeader + kJuergen1252 << config << false << 0 << kNotUtf8;
    QTest::newRow("missing") << QByteArray() << config << false << 0
                             << "Die Datei datenbank.csv wurde nicht gefunden. Bitte den Pfad in den Einstellungen "
                                "der Anmeldeseite prüfen.";
    QTest::newRow("empty") << QByteArray("") << config << false << 0
                           << "Die Datei datenbank.csv hat keine Kopfzeile. Bitte die Spaltennamen als erste Zeile "
                              "eintragen.";
    // The one case with both rows and a problem: a missing column is reported but does not stop
    // the load.
    QTest::newRow("a column missing: the rows show, the line says it")
            << QByteArray("UUID;Anrede;Vorname;Nachname;Strasse;Hausnummer;Postleitzahl\r\n" + kAnna) << config
            << false << 1
            << "In der Kopfzeile der Datei datenbank.csv fehlt die Spalte „Ort“. Bitte die Kopfzeile ergänzen.";
    // The bytes are those of the row that reads whole, so the lock alone causes the failure.
    QTest::newRow("another workstation's lock")
            << three_rows() << config << true << 0
            << "Die Datei datenbank.csv wird gerade an einem anderen Arbeitsplatz verwendet. Bitte die Ansicht in "
               "einem Moment erneut öffnen.";
    QTest::newRow("no path in config.ini")
            << three_rows() << QByteArray("[API]\nurl = x\n") << false << 0
            << "config.ini nennt keinen lesbaren Pfad zur Datenbankdatei. Bitte die Einstellungen der Anmeldeseite "
               "prüfen.";
    // The case to compare with: no problem at first, so the second load has nothing to clear.
    QTest::newRow("read whole") << three_rows() << config << false << 3 << QString();
}

void TestSpreadsheetRegister::the_list_says_why_it_shows_no_rows()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, config);
    QFETCH(bool, locked);
    QFETCH(int, rows);
    QFETCH(QString, problem);

    write_bytes(m_dir->file("config.ini"), config);
    if (!bytes.isNull())
        write_bytes(db(), bytes);
    std::unique_ptr<LockHolderProcess> other;
    if (locked) {
        // Held by a process of its own, as another workstation would hold it, and confirmed before
        // the list starts to read.
        other = std::make_unique<LockHolderProcess>(db());
        QVERIFY(other->locked());
    }
    RV rv;
    QVERIFY(FileJob::wait_for_all());
    QCOMPARE(rv.rowCount(), rows);
    QCOMPARE(rv.load_problem(), problem);
    // Loading must leave the file as it was, byte for byte. With null bytes there is no file to
    // compare.
    if (!bytes.isNull())
        QCOMPARE(read_bytes(db()), bytes);

    // Once the file reads whole, the line goes.
    other.reset();
    // Written again for every row, because one of them has taken the path out of config.ini.
    write_bytes(m_dir->file("config.ini"), config_for("datenbank.csv"));
    write_bytes(db(), three_rows());
    // Attached after the first load, so it counts what the second one changes.
    QSignalSpy changed(&rv, &RV::loadProblemChanged);
    rv.load_csv_data();
    QVERIFY(FileJob::wait_for_all());
    QCOMPARE(rv.load_problem(), QString());
    // The signal marks a change of the text. A problem that goes away gives one signal, and an
    // empty text that stays empty gives none.
    QCOMPARE(changed.size(), problem.isEmpty() ? 0 : 1);
    QCOMPARE(rv.rowCount(), 3);
}

void TestSpreadsheetRegister::the_statistics_say_why_they_have_no_counts_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("locked");
    QTest::addColumn<int>("march");  // -1: no counts
    QTest::addColumn<QString>("problem");

    QTest::newRow("Windows-1252") << kQrHeader + "q1;a1;2024-01-01T00:00:00.000Z;2024-03-05T10:11:12.123Z;verwendet;"
                                                 "J\xfcrgen\r\n"
                                  << false << -1
                                  << "Die Datei qrcodes.csv ist nicht im Format UTF-8 gespeichert. Bitte in der "
                                     "Tabellenkalkulation als „CSV UTF-8“ speichern.";
    // The advice differs from the list's. The statistics are counted once per run, so opening the
    // view again would not help, but a restart does.
    QTest::newRow("another workstation's lock: counted once, at the next start")
            << kQrHeader + kUsedInMarch << true << -1
            << "Die Datei qrcodes.csv wird gerade an einem anderen Arbeitsplatz verwendet. Bitte das Programm "
               "später neu starten, um sie zu lesen.";
    // The mark before the header must not disturb the reading: the one row still counts for March.
    QTest::newRow("with a byte-order mark, counted as before") << kMark + kQrHeader + kUsedInMarch << false << 1
                                                               << QString();
}

void TestSpreadsheetRegister::the_statistics_say_why_they_have_no_counts()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, locked);
    QFETCH(int, march);
    QFETCH(QString, problem);

    write_bytes(m_dir->file("qrcodes.csv"), bytes);
    std::unique_ptr<LockHolderProcess> other;
    if (locked) {
        other = std::make_unique<LockHolderProcess>(m_dir->file("qrcodes.csv"));
        QVERIFY(other->locked());
    }
    StatistikScreen screen;
    // Attached after construction has started the job, yet early enough: the result is applied
    // during the wait below.
    QSignalSpy changed(&screen, &StatistikScreen::loadProblemChanged);
    QVERIFY(FileJob::wait_for_all());
    QCOMPARE(screen.load_problem(), problem);
    QCOMPARE(changed.size(), problem.isEmpty() ? 0 : 1);
    if (march < 0) {
        QCOMPARE(screen.table()->rowCount(), 0);  // no zeros in place of counts
    } else {
        QCOMPARE(screen.table()->rowCount(), 13);
        // Rows count from 0, so index 2 is March. Name and number are compared together, which
        // also catches a shift of the rows.
        QCOMPARE(screen.table()->rows().at(2), (QPair<QString, int>("März", march)));
    }
    QCOMPARE(read_bytes(m_dir->file("qrcodes.csv")), bytes);
}

void TestSpreadsheetRegister::an_add_writes_nothing_into_windows_1252()
{
    // The list first loads a good register, and the file is replaced afterwards. So the add has to
    // notice the encoding in the file on disk, not in the rows already loaded.
    write_bytes(db(), three_rows());
    RV rv;
    QVERIFY(FileJob::wait_for_all());
    const QByteArray before = three_rows() + kJuergen1252;  // saved by a spreadsheet meanwhile
    write_bytes(db(), before);

    auto *popup = new AddEntryPopup(&rv, &rv);
    // Fills the five fields, 0 to 4, so that the add gets as far as the file.
    for (int i = 0; i < 5; ++i)
        popup->set_text(i, "x");
    QSignalSpy closed(popup, &AddEntryPopup::closeRequested);
    QSignalSpy retry(popup, &AddEntryPopup::retryDialogRequested);
    popup->save_entry();
    QVERIFY(FileJob::wait_for_all());

    // Compared byte for byte: neither a new row nor a converted "ü" may appear.
    QCOMPARE(read_bytes(db()), before);
    QCOMPARE(closed.size(), 0);  // the dialog stays open with what was typed
    QCOMPARE(retry.size(), 0);
    // Still the three rows of the first load. The refused entry is not shown as if it had been
    // saved.
    QCOMPARE(rv.original_data().row_count(), 3);
    const QStringList log = LogWatch::instance().records();
    QCOMPARE(log.size(), 1);
    QCOMPARE(log[0], "ERROR - Fehler beim Speichern des Eintrags: datenbank.csv: Die Datei ist nicht im Format "
                     "UTF-8 gespeichert. Bitte in der Tabellenkalkulation als „CSV UTF-8“ speichern.");
}

void TestSpreadsheetRegister::an_edit_writes_nothing_into_windows_1252()
{
    write_bytes(db(), three_rows());
    RV rv;
    QVERIFY(FileJob::wait_for_all());
    const QByteArray before = three_rows() + kJuergen1252;
    write_bytes(db(), before);

    // The dialog gets the record as the list loaded it, before the file was replaced.
    auto *popup = new EditEntryPopup(&rv, rv.original_data().row(0), &rv);
    // Field 1 of the dialog is the first name, which is value 2 of the record, because the
    // dialog's fields do not count the UUID.
    popup->set_text(1, "Annette");
    QSignalSpy closed(popup, &EditEntryPopup::closeRequested);
    QSignalSpy alerts(popup, &EditEntryPopup::alertRequested);
    popup->save_entry();
    QVERIFY(FileJob::wait_for_all());

    QCOMPARE(read_bytes(db()), before);
    QCOMPARE(closed.size(), 0);
    // An edit that fails tells the user in an alert, where the failed add above is checked through
    // the log. The first index picks the signal, the second its argument.
    QCOMPARE(alerts.size(), 1);
    QCOMPARE(alerts[0][0].toString(), "Der Datensatz konnte nicht gespeichert werden: datenbank.csv: Die Datei ist "
                                      "nicht im Format UTF-8 gespeichert. Bitte in der Tabellenkalkulation als „CSV "
                                      "UTF-8“ speichern.");
    QCOMPARE(rv.original_data().row(0).value(2), QString("Anna"));  // the list shows what the file holds
}

void TestSpreadsheetRegister::a_marked_register_shows_hands_over_and_keeps_its_mark()
{
    write_bytes(db(), kMark + three_rows());
    auto *record = new RecordScreen();
    // Added first and so current at the start, which makes the later change to datensatz_screen
    // visible.
    SharedScreenManager::instance()->add_screen(new Screen("main_screen", QUrl()));
    SharedScreenManager::instance()->add_screen(record);
    RV rv;
    QVERIFY(FileJob::wait_for_all());
    // The mark must not stick to the first column's name. If it did, looking up "UUID" by name, as
    // is done further down, would find nothing.
    QCOMPARE(rv.headers().value(0), QString("UUID"));
    QCOMPARE(rv.load_problem(), QString());
    QCOMPARE(rv.rowCount(), 3);

    // The double click on Bernd's row opens his record.
    Card card;
    // Sets by hand what the card needs: the list, the row number and the fields of that row. Index
    // 1 is Bernd, the second of the three rows.
    card.set_rv(&rv);
    card.set_index(1);
    card.set_fields(rv.entry(1));
    card.on_touch_down("left", true);
    QVERIFY(FileJob::wait_for_all());
    // One double click hands over one record. A second entry here would mean that the click was
    // handled twice.
    QCOMPARE(record->received.size(), 1);
    QCOMPARE(database_file::value_of(record->received[0], "UUID").toString(), QString("b2"));
    QCOMPARE(SharedScreenManager::instance()->current(), QString("datensatz_screen"));

    // An edit keeps the mark, and so does an add after it.
    auto *edit = new EditEntryPopup(&rv, rv.original_data().row(0), &rv);
    edit->set_text(1, "Annette");
    edit->save_entry();
    QVERIFY(FileJob::wait_for_all());
    // The expected file is put together from its parts: mark, header, the changed row, then the
    // other two untouched and in their old order. replace works on a copy, so kAnna keeps its
    // value for other tests.
    const QByteArray edited = kMark + kHeader + QByteArray(kAnna).replace("Anna", "Annette") + kBernd + kCarla;
    QCOMPARE(read_bytes(db()), edited);

    auto *add = new AddEntryPopup(&rv, &rv);
    for (int i = 0; i < 5; ++i)
        add->set_text(i, "x");
    add->save_entry();
    QVERIFY(FileJob::wait_for_all());
    const QByteArray added = read_bytes(db());
    // The UUID of the new row is not known beforehand, so the test compares what comes before it
    // and what follows it. Starting with the edited bytes also proves that the add appended and
    // did not rewrite earlier rows.
    QVERIFY(added.startsWith(edited));
    // Five typed values, then a town and a postcode that the test did not enter. With the UUID in
    // front this makes the eight columns of the register.
    QVERIFY(added.endsWith(";x;x;x;x;x;Quorndel;00000\r\n"));
    // Exactly one mark: the add must not put a second one before the row it appends.
    QCOMPARE(added.count(kMark), 1);
    QCOMPARE(LogWatch::instance().records(), QStringList());
}

// The moc file is included below because the classes with Q_OBJECT are defined in this source and
// not in a header.
QTEST_GUILESS_MAIN(TestSpreadsheetRegister)
#include "test_spreadsheet_register.moc"
