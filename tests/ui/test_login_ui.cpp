#include "main/login_app.h"
#include "shell/icons.h"
#include "standin/standin_service.h"
#include "support/log_watch.h"
#include "support/scratch_dir.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(DashboardPlugin)

namespace {

void type_text(QWindow *window, const char *text)
{
    for (const char *c = text; *c; ++c)
        QTest::keyClick(window, *c);
}

}  // namespace

// The sign-in screen as a person uses it: type, Tab, Enter.
class TestLoginUi : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void sign_in_with_the_keyboard();
};

void TestLoginUi::initTestCase()
{
    LogWatch::instance();
    QQuickStyle::setStyle("Material");
    Icons::load_font();
}

void TestLoginUi::sign_in_with_the_keyboard()
{
    ScratchDir dir;
    dir.link_res();
    standin::Service service;
    QVERIFY(service.start() > 0);
    // Slow enough to see the form wait for the answer.
    service.script("POST", "/api/auth/local", {400, "{}", "application/json", 1500});
    write_bytes(dir.file("config.ini"),
                "[API]\nurl = " + QByteArray::fromStdString(service.base_url())
                    + "\n\n[PROXY]\nhttp = \nhttps = \n\n[DATABASE]\npath_qrcodes = qr.csv\n\n");

    LoginApp app;
    QQmlApplicationEngine engine;
    engine.setInitialProperties({{"app", QVariant::fromValue(&app)}});
    engine.load(Screen::module_view("main/Main.qml"));
    QCOMPARE(engine.rootObjects().size(), 1);
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().first());
    QVERIFY(window);
    SharedScreenManager::instance()->set_window(window);
    app.build();
    window->setTitle(app.title());
    app.on_start();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QCOMPARE(window->title(), QString("Devivorod Pellvik"));

    auto *username = window->findChild<QQuickItem *>("username_entry");
    auto *password = window->findChild<QQuickItem *>("password_entry");
    auto *busy = window->findChild<QQuickItem *>("busy_indicator");
    QVERIFY(username && password && busy);
    QTRY_VERIFY(username->hasActiveFocus());

    type_text(window, "anna");
    QTest::keyClick(window, Qt::Key_Return);  // leaves the field, signs nothing in
    QVERIFY(!username->hasActiveFocus());
    QTest::qWait(100);
    QVERIFY(service.requests().empty());

    username->forceActiveFocus();
    QTest::keyClick(window, Qt::Key_Tab);
    QTRY_VERIFY(password->hasActiveFocus());
    type_text(window, "geheim");
    QCOMPARE(username->property("text").toString(), QString("anna"));
    QTest::keyClick(window, Qt::Key_Return);

    QTRY_COMPARE(service.requests().size(), size_t(1));
    QCOMPARE(service.requests()[0].body, std::string("identifier=anna&password=geheim"));
    QVERIFY(busy->isVisible());
    QVERIFY(!password->isEnabled());

    // The 400 arrives: the form is usable again with the typed texts.
    QTRY_VERIFY_WITH_TIMEOUT(password->isEnabled(), 10000);
    QVERIFY(!busy->isVisible());
    QCOMPARE(password->property("text").toString(), QString("geheim"));
    auto *snackbar = window->findChild<QObject *>("snackbar");
    QVERIFY(snackbar);
    QCOMPARE(snackbar->property("text").toString(),
             QString("Anmeldung fehlgeschlagen. Bitte überprüfen Sie Ihre Anmeldedaten."));
    SharedScreenManager::instance()->set_window(nullptr);
}

QTEST_MAIN(TestLoginUi)
#include "test_login_ui.moc"
