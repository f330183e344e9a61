// The overview and the statistics screen without a window: construction,
// entry, the sidebar's switching, and the month counts from a real QR code
// file. The list's loads and the count run as background file jobs; each
// step waits for them to be applied.

#include "overview/add_entry_popup.h"
#include "core/file_job.h"
#include "data/database_file.h"
#include "overview/main_screen.h"
#include "overview/sidebar_navigation.h"
#include "overview/statistik_screen.h"
#include "shell/shared_screen_manager.h"
#include "support/accessibility.h"
#include "support/stdout_capture.h"
#include "support/lock_holder_process.h"
#include "support/register_files.h"
#include "support/log_watch.h"
#include "support/scratch_dir.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

using namespace std::chrono_literals;
using namespace register_files;

namespace {

// Six columns, in the order qr_row fills them. The month counts depend on the fourth one, UseDate.
const QByteArray kQrHeader = "UUID;Besitzer;Ausgestellt;UseDate;Status;Abholer\r\n";

// The rows differ in nothing but the fourth field, so a difference in the counts can only come
// from the use date. The text goes in unchecked, which lets a test pass an empty or malformed
// date.
QByteArray qr_row(const QByteArray &use_date)
{
    return "q;a1;2024-01-01T00:00:00.000Z;" + use_date + ";verwendet;Anwohner persönlich\r\n";
}

// Drops the row names and keeps the order of the table. A table without rows gives an empty list,
// which month_table reads as "no counts" and keeps apart from thirteen zeros.
QList<int> counts(const StatistikScreen &screen)
{
    QList<int> out;
    for (const auto &row : screen.table()->rows())
        out.append(row.second);
    return out;
}

// Builds the expected column: slots 0 to 11 are the months, slot 12 is the total. {{3, 2}, {1, 1}}
// sets out[2] = 2 and out[0] = 1, and out[12] becomes 3. Months must lie between 1 and 12 and
// appear once each, because a repeated month would overwrite its slot but still add to the total.
QList<int> months_with(std::initializer_list<std::pair<int, int>> set)
{
    QList<int> out(13, 0);
    for (const auto &[month, n] : set) {
        out[month - 1] = n;
        out[12] += n;
    }
    return out;
}

}  // namespace

class TestScreens : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    // Qt Test runs a slot ending in _data first and then calls the slot of the same name once for
    // each row, with init and cleanup around each of these calls.
    void search_bar_height_data();
    void search_bar_height();
    void entry_reloads_the_list();
    void construction_failure_leaves_an_empty_screen();
    void sidebar_switches_by_name();
    void use_date_data();
    void use_date();
    void month_table_data();
    void month_table();

private:
    // Set by init and emptied by cleanup, so no test or data row sees files that another one
    // wrote.
    std::unique_ptr<ScratchDir> m_dir;
};

void TestScreens::initTestCase()
{
    LogWatch::instance();
    // A test that holds a lock keeps it while the job tries to read, so the wait has to run out. A
    // short one keeps those rows quick.
    LockedFile::set_lock_wait(300ms);
}

void TestScreens::init()
{
    fail_on_any_warning();
    m_dir = std::make_unique<ScratchDir>();
    // Both files have to be there before a test builds a screen, since construction already starts
    // reading. qrcodes.csv is left out here, and a test that needs it writes it first.
    write_bytes(m_dir->file("config.ini"), config_for("datenbank.csv", "qrcodes.csv"));
    write_bytes(m_dir->file("datenbank.csv"), three_rows());
    // Marked last, so that records() gives a test its own messages.
    LogWatch::instance().mark();
}

// The order matters: first the jobs end, then the screens go, then the configuration is read while
// the folder still exists, and the folder is removed last.
void TestScreens::cleanup()
{
    QVERIFY(FileJob::wait_for_all());  // none outlives its folder
    SharedScreenManager::instance()->clear();
    SharedScreenManager::instance()->read_snapshot();  // this folder's config.ini
    m_dir.reset();
}

void TestScreens::search_bar_height_data()
{
    QTest::addColumn<QString>("os");
    QTest::addColumn<int>("height");
    QTest::newRow("macOS") << "Darwin" << 110;
    QTest::newRow("Windows") << "Windows" << 60;
    QTest::newRow("Linux") << "Linux" << 60;
}

// The system's name is passed in as text, so the heights for all three systems are checked on
// whichever machine runs the test.
void TestScreens::search_bar_height()
{
    QFETCH(QString, os);
    QFETCH(int, height);
    QCOMPARE(MainScreen::search_bar_height_for(os), height);
}

