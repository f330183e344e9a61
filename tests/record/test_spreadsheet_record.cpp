// The record screen on files that a spreadsheet program saved: the QR list
// says why it shows no card (not UTF-8, another workstation's lock, missing,
// no header) and shows the cards of a file with a byte-order mark; the
// details save, the picker save and the QR code creation write nothing into
// a Windows-1252 file and say so, the creation before it asks the service.

#include "core/file_job.h"
#include "core/locked_file.h"
#include "core/token_file.h"
#include "record/datensatz_screen.h"
#include "record/qr_card.h"
#include "record/qr_code_creation.h"
#include "record/qr_recycle_view.h"
#include "service/standin_session.h"
#include "shell/shared_screen_manager.h"
#include "support/config_ini.h"
#include "support/lock_holder_process.h"
#include "support/log_watch.h"
#include "support/qr_list_codes.h"
#include "support/sample_resident.h"
#include "support/scratch_dir.h"

#include <QSignalSpy>
#include <QtTest>

using namespace std::chrono_literals;

namespace {

const QByteArray kMark = "\xef\xbb\xbf";
const QByteArray kConfig = config_ini("http://127.0.0.1:9", "db.csv", "qr.csv", "[USER]\n");
const QString kCode = "0b9e4a2c-7d1f-4e3a-8b6c-000000000001";
// Anna's code, "ü" as UTF-8 or as Windows-1252 saves it (0xFC).
QByteArray annas_code(const QByteArray &u)
{
    // `u` goes in twice, in the status and in the picker's name. 0xFC never occurs in UTF-8, so
    // one such byte is enough to make the whole file invalid.
    return kCode.toUtf8() + ';' + kAnna.toUtf8() + ";2024-07-29T08:15:30.123Z;kein Aktualisierungsdatum;g" + u + "ltig;J" + u
           + "rgen\r\n";
}
const QByteArray kQrUtf8 = kQrHeader + annas_code("\xc3\xbc");
// The same row as kQrUtf8 but two bytes shorter, since each of its two "ü" takes one byte here and
// two there.
const QByteArray kQr1252 = kQrHeader + annas_code("\xfc");
// A hex escape runs on over every hex digit that follows. "r" and "l" are none, so each \xfc stays
// one byte; a name that goes on with a letter from a to f would need the literal split. The bad
// bytes stand in the row after Anna's, not in the one that the details test edits.
const QByteArray kRegister1252 = kRegisterHeader + kAnnaRow + "j4;Herr;J\xfcrgen;M\xfcller;Weg;1;Quorndel;04711\r\n";
const QString kAdvice = "Bitte in der Tabellenkalkulation als „CSV UTF-8“ speichern.";

}  // namespace

class TestSpreadsheetRecord : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void the_qr_list_says_why_it_shows_no_card_data();
    void the_qr_list_says_why_it_shows_no_card();
    void the_details_save_writes_nothing_into_windows_1252();
    void the_picker_save_writes_nothing_into_windows_1252();
    void the_creation_asks_the_service_nothing_for_windows_1252();
    void the_creation_appends_after_a_byte_order_mark();

private:
    QString qr_file() const { return m_dir->file("qr.csv"); }
    // The stand-in with Anna signed in, and config.ini pointing at it.
    void start_service();

    // New for each test and each data row, so no file is carried over from one to the next.
    std::unique_ptr<ScratchDir> m_dir;
    // Null unless the test calls start_service().
    std::unique_ptr<standin::Service> m_service;
};

void TestSpreadsheetRecord::initTestCase()
{
    LogWatch::instance();
    // Holds for the whole run, as it is set once and not put back. The tests that hold a lock on
    // purpose would otherwise sit through the normal wait.
    LockedFile::set_lock_wait(200ms);
}

void TestSpreadsheetRecord::init()
{
    m_dir = std::make_unique<ScratchDir>();
    write_bytes(m_dir->file("config.ini"), kConfig);
    write_bytes(m_dir->file("db.csv"), kRegisterHeader + kAnnaRow);
    LogWatch::instance().mark();
}

void TestSpreadsheetRecord::cleanup()
{
    QVERIFY(FileJob::wait_for_all());  // none outlives its folder
    // The details test hands its screen to this manager and does not delete it, so the screen is
    // cleared here, while the service and the folder still exist.
    SharedScreenManager::instance()->clear();
    m_service.reset();
    m_dir.reset();
}

// A QVERIFY that fails in here leaves only this helper, so the callers ask currentTestFailed()
// before they go on.
void TestSpreadsheetRecord::start_service()
{
    m_service = std::make_unique<standin::Service>();
    const QString token = standin_session::start_with_anna(*m_service);
    QVERIFY(!token.isEmpty());
    token_file::write(token);
    // Replaces the config.ini from init(), which names no running service and has an empty [USER]
    // section.
    write_bytes(m_dir->file("config.ini"), config_ini(standin_session::url(*m_service), "db.csv", "qr.csv",
                                                      "[USER]\nfirstname = Anna\n\n"));
    // Drops the requests of the sign-in, so that a later look at requests() sees only what the
    // tested code sent.
    m_service->clear_requests();
}

