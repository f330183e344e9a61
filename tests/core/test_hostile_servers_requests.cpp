// Every request of the dashboard against a server that misbehaves: the
// sign-in, the update check, the QR code creation, the status lookup and the
// worker's pass. Each fails with a text of its own within its bounded wait,
// stores nothing, and the process goes on working.

#include "hostile_servers_fixture.h"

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

class TestHostileServersRequests : public QObject, public HostileServersFixture {
    Q_OBJECT

private slots:
    void initTestCase() { HostileServersFixture::initTestCase(); }
    void init() { HostileServersFixture::init(); }
    void cleanup() { HostileServersFixture::cleanup(); }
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
};

void TestHostileServersRequests::sign_in()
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

void TestHostileServersRequests::update_check()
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

void TestHostileServersRequests::qr_code_creation()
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

void TestHostileServersRequests::status_lookup()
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

void TestHostileServersRequests::status_worker_pass()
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

QTEST_MAIN(TestHostileServersRequests)
#include "test_hostile_servers_requests.moc"
