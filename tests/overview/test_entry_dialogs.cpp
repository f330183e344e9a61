// The add and the edit dialog on real files: checks, what they write, what
// the list shows afterwards, and how they meet another workstation's lock or
// a failed write. Saves run as background file jobs: each step waits for
// them to be applied, and while one runs the dialog stays as it is.

#include "overview/add_entry_popup.h"
#include "core/file_job.h"
#include "data/database_file.h"
#include "overview/edit_entry_popup.h"
#include "overview/rv.h"
#include "support/accessibility.h"
#include "support/lock_holder_process.h"
#include "support/register_files.h"
#include "support/log_watch.h"
#include "support/scratch_dir.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

using namespace std::chrono_literals;
using namespace register_files;

namespace {

// The UUIDs of the rows as shown.
QStringList shown(const RV &rv)
{
    // entry(i) is the row at position i of the list as shown, after search and sorting, and its
    // first field is the UUID. value(0) gives an empty string for a row without fields instead of
    // asserting.
    QStringList uuids;
    for (int i = 0; i < rv.rowCount(); ++i)
        uuids.append(rv.entry(i).value(0));
    return uuids;
}

}  // namespace

// Each test works on its own folder with three rows and a list loaded from it. The popups are
// created with the list as their parent, so the tests never delete them; cleanup() does so along
// with the list.
class TestEntryDialogs : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void add_checks_the_fields_data();
    void add_checks_the_fields();
    void add_saves_as_typed_and_shows_it_first();
    void add_to_a_missing_file_writes_the_header();
    void add_while_locked_offers_a_retry_with_a_new_uuid();
    void add_that_cannot_write_stays_open();
    void edit_shows_and_saves_the_stored_values();
    void edit_keeps_rows_others_added();
    void edit_keeps_fields_it_does_not_show_data();
    void edit_keeps_fields_it_does_not_show();
    void every_reload_applies_the_search_data();
    void every_reload_applies_the_search();
    void edit_failure_stays_open_data();
    void edit_failure_stays_open();

private:
    QString db() const { return m_dir->file("datenbank.csv"); }
    std::unique_ptr<ScratchDir> m_dir;
    std::unique_ptr<RV> m_rv;
};

void TestEntryDialogs::initTestCase()
{
    LogWatch::instance();
    // Saves that meet a foreign lock give up after this time, and the tests with a lock holder
    // wait for exactly that.
    LockedFile::set_lock_wait(300ms);
}

void TestEntryDialogs::init()
{
    fail_on_any_warning();
    m_dir = std::make_unique<ScratchDir>();
    write_bytes(m_dir->file("config.ini"), config_for("datenbank.csv"));
    write_bytes(db(), three_rows());
    // The constructor starts the first load, so the config and the database file have to be
    // written before it. Waiting afterwards gives each test the three rows to start from.
    m_rv = std::make_unique<RV>();
    QVERIFY(FileJob::wait_for_all());
    LogWatch::instance().mark();
}

void TestEntryDialogs::cleanup()
{
    QVERIFY(FileJob::wait_for_all());  // none outlives its folder
    m_rv.reset();  // with the dialogs it parents
    m_dir.reset();
}

void TestEntryDialogs::add_checks_the_fields_data()
{
    // The texts are the seven input fields in the dialog's order. The UUID is not among them, so
    // text i belongs to field i + 1 of a row in the file.
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QString>("alert");  // empty: none

    // Five fields are empty, but a single alert names the first of them. The two presets count as
    // filled in.
    QTest::newRow("all empty but the presets") << QStringList{"", "", "", "", "", "Quorndel", "00000"}
                                               << "Bitte füllen Sie das Feld 'Anrede' aus.";
    QTest::newRow("only blanks count as empty") << QStringList{"Frau", " \t ", "", "", "", "Quorndel", "00000"}
                                                << "Bitte füllen Sie das Feld 'Vorname' aus.";
    QTest::newRow("emptied preset") << QStringList{"Frau", "Eva", "Ko", "Weg", "1", "", "00000"}
                                    << "Bitte füllen Sie das Feld 'Ort' aus.";
    QTest::newRow("all filled") << QStringList{"Frau", "Eva", "Ko", "Weg", "1", "Ort", "0"} << QString();
}

