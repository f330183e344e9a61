/*
 * Runs LoginApp's release check against a local HTTP service and compares the dialog, log records
 * and request that come out. Each test first writes version.txt and sets the service's answer,
 * then builds the app and calls start(), which returns once the check has finished and the file
 * jobs have ended. The log watch is shared by the whole process, so init() marks it and the tests
 * then count exact records. The version comparison has a table of its own and needs no app.
 */
#include "core/file_job.h"
#include "main/login_app.h"
#include "main/update_check.h"
#include "standin/standin_service.h"
#include "support/log_watch.h"
#include "support/scratch_dir.h"

#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;

class TestUpdateCheck : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { LogWatch::instance(); }
    void init();
    void cleanup();
    void versions_data();
    void versions();
    void answers_data();
    void answers();
    void update_starts_the_updater_and_stops();
    void missing_updater_is_logged_and_the_app_runs_on();

private:
    // Builds and starts the application, and waits for the release answer.
    void start(LoginApp &app);

    // QTest runs all test functions on one object, so these are pointers that init() can fill anew
    // for each run.
    std::unique_ptr<ScratchDir> m_dir;
    std::unique_ptr<standin::Service> m_service;
};

// QTest calls this before each data row too, so no row sees the files, scripted answers or log
// records of the one before.
void TestUpdateCheck::init()
{
    m_dir = std::make_unique<ScratchDir>();
    m_service = std::make_unique<standin::Service>();
    // When a check in init() fails, QTest skips the test function, so no row runs against a
    // service that did not start.
    QVERIFY(m_service->start() > 0);
    LogWatch::instance().mark();
}

void TestUpdateCheck::cleanup()
{
    // The screen manager outlives the LoginApp, which is a local of the test and already gone
    // here. Without the clear, its screens would still be registered when the next row builds an
    // app.
    SharedScreenManager::instance()->clear();
    m_service.reset();
    m_dir.reset();
}

void TestUpdateCheck::start(LoginApp &app)
{
    // The spy must exist before on_start(). Its wait() counts only signals that arrive while it
    // waits, so the check has to finish through the event loop and not inside on_start().
    QSignalSpy finished(&app, &LoginApp::updateCheckFinished);
    app.build();
    app.on_start();
    // The form is ready before the answer is in.
    QCOMPARE(app.login_screen()->focus_field(), QString("username"));
    QVERIFY(finished.wait(10000));
    // A job still running could add records after the tests have counted them, or touch the folder
    // that cleanup() removes.
    QVERIFY(FileJob::wait_for_all());  // the widening at start
}

void TestUpdateCheck::versions_data()
{
    QTest::addColumn<QString>("offered");
    QTest::addColumn<QString>("installed");
    QTest::addColumn<bool>("newer");
    QTest::newRow("patch") << "1.4.3" << "1.4.2" << true;
    // As text "1.4.10" sorts before "1.4.9", because 1 comes before 9. As numbers 10 is above 9,
    // so it is newer.
    QTest::newRow("numbers, not text") << "1.4.10" << "1.4.9" << true;
    QTest::newRow("older") << "1.4.9" << "1.4.10" << false;
    QTest::newRow("equal") << "2.0" << "2.0" << false;
    // When all shared parts are equal, the version with more parts is newer; the next row is the
    // mirror case.
    QTest::newRow("longer") << "2.0.1" << "2.0" << true;
    QTest::newRow("shorter") << "2.0" << "2.0.1" << false;
    // The first part that differs decides: 10 beats 9, though the later parts are smaller and
    // fewer.
    QTest::newRow("major") << "10.0" << "9.9.9" << true;
    // A part such as v1 is not a plain number, yet v1.5 must still count as newer than v1.4.
    QTest::newRow("tag as text") << "v1.5" << "v1.4" << true;
    QTest::newRow("text equal") << "beta" << "beta" << false;
}

void TestUpdateCheck::versions()
{
    QFETCH(QString, offered);
    QFETCH(QString, installed);
    QFETCH(bool, newer);
    QCOMPARE(update_check::is_newer(offered, installed), newer);
}

