// The record screen without a window: the handover, the details grid in both
// modes, the save against real files and a lock held by another process,
// the way back to the overview and the entry.

#include "core/file_job.h"
#include "core/locked_file.h"
#include "data/database_file.h"
#include "record/datensatz_screen.h"
#include "shell/shared_screen_manager.h"
#include "support/config_ini.h"
#include "support/lock_holder_process.h"
#include "support/log_watch.h"
#include "support/sample_resident.h"
#include "support/scratch_dir.h"

#include <QAbstractItemModelTester>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QtTest>

using namespace std::chrono_literals;
using Entries = ResidentDetailsModel::Entries;

namespace {

const QString kBen = "8a1d2c3b-4e5f-4a6b-8c7d-9e0f1a2b3c4d";
// The [USER] section is empty: the tests here create no certificate and need no name.
const QByteArray kConfig = config_ini("http://127.0.0.1:9", "db.csv", "qr.csv", "[USER]\n");
const QByteArray kHeader = "UUID;Anrede;Vorname;Nachname;Strasse;Hausnummer;Ort;Postleitzahl\r\n";
const QByteArray kBenRow = kBen.toUtf8() + ";Herr;Ben;Meier;Am Hang;3;Quorndel;04712\r\n";
// One code for each resident, so the code's name alone tells whose list is shown. The bytes
// \xc3\xbc are the UTF-8 form of "ü"; the escape ends before the "l", which is no hex digit.
const QByteArray kQrCodes = "UUID;Besitzer;Ausgestellt;UseDate;Status;Abholer\r\n"
                            "c1;" + kAnna.toUtf8() + ";2024-07-29T08:15:30.123Z;kein Aktualisierungsdatum;g\xc3\xbcltig;Ede\r\n"
                            "c2;" + kBen.toUtf8() + ";2024-07-30T08:15:30.123Z;kein Aktualisierungsdatum;g\xc3\xbcltig;Ede\r\n";

// Anna's row as the overview hands it over.
database_file::Record ben()
{
    // Holds the same fields and values as kBenRow, so it fits the file that init() writes.
    return {{"UUID", kBen},       {"Anrede", "Herr"}, {"Vorname", "Ben"},     {"Nachname", "Meier"},
            {"Strasse", "Am Hang"}, {"Hausnummer", "3"}, {"Ort", "Quorndel"}, {"Postleitzahl", "04712"}};
}

QStringList codes_of(const QRRecycleView &list)
{
    // Reads the list through its model role, from the first row to the last, so the result shows
    // the order as well as the contents.
    QStringList codes;
    for (int i = 0; i < list.rowCount(); ++i)
        codes.append(list.index(i).data(QRRecycleView::CodeRole).toString());
    return codes;
}

// The fields as the grid shows them, without the UUID. Each index is therefore one lower than in
// the record: Strasse is 3 here and 4 there.
const Entries kAnnaShown = {{"Anrede", "Frau"},     {"Vorname", "Anna"}, {"Nachname", "Schneider"},
                            {"Strasse", "Lindenweg"}, {"Hausnummer", "12"}, {"Ort", "Quorndel"},
                            {"Postleitzahl", "04711"}};

// The role selects what is compared: ValueRole gives the record's values, TypedRole the texts in
// the edit fields. The names come along, so a wrong order is noticed too.
Entries shown(const ResidentDetailsModel &model, int role)
{
    Entries out;
    for (int i = 0; i < model.rowCount(); ++i)
        out.append({model.index(i).data(ResidentDetailsModel::NameRole).toString(),
                    model.index(i).data(role).toString()});
    return out;
}

void type(ResidentDetailsModel &model, const QString &name, const QString &text)
{
    // Finds the row by its field name, so the tests don't depend on positions. The name must be
    // one that the grid shows; any other changes nothing. A refused setData() marks the test as
    // failed but returns from this helper only.
    for (int i = 0; i < model.rowCount(); ++i) {
        if (model.index(i).data(ResidentDetailsModel::NameRole).toString() == name)
            QVERIFY(model.setData(model.index(i), text, ResidentDetailsModel::TypedRole));
    }
}

// A stand-in overview that notes the slide direction it was entered with.
class Overview : public Screen {
public:
    // Registers under the name that go_back() looks for.
    Overview() : Screen("main_screen", QUrl()) {}
    // The direction is noted at the moment of entry, because it is set back afterwards and could
    // not be read later.
    void on_enter() override { entered_from.append(SharedScreenManager::instance()->transition_direction()); }
    QStringList entered_from;
};

}  // namespace

