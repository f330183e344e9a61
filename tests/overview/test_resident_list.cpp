// The resident list: loading, newest first, the search, the selection and
// the row menu, the rewrite's outcomes and the configuration reader, on real
// files. Loads and rewrites run as background file jobs; each step waits
// for them to be applied.

#include "core/app_config.h"
#include "core/file_job.h"
#include "data/database_file.h"
#include "overview/edit_entry_popup.h"
#include "overview/overview_config.h"
#include "overview/rv.h"
#include "shell/shared_screen_manager.h"
#include "support/accessibility.h"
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

// The UUIDs of the rows as shown.
QStringList shown(const RV &rv)
{
    // Reads rows through rowCount() and entry(), the same order the view gets, so a comparison
    // covers both which rows are shown and their order.
    QStringList uuids;
    for (int i = 0; i < rv.rowCount(); ++i)
        uuids.append(rv.entry(i).value(0));
    return uuids;
}

}  // namespace

// Tests RV and overview_config::read_config() on a folder of their own. Constructing an RV already
// starts a load, so files are written first where that load is to see them, and after the first
// wait where a later one is. Rows are checked in two orders: as shown, through shown(), and in
// file order, through original_data() and selected_card(). Failures are checked by their log
// records, counted from the last mark().
class TestResidentList : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void newest_first_search_in_file_order();
    void search_data();
    void search();
    void header_lacking_a_column_fails_every_search();
    void load_failure_keeps_the_list_data();
    void load_failure_keeps_the_list();
    void selection_and_row_menu();
    void save_outcomes_data();
    void save_outcomes();
    void read_config_writes_defaults_when_missing();
    void read_config_without_database_section();

private:
    // Made anew for each test and each data row, so no test sees files another one changed.
    std::unique_ptr<ScratchDir> m_dir;
};

void TestResidentList::initTestCase()
{
    // The result is not used; the call makes sure the instance is there before the first test.
    LogWatch::instance();
    // A load or save that meets a lock fails only after this wait, so it sets how long each locked
    // row takes.
    LockedFile::set_lock_wait(300ms);
}

void TestResidentList::init()
{
    fail_on_any_warning();
    m_dir = std::make_unique<ScratchDir>();
    // Both files have to be in place before a test creates its RV, which reads the configuration
    // for the path and then loads the list.
    write_bytes(m_dir->file("config.ini"), config_for("datenbank.csv"));
    write_bytes(m_dir->file("datenbank.csv"), three_rows());
    LogWatch::instance().mark();
}

void TestResidentList::cleanup()
{
    QVERIFY(FileJob::wait_for_all());  // none outlives its folder
    m_dir.reset();
}