// Each row ends in one of three ways: a prompt and no record, neither of them, or no prompt and
// error records. The log column holds only beginnings of records, so the text after them may vary.
void TestUpdateCheck::answers_data()
{
    QTest::addColumn<QByteArray>("version_txt");  // null: no version.txt
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("prompt");  // empty: none
    QTest::addColumn<QStringList>("log");

    const QString text = "Ein neues Update auf Version %1 ist verfügbar. Möchten Sie jetzt aktualisieren?";
    // The line end in version.txt must not disturb the comparison.
    QTest::newRow("newer tag") << QByteArray("1.4.2\r\n") << 200 << QByteArray(R"({"tag_name":"1.4.3"})")
                               << text.arg("1.4.3") << QStringList{};
    QTest::newRow("1.4.10 over 1.4.9") << QByteArray("1.4.9") << 200 << QByteArray(R"({"tag_name":"1.4.10"})")
                                       << text.arg("1.4.10") << QStringList{};
    // The trailing space has to survive into the prompt, so the tag is shown untrimmed.
    QTest::newRow("tag kept as it came") << QByteArray("1.0") << 200 << QByteArray(R"({"tag_name":"v2.0 "})")
                                         << text.arg("v2.0 ") << QStringList{};
    QTest::newRow("equal tag") << QByteArray("1.4.3") << 200 << QByteArray(R"({"tag_name":"1.4.3"})") << ""
                               << QStringList{};
    // This body has no tag_name either, which is an error with status 200 (see "no tag_name").
    // With 404 it must leave no trace.
    QTest::newRow("404 is silent") << QByteArray("1.4.2") << 404 << QByteArray(R"({"message":"Not Found"})") << ""
                                   << QStringList{};
    // One missing file gives two records, and their order is checked.
    QTest::newRow("no version.txt") << QByteArray() << 200 << QByteArray(R"({"tag_name":"1.4.3"})") << ""
                                    << QStringList{"ERROR - Versionsdatei nicht gefunden.",
                                                   "ERROR - Allgemeiner Fehler bei der Update-Prüfung: "};
    QTest::newRow("body not JSON") << QByteArray("1.4.2") << 200 << QByteArray("<html>") << ""
                                   << QStringList{"ERROR - Fehler beim Überprüfen auf Updates: "};
    QTest::newRow("no tag_name") << QByteArray("1.4.2") << 200 << QByteArray(R"({"name":"x"})") << ""
                                 << QStringList{"ERROR - Allgemeiner Fehler bei der Update-Prüfung: "};
    // These bodies are all valid JSON, so they pass the parser and fail only because the top level
    // is not an object. The record therefore differs from that of the next loop.
    for (const char *body : {R"(["1.4.3"])", "[]", "123", "null", R"("1.4.3")", "false"})
        QTest::addRow("not an object: %s", body)
            << QByteArray("1.4.2") << 200 << QByteArray(body) << ""
            << QStringList{"ERROR - Allgemeiner Fehler bei der Update-Prüfung: Die Antwort ist kein JSON-Objekt"};
    // None of these parses: a number cannot have two dots, the string lacks its closing quote, and
    // two values need an array around them.
    for (const char *body : {"1.4.3", R"("1.4.3)", "1,2"})
        QTest::addRow("not JSON: %s", body) << QByteArray("1.4.2") << 200 << QByteArray(body) << ""
                                            << QStringList{"ERROR - Fehler beim Überprüfen auf Updates: "};
    QTest::newRow("too slow") << QByteArray("1.4.2") << -1 << QByteArray() << ""
                              << QStringList{"ERROR - Fehler beim Überprüfen auf Updates: "};
}

void TestUpdateCheck::answers()
{
    QFETCH(QByteArray, version_txt);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, prompt);
    QFETCH(QStringList, log);

    // Null and empty differ: only a null value leaves the file out, an empty one would still write
    // a file of no bytes.
    if (!version_txt.isNull())
        write_bytes(m_dir->file("version.txt"), version_txt);
    const std::string path = update_check::kLatestReleasePath.toStdString();
    // A negative status picks an answer delayed by 3000, well past the 500ms the app gets. Its
    // body {} has no tag_name and would give the "Allgemeiner Fehler" record if it were read, so
    // the expected record shows that the check gave up first.
    if (status < 0)
        m_service->script("GET", path, {200, "{}", "application/json", 3000});
    else
        m_service->script("GET", path, {status, body.toStdString(), "application/json", 0});

    LoginApp app(LoginApp::Options{500ms, QString::fromStdString(m_service->base_url())});
    start(app);

    if (prompt.isEmpty()) {
        QVERIFY(!app.update_dialog());
    } else {
        QVERIFY(app.update_dialog() && app.update_dialog()->is_open());
        QCOMPARE(app.update_dialog()->title(), QString("Update verfügbar"));
        QCOMPARE(app.update_dialog()->text(), prompt);
    }
    const QStringList records = LogWatch::instance().records();
    // The sizes are compared first, which keeps records[i] below in range.
    QCOMPARE(records.size(), log.size());
    for (qsizetype i = 0; i < log.size(); ++i)
        QVERIFY2(records[i].startsWith(log[i]), qPrintable(records[i]));
    // The request goes out plainly: no headers of ours, no body.
    const auto requests = m_service->requests();
    // Exactly one request, also after a 404, a bad body or a timeout: the check does not try
    // again.
    QCOMPARE(requests.size(), size_t(1));
    QCOMPARE(requests[0].method, std::string("GET"));
    QVERIFY(requests[0].headers.count("authorization") == 0);
}

