// Every request of the dashboard against a server that misbehaves: one that
// drips its answer byte by byte, one that never finishes it, one that
// answers 50 MB, and one that closes mid-answer. Each request fails with a
// text of its own within its bounded wait, stores nothing, and the process
// goes on working.

#include "core/file_job.h"
#include "core/http_client.h"
#include "core/token_file.h"
#include "main/login_app.h"
#include "main/update_check.h"
#include "record/qr_code_creation.h"
#include "service/qr_status.h"
#include "service/standin_session.h"
#include "service/status_worker.h"
#include "standin/standin_service.h"
#include "support/config_ini.h"
#include "support/log_watch.h"
#include "support/scratch_dir.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <memory>

using namespace std::chrono_literals;

namespace {

enum class Hostile { Drip, NeverClose, Huge, HugeChunked, CutOff, CutOffLate };

// The wait the requests that take one get in these tests; the QR code
// creation always waits HttpClient::kRequestWait.
constexpr std::chrono::milliseconds kWait = 1000ms;
// A failure by the wait comes before this many waits have passed: generous,
// it only tells "bounded" from "runs as long as the server likes".
constexpr int kDeadlineWaits = 5;
constexpr std::int64_t kHuge = 50 * 1024 * 1024;

const QString kA = "3f2b8c1e-5a4d-4e7b-9c2a-1d6e8f0a2b34";
const QString kB = "8a1d2c3b-4e5f-4a6b-8c7d-9e0f1a2b3c4d";
const QString kOwner = "9d8c7b6a-5f4e-4d3c-8b2a-1f0e9d8c7b6a";
const QByteArray kQrHeader = "UUID;Besitzer;Ausgestellt;UseDate;Status;Abholer\r\n";
const QString kTooLarge = "Die Antwort des Servers ist größer als 8388608 Bytes";
const QString kSignInTimeout = "Netzwerk-Timeout. Bitte überprüfen Sie Ihre Internetverbindung.";
const QString kSignInUnexpected = "Ein unerwarteter Fehler ist aufgetreten. Bitte versuchen Sie es erneut.";

void add_behaviour_rows()
{
    QTest::addColumn<Hostile>("kind");
    QTest::newRow("drip") << Hostile::Drip;
    QTest::newRow("never close") << Hostile::NeverClose;
    QTest::newRow("50 MB") << Hostile::Huge;
    QTest::newRow("50 MB, chunked") << Hostile::HugeChunked;
    QTest::newRow("close mid-answer") << Hostile::CutOff;
    QTest::newRow("close mid-answer, after a pause") << Hostile::CutOffLate;
}

// `good` as a hostile server sends it to a client that waits `wait`; had
// it come whole, it would be a good answer every time.
standin::Answer hostile_answer(Hostile kind, const QByteArray &good, std::chrono::milliseconds wait)
{
    standin::Answer a;
    a.body = good.toStdString();
    const auto half = static_cast<std::int64_t>(a.body.size() / 2);
    switch (kind) {
    case Hostile::Drip:
        // A byte every fifth of the wait, the whole body some eighty waits
        // long: only a bound on the whole request ends it, a bound on the
        // silence between bytes never would.
        a.body.resize(std::max<std::size_t>(a.body.size(), 400), ' ');
        a.drip_ms = int(wait.count() / 5);
        break;
    case Hostile::NeverClose:
        a.hold_after = half;
        break;
    case Hostile::Huge:
        a.body_bytes = kHuge;
        break;
    case Hostile::HugeChunked:
        // No length to refuse it by: only counting the bytes stops it.
        a.body_bytes = kHuge;
        a.chunked = true;
        break;
    case Hostile::CutOff:
        a.close_after = half;
        break;
    case Hostile::CutOffLate:
        // One byte, a pause, the close: Qt then may end the reply as if it
        // were whole.
        a.close_after = 1;
        a.drip_ms = 20;
        break;
    }
    return a;
}

QString timeout_text(std::chrono::milliseconds wait)
{
    return QString("Keine Antwort innerhalb von %1 s").arg(double(wait.count()) / 1000.0);
}

// `text` is `prefix` and the client's failure text for `kind`.
void verify_failure_text(const QString &text, const QString &prefix, Hostile kind, std::chrono::milliseconds wait)
{
    QVERIFY2(text.startsWith(prefix), qPrintable(text));
    const QString reason = text.mid(prefix.size());
    switch (kind) {
    case Hostile::Drip:
    case Hostile::NeverClose:
        QCOMPARE(reason, timeout_text(wait));
        break;
    case Hostile::Huge:
    case Hostile::HugeChunked:
        QCOMPARE(reason, kTooLarge);
        break;
    case Hostile::CutOff:
    case Hostile::CutOffLate:
        // Qt's name for the broken connection, or the client's own when Qt
        // saw none: neither the wait nor the size.
        QVERIFY2(!reason.trimmed().isEmpty(), qPrintable(text));
        QVERIFY2(reason != timeout_text(wait) && reason != kTooLarge, qPrintable(text));
        break;
    }
}

void verify_in_time(const QElapsedTimer &timer, std::chrono::milliseconds wait)
{
    QVERIFY2(timer.elapsed() < kDeadlineWaits * wait.count(), qPrintable(QString::number(timer.elapsed())));
}

QByteArray config_for(const QString &url)
{
    return config_ini(url, "db.csv", "qrcodes.csv", "[USER]\nfirstname = Anna\nlastname = Muster\ntelephone = 030\n\n");
}

QByteArray qr_row(const QString &code, const QString &use_date = "kein Aktualisierungsdatum",
                  const QString &status = "gültig")
{
    return (code + ';' + kOwner + ";2024-07-29T08:15:30.123Z;" + use_date + ';' + status + ";Anwohner persönlich\r\n")
        .toUtf8();
}

std::string find_path(const QString &code) { return ("/api/qr-codes/find-by-qrcode/" + code).toStdString(); }

// Kilobytes of this process's memory: resident now ("VmRSS") or at the peak
// since the last reset ("VmHWM"); -1 where /proc does not tell.
qint64 memory_kb(const QByteArray &field)
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

#if defined(__SANITIZE_ADDRESS__)
#define DASHBOARD_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DASHBOARD_ASAN 1
#endif
#endif

// Starts a new peak for VmHWM; false where the kernel does not offer it.
bool reset_peak_memory()
{
    QFile refs("/proc/self/clear_refs");
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

}  // namespace

Q_DECLARE_METATYPE(Hostile)

class TestHostileServers : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void http_client_data() { add_behaviour_rows(); }
    void http_client();
    void huge_answer_is_never_held_whole_data();
    void huge_answer_is_never_held_whole();
    void cut_off_answer_is_never_taken_whole();
    void sign_in_data() { add_behaviour_rows(); }
    void sign_in();
    void update_check_data() { add_behaviour_rows(); }
    void update_check();
    void qr_code_creation_data() { add_behaviour_rows(); }
    void qr_code_creation();
    void status_lookup_data() { add_behaviour_rows(); }
    void status_lookup();
    void status_worker_pass_data() { add_behaviour_rows(); }
    void status_worker_pass();

private:
    QString url() const { return QString::fromStdString(m_service->base_url()); }
    QString qr_file() const { return m_dir->file("qrcodes.csv"); }