void TestScreens::entry_reloads_the_list()
{
    SharedScreenManager *sm = SharedScreenManager::instance();
    // Gives the test another screen to be on, so that switching to main_screen counts as an entry.
    sm->add_screen(new Screen("login_screen", QUrl()));
    auto *screen = new MainScreen();
    sm->add_screen(screen);
    RV *rv = screen->rv();
    QVERIFY(rv);
    // Construction has started a first load. It must be applied before the file changes, or the
    // five rows expected later could not be credited to the entry.
    QVERIFY(FileJob::wait_for_all());
    QCOMPARE(rv->rowCount(), 3);

    // The entry's reload applies the search text again, in file order.
    rv->set_search_text(2, "schulz");
    // Schulze matches the search and Dorn does not, so the file holds five rows and the list shows
    // two, c3 and d4. Search field 2 is the surname, which is value 3 of a record: the search
    // fields do not count the UUID.
    write_bytes(m_dir->file("datenbank.csv"), three_rows() + "d4;Herr;Dirk;Schulze;Weg;1;Ort;2\r\n"
                                                  + "e5;Frau;Eva;Dorn;Weg;2;Ort;2\r\n");
    sm->set_current("main_screen");
    QCOMPARE(screen->title(), QString("Devivorod Pellvik - Übersicht"));
    // Checked before any waiting, which shows that the entry starts a background job and does not
    // load the file on the spot.
    QVERIFY(rv->job()->running());
    QVERIFY(FileJob::wait_for_all());
    // original_data holds every row of the file, while rowCount gives those left by the search.
    QCOMPARE(rv->original_data().row_count(), 5);
    QCOMPARE(rv->rowCount(), 2);
    QCOMPARE(rv->entry(0).value(0), QString("c3"));
    QCOMPARE(rv->entry(1).value(0), QString("d4"));
    QCOMPARE(rv->search_texts().value(2), QString("schulz"));

    // An unreadable file on a later entry: the list keeps its rows.
    sm->set_current("login_screen");
    // A file of zero bytes has no header line, so this load fails where a file with just a header
    // would not.
    write_bytes(m_dir->file("datenbank.csv"), "");
    sm->set_current("main_screen");
    QVERIFY(FileJob::wait_for_all());
    QCOMPARE(rv->rowCount(), 2);
    QCOMPARE(LogWatch::instance().records(),
             QStringList{"ERROR - Fehler beim Laden der CSV-Daten: datenbank.csv: Die Datei ist leer, ihr fehlt "
                         "die Kopfzeile."});

    // The signal carries the new dialog, so the test can compare the two pointers without a window
    // to show them.
    QSignalSpy opened(screen, &MainScreen::popupOpened);
    screen->open_popup();
    screen->open_popup();  // each press a new dialog
    QCOMPARE(opened.count(), 2);
    QVERIFY(opened.at(0).at(0).value<AddEntryPopup *>() != opened.at(1).at(0).value<AddEntryPopup *>());
}

void TestScreens::construction_failure_leaves_an_empty_screen()
{
#ifndef Q_OS_UNIX
    QSKIP("needs a dangling symbolic link");
#endif
    // config.ini missing and impossible to write: the list's first read fails.
    QFile::remove(m_dir->file("config.ini"));
    // The link points into a folder that does not exist, so reading finds no file and creating one
    // through the link fails as well. The real config.ini has to be removed first, because
    // QFile::link does not replace an existing file.
    QVERIFY(QFile::link(m_dir->file("fehlt/config.ini"), m_dir->file("config.ini")));
    MainScreen screen;
    QVERIFY(!screen.rv());
    // Without a list the load must come back with a logged error and not use the null pointer.
    // This is the second of the two records.
    screen.lade_datenbank_daten();
    const QStringList log = LogWatch::instance().records();
    QCOMPARE(log.size(), 2);
    QVERIFY2(log[0].startsWith("ERROR - Fehler beim Initialisieren des Hauptbildschirms: config.ini"), qPrintable(log[0]));
    QCOMPARE(log[1], QString("ERROR - Fehler beim Laden der Datenbankdaten: Die Liste der Bewohner fehlt."));
}

