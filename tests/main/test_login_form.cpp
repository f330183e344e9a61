#include "main/login_app.h"
#include "support/log_watch.h"
#include "support/scratch_dir.h"

#include <QGuiApplication>
#include <QTest>

// What the sign-in form shows at start, from config.ini's remembered name.
class TestLoginForm : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { LogWatch::instance(); }
    void cleanup() { SharedScreenManager::instance()->clear(); }
    void prefill_data();
    void prefill();
    void remember_username_keeps_other_keys();
};

void TestLoginForm::prefill_data()
{
    QTest::addColumn<QByteArray>("config");  // null: no file
    QTest::addColumn<QString>("username");
    QTest::addColumn<bool>("remember");
    QTest::addColumn<QString>("focus");
    QTest::addColumn<bool>("start_error");

    QTest::newRow("no config.ini") << QByteArray() << "" << false << "username" << false;
    QTest::newRow("no USER section") << QByteArray("[API]\nurl = x\n") << "" << false << "username" << false;
    QTest::newRow("remembered") << QByteArray("[USER]\nremember = True\nusername = anna\n") << "anna" << true
                                << "password" << false;
    QTest::newRow("remembered, yes") << QByteArray("[USER]\nremember = yes\nusername = anna\n") << "anna"
                                     << true << "password" << false;
    QTest::newRow("not remembered") << QByteArray("[USER]\nremember = False\nusername = anna\n") << ""
                                    << false << "username" << false;
    QTest::newRow("remembered, empty name") << QByteArray("[USER]\nremember = True\nusername = \n") << ""
                                            << true << "username" << false;
    QTest::newRow("remembered, no name key") << QByteArray("[USER]\nremember = True\n") << "" << true
                                             << "username" << false;
    QTest::newRow("remember is no boolean") << QByteArray("[USER]\nremember = maybe\nusername = anna\n") << ""
                                            << false << "username" << true;
    QTest::newRow("not INI text") << QByteArray("remember = True\n[USER]\n") << "" << false << "username"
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
    LogWatch::instance().mark();

    LoginApp app;
    QStringList snackbars;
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
        QCOMPARE(log.size(), 1);
        QVERIFY2(log[0].startsWith("ERROR - Fehler beim Start der Anwendung: "), qPrintable(log[0]));
        QCOMPARE(snackbars, QStringList{"Ein unerwarteter Fehler ist aufgetreten. Bitte starten Sie die "
                                        "Anwendung erneut."});
    } else {
        QCOMPARE(LogWatch::instance().records(), QStringList());
        QVERIFY(snackbars.isEmpty());
    }
    // The start never writes config.ini here, least of all a broken one.
    QCOMPARE(read_bytes(dir.file("config.ini")), config.isNull() ? QByteArray() : config);
}

void TestLoginForm::remember_username_keeps_other_keys()
{
    ScratchDir dir;
    write_bytes(dir.file("config.ini"), "[API]\nurl = x\n; note\n[USER]\nusername = old\nfirstname = A\n");
    LoginApp app;
    app.build();
    app.login_screen()->remember_username(true, "anna ");
    QCOMPARE(read_bytes(dir.file("config.ini")),
             QByteArray("[API]\nurl = x\n\n[USER]\nusername = anna \nfirstname = A\nremember = True\n\n"));
    app.login_screen()->remember_username(false, "anna");
    QCOMPARE(read_bytes(dir.file("config.ini")),
             QByteArray("[API]\nurl = x\n\n[USER]\nusername = \nfirstname = A\nremember = False\n\n"));
}

QTEST_MAIN(TestLoginForm)
#include "test_login_form.moc"