    std::unique_ptr<ScratchDir> m_dir;
    std::unique_ptr<standin::Service> m_service;
    QString m_token;
};

void TestHostileServers::initTestCase() { LogWatch::instance(); }

void TestHostileServers::init()
{
    m_dir = std::make_unique<ScratchDir>();
    m_service = std::make_unique<standin::Service>();
    QVERIFY(m_service->start() > 0);
    m_service->add_user({"anna", "geheim", "Anna", "Muster", "030"});
    write_bytes(m_dir->file("config.ini"), config_for(url()));
    LogWatch::instance().mark();
}

void TestHostileServers::cleanup()
{
    QVERIFY(FileJob::wait_for_all());
    SharedScreenManager::instance()->clear();
    m_service.reset();  // ends the held connections
    m_dir.reset();
}

void TestHostileServers::http_client()
{
    QFETCH(Hostile, kind);

    m_service->script("GET", "/api/x", hostile_answer(kind, R"({"data":{"id":1}})", kWait));
    HttpClient client(app_config::ProxyMap{}, kWait);
    QElapsedTimer timer;
    timer.start();
    const HttpResponse r = client.send_and_wait(HttpRequest::get(url() + "/api/x"));
    verify_in_time(timer, kWait);

    const bool by_the_wait = kind == Hostile::Drip || kind == Hostile::NeverClose;
    QCOMPARE(r.outcome, by_the_wait ? HttpResponse::Outcome::TimedOut : HttpResponse::Outcome::Failed);
    verify_failure_text(r.error_text, QString(), kind, kWait);
    QCOMPARE(r.status, 0);
    QVERIFY(r.body.isEmpty());
    if (by_the_wait)
        QVERIFY(timer.elapsed() >= kWait.count() / 2);  // loosely: not before the wait
    QCOMPARE(m_service->requests().size(), size_t(1));

    // The same client asks on.
    m_service->clear_scripts();
    const HttpResponse next = client.send_and_wait(HttpRequest::get(url() + "/api/x"));
    QVERIFY(next.answered());
    QCOMPARE(next.status, 404);
}