void TestScreens::sidebar_switches_by_name()
{
    SharedScreenManager *sm = SharedScreenManager::instance();
    auto *screen = new MainScreen();
    sm->add_screen(screen);
    QVERIFY(FileJob::wait_for_all());
    {
        // The inner block ends the capture before the test goes on, so later output reaches the
        // console again.
        StdoutCapture console;
        SidebarNavigation::change_screen("statistik_screen");
        QCOMPARE(console.lines(), QStringList{"Screen statistik_screen nicht gefunden."});
    }
    // Nothing has switched screens yet: the first screen added is the current one, and an unknown
    // name leaves it so.
    QCOMPARE(sm->current(), QString("main_screen"));

    // Written before the statistics screen is built, since its count starts at construction. A
    // missing file would be logged and break the check for an empty log below.
    write_bytes(m_dir->file("qrcodes.csv"), kQrHeader);
    sm->add_screen(new StatistikScreen());
    QVERIFY(FileJob::wait_for_all());
    SidebarNavigation::change_screen("statistik_screen");
    QCOMPARE(sm->current(), QString("statistik_screen"));
    // Back to the overview: entered (and so reloaded) once.
    QSignalSpy reset(screen->rv(), &QAbstractItemModel::modelReset);
    // The first call enters the screen and reloads the list. The second names the screen that is
    // already current and causes no further reset.
    SidebarNavigation::change_screen("main_screen");
    SidebarNavigation::change_screen("main_screen");
    QVERIFY(FileJob::wait_for_all());
    QCOMPARE(reset.count(), 1);
    QCOMPARE(LogWatch::instance().records(), QStringList());

    // The statistics' entry meets a window size it cannot read: logged.
    sm->config().set("WINDOW", "size_set", "False");
    // Set in the configuration object, not in the file. The switch itself still takes place, as
    // the check of the current screen shows, and the error is caught and logged.
    sm->config().set("WINDOW", "width", "breit");
    SidebarNavigation::change_screen("statistik_screen");
    QCOMPARE(sm->current(), QString("statistik_screen"));
    QCOMPARE(LogWatch::instance().records(),
             QStringList{"ERROR - Fehler beim Wechseln des Bildschirms: WINDOW/width ist keine ganze Zahl: breit"});
}

// Month 0 stands for a text that is not accepted as a use date. Accepted texts have the T, the
// closing Z and one to six digits of fraction.
void TestScreens::use_date_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("month");

    QTest::newRow("milliseconds") << "2024-03-05T10:11:12.123Z" << 3;
    QTest::newRow("one digit of fraction") << "2023-03-28T08:00:00.5Z" << 3;
    QTest::newRow("six digits of fraction") << "2023-12-28T08:00:00.123456Z" << 12;
    // In a zone east of UTC this moment can already be 1 February. The expected 1 means that the
    // month is taken as written.
    QTest::newRow("no conversion to local time") << "2024-01-31T23:30:00.000Z" << 1;
    QTest::newRow("leap day") << "2024-02-29T10:00:00.000Z" << 2;
    QTest::newRow("no fraction") << "2024-03-05T10:11:12Z" << 0;
    QTest::newRow("blank instead of T") << "2024-03-05 10:11:12.123Z" << 0;
    // Together with the leap day above, this shows that the day is checked against the calendar of
    // its year: 29 February exists in 2024 but not in 2023.
    QTest::newRow("no such day") << "2023-02-29T10:00:00.000Z" << 0;
    QTest::newRow("leading blank") << " 2024-03-05T10:11:12.123Z" << 0;
    QTest::newRow("seven digits of fraction") << "2024-03-05T10:11:12.1234567Z" << 0;
    QTest::newRow("no Z") << "2024-03-05T10:11:12.123" << 0;
    QTest::newRow("hour 24") << "2024-03-05T24:00:00.000Z" << 0;
    QTest::newRow("second 60") << "2024-03-05T10:11:60.000Z" << 0;
    QTest::newRow("marker with a capital K") << "Kein Aktualisierungsdatum" << 0;
}

void TestScreens::use_date()
{
    QFETCH(QString, text);
    QFETCH(int, month);
    QCOMPARE(StatistikScreen::use_date_month(text), month);
}