void TestResidentList::newest_first_search_in_file_order()
{
    RV rv;
    // Checks the model's signals and indexes at every change and reports a breach as a test
    // failure. It is attached before the load is applied, so it sees that change too.
    QAbstractItemModelTester tester(&rv, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(rv.rowCount(), 0);  // the load is under way
    QVERIFY(rv.job()->running());
    QVERIFY(FileJob::wait_for_all());
    QVERIFY(!rv.job()->running());
    QCOMPARE(rv.headers().size(), 8);
    QCOMPARE(shown(rv), (QStringList{"c3", "b2", "a1"}));
    // FieldsRole gives the whole row at once, with the quotes around "Weg; Hof" already removed.
    QCOMPARE(rv.data(rv.index(0), RV::FieldsRole).toStringList(),
             (QStringList{"c3", "Frau", "Carla", "Schulz", "Weg; Hof", "7", "Nordheim", "04712"}));

    // Meier and Obermeier contain an "m", Schulz does not. The order turns round as well: a search
    // lists rows as the file has them.
    rv.set_search_text(2, "m");
    QCOMPARE(shown(rv), (QStringList{"a1", "b2"}));
    // The last search text cleared: every row, newest first, as after a load.
    rv.set_search_text(2, "");
    QCOMPARE(shown(rv), (QStringList{"c3", "b2", "a1"}));

    // A reload applies the search texts again, in file order.
    rv.set_search_text(1, "Carl");
    // Carlo also matches "Carl", but the list must not change before the reload has been applied.
    write_bytes(m_dir->file("datenbank.csv"), three_rows() + "d4;Herr;Carlo;Dorn;Weg;1;Ort;2\r\n");
    rv.load_csv_data();
    QCOMPARE(shown(rv), QStringList{"c3"});  // until the reload is applied
    QVERIFY(FileJob::wait_for_all());
    QCOMPARE(shown(rv), (QStringList{"c3", "d4"}));
    QCOMPARE(rv.search_texts().value(1), QString("Carl"));
    rv.set_search_text(1, "");
    // d4 and the rows the search had hidden are all there, so the reload replaced the full data,
    // not just the part shown.
    QCOMPARE(shown(rv), (QStringList{"d4", "c3", "b2", "a1"}));
    QCOMPARE(LogWatch::instance().records(), QStringList());
}

void TestResidentList::search_data()
{
    QTest::addColumn<QStringList>("texts");  // Anrede ... Postleitzahl
    QTest::addColumn<QStringList>("uuids");

    // Builds the seven search texts with one or two of them set; texts(2, "meier", 1, "AN")
    // searches Nachname and Vorname. A column2 of -1 means there is no second.
    const auto texts = [](int column, const QString &text, int column2 = -1, const QString &text2 = {}) {
        QStringList all(7);
        all[column] = text;
        if (column2 >= 0)
            all[column2] = text2;
        return all;
    };
    QTest::newRow("meier in Nachname") << texts(2, "meier") << QStringList{"a1", "b2", "m5"};
    // All set texts must match: Anna and Jan contain "an", Bernd does not, so b2 falls out of the
    // previous row's result.
    QTest::newRow("and an in Vorname") << texts(2, "meier", 1, "AN") << QStringList{"a1", "m5"};
    // Case is ignored beyond ASCII too: Ü in the search finds the ü in Müller.
    QTest::newRow("umlauts in any case") << texts(2, "MÜL") << QStringList{"u4"};
    QTest::newRow("a blank is a character") << texts(3, "am ") << QStringList{"b2"};
    // The blank is not trimmed, and neither Meier nor Meierhof has one after "meier".
    QTest::newRow("trailing blank") << texts(2, "meier ") << QStringList{};
    QTest::newRow("all empty: newest first") << QStringList(7) << QStringList{"m5", "s6", "u4", "c3", "b2", "a1"};
    // A row too short for a searched column does not match it, and the
    // others are still searched.
    QTest::newRow("short row, its column searched") << texts(5, "quorn") << QStringList{"a1", "b2", "m5"};
    // s6 has only UUID, Anrede, Vorname and Nachname. Its missing fields do no harm here because
    // no text is set for them.
    QTest::newRow("short row, its column empty") << texts(0, "frau") << QStringList{"a1", "c3", "u4", "s6"};
}

void TestResidentList::search()
{
    QFETCH(QStringList, texts);
    QFETCH(QStringList, uuids);

    // u4, s6 and m5 follow the usual three; s6 is the short row. Written before the RV exists, so
    // its first load takes them in.
    write_bytes(m_dir->file("datenbank.csv"),
                three_rows() + "u4;Frau;Ülla;Müller;Gasse;1;Ödland;1\r\n" + "s6;Frau;Kurz;Zeile\r\n"
                    + "m5;Herr;Jan;Meierhof;Ring;2;Quorndel;3\r\n");
    RV rv;
    QVERIFY(FileJob::wait_for_all());
    for (int c = 0; c < 7; ++c)
        rv.set_search_text(c, texts[c]);
    // Setting seven empty texts changes nothing, so the search is started directly here to cover
    // the case without any text.
    if (texts == QStringList(7))
        rv.filter_table();
    QCOMPARE(shown(rv), uuids);
    QCOMPARE(LogWatch::instance().records(), QStringList());
}

void TestResidentList::header_lacking_a_column_fails_every_search()
{
    // The file itself loads; the missing Ort is noticed only when a search looks up its columns.
    write_bytes(m_dir->file("datenbank.csv"), "UUID;Anrede;Vorname;Nachname;Strasse;Hausnummer;Postleitzahl\r\n"
                                              "a1;Frau;Anna;Meier;Weg;1;04711\r\n");
    RV rv;
    QVERIFY(FileJob::wait_for_all());
    // Vorname exists, yet the search fails because every column is looked up. Anna contains no
    // "x", so a search that went ahead would have emptied the list.
    rv.set_search_text(1, "x");  // Vorname: the list stays as it was
    QCOMPARE(shown(rv), QStringList{"a1"});
    QCOMPARE(LogWatch::instance().records(),
             QStringList{"ERROR - Fehler beim Filtern der Tabelle: Die Spalte \"Ort\" fehlt in der Kopfzeile."});
}

void TestResidentList::load_failure_keeps_the_list_data()
{
    // Null and empty differ here: QByteArray() has the file removed, QByteArray("") leaves one of
    // zero bytes.
    QTest::addColumn<QByteArray>("bytes");  // null: the file is removed
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<bool>("locked");  // by another workstation, past the wait
    QTest::addColumn<QStringList>("log");

    const QString path = "datenbank.csv: ";
    QTest::newRow("missing file") << QByteArray() << config_for("datenbank.csv") << false
                                  << QStringList{"ERROR - Fehler beim Laden der CSV-Daten: " + path
                                                 + "Die Datei wurde nicht gefunden."};
    QTest::newRow("empty file") << QByteArray("") << config_for("datenbank.csv") << false
                                << QStringList{"ERROR - Fehler beim Laden der CSV-Daten: " + path
                                               + "Die Datei ist leer, ihr fehlt die Kopfzeile."};
    QTest::newRow("not UTF-8") << kHeader + "x;Fr\xe4u\r\n" << config_for("datenbank.csv") << false
                               << QStringList{"ERROR - Fehler beim Laden der CSV-Daten: " + path
                                              + "Die Datei ist nicht im Format UTF-8 gespeichert."};
    // The database file is in order, but its path cannot be read, so two records follow: one from
    // the configuration reader, one from the load. The first is given only as a prefix.
    QTest::newRow("no DATABASE section") << three_rows() << QByteArray("[API]\nurl = x\n") << false
                                         << QStringList{"ERROR - Fehler beim Lesen der Konfiguration: ",
                                                        "ERROR - Fehler beim Laden der CSV-Daten: Kein Pfad zur "
                                                        "Datenbankdatei, die Konfiguration ist nicht lesbar."};
    QTest::newRow("locked by another workstation")
            << three_rows() + kAnna << config_for("datenbank.csv") << true
            << QStringList{"ERROR - Fehler beim Sperren der CSV-Datei: " + path};
}

void TestResidentList::load_failure_keeps_the_list()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, config);
    QFETCH(bool, locked);
    QFETCH(QStringList, log);

    RV rv;
    QVERIFY(FileJob::wait_for_all());
    // Set while the list is intact, so that the failed reload has to keep the search result as
    // well as the data.
    rv.set_search_text(2, "meier");
    write_bytes(m_dir->file("config.ini"), config);
    if (bytes.isNull())
        QFile::remove(m_dir->file("datenbank.csv"));
    else
        write_bytes(m_dir->file("datenbank.csv"), bytes);
    // Lives to the end of the test, so the lock is held for the whole of the reload.
    std::unique_ptr<LockHolderProcess> other;
    if (locked) {
        other = std::make_unique<LockHolderProcess>(m_dir->file("datenbank.csv"));
        QVERIFY(other->locked());
    }
    QSignalSpy snackbars(SharedScreenManager::instance(), &SharedScreenManager::snackbarRequested);
    // Marked only after the first load and the changes to the files, so the records counted below
    // come from the reload alone.
    LogWatch::instance().mark();
    rv.load_csv_data();
    QVERIFY(FileJob::wait_for_all());

    QCOMPARE(shown(rv), (QStringList{"a1", "b2"}));
    // All three rows are still held, not only the two that match the search.
    QCOMPARE(rv.original_data().row_count(), 3);
    const QStringList records = LogWatch::instance().records();
    // The number must agree first: the loop reads records by the indexes of log.
    QCOMPARE(records.size(), log.size());
    for (int i = 0; i < log.size(); ++i)
        QVERIFY2(records[i].startsWith(log[i]), qPrintable(records[i]));
    // Only the lock is also said in the window, in the file-locked dialog's words.
    QCOMPARE(snackbars.count(), locked ? 1 : 0);
    if (locked)
        QCOMPARE(snackbars.at(0).at(0).toString(), QString("Die Datei wird gerade von einem anderen Benutzer "
                                                           "verwendet. Bitte versuchen Sie es später erneut."));
}