void TestEntryDialogs::add_checks_the_fields()
{
    QFETCH(QStringList, texts);
    QFETCH(QString, alert);

    // The second argument is the parent, which ties the popup's life to the list.
    auto *popup = new AddEntryPopup(m_rv.get(), m_rv.get());
    QCOMPARE(popup->texts(), (QStringList{"", "", "", "", "", "Quorndel", "00000"}));
    for (int i = 0; i < texts.size(); ++i)
        popup->set_text(i, texts[i]);
    QSignalSpy alerts(popup, &AddEntryPopup::alertRequested);
    QCOMPARE(popup->validate_fields(), alert.isEmpty());
    QCOMPARE(alerts.count(), alert.isEmpty() ? 0 : 1);
    if (!alert.isEmpty()) {
        QCOMPARE(alerts.at(0).at(0).toString(), alert);
        // Saving runs the same check: with a field missing no job is started, and the file keeps
        // its bytes.
        popup->save_entry();  // saves nothing, stays open
        QVERIFY(!popup->job()->running());
        QVERIFY(FileJob::wait_for_all());
        QCOMPARE(read_bytes(db()), three_rows());
    }
}

void TestEntryDialogs::add_saves_as_typed_and_shows_it_first()
{
    auto *popup = new AddEntryPopup(m_rv.get(), m_rv.get());
    // Blanks, a comma, the separator and quotes together: the characters that a careless writer
    // would trim or leave unquoted.
    const QStringList texts{"Frau", " Eva ", "Koch, Weber", "Weg; \"1\"", "2", "Quorndel", "00000"};
    for (int i = 0; i < texts.size(); ++i)
        popup->set_text(i, texts[i]);
    QSignalSpy closed(popup, &AddEntryPopup::closeRequested);
    popup->save_entry();
    // save_entry() makes the entry with its UUID before the background job has finished. It has to
    // be read now, because the popup may be gone after the wait.
    const QString uuid = popup->new_entry().value(0);  // the popup goes once closed
    QCOMPARE(closed.count(), 0);  // until the append is applied
    QVERIFY(FileJob::wait_for_all());

    QCOMPARE(closed.count(), 1);
    // A random UUID in lower case without braces: the 4 is the version digit, and 8, 9, a or b is
    // the variant digit.
    QVERIFY2(QRegularExpression("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$")
                     .match(uuid).hasMatch(),
             qPrintable(uuid));
    // Only the field that holds the separator and quotes is put in quotes, with its inner quotes
    // doubled: Weg; "1" becomes "Weg; ""1""". The blanks around Eva and the comma are written as
    // typed.
    QCOMPARE(read_bytes(db()),
             three_rows() + uuid.toUtf8() + ";Frau; Eva ;Koch, Weber;\"Weg; \"\"1\"\"\";2;Quorndel;00000\r\n");
    // No search text: the full list, newest first.
    QCOMPARE(m_rv->rowCount(), 4);
    QCOMPARE(m_rv->entry(0), QStringList{uuid} + texts);
    QCOMPARE(LogWatch::instance().records(), QStringList());
}

void TestEntryDialogs::add_to_a_missing_file_writes_the_header()
{
    QFile::remove(db());
    auto *popup = new AddEntryPopup(m_rv.get(), m_rv.get());
    // The first five fields start empty, while the last two keep their presets, which is why the
    // saved row ends in Quorndel;00000.
    for (int i = 0; i < 5; ++i)
        popup->set_text(i, "x");
    popup->save_entry();
    const QString uuid = popup->new_entry().value(0);
    QVERIFY(FileJob::wait_for_all());
    QCOMPARE(read_bytes(db()), kHeader + uuid.toUtf8() + ";x;x;x;x;x;Quorndel;00000\r\n");

    // Loads the new file again, which shows that the header written along with the row is one the
    // list can read.
    m_rv->load_csv_data();
    QVERIFY(FileJob::wait_for_all());
    QCOMPARE(m_rv->entry(0).value(0), uuid);
}