void TestSpreadsheetRecord::the_qr_list_says_why_it_shows_no_card_data()
{
    QTest::addColumn<QByteArray>("bytes");  // null: no file
    QTest::addColumn<bool>("locked");
    QTest::addColumn<QStringList>("codes");
    QTest::addColumn<QString>("problem");

    QTest::newRow("Windows-1252") << kQr1252 << false << QStringList()
                                  << "Die Datei qr.csv ist nicht im Format UTF-8 gespeichert. " + kAdvice;
    // A null QByteArray, unlike the empty one of the next row: the test writes a file only if the
    // bytes are not null, so here none exists.
    QTest::newRow("missing") << QByteArray() << false << QStringList()
                             << "Die Datei qr.csv wurde nicht gefunden. Bitte den Pfad in den Einstellungen der "
                                "Anmeldeseite prüfen.";
    QTest::newRow("empty") << QByteArray("") << false << QStringList()
                           << "Die Datei qr.csv hat keine Kopfzeile. Bitte die Spaltennamen als erste Zeile "
                              "eintragen.";
    // Three bytes, yet the same message as for the empty file: the mark does not count as a header
    // line.
    QTest::newRow("only a byte-order mark") << kMark << false << QStringList()
                                            << "Die Datei qr.csv hat keine Kopfzeile. Bitte die Spaltennamen als "
                                               "erste Zeile eintragen.";
    // The bytes are good UTF-8 with a header, so the lock alone accounts for the empty list.
    QTest::newRow("another workstation's lock, no card shown")
            << kQrUtf8 << true << QStringList()
            << "Die Datei qr.csv wird gerade an einem anderen Arbeitsplatz verwendet. Bitte die Ansicht in einem "
               "Moment erneut öffnen.";
    QTest::newRow("with a byte-order mark") << kMark + kQrUtf8 << false << QStringList{kCode} << QString();
}

void TestSpreadsheetRecord::the_qr_list_says_why_it_shows_no_card()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, locked);
    QFETCH(QStringList, codes);
    QFETCH(QString, problem);

    if (!bytes.isNull())
        write_bytes(qr_file(), bytes);
    std::unique_ptr<LockHolderProcess> other;
    if (locked) {
        // The lock has to be held before the list is made, because the list starts to load as soon
        // as it is constructed; nothing below asks for that first load.
        other = std::make_unique<LockHolderProcess>(qr_file());
        QVERIFY(other->locked());
    }
    QRRecycleView list(kAnna);
    // Attached after the constructor and still expected to count the locked load: the signal comes
    // only once the job has reported back, while the test waits.
    QSignalSpy retry(&list, &QRRecycleView::retryDialogRequested);
    QVERIFY(FileJob::wait_for_all());
    QCOMPARE(codes_of(list), codes);
    QCOMPARE(list.load_problem(), problem);
    QCOMPARE(retry.size(), locked ? 1 : 0);
    // Loading must not change the file, whatever it finds in it.
    if (!bytes.isNull())
        QCOMPARE(read_bytes(qr_file()), bytes);

    // The dialog's retry once the file is UTF-8 and free: the cards, no line.
    other.reset();
    write_bytes(qr_file(), kQrUtf8);
    // Takes the load by its name, the same text that retryDialogRequested carries as its argument.
    list.retry("load_qr_data");
    QVERIFY(FileJob::wait_for_all());
    QCOMPARE(codes_of(list), QStringList{kCode});
    QCOMPARE(list.load_problem(), QString());

    // A lock while cards show keeps them, and the dialog says it: no line.
    other = std::make_unique<LockHolderProcess>(qr_file());
    QVERIFY(other->locked());
    // The file is good and one card shows, so what is tested is that a reload that fails on the
    // lock does not empty the list.
    list.load_qr_data();
    QVERIFY(FileJob::wait_for_all());
    QCOMPARE(codes_of(list), QStringList{kCode});
    QCOMPARE(list.load_problem(), QString());
}

void TestSpreadsheetRecord::the_details_save_writes_nothing_into_windows_1252()
{
    write_bytes(qr_file(), kQrUtf8);
    auto *screen = new DatensatzScreen();
    SharedScreenManager::instance()->add_screen(screen);
    // Starts the loading that the next line waits for; edit mode begins only after it.
    screen->update_details(anna());
    QVERIFY(FileJob::wait_for_all());
    screen->edit_data();
    ResidentDetailsModel &details = *screen->details();
    // Finds the field by its name, so the test does not depend on the order of the details.
    for (int i = 0; i < details.rowCount(); ++i) {
        if (details.index(i).data(ResidentDetailsModel::NameRole).toString() == "Vorname")
            QVERIFY(details.setData(details.index(i), "Anne", ResidentDetailsModel::TypedRole));
    }
    write_bytes(m_dir->file("db.csv"), kRegister1252);  // saved by a spreadsheet meanwhile
    // Attached after the loading, so the one alert counted below belongs to the save.
    QSignalSpy alerts(screen, &DatensatzScreen::alertRequested);
    screen->save_details();
    QVERIFY(FileJob::wait_for_all());

    QCOMPARE(read_bytes(m_dir->file("db.csv")), kRegister1252);
    QCOMPARE(alerts.size(), 1);
    QCOMPARE(alerts[0][0].toString(), "Die Datenbankdatei db.csv ist nicht im Format UTF-8 gespeichert. " + kAdvice
                                              + " Die Änderungen wurden nicht gespeichert.");
    QVERIFY(screen->edit_mode());  // the typed texts stay
}

