// A resident row: what it shows, what a press does, and the double click's
// hand-over of the resident, read afresh from the file in the background on
// the list's file job, to the record screen.

#include "overview/card.h"
#include "core/file_job.h"
#include "data/database_file.h"
#include "overview/edit_entry_popup.h"
#include "overview/rv.h"
#include "shell/shared_screen_manager.h"
#include "support/accessibility.h"
#include "support/lock_holder_process.h"
#include "support/register_files.h"
#include "support/log_watch.h"
#include "support/scratch_dir.h"

#include <QSignalSpy>
#include <QtTest>

using namespace std::chrono_literals;
using namespace register_files;

namespace {

// Takes the hand-over as the record screen does.
class RecordScreen : public Screen {
    Q_OBJECT
public:
    RecordScreen() : Screen(QStringLiteral("datensatz_screen"), QUrl()) {}
    // Invokable, so that it can be called by name through the meta-object: this type is local to
    // the test and the overview code cannot know it. Keeping each call lets the tests count
    // hand-overs as well as look into them.
    Q_INVOKABLE void update_details(const database_file::Record &details) { received.append(details); }
    QList<database_file::Record> received;
};

}  // namespace

// Each test gets its own scratch folder, a freshly loaded list and one registered screen,
// main_screen. Cards are made by the tests themselves through card_at() and driven by calling
// on_touch_down() directly.
class TestCard : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void labels_data();
    void labels();
    void presses_select_and_open_the_menu();
    void double_click_hands_over_the_row_as_it_stands();
    void hand_over_failures_data();
    void hand_over_failures();

private:
    // The card of shown row `row`.
    std::unique_ptr<Card> card_at(int row);
    std::unique_ptr<ScratchDir> m_dir;
    std::unique_ptr<RV> m_rv;
};

void TestCard::initTestCase()
{
    LogWatch::instance();
    // The case with a locked file lasts at least this long, as the read has to give up waiting
    // before its failure can be checked.
    LockedFile::set_lock_wait(300ms);
}

void TestCard::init()
{
    fail_on_any_warning();
    m_dir = std::make_unique<ScratchDir>();
    write_bytes(m_dir->file("config.ini"), config_for("datenbank.csv"));
    write_bytes(m_dir->file("datenbank.csv"), three_rows());
    // Building the list already starts loading the file in the background. The config and the
    // database file must therefore exist before this line, and the rows can be used only after the
    // wait below.
    m_rv = std::make_unique<RV>();
    QVERIFY(FileJob::wait_for_all());
    // As the first screen added it is also the current one; the tests compare against it to see
    // whether a hand-over switched screens.
    SharedScreenManager::instance()->add_screen(new Screen("main_screen", QUrl()));
    LogWatch::instance().mark();
}

void TestCard::cleanup()
{
    QVERIFY(FileJob::wait_for_all());  // none outlives its folder
    SharedScreenManager::instance()->clear();
    m_rv.reset();
    m_dir.reset();
}

// Sets a card up as the list would: the list, the row number and a copy of that row's fields. The
// card is given a plain pointer to the list, so it has to be gone before cleanup() destroys m_rv;
// the tests hold it in a local variable.
std::unique_ptr<Card> TestCard::card_at(int row)
{
    auto card = std::make_unique<Card>();
    card->set_rv(m_rv.get());
    card->set_index(row);
    card->set_fields(m_rv->entry(row));
    return card;
}

void TestCard::labels_data()
{
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<QString>("uuid");

    // Seven columns whatever the row holds: value i under search field i.
    const auto seven = [](QStringList values) {
        // Fills up to seven values, so {"Frau", "Anna"} is followed by five empty strings.
        while (values.size() < 7)
            values.append(QString());
        return values;
    };
    QTest::newRow("empty") << QStringList() << seven({}) << QString();
    QTest::newRow("only a UUID") << QStringList{" a1 "} << seven({}) << "a1";
    QTest::newRow("short row, trimmed") << QStringList{"a1", " Frau ", "Anna\t"} << seven({"Frau", "Anna"}) << "a1";
    QTest::newRow("a comma stays in its column") << QStringList{"a1", "Koch, Weber", "Weg; 1"}
                                                 << seven({"Koch, Weber", "Weg; 1"}) << "a1";
    QTest::newRow("an empty value keeps its column") << QStringList{"a1", "Frau", "", "Meier"}
                                                     << seven({"Frau", "", "Meier"}) << "a1";
    // Field 0 is the UUID and is no label, so ten fields give the labels "1" to "7", and the
    // fields holding "8" and "9" are dropped.
    QTest::newRow("fields past the seventh are not shown")
            << QStringList{"a1", "1", "2", "3", "4", "5", "6", "7", "8", "9"}
            << QStringList{"1", "2", "3", "4", "5", "6", "7"} << "a1";
}