void TestResidentList::selection_and_row_menu()
{
    write_bytes(m_dir->file("datenbank.csv"), kHeader + kAnna + "k7;Frau, Dr.;Eva;Koch, Weber;\"Weg; 1\";2;Ort;3\r\n");
    RV rv;
    QVERIFY(FileJob::wait_for_all());
    QSignalSpy opened(&rv, &RV::editEntryOpened);
    QSignalSpy closes(&rv, &RV::menuCloseRequested);

    rv.menu_callback("Bearbeiten");  // none selected: nothing, the menu stays
    QCOMPARE(opened.count(), 0);
    QCOMPARE(closes.count(), 0);

    rv.select_row(0);  // newest first: k7
    // selected_card() counts in file order: k7 is shown as row 0 but is row 1 in the file.
    QCOMPARE(rv.selected_card(), 1);
    QVERIFY(rv.is_selected_row(0) && !rv.is_selected_row(1));
    // Löschen does nothing even with a row selected. The single menuCloseRequested expected
    // further down, after Bearbeiten, shows that it did not close the menu either.
    rv.menu_callback("Löschen");
    QCOMPARE(opened.count(), 0);

    // The selection outlives a search and a reload.
    rv.set_search_text(0, "dr");
    rv.load_csv_data();
    QVERIFY(FileJob::wait_for_all());
    QCOMPARE(rv.selected_card(), 1);
    rv.menu_callback("Bearbeiten");
    QCOMPARE(opened.count(), 1);
    QCOMPARE(closes.count(), 1);
    auto *popup = opened.at(0).at(0).value<EditEntryPopup *>();
    QCOMPARE(popup->card_data(),
             (QStringList{"k7", "Frau, Dr.", "Eva", "Koch, Weber", "Weg; 1", "2", "Ort", "3"}));
    // The dialog shows the record without its UUID, so text 0 is field 1 of the card.
    QCOMPARE(popup->texts(), popup->card_data().mid(1));

    // A resident no longer in the file is no longer selected.
    write_bytes(m_dir->file("datenbank.csv"), kHeader + kAnna);
    rv.load_csv_data();
    QVERIFY(FileJob::wait_for_all());
    // -1 stands for no selection. Keeping the old number 1 would point past the one row that is
    // left.
    QCOMPARE(rv.selected_card(), -1);
}

