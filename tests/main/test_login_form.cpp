/*
 * Starts the sign-in application in a scratch folder and checks what its form shows, depending on
 * the USER section of config.ini, and how that section is written back. The prefill rows go
 * through build() and on_start() and compare the form's fields, the focus, the log, the snackbars
 * and the file afterwards. The last test calls remember_username() directly after build(), without
 * a start. The log watch and the screen manager are shared by all tests, hence the mark before
 * each start and the clearing after each test.
 */
#include "core/app_config.h"
#include "core/file_job.h"
#include "main/login_app.h"
#include "support/config_ini.h"
#include "support/log_watch.h"
#include "support/scratch_dir.h"

#include <QGuiApplication>
#include <QTest>

// What the sign-in form shows at start, from config.ini's remembered name.
class TestLoginForm : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { LogWatch::instance(); }
    // The screen manager outlives each LoginApp, so it is emptied before the next row builds its
    // own screens.
    void cleanup() { SharedScreenManager::instance()->clear(); }
    void prefill_data();
    void prefill();
    void remember_username_keeps_other_keys();
};

namespace {

// What the start needs besides the USER section: the QR code file it widens
// is simply missing.
const QByteArray kBase = config_ini("http://127.0.0.1:9", "db.csv", "qr.csv");

}  // namespace

// The focus follows the name, not the tick: it is on the password only when a remembered name has
// been filled in. A row with start_error set still expects a usable, blank form.
void TestLoginForm::prefill_data()
{
    QTest::addColumn<QByteArray>("config");  // null: no file
    QTest::addColumn<QString>("username");
    QTest::addColumn<bool>("remember");
    QTest::addColumn<QString>("focus");
    QTest::addColumn<bool>("start_error");

    QTest::newRow("no config.ini") << QByteArray() << "" << false << "username" << false;
    QTest::newRow("no USER section") << kBase << "" << false << "username" << false;
    QTest::newRow("remembered") << kBase + QByteArray("[USER]\nremember = True\nusername = anna\n") << "anna" << true
                                << "password" << false;
    QTest::newRow("remembered, yes") << kBase + QByteArray("[USER]\nremember = yes\nusername = anna\n") << "anna"
                                     << true << "password" << false;
    QTest::newRow("not remembered") << kBase + QByteArray("[USER]\nremember = False\nusername = anna\n") << ""
                                    << false << "username" << false;
    // The tick survives an empty name, but the focus stays on the user name because that still has
    // to be typed.
    QTest::newRow("remembered, empty name") << kBase + QByteArray("[USER]\nremember = True\nusername = \n") << ""
                                            << true << "username" << false;
    QTest::newRow("remembered, no name key") << kBase + QByteArray("[USER]\nremember = True\n") << "" << true
                                             << "username" << false;
    // A value that is no boolean counts as a failed start: the name is not shown although the file
    // has one.
    QTest::newRow("remember is no boolean") << kBase + QByteArray("[USER]\nremember = maybe\nusername = anna\n") << ""
                                            << false << "username" << true;
    // The key stands before the first section header, which makes the whole file unreadable as
    // INI.
    QTest::newRow("not INI text") << "remember = True\n" + kBase << "" << false << "username"
                                  << true;
}

void TestLoginForm::prefill()
{
    QFETCH(QByteArray, config);
    QFETCH(QString, username);
    QFETCH(bool, remember);
    QFETCH(QString, focus);
    QFETCH(bool, start_error);

    ScratchDir dir;
    if (!config.isNull())
        write_bytes(dir.file("config.ini"), config);
    write_bytes(dir.file("version.txt"), "1.0.0\n");
    // Records are compared from this mark on, so an error logged by an earlier row does not count
    // here.
    LogWatch::instance().mark();

    LoginApp app(LoginApp::Options{std::chrono::milliseconds(500), "http://127.0.0.1:9"});
    QStringList snackbars;
    // Connected before build() and on_start(), because a message sent during the start would
    // otherwise be missed.
    connect(&app, &LoginApp::snackbar, this, [&](const QString &t) { snackbars.append(t); });
    app.build();
    app.on_start();

    LoginScreen *form = app.login_screen();
    QCOMPARE(form->username(), username);
    QCOMPARE(form->password(), QString());
    QCOMPARE(form->remember(), remember);
    QCOMPARE(form->focus_field(), focus);
    QCOMPARE(SharedScreenManager::instance()->current(), QString("login_screen"));
    if (start_error) {
        const QStringList log = LogWatch::instance().records();
        QVERIFY(!log.isEmpty());
        // Only the last record is pinned down; the start may log others before it.
        QVERIFY2(log.last().startsWith("ERROR - Fehler beim Start der Anwendung: "), qPrintable(log.last()));
        QCOMPARE(snackbars, QStringList{"Ein unerwarteter Fehler ist aufgetreten. Bitte starten Sie die "
                                        "Anwendung erneut."});
    } else {
        QCOMPARE(LogWatch::instance().records(), QStringList());
        QVERIFY(snackbars.isEmpty());
    }
    // The start writes config.ini only when there is none, never over a
    // broken one.
    if (config.isNull())
        QCOMPARE(app_config::read().serialize(), app_config::defaults().serialize());
    else
        QCOMPARE(read_bytes(dir.file("config.ini")), config);
    // Waited for only now: the wait also lets the update check's answer in,
    // which the form does not depend on (test_widening checks the widening).
    QVERIFY(FileJob::wait_for_all());  // none outlives its folder
}

void TestLoginForm::remember_username_keeps_other_keys()
{
    ScratchDir dir;
    // The section has no remember key and the file has a comment, so the test shows both what is
    // added and what a rewrite drops.
    write_bytes(dir.file("config.ini"), "[API]\nurl = x\n; note\n[USER]\nusername = old\nfirstname = A\n");
    LoginApp app;
    app.build();
    app.login_screen()->remember_username(true, "anna ");
    // The existing username keeps its place, the new remember key goes to the end of the section,
    // and the blank after "anna" is kept. The comment line is gone, as the file is written anew
    // from its keys.
    QCOMPARE(read_bytes(dir.file("config.ini")),
             QByteArray("[API]\nurl = x\n\n[USER]\nusername = anna \nfirstname = A\nremember = True\n\n"));
    // Without the tick the name passed in is ignored: username stays as a key with an empty value.
    app.login_screen()->remember_username(false, "anna");
    QCOMPARE(read_bytes(dir.file("config.ini")),
             QByteArray("[API]\nurl = x\n\n[USER]\nusername = \nfirstname = A\nremember = False\n\n"));
}

QTEST_MAIN(TestLoginForm)
#include "test_login_form.moc"