void TestEntryDialogs::add_while_locked_offers_a_retry_with_a_new_uuid()
{
    auto *popup = new AddEntryPopup(m_rv.get(), m_rv.get());
    for (int i = 0; i < 5; ++i)
        popup->set_text(i, "x");
    QSignalSpy retry(popup, &AddEntryPopup::retryDialogRequested);
    QSignalSpy closed(popup, &AddEntryPopup::closeRequested);
    {
        // The block sets how long the lock lasts: the holder is released at the closing brace,
        // after the waiting save has already given up. The retry further down therefore finds the
        // file free.
        LockHolderProcess other(db());
        QVERIFY(other.locked());
        popup->save_entry();
        // While the save waits for the lock, neither a second save nor the
        // dismissal does anything.
        const QString waiting_uuid = popup->new_entry().value(0);
        popup->save_entry();
        popup->dismiss_dialog();
        // A second save would have made a new entry with another UUID, so the unchanged one shows
        // that the call did nothing while the job was running.
        QCOMPARE(popup->new_entry().value(0), waiting_uuid);
        QCOMPARE(closed.count(), 0);
        QVERIFY(FileJob::wait_for_all());
    }
    // A lock leads to the retry dialog with the popup still open, and neither the file nor the
    // list has gained a row.
    QCOMPARE(retry.count(), 1);
    QCOMPARE(closed.count(), 0);
    QCOMPARE(read_bytes(db()), three_rows());
    QCOMPARE(m_rv->rowCount(), 3);
    const QString first_uuid = popup->new_entry().value(0);

    popup->retry_save_entry();
    const QString saved_uuid = popup->new_entry().value(0);
    QVERIFY(FileJob::wait_for_all());
    QCOMPARE(closed.count(), 1);
    QCOMPARE(retry.count(), 1);
    // Each attempt gets a UUID of its own, and the row in the file carries the one from the
    // attempt that succeeded.
    QVERIFY(saved_uuid != first_uuid);
    QCOMPARE(read_bytes(db()), three_rows() + saved_uuid.toUtf8() + ";x;x;x;x;x;Quorndel;00000\r\n");
    QCOMPARE(LogWatch::instance().records(), QStringList());
}

void TestEntryDialogs::add_that_cannot_write_stays_open()
{
    // The list has been loaded from the old path and keeps its three rows. The save goes by the
    // changed config and aims at a folder that does not exist, so it fails for a reason other than
    // a lock.
    write_bytes(m_dir->file("config.ini"), config_for("fehlt/datenbank.csv"));
    auto *popup = new AddEntryPopup(m_rv.get(), m_rv.get());
    for (int i = 0; i < 5; ++i)
        popup->set_text(i, "x");
    QSignalSpy closed(popup, &AddEntryPopup::closeRequested);
    popup->save_entry();
    QVERIFY(FileJob::wait_for_all());

    QCOMPARE(closed.count(), 0);
    QVERIFY(!popup->job()->running());
    QCOMPARE(m_rv->rowCount(), 3);
    const QStringList log = LogWatch::instance().records();
    QCOMPARE(log.size(), 1);
    // The record names the path as the config gives it. The reason after it is left open, as its
    // wording can depend on the system.
    QVERIFY2(log[0].startsWith("ERROR - Fehler beim Speichern des Eintrags: fehlt/datenbank.csv: "), qPrintable(log[0]));
}