void TestCard::labels()
{
    QFETCH(QStringList, fields);
    QFETCH(QStringList, labels);
    QFETCH(QString, uuid);

    // Labels and UUID depend on the fields alone, so this card needs neither a list nor a row
    // number.
    Card card;
    card.set_fields(fields);
    QCOMPARE(card.labels(), labels);
    QCOMPARE(card.get_selected_data_uuid(), uuid);
}

void TestCard::presses_select_and_open_the_menu()
{
    auto first = card_at(0);
    auto second = card_at(1);
    QSignalSpy menu(second.get(), &Card::menuRequested);
    const QColor white = QColor::fromRgbF(1, 1, 1, 1);
    const QColor grey = QColor::fromRgbF(0.8f, 0.8f, 0.8f, 1);
    QCOMPARE(first->bg_color(), white);

    first->on_touch_down("left", false);
    QVERIFY(first->is_selected());
    QCOMPARE(first->bg_color(), grey);

    // Right: the row is selected first, so that the menu acts on it, then
    // the menu opens next to it.
    QList<bool> selected_at_menu;
    // The state is read while the signal is being delivered. A check after on_touch_down() has
    // returned could not tell whether the row was selected before or after the menu was asked for.
    connect(second.get(), &Card::menuRequested, this, [&] { selected_at_menu.append(second->is_selected()); });
    second->on_touch_down("right", false);
    QCOMPARE(menu.count(), 1);
    QCOMPARE(selected_at_menu, QList<bool>{true});
    QVERIFY(!first->is_selected() && second->is_selected());
    QCOMPARE(first->bg_color(), white);
    QCOMPARE(second->bg_color(), grey);
    QCOMPARE(m_rv->selected_card(), 1);
    // "Bearbeiten" edits the row clicked, not the one selected before.
    QSignalSpy edits(m_rv.get(), &RV::editEntryOpened);
    m_rv->menu_callback("Bearbeiten");
    QCOMPARE(edits.count(), 1);
    QCOMPARE(edits.at(0).at(0).value<EditEntryPopup *>()->card_data(), m_rv->entry(1));

    // Selects the first card again, so that a selection wrongly made by one of the other buttons
    // on the second card would show. The menu count must stay at the one request from the right
    // press.
    first->on_touch_down("left", false);
    for (const char *button : {"middle", "scrollup", "scrolldown"})
        second->on_touch_down(button, false);
    QVERIFY(first->is_selected() && !second->is_selected());
    QCOMPARE(menu.count(), 1);

    second->on_touch_down("left", false);
    QVERIFY(!first->is_selected() && second->is_selected());
    second->on_touch_down("left", false);  // stays selected
    QVERIFY(second->is_selected());
    QCOMPARE(m_rv->selected_card(), 1);
    QCOMPARE(LogWatch::instance().records(), QStringList());
}