class TestDatensatzScreen : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void built_without_a_resident();
    void handover_shows_the_resident();
    void details_follow_the_record_order_data();
    void details_follow_the_record_order();
    void handover_without_uuid_keeps_the_owner();
    void next_resident_never_sees_the_codes_before();
    void edit_and_cancel();
    void save_writes_the_typed_values();
    void save_keeps_rows_added_meanwhile();
    void save_against_a_lock_held_elsewhere();
    void save_failure_keeps_the_typed_texts();
    void back_to_the_overview();
    void back_without_an_overview();
    void entry();

private:
    DatensatzScreen *make_screen();

    std::unique_ptr<ScratchDir> m_dir;
};

void TestDatensatzScreen::initTestCase()
{
    LogWatch::instance();
    // The tests with a foreign lock wait this long before they fail, so a short time keeps them
    // quick.
    LockedFile::set_lock_wait(200ms);
}

void TestDatensatzScreen::init()
{
    m_dir = std::make_unique<ScratchDir>();
    write_bytes(m_dir->file("config.ini"), kConfig);
    write_bytes(m_dir->file("db.csv"), kHeader + kAnnaRow + kBenRow);
    write_bytes(m_dir->file("qr.csv"), kQrCodes);
    // Tests that compare the log see only what is recorded from here on.
    LogWatch::instance().mark();
}

void TestDatensatzScreen::cleanup()
{
    QVERIFY(FileJob::wait_for_all());  // none outlives its folder
    // The screens go before the folder whose files they read and write.
    SharedScreenManager::instance()->clear();
    m_dir.reset();
}

DatensatzScreen *TestDatensatzScreen::make_screen()
{
    // The screen is handed to the manager and not deleted by the tests. Building and adding it
    // starts loads in the background; a test that depends on their result waits for them itself.
    auto *screen = new DatensatzScreen();
    SharedScreenManager::instance()->add_screen(screen);
    return screen;
}

void TestDatensatzScreen::built_without_a_resident()
{
    // Removed before the screen is built, so that already the first load finds no file.
    QFile::remove(m_dir->file("qr.csv"));
    DatensatzScreen *screen = make_screen();
    QVERIFY(FileJob::wait_for_all());
    QCOMPARE(screen->name(), QString("datensatz_screen"));
    // With no handover yet, "no owner" and "no record" are states of their own, not empty texts.
    QCOMPARE(screen->get_selected_owner_uuid(), std::nullopt);
    QVERIFY(!screen->details_dict());
    QCOMPARE(screen->details()->rowCount(), 0);
    QCOMPARE(screen->qr_rv()->rowCount(), 0);
    // Built all the same; the missing file is in the log (two loads).
    QCOMPARE(LogWatch::instance().records(),
             QStringList(2, "ERROR - Fehler beim Lesen/Schreiben der qrcodes.csv: "
                            "qr.csv: Die Datei wurde nicht gefunden."));
}