void TestHostileServers::huge_answer_is_never_held_whole_data()
{
    QTest::addColumn<Hostile>("kind");
    QTest::newRow("50 MB") << Hostile::Huge;
    QTest::newRow("50 MB, chunked") << Hostile::HugeChunked;
}

void TestHostileServers::huge_answer_is_never_held_whole()
{
    QFETCH(Hostile, kind);
#ifdef DASHBOARD_ASAN
    QSKIP("AddressSanitizer keeps freed memory aside, so the peak says nothing of the client");
#endif
    const qint64 before_kb = memory_kb("VmRSS");
    if (before_kb < 0 || !reset_peak_memory())
        QSKIP("this system does not tell a process's peak memory");
    m_service->script("GET", "/api/x", hostile_answer(kind, "{}", kWait));
    HttpClient client(app_config::ProxyMap{}, kWait);
    const HttpResponse r = client.send_and_wait(HttpRequest::get(url() + "/api/x"));
    const qint64 peak_kb = memory_kb("VmHWM");
    QCOMPARE(r.error_text, kTooLarge);
    qInfo("memory at the peak: %lld KB more than before", peak_kb - before_kb);
    // The limit and Qt's buffers, far from the 50 MB sent.
    QVERIFY2(peak_kb - before_kb < 32 * 1024, qPrintable(QString::number(peak_kb - before_kb)));
}

// A close a moment after the last byte: Qt now and then ends such a reply
// without an error, as if it were whole, so many tries.
void TestHostileServers::cut_off_answer_is_never_taken_whole()
{
    m_service->script("GET", "/api/x", hostile_answer(Hostile::CutOffLate, R"({"data":{"id":1}})", kWait));
    HttpClient client(app_config::ProxyMap{}, kWait);
    for (int i = 0; i < 100; ++i) {
        const HttpResponse r = client.send_and_wait(HttpRequest::get(url() + "/api/x"));
        QVERIFY2(r.outcome == HttpResponse::Outcome::Failed,
                 qPrintable(QString("try %1: %2 bytes taken as the answer").arg(i).arg(r.body.size())));
        verify_failure_text(r.error_text, QString(), Hostile::CutOffLate, kWait);
    }
}

void TestHostileServers::sign_in()
{
    QFETCH(Hostile, kind);

    write_bytes(m_dir->file("db.csv"), "UUID;Anrede;Vorname;Nachname;Strasse;Hausnummer;Ort;Postleitzahl\r\n");
    write_bytes(qr_file(), kQrHeader);
    const QByteArray good = R"({"jwt":"eyJ.hostile","user":{"id":3,"firstname":"Anna","lastname":"Muster","telephone":"030"}})";
    m_service->script("POST", "/api/auth/local", hostile_answer(kind, good, kWait));
    const QByteArray config_before = read_bytes(m_dir->file("config.ini"));

    LoginApp app(LoginApp::Options{kWait, update_check::kReleaseHost, false});
    QStringList snackbars;
    connect(&app, &LoginApp::snackbar, this, [&](const QString &text) { snackbars.append(text); });
    app.build();
    QSignalSpy finished(&app, &LoginApp::loginFinished);
    QElapsedTimer timer;
    timer.start();
    app.login("anna", "geheim");
    QVERIFY(app.login_screen()->busy());
    QVERIFY(finished.wait(int(kDeadlineWaits * kWait.count())));
    verify_in_time(timer, kWait);

    QVERIFY(!app.login_screen()->busy());  // the form is enabled again
    const QStringList log = LogWatch::instance().records();
    QCOMPARE(log.size(), 1);
    if (kind == Hostile::Drip || kind == Hostile::NeverClose) {
        QCOMPARE(log[0], QString("ERROR - Netzwerk-Timeout aufgetreten"));
        QCOMPARE(snackbars, QStringList{kSignInTimeout});
    } else {
        verify_failure_text(log[0], "ERROR - Fehler bei der Anmeldung: ", kind, kWait);
        QCOMPARE(snackbars, QStringList{kSignInUnexpected});
    }
    QVERIFY(!QFile::exists(m_dir->file("token.txt")));
    QCOMPARE(read_bytes(m_dir->file("config.ini")), config_before);
    QCOMPARE(SharedScreenManager::instance()->current(), QString("login_screen"));

    // Once the server behaves, the same form signs in.
    m_service->clear_scripts();
    app.login("anna", "geheim");
    QVERIFY(finished.wait(10000));
    QVERIFY(!read_bytes(m_dir->file("token.txt")).isEmpty());
    QCOMPARE(SharedScreenManager::instance()->current(), QString("main_screen"));
}