void TestResidentList::save_outcomes_data()
{
    QTest::addColumn<QByteArray>("file_now");
    QTest::addColumn<bool>("locked");
    // The enum is stored as an int so that it can be a plain test data column; the result is cast
    // the same way for the comparison.
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("log");

    QTest::newRow("saved") << three_rows() << false << int(RV::SaveResult::Outcome::Saved) << QString();
    QTest::newRow("locked") << three_rows() << true << int(RV::SaveResult::Outcome::Locked)
                            << "ERROR - Fehler beim Sperren der CSV-Datei: ";
    QTest::newRow("not UTF-8") << kHeader + "x;Fr\xe4u\r\n" << false << int(RV::SaveResult::Outcome::Failed)
                               << "ERROR - Fehler beim Speichern der CSV-Daten: ";
}

void TestResidentList::save_outcomes()
{
    QFETCH(QByteArray, file_now);
    QFETCH(bool, locked);
    QFETCH(int, outcome);
    QFETCH(QString, log);

    RV rv;
    QVERIFY(FileJob::wait_for_all());
    // Replaced after the load, so the save meets this content while the list still holds the three
    // original rows.
    write_bytes(m_dir->file("datenbank.csv"), file_now);
    std::unique_ptr<LockHolderProcess> other;
    if (locked) {
        other = std::make_unique<LockHolderProcess>(m_dir->file("datenbank.csv"));
        QVERIFY(other->locked());
    }
    // A complete record, UUID first: b2 with Obermeier changed to Obermaier and nothing else.
    const QStringList edited{"b2", "Herr", "Bernd", "Obermaier", "Am Bach", "3a", "Quorndel", "04711"};
    // The save runs on the job handed in, not on the list's own. The callback writes to told by
    // reference, so both must live until the wait is over.
    FileJob job;
    QList<RV::SaveResult> told;
    rv.save_to_csv(edited, &job, [&told](const RV::SaveResult &result) { told.append(result); });
    QVERIFY(job.running());
    QCOMPARE(told.size(), 0);  // the outcome comes once the job is applied
    QVERIFY(FileJob::wait_for_all());
    // The lock is given up before the file is read back below.
    other.reset();

    QCOMPARE(told.size(), 1);
    const RV::SaveResult result = told.first();
    QCOMPARE(int(result.outcome), outcome);
    QCOMPARE(rv.original_data().row(1).value(3), QString("Obermeier"));  // memory untouched
    if (result.saved()) {
        // The name occurs once in the three rows, so any other changed byte fails the comparison.
        QCOMPARE(read_bytes(m_dir->file("datenbank.csv")), QByteArray(three_rows()).replace("Obermeier", "Obermaier"));
        QCOMPARE(LogWatch::instance().records(), QStringList());
    } else {
        QCOMPARE(read_bytes(m_dir->file("datenbank.csv")), file_now);
        const QStringList records = LogWatch::instance().records();
        QCOMPARE(records.size(), 1);
        QVERIFY2(records[0].startsWith(log), qPrintable(records[0]));
        // The text goes to the caller beside the log record, so a dialog has something to show.
        QVERIFY(!result.error_text.isEmpty());
    }
}