void TestDatensatzScreen::handover_shows_the_resident()
{
    DatensatzScreen *screen = make_screen();
    // Checks the model's signals and indexes on each change and reports a breach as a test
    // failure. Declared after the screen, it is gone before cleanup() clears the manager.
    QAbstractItemModelTester tester(screen->details(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    // As the overview calls it, by name.
    QVERIFY(QMetaObject::invokeMethod(screen, "update_details", Q_ARG(database_file::Record, anna())));
    QVERIFY(FileJob::wait_for_all());

    QCOMPARE(screen->get_selected_owner_uuid(), std::optional<QString>(kAnna));
    QVERIFY(!screen->edit_mode());
    // In the file's column order, the UUID never among the fields.
    QCOMPARE(shown(*screen->details(), ResidentDetailsModel::ValueRole), kAnnaShown);
    QCOMPARE(screen->details()->index(0).data(ResidentDetailsModel::LabelRole).toString(), QString("Anrede:"));
    QCOMPARE(screen->qr_rv()->rowCount(), 1);
    QCOMPARE(screen->qr_rv()->index(0).data(QRRecycleView::CodeRole).toString(), QString("c1"));
}

void TestDatensatzScreen::details_follow_the_record_order_data()
{
    QTest::addColumn<database_file::Record>("record");
    QTest::addColumn<Entries>("rows");

    QTest::newRow("the register's order") << anna() << kAnnaShown;
    // The UUID stands between other fields here. It must be left out of the grid without
    // disturbing the order of the rest, and still be found as the owner.
    QTest::newRow("another register's order, UUID amid")
            << database_file::Record{{"Ort", "Quorndel"}, {"UUID", kAnna}, {"Vorname", "Anna"}, {"Anrede", "Frau"}}
            << Entries{{"Ort", "Quorndel"}, {"Vorname", "Anna"}, {"Anrede", "Frau"}};
    database_file::Record reversed;
    // Prepending turns the order round: the UUID, first in anna(), comes last. The expected rows
    // are turned the same way and never held a UUID.
    for (const auto &field : anna())
        reversed.prepend(field);
    Entries reversed_rows;
    for (const auto &row : kAnnaShown)
        reversed_rows.prepend(row);
    QTest::newRow("reversed, UUID last") << reversed << reversed_rows;
}

void TestDatensatzScreen::details_follow_the_record_order()
{
    QFETCH(database_file::Record, record);
    QFETCH(Entries, rows);

    DatensatzScreen *screen = make_screen();
    screen->update_details(record);
    QVERIFY(FileJob::wait_for_all());
    QCOMPARE(shown(*screen->details(), ResidentDetailsModel::ValueRole), rows);
    // The label is the field's own name with a colon, whatever the position.
    for (int i = 0; i < rows.size(); ++i)
        QCOMPARE(screen->details()->index(i).data(ResidentDetailsModel::LabelRole).toString(), rows[i].first + ':');
    screen->edit_data();  // the edit fields in the same order
    QCOMPARE(shown(*screen->details(), ResidentDetailsModel::TypedRole), rows);
    QCOMPARE(screen->get_selected_owner_uuid(), std::optional<QString>(kAnna));
    // The codes are found by the UUID's name and not by its place in the record.
    QCOMPARE(codes_of(*screen->qr_rv()), QStringList{"c1"});
}

void TestDatensatzScreen::handover_without_uuid_keeps_the_owner()
{
    DatensatzScreen *screen = make_screen();
    // An empty record before the first handover leaves the owner unset.
    screen->update_details({});
    QCOMPARE(screen->get_selected_owner_uuid(), std::nullopt);
    screen->update_details(anna());
    QVERIFY(FileJob::wait_for_all());
    QCOMPARE(screen->qr_rv()->rowCount(), 1);
    // Edit mode is switched on so that the check below can show that a handover ends it.
    screen->edit_data();

    // A second code for Anna is added to the file. Two rows at the end then prove a new load; one
    // row would mean that the old list was merely kept.
    write_bytes(m_dir->file("qr.csv"), kQrCodes + "c3;" + kAnna.toUtf8() + ";t;u;s;p\r\n");
    screen->update_details({});
    QVERIFY(FileJob::wait_for_all());
    QCOMPARE(screen->details()->rowCount(), 0);
    QVERIFY(!screen->edit_mode());
    QCOMPARE(screen->get_selected_owner_uuid(), std::optional<QString>(kAnna));
    QCOMPARE(screen->qr_rv()->rowCount(), 2);  // reloaded for that owner
}

void TestDatensatzScreen::next_resident_never_sees_the_codes_before()
{
    DatensatzScreen *screen = make_screen();
    screen->update_details(anna());
    QVERIFY(FileJob::wait_for_all());
    QCOMPARE(codes_of(*screen->qr_rv()), QStringList{"c1"});
    QSignalSpy locked(screen->qr_rv(), &QRRecycleView::retryDialogRequested);

    {
        // The lock belongs to another process and ends with this block. Both loads inside it have
        // to fail, while the retry after it finds the file free.
        LockHolderProcess other(m_dir->file("qr.csv"));
        QVERIFY(other.locked());
        // Anna's reload, still under way when Ben comes, is not Ben's to show:
        // only his own load's failure opens the dialog.
        screen->update_details(anna());
        screen->update_details(ben());
        // Before Ben's load has come back, Anna's code is gone.
        QCOMPARE(screen->qr_rv()->owner_uuid(), std::optional<QString>(kBen));
        // Checked without waiting: the list is emptied when the owner changes, not when the new
        // load returns. Otherwise Ben would briefly be shown with Anna's code.
        QCOMPARE(screen->qr_rv()->rowCount(), 0);
        QVERIFY(screen->qr_rv()->original_data().isEmpty());

        QVERIFY(FileJob::wait_for_all());
        // Two loads met the lock, but one dialog is asked for: the result for an owner who is no
        // longer current is dropped.
        QCOMPARE(locked.size(), 1);
        QCOMPARE(locked[0][0].toString(), QString("load_qr_data"));
        QCOMPARE(screen->qr_rv()->rowCount(), 0);  // the failed load shows nobody's codes
    }
    // The retry uses the current owner, so it brings Ben's code c2 and not Anna's c1.
    screen->qr_rv()->retry("load_qr_data");  // the dialog's "Erneut versuchen"
    QVERIFY(FileJob::wait_for_all());
    QCOMPARE(locked.size(), 1);
    QCOMPARE(codes_of(*screen->qr_rv()), QStringList{"c2"});
    QCOMPARE(screen->get_selected_owner_uuid(), std::optional<QString>(kBen));
    // A locked file leads to a question to the user and leaves no record in the log.
    QCOMPARE(LogWatch::instance().records(), QStringList());
}

void TestDatensatzScreen::edit_and_cancel()
{
    DatensatzScreen *screen = make_screen();
    screen->update_details(anna());
    // No wait is needed after the handover: the fields come from the record itself, and only the
    // codes are loaded from a file.
    screen->edit_data();
    QVERIFY(screen->edit_mode());
    QCOMPARE(shown(*screen->details(), ResidentDetailsModel::TypedRole), kAnnaShown);

    type(*screen->details(), "Vorname", "Anne");
    screen->edit_data();  // again: every field back to the record's value
    QCOMPARE(shown(*screen->details(), ResidentDetailsModel::TypedRole), kAnnaShown);

    type(*screen->details(), "Vorname", "Anne");
    // Cancelling drops the typed text. The grid shows the record's values again, and the file has
    // not been written.
    screen->cancel_edit();
    QVERIFY(!screen->edit_mode());
    QCOMPARE(shown(*screen->details(), ResidentDetailsModel::ValueRole), kAnnaShown);
    QCOMPARE(read_bytes(m_dir->file("db.csv")), kHeader + kAnnaRow + kBenRow);
}

void TestDatensatzScreen::save_writes_the_typed_values()
{
    DatensatzScreen *screen = make_screen();
    screen->update_details(anna());
    screen->edit_data();
    // The semicolon separates the columns in the file, so this value tests the quoting. The
    // emptied house number tests that a field may become blank without shifting the ones after it.
    type(*screen->details(), "Strasse", "Am Markt; Hinterhaus");
    type(*screen->details(), "Hausnummer", "");
    QSignalSpy alerts(screen, &DatensatzScreen::alertRequested);
    screen->save_details();
    // The record takes the typed values at once; the grid waits for the save.
    QCOMPARE(screen->details_dict()->value(4), (QPair<QString, QString>("Strasse", "Am Markt; Hinterhaus")));
    QVERIFY(screen->edit_mode());
    // The job's result is taken in during this wait; a successful save then ends edit mode.
    QVERIFY(FileJob::wait_for_all());

    QCOMPARE(alerts.size(), 0);
    QVERIFY(!screen->edit_mode());
    // The street stands in quotes, the empty number leaves two semicolons in a row, and Ben's row
    // is unchanged byte for byte.
    QCOMPARE(read_bytes(m_dir->file("db.csv")),
             kHeader + kAnna.toUtf8() + ";Frau;Anna;Schneider;\"Am Markt; Hinterhaus\";;Quorndel;04711\r\n" + kBenRow);
    Entries expected = kAnnaShown;
    // Indexes of the grid, without the UUID: 3 is Strasse and 4 is Hausnummer.
    expected[3].second = "Am Markt; Hinterhaus";
    expected[4].second = "";
    QCOMPARE(shown(*screen->details(), ResidentDetailsModel::ValueRole), expected);
    QCOMPARE(screen->details_dict()->value(4), (QPair<QString, QString>("Strasse", "Am Markt; Hinterhaus")));
}

void TestDatensatzScreen::save_keeps_rows_added_meanwhile()
{
    DatensatzScreen *screen = make_screen();
    screen->update_details(anna());
    screen->edit_data();
    type(*screen->details(), "Vorname", "Anne");
    // Another workstation adds a resident and edits Ben after the handover.
    const QByteArray carl = "5c4b3a29-1d0e-4f8a-9b7c-6d5e4f3a2b1c;Herr;Carl;Ott;Weg;1;Quorndel;04713\r\n";
    // Written after the handover, so the screen knows nothing of it. The save has to read the file
    // anew and replace Anna's row alone; writing back an older state would lose Carl and Ben's new
    // street. The copy of kBenRow is needed because replace() changes its object.
    write_bytes(m_dir->file("db.csv"), kHeader + kAnnaRow + QByteArray(kBenRow).replace("Am Hang", "Talweg") + carl);
    screen->save_details();
    QVERIFY(FileJob::wait_for_all());
    QCOMPARE(read_bytes(m_dir->file("db.csv")),
             kHeader + QByteArray(kAnnaRow).replace(";Anna;", ";Anne;")
                     + QByteArray(kBenRow).replace("Am Hang", "Talweg") + carl);
}

void TestDatensatzScreen::save_against_a_lock_held_elsewhere()
{
    DatensatzScreen *screen = make_screen();
    screen->update_details(anna());
    screen->edit_data();
    type(*screen->details(), "Vorname", "Anne");
    // A lock on db.csv is reported through the code list's signal as well, so the spy listens
    // there and not on the screen.
    QSignalSpy locked(screen->qr_rv(), &QRRecycleView::retryDialogRequested);
    QSignalSpy alerts(screen, &DatensatzScreen::alertRequested);

    LockHolderProcess other(m_dir->file("db.csv"));
    QVERIFY(other.locked());
    screen->save_details();
    QVERIFY(FileJob::wait_for_all());
    QCOMPARE(locked.size(), 1);
    QCOMPARE(locked[0][0].toString(), QString("load_qr_data"));
    QCOMPARE(alerts.size(), 0);
    // The failed save keeps edit mode and the typed name, so the user can save again without
    // typing anew. Index 1 of the typed entries is Vorname.
    QVERIFY(screen->edit_mode());
    QCOMPARE(screen->details()->typed_entries().value(1).second, QString("Anne"));
    QCOMPARE(read_bytes(m_dir->file("db.csv")), kHeader + kAnnaRow + kBenRow);

    // The same screen saves again with the texts it kept; nothing has to be reset between the two
    // attempts.
    other.release();
    screen->save_details();  // "Speichern" again once the file is free
    QVERIFY(FileJob::wait_for_all());
    QCOMPARE(alerts.size(), 0);
    QVERIFY(!screen->edit_mode());
    QVERIFY(read_bytes(m_dir->file("db.csv")).contains(";Anne;"));
}

void TestDatensatzScreen::save_failure_keeps_the_typed_texts()
{
    DatensatzScreen *screen = make_screen();
    screen->update_details(anna());
    screen->edit_data();
    type(*screen->details(), "Vorname", "Anne");
    // Anna's row is gone when the save looks for it. It must not be added again, since that would
    // undo the removal made elsewhere.
    write_bytes(m_dir->file("db.csv"), kHeader + kBenRow);  // removed by another workstation
    QSignalSpy alerts(screen, &DatensatzScreen::alertRequested);
    screen->save_details();
    QVERIFY(FileJob::wait_for_all());

    QCOMPARE(alerts.size(), 1);
    QCOMPARE(alerts[0][0].toString(),
             QString("Der Datensatz steht nicht mehr in der Datenbankdatei; er wurde inzwischen entfernt. "
                     "Die Änderungen wurden nicht gespeichert."));
    // The typed text stays on screen, although there is no row left to write it to.
    QVERIFY(screen->edit_mode());
    QCOMPARE(screen->details()->typed_entries().value(1).second, QString("Anne"));
    QCOMPARE(read_bytes(m_dir->file("db.csv")), kHeader + kBenRow);
}

void TestDatensatzScreen::back_to_the_overview()
{
    SharedScreenManager *sm = SharedScreenManager::instance();
    auto *overview = new Overview();
    // Added first, the overview is entered at once and notes a direction already here. The check
    // below therefore looks at the last entry, the one made by going back.
    sm->add_screen(overview);
    DatensatzScreen *screen = make_screen();
    sm->set_current("datensatz_screen");
    screen->update_details(anna());
    screen->edit_data();

    screen->go_back();
    QCOMPARE(sm->current(), QString("main_screen"));
    // The direction is turned to "right" just for this change and stands at "left" again
    // afterwards, so that later changes slide the usual way.
    QCOMPARE(overview->entered_from.last(), QString("right"));  // comes in from the left
    QCOMPARE(sm->transition_direction(), QString("left"));
    QVERIFY(screen->edit_mode());  // nothing of the record is reset
    QCOMPARE(screen->get_selected_owner_uuid(), std::optional<QString>(kAnna));
}

void TestDatensatzScreen::back_without_an_overview()
{
    DatensatzScreen *screen = make_screen();
    QVERIFY(FileJob::wait_for_all());
    // With no overview registered the change fails. The screen stays current, the direction ends
    // at "left", and the failure goes to the log instead of to the caller.
    screen->go_back();
    QCOMPARE(SharedScreenManager::instance()->current(), QString("datensatz_screen"));
    QCOMPARE(SharedScreenManager::instance()->transition_direction(), QString("left"));
    QCOMPARE(LogWatch::instance().records(),
             QStringList{"ERROR - Fehler beim Wechsel zur Übersicht: No Screen with name \"main_screen\"."});
}

void TestDatensatzScreen::entry()
{
    SharedScreenManager *sm = SharedScreenManager::instance();
    // Set before the screen exists, because adding the first screen enters it and reads the window
    // size. "breit" is no whole number, so this entry fails.
    sm->config() = IniFile::parse("[WINDOW]\nwidth = breit\nheight = 1080\nsize_set = False\n");
    DatensatzScreen *screen = make_screen();  // the first screen is entered at once
    QVERIFY(FileJob::wait_for_all());
    // The title is still empty because the error came before it was set.
    QCOMPARE(screen->title(), QString());
    QCOMPARE(LogWatch::instance().records(),
             QStringList{"ERROR - Fehler beim Betreten des DatensatzScreens: WINDOW/width ist keine ganze Zahl: breit"});

    // An empty configuration names no width, so there is nothing to misread, and a second entry
    // into the same screen succeeds.
    sm->config() = IniFile();
    screen->on_enter();
    QCOMPARE(screen->title(), QString("Devivorod Pellvik - Datensatz"));
}

// Runs the private slots with init() and cleanup() around each test, and around each data row as
// well. The moc output is included below because the class is declared in this .cpp file.
QTEST_MAIN(TestDatensatzScreen)
#include "test_datensatz_screen.moc"