void TestHostileServers::update_check()
{
    QFETCH(Hostile, kind);

    write_bytes(m_dir->file("version.txt"), "1.0.0");
    const QByteArray good = R"({"tag_name":"9.9.9","name":"9.9.9"})";
    m_service->script("GET", update_check::kLatestReleasePath.toStdString(), hostile_answer(kind, good, kWait));

    LoginApp app(LoginApp::Options{kWait, url(), false});
    QSignalSpy finished(&app, &LoginApp::updateCheckFinished);
    app.build();
    QElapsedTimer timer;
    timer.start();
    app.on_start();
    QCOMPARE(app.login_screen()->focus_field(), QString("username"));  // the form does not wait for it
    QVERIFY(finished.wait(int(kDeadlineWaits * kWait.count())));
    verify_in_time(timer, kWait);
    QVERIFY(FileJob::wait_for_all());

    QVERIFY(!app.update_dialog());
    const QStringList log = LogWatch::instance().records();
    QCOMPARE(log.size(), 1);
    verify_failure_text(log[0], "ERROR - Fehler beim Überprüfen auf Updates: ", kind, kWait);
    QCOMPARE(SharedScreenManager::instance()->current(), QString("login_screen"));

    // The next check offers the update.
    m_service->clear_scripts();
    m_service->set_latest_release("9.9.9");
    app.check_for_updates();
    QVERIFY(finished.wait(10000));
    QVERIFY(app.update_dialog() && app.update_dialog()->is_open());
}

void TestHostileServers::qr_code_creation()
{
    QFETCH(Hostile, kind);

    // The creation waits as in the program.
    const std::chrono::milliseconds wait = HttpClient::kRequestWait;
    m_token = standin_session::sign_in(*m_service, "anna", "geheim");
    QVERIFY(!m_token.isEmpty());
    token_file::write(m_token);
    write_bytes(qr_file(), kQrHeader);
    const QByteArray good = R"({"data":{"id":12,"attributes":{"QRCode":"x","Status":"g\u00fcltig",)"
                            R"("createdAt":"2024-09-02T07:45:12.345Z"}},"meta":{}})";
    m_service->script("POST", "/api/qr-codes", hostile_answer(kind, good, wait));

    QrCodeCreation creation;
    QSignalSpy alerts(&creation, &QrCodeCreation::alertRequested);
    QSignalSpy added(&creation, &QrCodeCreation::codeAdded);
    QSignalSpy busy(&creation, &QrCodeCreation::busyChanged);
    QElapsedTimer timer;
    timer.start();
    creation.create_qr_code(true, false, QString(), kOwner);
    QVERIFY(creation.busy());
    QTRY_VERIFY_WITH_TIMEOUT(!creation.busy(), kDeadlineWaits * wait.count());
    verify_in_time(timer, wait);
    QVERIFY(FileJob::wait_for_all());

    QCOMPARE(alerts.size(), 1);
    verify_failure_text(alerts[0][0].toString(), "Fehler beim Senden an die API: ", kind, wait);
    QCOMPARE(busy.size(), 2);
    QCOMPARE(added.size(), 0);
    QVERIFY(creation.pending_row().isEmpty());
    QCOMPARE(read_bytes(qr_file()), kQrHeader);

    // The next creation goes through.
    m_service->clear_scripts();
    creation.create_qr_code(true, false, QString(), kOwner);
    QTRY_VERIFY_WITH_TIMEOUT(!creation.busy(), 30000);
    QVERIFY(FileJob::wait_for_all());
    QCOMPARE(alerts.size(), 1);
    QCOMPARE(added.size(), 1);
    const QList<QByteArray> lines = read_bytes(qr_file()).split('\n');
    QCOMPARE(lines.size(), 3);  // the header, one row, and nothing after the last line end
    QVERIFY2(lines[1].contains(kOwner.toUtf8()), lines[1].constData());
}

namespace {

// What reading `answer` throws, as "failed: <text>" or "unusable: <text>".
QString reading_of(const HttpResponse &answer, qr_status::Reading reading)
{
    try {
        qr_status::read_answer(answer, reading);
        return "read";
    } catch (const qr_status::RequestFailed &e) {
        return "failed: " + e.text();
    } catch (const std::exception &e) {
        return "unusable: " + QString::fromUtf8(e.what());
    }
}

QByteArray used_answer(const QString &code)
{
    return R"({"data":{"id":7,"attributes":{"QRCode":")" + code.toUtf8()
           + R"(","Status":"verwendet","updatedAt":"2024-08-01T10:00:00.000Z"}}})";
}

}  // namespace