void TestScreens::month_table_data()
{
    QTest::addColumn<QByteArray>("bytes");  // null: no file
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<bool>("locked");
    QTest::addColumn<QList<int>>("counts");  // empty: no counts, the file could not be read
    QTest::addColumn<QStringList>("log");

    const QByteArray config = config_for("datenbank.csv", "qrcodes.csv");
    // Two rows fall in March, of different years, and one in January, which makes a total of 3.
    // Both spellings of the marker, the empty date, the short row, the blank line and the date
    // without a fraction are passed over without a log entry.
    QTest::newRow("counted by month, all years")
            << kQrHeader + qr_row("2024-03-05T10:11:12.123Z") + qr_row("2023-03-28T08:00:00.5Z")
                   + qr_row("2024-01-31T23:30:00.000Z") + qr_row("kein Aktualisierungsdatum") + qr_row("")
                   + qr_row("Kein Aktualisierungsdatum") + "x;y;z\r\n\r\n" + qr_row("2024-03-05T10:11:12Z")
            << config << false << months_with({{3, 2}, {1, 1}}) << QStringList();
    // A readable file without rows gives thirteen zeros, unlike the empty list of a file that
    // could not be read.
    QTest::newRow("header only") << kQrHeader << config << false << months_with({}) << QStringList();
    QTest::newRow("missing file") << QByteArray() << config << false << QList<int>()
                                  << QStringList{"ERROR - qrcodes.csv Datei nicht gefunden."};
    // QByteArray("") is empty but not null, so the test does write a file, of zero bytes. The null
    // QByteArray() in the row above writes none.
    QTest::newRow("empty file") << QByteArray("") << config << false << QList<int>()
                                << QStringList{"ERROR - Fehler beim Laden der qrcodes.csv: qrcodes.csv: Die Datei ist "
                                               "leer, ihr fehlt die Kopfzeile."};
    // The byte 0xFF cannot occur in UTF-8, and this one line makes the whole file unreadable.
    QTest::newRow("not UTF-8") << kQrHeader + "\xff\r\n" << config << false << QList<int>()
                               << QStringList{"ERROR - Fehler beim Laden der qrcodes.csv: qrcodes.csv: Die Datei ist "
                                              "nicht im Format UTF-8 gespeichert."};
    QTest::newRow("a write in progress elsewhere") << kQrHeader + qr_row("2024-03-05T10:11:12.123Z") << config
                                                   << true << QList<int>()
                                                   << QStringList{"ERROR - Fehler beim Laden der qrcodes.csv: qrcodes.csv: "};
    QTest::newRow("no configuration")
            << kQrHeader << QByteArray("[API]\nurl = x\n") << false << QList<int>()
            << QStringList{"ERROR - Fehler beim Lesen der Konfigurationsdatei: ",
                           "ERROR - Fehler beim Laden der qrcodes.csv: Kein Pfad zur QR-Code-Datei, die Konfiguration "
                           "ist nicht lesbar."};
}

void TestScreens::month_table()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, config);
    QFETCH(bool, locked);
    QFETCH(QList<int>, counts);
    QFETCH(QStringList, log);

    write_bytes(m_dir->file("config.ini"), config);
    if (!bytes.isNull())
        write_bytes(m_dir->file("qrcodes.csv"), bytes);
    std::unique_ptr<LockHolderProcess> writer;
    if (locked) {
        // The lock is taken by another process and confirmed before the screen is built, so the
        // count is sure to meet it.
        writer = std::make_unique<LockHolderProcess>(m_dir->file("qrcodes.csv"));
        QVERIFY(writer->locked());
    }

    StatistikScreen screen;
    // Checks the model's signals and indexes while the count is applied, and reports a violation
    // as a test failure.
    QAbstractItemModelTester tester(screen.table(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Zeros until the count is applied.
    QVERIFY(screen.job()->running());
    // The leading colons are needed because the fetched variable counts hides the function of that
    // name.
    QCOMPARE(::counts(screen), months_with({}));
    QVERIFY(FileJob::wait_for_all());
    // A failed read takes the thirteen rows away, so zeros cannot be mistaken for a result.
    QCOMPARE(screen.table()->rowCount(), counts.isEmpty() ? 0 : 13);
    if (!counts.isEmpty()) {
        QCOMPARE(screen.table()->rows().first().first, QString("Januar"));
        QCOMPARE(screen.table()->rows().at(2).first, QString("März"));
        QCOMPARE(screen.table()->rows().last().first, QString("Insgesamt"));
    }
    QCOMPARE(::counts(screen), counts);
    QCOMPARE(screen.load_problem().isEmpty(), !counts.isEmpty());
    const QStringList records = LogWatch::instance().records();
    // The sizes are compared first, so that the loop below cannot index past the records. It
    // compares beginnings, as some expected texts stop before a part that is not fixed here.
    QCOMPARE(records.size(), log.size());
    for (int i = 0; i < log.size(); ++i)
        QVERIFY2(records[i].startsWith(log[i]), qPrintable(records[i]));

    // Counted once: a later change of the file shows in the next run only.
    write_bytes(m_dir->file("qrcodes.csv"), kQrHeader + qr_row("2024-05-05T10:11:12.123Z"));
    // The file now holds a single use in May, yet the old result must stay. That goes for failed
    // reads too: they still show no counts although the file is there.
    screen.on_enter();
    QVERIFY(FileJob::wait_for_all());
    QCOMPARE(::counts(screen), counts);
}

// Runs on a QCoreApplication, which has the event loop the jobs need but asks for no display.
QTEST_GUILESS_MAIN(TestScreens)
#include "test_screens.moc"