void TestEntryDialogs::edit_shows_and_saves_the_stored_values()
{
    // One row with outer blanks, doubled quotes, a comma and a quoted separator. Saving it
    // unchanged must give back these very bytes.
    const QByteArray odd = "k7; Frau ;\"Eva \"\"E\"\"\";Koch, Weber;\"Weg; 1\";2;Ort;3\r\n";
    write_bytes(db(), three_rows() + odd);
    m_rv->load_csv_data();
    QVERIFY(FileJob::wait_for_all());
    // Search field 1 is the first name. "eva" matches Eva "E" regardless of case and leaves k7 as
    // the only row, so row 0 is the odd one.
    m_rv->set_search_text(1, "eva");
    m_rv->select_row(0);
    QSignalSpy opened(m_rv.get(), &RV::editEntryOpened);
    m_rv->menu_callback("Bearbeiten");
    auto *popup = opened.at(0).at(0).value<EditEntryPopup *>();
    // The dialog shows the values as parsed, with quoting undone but the blanks kept.
    QCOMPARE(popup->texts(), (QStringList{" Frau ", "Eva \"E\"", "Koch, Weber", "Weg; 1", "2", "Ort", "3"}));

    QSignalSpy closed(popup, &EditEntryPopup::closeRequested);
    popup->save_entry();  // unchanged: the file stays as it was
    QVERIFY(FileJob::wait_for_all());
    QCOMPARE(closed.count(), 1);
    QCOMPARE(read_bytes(db()), three_rows() + odd);
    QCOMPARE(shown(*m_rv), QStringList{"k7"});  // the search still applies

    m_rv->set_search_text(1, "");
    m_rv->select_row(1);  // c3, newest first
    m_rv->menu_callback("Bearbeiten");
    // The spy has kept the first popup at index 0, so the second one is at index 1.
    popup = opened.at(1).at(0).value<EditEntryPopup *>();
    popup->set_text(2, "Schulz-Lang\t");
    popup->set_text(6, "");  // saved empty, without an alert
    popup->save_entry();
    QVERIFY(FileJob::wait_for_all());
    // The changed row is written anew: its address is quoted again because of the semicolon, the
    // tab stays, and the emptied last field leaves a closing semicolon. The rows before and after
    // it keep their bytes.
    QCOMPARE(read_bytes(db()),
             kHeader + kAnna + kBernd + "c3;Frau;Carla;Schulz-Lang\t;\"Weg; Hof\";7;Nordheim;\r\n" + odd);
    QCOMPARE(m_rv->entry(1), (QStringList{"c3", "Frau", "Carla", "Schulz-Lang\t", "Weg; Hof", "7", "Nordheim", ""}));
    QCOMPARE(m_rv->rowCount(), 4);  // the full list again
}

void TestEntryDialogs::edit_keeps_rows_others_added()
{
    database_file::append(db(), {"n9", "Frau", "Neu", "Ko", "Weg", "1", "Ort", "0"});  // another workstation
    // original_data() holds the rows in file order, so row 0 is a1, although the list shows the
    // newest row first.
    auto *popup = new EditEntryPopup(m_rv.get(), m_rv->original_data().row(0), m_rv.get());
    popup->set_text(1, "Annette");
    popup->save_entry();
    QVERIFY(FileJob::wait_for_all());
    // The change is made to the file as it stands now and not written from the list's memory.
    // Otherwise n9, which the list has never loaded, would be lost.
    QCOMPARE(read_bytes(db()), kHeader + QByteArray(kAnna).replace("Anna", "Annette") + kBernd + kCarla
                                   + "n9;Frau;Neu;Ko;Weg;1;Ort;0\r\n");
    QCOMPARE(m_rv->original_data().row(0).value(2), QString("Annette"));
    QCOMPARE(m_rv->original_data().row_count(), 3);  // n9 shows after the next load
}

void TestEntryDialogs::edit_keeps_fields_it_does_not_show_data()
{
    QTest::addColumn<QByteArray>("row");
    // The number counts the dialog's fields, so 1 is the first name, which is the third field in
    // the file.
    QTest::addColumn<int>("column");  // the field typed in; -1: none
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("saved");

    const QByteArray nine = "n9;Frau;Nina;Neun;Weg;9;Ort;09;\"Notiz; mit \"\"Zitat\"\"\"\r\n";
    QTest::newRow("nine fields, one changed")
            << nine << 1 << "Nora" << QByteArray(nine).replace("Nina", "Nora");
    QTest::newRow("nine fields, none changed") << nine << -1 << QString() << nine;
    // Dialog field 6 is the eighth field of the row and goes from 09 to 10. The empty ninth field
    // must keep its separator, or "zehn" would move one column to the left.
    QTest::newRow("ten fields, the ninth empty")
            << QByteArray("n9;Frau;Nina;Neun;Weg;9;Ort;09;;zehn\r\n") << 6 << "10"
            << QByteArray("n9;Frau;Nina;Neun;Weg;9;Ort;10;;zehn\r\n");
    // Four fields are there and the fifth is typed in. The row is then filled up to the eight
    // known columns, which gives three empty fields after "Weg".
    QTest::newRow("a short row gets the fields typed in")
            << QByteArray("n9;Frau;Kurz;Zeile\r\n") << 3 << "Weg"
            << QByteArray("n9;Frau;Kurz;Zeile;Weg;;;\r\n");
}