void TestSpreadsheetRecord::the_picker_save_writes_nothing_into_windows_1252()
{
    write_bytes(qr_file(), kQrUtf8);
    QRRecycleView list(kAnna);
    // Declared after the list and so destroyed before it, as the card is given the list's address.
    QRCard card;
    card.set_list(&list);
    QVERIFY(FileJob::wait_for_all());
    // Needs the finished load above, since the card's fields come from the list's first row.
    card.set_fields(list.table().value(0));
    PickerDialog *picker = card.open_edit_dialog();
    QVERIFY(picker);
    QVERIFY(FileJob::wait_for_all());
    // Shows that the dialog has read the good file before it is swapped.
    QCOMPARE(picker->name(), QString("Jürgen"));

    write_bytes(qr_file(), kQr1252);  // saved by a spreadsheet meanwhile
    QSignalSpy alerts(picker, &PickerDialog::alertRequested);
    picker->set_name("Eva");
    picker->save_picker_name();
    QVERIFY(FileJob::wait_for_all());

    QCOMPARE(read_bytes(qr_file()), kQr1252);
    QCOMPARE(alerts.size(), 1);
    QCOMPARE(alerts[0][0].toString(), "Der Abholer konnte nicht gespeichert werden: qr.csv: Die Datei ist nicht im "
                                      "Format UTF-8 gespeichert. " + kAdvice);
    // The list reloads and says why it shows no card now.
    QCOMPARE(codes_of(list), QStringList());
    QCOMPARE(list.load_problem(), "Die Datei qr.csv ist nicht im Format UTF-8 gespeichert. " + kAdvice);
}

void TestSpreadsheetRecord::the_creation_asks_the_service_nothing_for_windows_1252()
{
    start_service();
    if (QTest::currentTestFailed())
        return;
    write_bytes(qr_file(), kQr1252);
    QrCodeCreation creation;
    QSignalSpy alerts(&creation, &QrCodeCreation::alertRequested);
    QSignalSpy added(&creation, &QrCodeCreation::codeAdded);
    QSignalSpy locked(&creation, &QrCodeCreation::lockedDialogRequested);
    creation.create_qr_code(true, false, QString(), kAnna);
    // The check is a job of its own, so create_qr_code() returns before there is a result.
    QVERIFY(creation.busy());  // while the file is checked
    QVERIFY(FileJob::wait_for_all());
    // busy() falls only after the check's result has been handled, which may need another turn of
    // the event loop after the jobs are done.
    QTRY_VERIFY(!creation.busy());

    QVERIFY(m_service->requests().empty());  // no code made on the service
    QCOMPARE(read_bytes(qr_file()), kQr1252);
    QCOMPARE(alerts.size(), 1);
    QCOMPARE(alerts[0][0].toString(), "Der QR-Code wurde nicht erstellt, denn er könnte nicht in die QR-Code-Datei "
                                      "geschrieben werden: qr.csv: Die Datei ist nicht im Format UTF-8 gespeichert. "
                                              + kAdvice);
    QCOMPARE(added.size(), 0);
    // A wrong encoding is told by the alert and does not open the dialog for a locked file.
    QCOMPARE(locked.size(), 0);
    QVERIFY(creation.pending_row().isEmpty());
}

void TestSpreadsheetRecord::the_creation_appends_after_a_byte_order_mark()
{
    start_service();
    if (QTest::currentTestFailed())
        return;
    write_bytes(qr_file(), kMark + kQrUtf8);
    QrCodeCreation creation;
    QSignalSpy alerts(&creation, &QrCodeCreation::alertRequested);
    QSignalSpy added(&creation, &QrCodeCreation::codeAdded);
    creation.create_qr_code(false, true, "Eva", kAnna);
    // This run does go to the service, so the test waits for codeAdded and not just for the file
    // jobs.
    QTRY_COMPARE_WITH_TIMEOUT(added.size(), 1, 30000);
    QVERIFY(FileJob::wait_for_all());

    QCOMPARE(alerts.size(), 0);
    const QByteArray after = read_bytes(qr_file());
    // The old content must stand unchanged at the front, mark included: the new row is added
    // behind it.
    QVERIFY(after.startsWith(kMark + kQrUtf8));
    // Only the end of the row is compared, as the code and its date are new with each run.
    QVERIFY(after.endsWith(";kein Aktualisierungsdatum;g\xc3\xbcltig;Eva\r\n"));
    // One mark in the whole file, so none was written again in front of the new row.
    QCOMPARE(after.count(kMark), 1);
}

// Supplies main(). The .moc file is included below because the Q_OBJECT class is declared in a
// .cpp file.
QTEST_MAIN(TestSpreadsheetRecord)
#include "test_spreadsheet_record.moc"