void TestResidentList::read_config_writes_defaults_when_missing()
{
    // init() wrote a configuration, so it has to go first for the reader to find none.
    QFile::remove(m_dir->file("config.ini"));
    const overview_config::Paths paths = overview_config::read_config();
    // value_or("") turns a missing path into an ordinary failed comparison.
    QCOMPARE(paths.database.value_or(""), QString("G:/datenbank.csv"));
    QCOMPARE(paths.qrcodes.value_or(""), QString("G:/qrcodes.csv"));
    // The returned paths are also on disk: the file holds exactly the serialized defaults.
    QCOMPARE(read_bytes(m_dir->file("config.ini")), app_config::defaults().serialize().toUtf8());
}

void TestResidentList::read_config_without_database_section()
{
    write_bytes(m_dir->file("config.ini"), "[API]\nurl = x\n");
    const overview_config::Paths paths = overview_config::read_config();
    // A file that exists but lacks the section gives no paths at all; the defaults do not step in.
    QVERIFY(!paths.database && !paths.qrcodes);
    const QStringList log = LogWatch::instance().records();
    QCOMPARE(log.size(), 1);
    QVERIFY(log[0].startsWith("ERROR - Fehler beim Lesen der Konfiguration: "));
    // The reader leaves an existing file as it is, so settings of other sections are not
    // overwritten by defaults.
    QCOMPARE(read_bytes(m_dir->file("config.ini")), QByteArray("[API]\nurl = x\n"));
}

QTEST_GUILESS_MAIN(TestResidentList)
#include "test_resident_list.moc"