void TestEntryDialogs::edit_keeps_fields_it_does_not_show()
{
    QFETCH(QByteArray, row);
    QFETCH(int, column);
    QFETCH(QString, text);
    QFETCH(QByteArray, saved);

    write_bytes(db(), three_rows() + row);
    m_rv->load_csv_data();
    QVERIFY(FileJob::wait_for_all());
    m_rv->select_row(0);  // newest first: n9
    QSignalSpy opened(m_rv.get(), &RV::editEntryOpened);
    m_rv->menu_callback("Bearbeiten");
    QCOMPARE(opened.count(), 1);
    auto *popup = opened.at(0).at(0).value<EditEntryPopup *>();
    if (column >= 0)
        popup->set_text(column, text);
    QSignalSpy closed(popup, &EditEntryPopup::closeRequested);
    popup->save_entry();
    QVERIFY(FileJob::wait_for_all());

    QCOMPARE(closed.count(), 1);
    QCOMPARE(read_bytes(db()), three_rows() + saved);
    // The list holds what the file holds.
    const QStringList in_memory = m_rv->entry(0);
    m_rv->load_csv_data();
    QVERIFY(FileJob::wait_for_all());
    QCOMPARE(m_rv->entry(0), in_memory);
    QCOMPARE(LogWatch::instance().records(), QStringList());
}

void TestEntryDialogs::every_reload_applies_the_search_data()
{
    QTest::addColumn<QString>("step");       // load, add or edit
    QTest::addColumn<QString>("search");     // in Nachname
    QTest::addColumn<QString>("nachname");   // of the row loaded or added, or of b2 edited
    // The order matters as well: with a search text the hits come in file order, a1 before b2,
    // while without one the newest row comes first.
    QTest::addColumn<QStringList>("shown");  // "new": the row loaded or added

    QTest::newRow("load, found") << "load" << "meier" << "Neumeier" << QStringList{"a1", "b2", "new"};
    QTest::newRow("load, not found") << "load" << "meier" << "Koch" << QStringList{"a1", "b2"};
    QTest::newRow("load, no search") << "load" << "" << "Koch" << QStringList{"new", "c3", "b2", "a1"};
    // The search text is in upper case here and still finds "Neumeier", as case does not count.
    QTest::newRow("add, found") << "add" << "MEIER" << "Neumeier" << QStringList{"a1", "b2", "new"};
    QTest::newRow("add, not found") << "add" << "meier" << "Koch" << QStringList{"a1", "b2"};
    QTest::newRow("add, no search") << "add" << "" << "Koch" << QStringList{"new", "c3", "b2", "a1"};
    // c3 matches "schul" from the start, and b2 joins it by its new name. It comes first because
    // it stands earlier in the file.
    QTest::newRow("edit, now found") << "edit" << "schul" << "Schulte" << QStringList{"b2", "c3"};
    QTest::newRow("edit, no longer found") << "edit" << "meier" << "Ober" << QStringList{"a1"};
    QTest::newRow("edit, no search") << "edit" << "" << "Ober" << QStringList{"c3", "b2", "a1"};
}