void TestHostileServers::status_lookup()
{
    QFETCH(Hostile, kind);

    m_token = standin_session::sign_in(*m_service, "anna", "geheim");
    QVERIFY(m_service->add_code(kA.toStdString()));
    QVERIFY(m_service->mark_used(kA.toStdString()));
    m_service->script("GET", find_path(kA), hostile_answer(kind, used_answer(kA), kWait));

    HttpClient client(app_config::ProxyMap{}, kWait);
    QElapsedTimer timer;
    timer.start();
    const HttpResponse answer = client.send_and_wait(qr_status::lookup_request(url(), kA, m_token));
    verify_in_time(timer, kWait);
    for (const qr_status::Reading reading : {qr_status::Reading::Lenient, qr_status::Reading::Strict})
        verify_failure_text(reading_of(answer, reading), "failed: ", kind, kWait);

    m_service->clear_scripts();
    const HttpResponse next = client.send_and_wait(qr_status::lookup_request(url(), kA, m_token));
    const auto change = qr_status::read_answer(next, qr_status::Reading::Strict);
    QVERIFY(change.has_value());
    QCOMPARE(change->status, QString("verwendet"));
}

void TestHostileServers::status_worker_pass()
{
    QFETCH(Hostile, kind);

    m_token = standin_session::sign_in(*m_service, "anna", "geheim");
    QVERIFY(!m_token.isEmpty());
    token_file::write(m_token);
    for (const QString &code : {kA, kB}) {
        QVERIFY(m_service->add_code(code.toStdString()));
        QVERIFY(m_service->mark_used(code.toStdString()));
    }
    const QString a_used = standin_session::updated_at(*m_service, m_token, kA);
    const QString b_used = standin_session::updated_at(*m_service, m_token, kB);
    QVERIFY(!a_used.isEmpty() && !b_used.isEmpty());
    const QByteArray file = kQrHeader + qr_row(kA) + qr_row(kB);
    write_bytes(qr_file(), file);
    m_service->script("GET", find_path(kB), hostile_answer(kind, used_answer(kB), kWait));

    // Two passes: the first meets the hostile answer for B; before the
    // second the server behaves again.
    QThread thread;
    auto *worker = new service::StatusWorker(300ms, kWait);
    worker->moveToThread(&thread);
    connect(&thread, &QThread::finished, worker, &QObject::deleteLater);
    std::atomic<int> passes{0};
    std::atomic<qint64> first_pass_ms{-1};
    QByteArray after_first;
    QStringList log_after_first;
    QElapsedTimer timer;
    standin::Service *service = m_service.get();
    const QString path = qr_file();
    connect(worker, &service::StatusWorker::passFinished, worker, [&, service, path] {
        if (passes == 0) {
            first_pass_ms = timer.elapsed();
            QFile f(path);
            if (f.open(QIODevice::ReadOnly))
                after_first = f.readAll();
            log_after_first = LogWatch::instance().records();
            service->clear_scripts();
        }
        if (++passes >= 2)
            thread.quit();
    }, Qt::DirectConnection);
    connect(worker, &service::StatusWorker::ended, worker, [&] { thread.quit(); }, Qt::DirectConnection);
    struct Ending {  // a failed check leaves no running thread behind
        QThread &thread;
        standin::Service &service;
        ~Ending()
        {
            service.stop();
            thread.quit();
            thread.wait();
        }
    } ending{thread, *m_service};
    timer.start();
    thread.start();
    QMetaObject::invokeMethod(worker, &service::StatusWorker::update_qrcodes, Qt::QueuedConnection);
    QVERIFY(thread.wait(60000));

    QCOMPARE(passes.load(), 2);
    QVERIFY2(first_pass_ms < kDeadlineWaits * kWait.count(), qPrintable(QString::number(first_pass_ms)));
    // B's row as it was, A's refreshed.
    QCOMPARE(after_first, kQrHeader + qr_row(kA, a_used, "verwendet") + qr_row(kB));
    QCOMPARE(log_after_first.size(), 1);
    verify_failure_text(log_after_first[0], "ERROR - Fehler beim Abrufen der aktualisierten Daten für " + kB + ": ",
                        kind, kWait);
    // The next pass refreshes B as well, and fails nowhere.
    QCOMPARE(read_bytes(qr_file()), kQrHeader + qr_row(kA, a_used, "verwendet") + qr_row(kB, b_used, "verwendet"));
    QCOMPARE(LogWatch::instance().records(), log_after_first);
}

QTEST_MAIN(TestHostileServers)
#include "test_hostile_servers.moc"