void TestCard::double_click_hands_over_the_row_as_it_stands()
{
    // The screen is handed to the manager, and this pointer stays usable until cleanup() clears
    // the screens.
    auto *record = new RecordScreen();
    SharedScreenManager::instance()->add_screen(record);
    auto card = card_at(1);  // b2
    // Changed by the record screen or another workstation since the load.
    write_bytes(m_dir->file("datenbank.csv"), QByteArray(three_rows()).replace("Am Bach", "Am Teich"));

    card->on_touch_down("left", true);
    // Nothing may have been delivered when the press returns: the read is still a running job, the
    // record screen has received nothing and the current screen is unchanged. The wait then lets
    // the result be applied.
    QVERIFY(m_rv->job()->running());  // the read, on the list's job
    QCOMPARE(record->received.size(), 0);
    QCOMPARE(SharedScreenManager::instance()->current(), QString("main_screen"));
    QVERIFY(FileJob::wait_for_all());
    QCOMPARE(record->received.size(), 1);
    QCOMPARE(database_file::value_of(record->received[0], "Strasse").toString(), QString("Am Teich"));
    QCOMPARE(database_file::value_of(record->received[0], "UUID").toString(), QString("b2"));
    // The UUID and the seven shown columns make eight.
    QCOMPARE(record->received[0].size(), 8);
    QCOMPARE(SharedScreenManager::instance()->current(), QString("datensatz_screen"));
    QVERIFY(card->is_selected());  // then the left press selects

    // No row with the UUID: the empty mapping, and the screen all the same.
    SharedScreenManager::instance()->set_current("main_screen");
    // The row number stays 1 while the UUID becomes one the file does not have. The empty result
    // shows that the record is looked up by UUID and not by position. The press is a right one
    // this time, so a double click hands over with either button.
    card->set_fields({"zz"});
    card->on_touch_down("right", true);
    QVERIFY(FileJob::wait_for_all());
    QCOMPARE(record->received.size(), 2);
    QVERIFY(record->received[1].isEmpty());
    QCOMPARE(SharedScreenManager::instance()->current(), QString("datensatz_screen"));
    QCOMPARE(LogWatch::instance().records(), QStringList());
}

// The "failure" column is a key by which hand_over_failures() chooses its set-up. The "log" column
// holds the start of the single expected record, which for the locked file stops before the
// reason.
void TestCard::hand_over_failures_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("log");
    QTest::addColumn<QString>("snackbar");  // empty: none

    const QString prefix = "ERROR - Fehler bei on_touch_down in Card: ";
    QTest::newRow("no record screen") << "no screen" << prefix + "No Screen with name \"datensatz_screen\"." << QString();
    QTest::newRow("file missing") << "missing" << prefix + "datenbank.csv: Die Datei wurde nicht gefunden." << QString();
    QTest::newRow("locked by a writer")
            << "locked" << prefix + "datenbank.csv: "
            << "Die Datei wird gerade von einem anderen Benutzer verwendet. Bitte versuchen Sie es später erneut.";
    QTest::newRow("no UUID column") << "header" << prefix + "datenbank.csv: Die Kopfzeile hat keine Spalte \"UUID\"."
                                    << QString();
}

void TestCard::hand_over_failures()
{
    QFETCH(QString, failure);
    QFETCH(QString, log);
    QFETCH(QString, snackbar);

    QSignalSpy snackbars(SharedScreenManager::instance(), &SharedScreenManager::snackbarRequested);
    auto *record = new RecordScreen();
    // Without a screen to hand over to, the object is not given to the manager and has to be
    // deleted here.
    if (failure != "no screen")
        SharedScreenManager::instance()->add_screen(record);
    else
        delete record;
    // Declared outside the branch that fills it, so that the lock is held until the end of the
    // test and the read cannot get through while it is waited for.
    std::unique_ptr<LockHolderProcess> writer;
    if (failure == "missing")
        QFile::remove(m_dir->file("datenbank.csv"));
    if (failure == "header")
        write_bytes(m_dir->file("datenbank.csv"), "ID;Anrede\r\nb2;Herr\r\n");
    if (failure == "locked") {
        writer = std::make_unique<LockHolderProcess>(m_dir->file("datenbank.csv"));
        QVERIFY(writer->locked());
    }

    // The list was loaded by init() before the file was damaged, so row 1 still yields b2 and the
    // press has a UUID to look for.
    auto card = card_at(1);
    card->on_touch_down("left", true);
    QVERIFY(FileJob::wait_for_all());
    // The overview stays. The press has selected the row all the same: the
    // hand-over fails only later, in the background.
    QCOMPARE(SharedScreenManager::instance()->current(), QString("main_screen"));
    QVERIFY(card->is_selected());
    const QStringList records = LogWatch::instance().records();
    QCOMPARE(records.size(), 1);
    QVERIFY2(records[0].startsWith(log), qPrintable(records[0]));
    // Another workstation's lock is also said in the window.
    QCOMPARE(snackbars.count(), snackbar.isEmpty() ? 0 : 1);
    if (!snackbar.isEmpty())
        QCOMPARE(snackbars.at(0).at(0).toString(), snackbar);
}

// Runs with a plain QCoreApplication: the cards are tested as objects, without any QML scene or
// window.
QTEST_GUILESS_MAIN(TestCard)
#include "test_card.moc"