void TestEntryDialogs::every_reload_applies_the_search()
{
    QFETCH(QString, step);
    QFETCH(QString, search);
    QFETCH(QString, nachname);
    QFETCH(QStringList, shown);

    m_rv->set_search_text(2, search);
    // The UUID of the row appended in the load step. The add step replaces it with the generated
    // one, and the edit step has no "new" in its expected rows.
    QString added = "d4";
    if (step == "load") {
        database_file::append(db(), {"d4", "Herr", "Dirk", nachname, "Weg", "1", "Ort", "2"});  // another workstation
        m_rv->load_csv_data();
    } else if (step == "add") {
        auto *popup = new AddEntryPopup(m_rv.get(), m_rv.get());
        for (int i = 0; i < 5; ++i)
            popup->set_text(i, "x");
        // Replaces the "x" just set in the name field, so that the searched column holds the value
        // from the table.
        popup->set_text(2, nachname);
        popup->save_entry();
        added = popup->new_entry().value(0);
    } else {
        // Row 1 in file order is b2, whatever the search shows at the moment.
        auto *popup = new EditEntryPopup(m_rv.get(), m_rv->original_data().row(1), m_rv.get());
        popup->set_text(2, nachname);
        popup->save_entry();
    }
    QVERIFY(FileJob::wait_for_all());

    // The anchors limit the replacement to the placeholder itself, so a UUID that merely contained
    // these letters would stay as it is.
    shown.replaceInStrings(QRegularExpression("^new$"), added);
    // The fetched variable hides the helper function of the same name, hence the leading colons.
    QCOMPARE(::shown(*m_rv), shown);
    QCOMPARE(m_rv->search_texts().value(2), search);
    QCOMPARE(LogWatch::instance().records(), QStringList());
}

void TestEntryDialogs::edit_failure_stays_open_data()
{
    QTest::addColumn<bool>("locked");
    QTest::addColumn<QByteArray>("file_now");

    QTest::newRow("locked by another workstation") << true << three_rows();
    // The byte \xe4 followed by a plain letter is no valid UTF-8 sequence, so the file cannot be
    // read and the save has nothing it could change.
    QTest::newRow("file not UTF-8") << false << kHeader + "x;Fr\xe4u\r\n";
}

void TestEntryDialogs::edit_failure_stays_open()
{
    QFETCH(bool, locked);
    QFETCH(QByteArray, file_now);

    // Written after init() has loaded the list. The popup therefore opens on a1 from memory even
    // when the file itself has become unreadable.
    write_bytes(db(), file_now);
    auto *popup = new EditEntryPopup(m_rv.get(), m_rv->original_data().row(0), m_rv.get());
    popup->set_text(1, "Annette");
    QSignalSpy closed(popup, &EditEntryPopup::closeRequested);
    QSignalSpy retry(popup, &EditEntryPopup::retryDialogRequested);
    QSignalSpy alerts(popup, &EditEntryPopup::alertRequested);
    {
        // Lives until the end of this block, so the lock outlasts the first save and is released
        // before the retry at the end.
        std::unique_ptr<LockHolderProcess> other;
        if (locked) {
            other = std::make_unique<LockHolderProcess>(db());
            QVERIFY(other->locked());
        }
        popup->save_entry();
        popup->save_entry();  // nothing while the first runs
        popup->dismiss_dialog();
        QCOMPARE(closed.count(), 0);
        QVERIFY(FileJob::wait_for_all());
    }

    QCOMPARE(closed.count(), 0);
    // The two failures part ways here: a lock offers the retry dialog, anything else gives an
    // alert with the reason. Neither closes the popup.
    QCOMPARE(retry.count(), locked ? 1 : 0);
    QCOMPARE(alerts.count(), locked ? 0 : 1);
    if (!locked)
        QVERIFY(alerts.at(0).at(0).toString().startsWith("Der Datensatz konnte nicht gespeichert werden: "));
    // Neither the file nor the list shows a change the file lacks.
    QCOMPARE(read_bytes(db()), file_now);
    // With the newest row first, a1 is the last of three rows. It still reads "Anna", so the list
    // takes over a change only once it has been written.
    QCOMPARE(m_rv->entry(2).value(2), QString("Anna"));

    if (locked) {  // the retry, once the other is done
        // The retry is a plain second save on the same popup, which still holds the typed text. It
        // asks for no further retry and closes the popup once the file has been written.
        popup->save_entry();
        QVERIFY(FileJob::wait_for_all());
        QCOMPARE(closed.count(), 1);
        QCOMPARE(retry.count(), 1);
        QCOMPARE(read_bytes(db()), QByteArray(three_rows()).replace("Anna", "Annette"));
        QCOMPARE(m_rv->entry(2).value(2), QString("Annette"));
    }
}

// A plain QCoreApplication is enough, because the dialogs are driven through their methods and
// signals and nothing is drawn.
QTEST_GUILESS_MAIN(TestEntryDialogs)
#include "test_entry_dialogs.moc"
