// The QR status synchronisation, the worker's pass and the manual refresh,
// on a QR code file that a spreadsheet program saved: with a byte-order mark
// both find their columns, update the status and keep the mark; in
// Windows-1252, found when they read it or only when they rewrite it, both
// write nothing and say that the file is not UTF-8.

#include "core/file_job.h"
#include "core/locked_file.h"
#include "core/token_file.h"
#include "record/status_refresh.h"
#include "service/standin_session.h"
#include "service/status_worker.h"
#include "support/config_ini.h"
#include "support/log_watch.h"
#include "support/scratch_dir.h"

#include <QSignalSpy>
#include <QtTest>

using namespace std::chrono_literals;

namespace {

const QString kA = "3f2b8c1e-5a4d-4e7b-9c2a-1d6e8f0a2b34";
const QString kB = "8a1d2c3b-4e5f-4a6b-8c7d-9e0f1a2b3c4d";
const QString kOwner = "9d8c7b6a-5f4e-4d3c-8b2a-1f0e9d8c7b6a";
const QByteArray kMark = "\xef\xbb\xbf";
const QByteArray kHeader = "UUID;Besitzer;Ausgestellt;UseDate;Status;Abholer\r\n";
const QString kUsedAt = "2024-08-01T10:00:00.000Z";

// A row of the file, "ü" in its picker as `u` gives it.
QByteArray row(const QString &code, const QByteArray &u, const QString &use_date = "kein Aktualisierungsdatum",
               const QString &status = "gültig")
{
    return (code + ';' + kOwner + ";2024-07-29T08:15:30.123Z;" + use_date + ';' + status + ';').toUtf8() + "J" + u
           + "rgen\r\n";
}
const QByteArray kUtf8 = kHeader + row(kA, "\xc3\xbc") + row(kB, "\xc3\xbc");
const QByteArray kWindows1252 = QByteArray(kUtf8).replace("\xc3\xbc", "\xfc");
const QString kNotUtf8 = "qrcodes.csv: Die Datei ist nicht im Format UTF-8 gespeichert. Bitte in der "
                         "Tabellenkalkulation als „CSV UTF-8“ speichern.";

}  // namespace

class TestSpreadsheetStatus : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void a_marked_file_is_updated_and_keeps_its_mark_data();
    void a_marked_file_is_updated_and_keeps_its_mark();
    void windows_1252_is_left_as_it_is_data();
    void windows_1252_is_left_as_it_is();

private:
    // One worker pass or one manual refresh, as `sync` names it; `meanwhile`
    // runs once the first lookup has reached the service.
    void run(const QString &sync, const std::function<void()> &meanwhile = {});
    QString qr_file() const { return m_dir->file("qrcodes.csv"); }

    std::unique_ptr<ScratchDir> m_dir;
    std::unique_ptr<standin::Service> m_service;
    QStringList m_dialogs;  // the manual refresh's error dialogs
};

void TestSpreadsheetStatus::initTestCase()
{
    LogWatch::instance();
    LockedFile::set_lock_wait(200ms);
}

void TestSpreadsheetStatus::init()
{
    m_dir = std::make_unique<ScratchDir>();
    m_service = std::make_unique<standin::Service>();
    const QString token = standin_session::start_with_anna(*m_service);
    QVERIFY(!token.isEmpty());
    token_file::write(token);
    write_bytes(m_dir->file("config.ini"), config_ini(standin_session::url(*m_service), "db.csv", "qrcodes.csv",
                                                      "[USER]\nfirstname = Anna\n\n"));
    for (const QString &code : {kA, kB})
        QVERIFY(m_service->add_code(code.toStdString()));
    // A is used; its answer comes late, so that the file can change meanwhile.
    m_service->script("GET", ("/api/qr-codes/find-by-qrcode/" + kA).toStdString(),
                      {200,
                       (R"({"data":{"id":7,"attributes":{"Status":"verwendet","updatedAt":")" + kUsedAt + R"("}}})")
                               .toStdString(),
                       "application/json", 600});
    m_service->clear_requests();
    m_dialogs.clear();
    LogWatch::instance().mark();
}