void TestUpdateCheck::update_starts_the_updater_and_stops()
{
    write_bytes(m_dir->file("version.txt"), "1.0.0");
    m_service->set_latest_release("1.1.0");
    QVERIFY(QDir(m_dir->path()).mkdir("updater"));
    // A stand-in updater that leaves a mark of where and how it ran.
    write_bytes(m_dir->file("updater/updater.exe"), "#!/bin/sh\npwd > ran.txt\necho \"$#\" >> ran.txt\n");
    // The script is started as a program, so it needs the execute permission.
    QFile::setPermissions(m_dir->file("updater/updater.exe"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    LoginApp app(LoginApp::Options{2000ms, QString::fromStdString(m_service->base_url())});
    start(app);
    QVERIFY(app.update_dialog() && app.update_dialog()->is_open());
    // accept() has to emit the signal before it returns, since the count is read right after it
    // with no wait.
    QSignalSpy stop(&app, &LoginApp::stopRequested);
    app.update_dialog()->accept();

    QCOMPARE(stop.count(), 1);
    QVERIFY(!app.update_dialog()->is_open());
    // The updater is a process of its own, so its result is polled. The file exists before both
    // lines are in it, hence the second polling check on the content.
    QTRY_VERIFY(QFile::exists(m_dir->file("ran.txt")));
    // The updater must run in the scratch folder, not in updater/, and with no arguments, which
    // gives the 0. The path is made canonical because a temporary folder may be reached through a
    // symbolic link.
    QTRY_COMPARE(read_bytes(m_dir->file("ran.txt")),
                 QDir(m_dir->path()).canonicalPath().toUtf8() + "\n0\n");
    QCOMPARE(LogWatch::instance().records(), QStringList());
}

// No updater folder is made here, so accepting the dialog cannot start anything. The dialog still
// closes, but no stop is requested and the login screen stays current.
void TestUpdateCheck::missing_updater_is_logged_and_the_app_runs_on()
{
    write_bytes(m_dir->file("version.txt"), "1.0.0");
    m_service->set_latest_release("1.1.0");
    LoginApp app(LoginApp::Options{2000ms, QString::fromStdString(m_service->base_url())});
    start(app);
    QSignalSpy stop(&app, &LoginApp::stopRequested);
    app.update_dialog()->accept();

    QCOMPARE(stop.count(), 0);
    QVERIFY(!app.update_dialog()->is_open());
    const QStringList log = LogWatch::instance().records();
    QCOMPARE(log.size(), 1);
    QVERIFY(log[0].startsWith("ERROR - Fehler beim Starten des Updaters: "));
    QCOMPARE(SharedScreenManager::instance()->current(), QString("login_screen"));
}

QTEST_MAIN(TestUpdateCheck)
#include "test_update_check.moc"