void TestSpreadsheetStatus::cleanup()
{
    QVERIFY(FileJob::wait_for_all());  // none outlives its folder
    m_service.reset();
    m_dir.reset();
}

void TestSpreadsheetStatus::run(const QString &sync, const std::function<void()> &meanwhile)
{
    const auto asked = [this] { return !standin_session::looked_up_codes(*m_service).isEmpty(); };
    if (sync == "worker") {
        service::StatusWorker worker(1h, 10s);
        QSignalSpy passes(&worker, &service::StatusWorker::passFinished);
        worker.update_qrcodes();
        if (meanwhile) {
            QTRY_VERIFY_WITH_TIMEOUT(asked(), 10000);
            meanwhile();
        }
        QTRY_COMPARE_WITH_TIMEOUT(passes.size(), 1, 30000);
    } else {
        StatusRefresh refresh;
        QSignalSpy finished(&refresh, &StatusRefresh::finished);
        connect(&refresh, &StatusRefresh::errorDialogRequested, this,
                [this](const QString &text) { m_dialogs.append(text); });
        refresh.refresh_qr_status();
        if (meanwhile) {
            QTRY_VERIFY_WITH_TIMEOUT(asked(), 10000);
            meanwhile();
        }
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 30000);
        QVERIFY(FileJob::wait_for_all());
    }
}

void TestSpreadsheetStatus::a_marked_file_is_updated_and_keeps_its_mark_data()
{
    QTest::addColumn<QString>("sync");
    QTest::newRow("the worker's pass") << "worker";
    QTest::newRow("the manual refresh") << "refresh";
}

void TestSpreadsheetStatus::a_marked_file_is_updated_and_keeps_its_mark()
{
    QFETCH(QString, sync);
    write_bytes(qr_file(), kMark + kUtf8);
    run(sync);
    QCOMPARE(standin_session::looked_up_codes(*m_service), (QStringList{kA, kB}));
    QCOMPARE(read_bytes(qr_file()), kMark + kHeader + row(kA, "\xc3\xbc", kUsedAt, "verwendet") + row(kB, "\xc3\xbc"));
    QCOMPARE(m_dialogs, QStringList());
    QCOMPARE(LogWatch::instance().records(), QStringList());
}

void TestSpreadsheetStatus::windows_1252_is_left_as_it_is_data()
{
    QTest::addColumn<QString>("sync");
    QTest::addColumn<bool>("meanwhile");  // saved so only after the sync read the file

    QTest::newRow("the worker, when it reads") << "worker" << false;
    QTest::newRow("the worker, when it rewrites") << "worker" << true;
    QTest::newRow("the manual refresh, when it reads") << "refresh" << false;
    QTest::newRow("the manual refresh, when it rewrites") << "refresh" << true;
}

void TestSpreadsheetStatus::windows_1252_is_left_as_it_is()
{
    QFETCH(QString, sync);
    QFETCH(bool, meanwhile);
    write_bytes(qr_file(), meanwhile ? kUtf8 : kWindows1252);
    run(sync, meanwhile ? std::function<void()>([this] { write_bytes(qr_file(), kWindows1252); })
                        : std::function<void()>());

    QCOMPARE(read_bytes(qr_file()), kWindows1252);
    QCOMPARE(standin_session::looked_up_codes(*m_service).isEmpty(), !meanwhile);
    if (sync == "worker") {
        QCOMPARE(LogWatch::instance().records(),
                 QStringList{"ERROR - Fehler beim Lesen/Schreiben der qrcodes.csv: " + kNotUtf8});
        QCOMPARE(m_dialogs, QStringList());
    } else {
        QCOMPARE(m_dialogs, QStringList{"Fehler bei der manuellen Aktualisierung der qrcodes.csv: " + kNotUtf8});
    }
}

QTEST_MAIN(TestSpreadsheetStatus)
#include "test_spreadsheet_status.moc"
