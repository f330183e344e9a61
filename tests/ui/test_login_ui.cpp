#include "main/login_app.h"
#include "shell/icons.h"
#include "standin/standin_service.h"
#include "support/accessibility.h"
#include "support/focus_look.h"
#include "support/log_watch.h"
#include "support/running_app.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QQuickStyle>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

// Refers to the plugin of a statically linked QML module, so that the linker keeps it and its
// types can be imported.
Q_IMPORT_QML_PLUGIN(DashboardPlugin)

// The sign-in screen as a person uses it: type, Tab, Enter.
class TestLoginUi : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    // The RunningApp is a local of each test, so it is already destroyed when the service goes,
    // even after a failed check returned early.
    void cleanup() { m_service.reset(); }
    void sign_in_with_the_keyboard();
    void ctrl_c_copies_nothing_ctrl_v_pastes();
    void controls_are_named();
    void control_names_data();
    void control_names();
    void tab_follows_reading_order();
    void label_ticks_the_box();

private:
    // Filters by path alone, whatever the method. Each call reads the request list afresh, so
    // QTRY_COMPARE can poll it.
    std::vector<standin::Request> sign_ins() const
    {
        std::vector<standin::Request> found;
        for (const auto &r : m_service->requests()) {
            if (r.path == "/api/auth/local")
                found.push_back(r);
        }
        return found;
    }

    // A new instance per test, so the counts of sign-ins start from zero.
    std::unique_ptr<standin::Service> m_service;
};

void TestLoginUi::initTestCase()
{
    LogWatch::instance();
    // Has to come before any QML that imports Qt Quick Controls is loaded; the style cannot be
    // changed afterwards.
    QQuickStyle::setStyle("Material");
    Icons::load_font();
}

void TestLoginUi::init()
{
    fail_on_any_warning();
    m_service = std::make_unique<standin::Service>();
    QVERIFY(m_service->start() > 0);
}

void TestLoginUi::sign_in_with_the_keyboard()
{
    // Slow enough to see the form wait for the answer.
    m_service->script("POST", "/api/auth/local", {400, "{}", "application/json", 1500});
    RunningApp run(m_service->base_url());
    QVERIFY(run.window);
    QVERIFY(QTest::qWaitForWindowExposed(run.window));
    QCOMPARE(run.window->title(), QString("Devivorod Pellvik"));
    // The screens are laid out for no less; the window system keeps to it.
    QCOMPARE(run.window->minimumSize(), QSize(1024, 640));
    // The spinner check further down needs the tightest layout, 1024 by 640.
    run.window->resize(run.window->minimumSize());

    auto *username = run.item("username_entry");
    auto *password = run.item("password_entry");
    auto *busy = run.item("busy_indicator");
    QVERIFY(username && password && busy);
    QTRY_VERIFY(username->hasActiveFocus());

    run.type("anna");
    QTest::keyClick(run.window, Qt::Key_Return);  // leaves the field, signs nothing in
    QVERIFY(!username->hasActiveFocus());
    // A request that must not come cannot be waited for; the pause gives a wrong one time to
    // arrive before the count.
    QTest::qWait(100);
    QCOMPARE(sign_ins().size(), size_t(0));

    // Return took the focus off the field, so it is put back to give Tab a known start.
    username->forceActiveFocus();
    QTest::keyClick(run.window, Qt::Key_Tab);
    QTRY_VERIFY(password->hasActiveFocus());
    run.type("geheim");
    // The password's keys went to their own field and left the user name as typed.
    QCOMPARE(username->property("text").toString(), QString("anna"));
    QTest::keyClick(run.window, Qt::Key_Return);

    // Turns true once the request has arrived, while its answer is still held back. The busy state
    // can therefore be checked at once below.
    QTRY_COMPARE(sign_ins().size(), size_t(1));
    QCOMPARE(sign_ins()[0].body, std::string("identifier=anna&password=geheim"));
    QVERIFY(busy->isVisible());
    QVERIFY(!password->isEnabled());
    // In the lowest window the indicator turns below the form, not over it:
    // what is drawn of each, without the controls' insets.
    const auto drawn = [](QQuickItem *control, const char *part) {
        // Scene coordinates make the two rectangles comparable although the items have different
        // parents.
        auto *item = control->property(part).value<QQuickItem *>();
        return item->mapRectToScene(item->boundingRect());
    };
    const QRectF spinner = drawn(busy, "contentItem");
    QVERIFY(!spinner.intersects(drawn(run.item("login_button"), "background")));
    QVERIFY(QRectF(QPointF(0, 0), run.window->size()).contains(spinner));

    // The 400 arrives: the form is usable again with the typed texts.
    QTRY_VERIFY_WITH_TIMEOUT(password->isEnabled(), 10000);
    QVERIFY(!busy->isVisible());
    QCOMPARE(password->property("text").toString(), QString("geheim"));
    auto *snackbar = run.item<QObject>("snackbar");
    QVERIFY(snackbar);
    QCOMPARE(snackbar->property("text").toString(),
             QString("Anmeldung fehlgeschlagen. Bitte überprüfen Sie Ihre Anmeldedaten."));
}

void TestLoginUi::ctrl_c_copies_nothing_ctrl_v_pastes()
{
    RunningApp run(m_service->base_url());
    QVERIFY(run.window && QTest::qWaitForWindowExposed(run.window));
    auto *username = run.item("username_entry");
    QTRY_VERIFY(username->hasActiveFocus());
    QGuiApplication::clipboard()->setText("vorher");

    run.type("anna");
    QTest::keyClick(run.window, Qt::Key_A, Qt::ControlModifier);  // passes: selects all
    // The selection matters for the next step: with nothing selected, Ctrl+C would leave the
    // clipboard alone anyway.
    QCOMPARE(username->property("selectedText").toString(), QString("anna"));
    QTest::keyClick(run.window, Qt::Key_C, Qt::ControlModifier);  // consumed
    QCOMPARE(QGuiApplication::clipboard()->text(), QString("vorher"));
    QTest::keyClick(run.window, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QString("vorher"));

    // End drops the selection and puts the cursor behind "anna". Without it the paste would
    // replace the text and give "vorher", not "annavorher".
    QTest::keyClick(run.window, Qt::Key_End);
    QTest::keyClick(run.window, Qt::Key_V, Qt::ControlModifier);  // passes: pastes
    QCOMPARE(username->property("text").toString(), QString("annavorher"));
}

// Looks at the whole window for controls lacking a name; control_names() pins the exact names and
// roles of chosen ones.
void TestLoginUi::controls_are_named()
{
    RunningApp run(m_service->base_url());
    QVERIFY(run.window && QTest::qWaitForWindowExposed(run.window));
    QTRY_VERIFY(run.item("username_entry")->hasActiveFocus());
    QVERIFY2(unnamed_controls(run.window).isEmpty(), qPrintable(unnamed_controls(run.window).join(", ")));
}

// The role travels as an int, so control_names() casts the actual role before comparing.
void TestLoginUi::control_names_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("role");
    QTest::addColumn<QString>("name");
    QTest::newRow("user name") << "username_entry" << int(QAccessible::EditableText) << "Benutzername";
    QTest::newRow("password") << "password_entry" << int(QAccessible::EditableText) << "Passwort";
    QTest::newRow("remember") << "remember_username" << int(QAccessible::CheckBox) << "Benutzername merken";
    QTest::newRow("sign in") << "login_button" << int(QAccessible::Button) << "Anmelden";
    QTest::newRow("settings") << "settings_button" << int(QAccessible::Button) << "Einstellungen";
}

void TestLoginUi::control_names()
{
    QFETCH(QString, control);
    QFETCH(int, role);
    QFETCH(QString, name);
    RunningApp run(m_service->base_url());
    QVERIFY(run.window && QTest::qWaitForWindowExposed(run.window));
    QQuickItem *item = run.item(qPrintable(control));
    QVERIFY(item);
    QCOMPARE(int(accessible_role(item)), role);
    QCOMPARE(accessible_name(item), name);
}

// Top to bottom, then the settings button in the corner, and round again;
// each control shows that it has the focus.
void TestLoginUi::tab_follows_reading_order()
{
    RunningApp run(m_service->base_url());
    QVERIFY(run.window && QTest::qWaitForWindowExposed(run.window));
    QTRY_COMPARE(run.focused(), run.item("username_entry"));

    // The focus starts on the user name, so the list begins with the control after it and ends
    // with the wrap back to it.
    const QStringList order = {"password_entry", "remember_username", "login_button", "settings_button",
                               "username_entry"};
    for (const QString &name : order) {
        QTest::keyClick(run.window, Qt::Key_Tab);
        QVERIFY2(run.focused() == run.item(qPrintable(name)), qPrintable("Tab should reach " + name));
        QVERIFY(shows_keyboard_focus(run.focused()));
    }
    // The focus already stands on the last entry, index 4, so the way back starts at index 3, the
    // settings button, and ends at index 0, the password. The index is signed, which lets it reach
    // -1 and end the loop.
    for (qsizetype i = order.size() - 2; i >= 0; --i) {
        QTest::keyClick(run.window, Qt::Key_Backtab);
        QVERIFY2(run.focused() == run.item(qPrintable(order[i])), qPrintable("Shift+Tab should reach " + order[i]));
    }
}

// "Benutzername merken" is the box's own text: a click on it, or Space on
// the box, ticks it.
void TestLoginUi::label_ticks_the_box()
{
    RunningApp run(m_service->base_url());
    QVERIFY(run.window && QTest::qWaitForWindowExposed(run.window));
    QQuickItem *box = run.item("remember_username");
    auto *text = box->property("contentItem").value<QQuickItem *>();
    QVERIFY(text);
    QCOMPARE(text->property("text").toString(), QString("Benutzername merken"));
    QVERIFY(!box->property("checked").toBool());

    // Clicks the text, not the indicator. The tick is then checked both on the QML control and in
    // the C++ screen object.
    run.click(text);
    QVERIFY(box->property("checked").toBool());
    QVERIFY(run.app.login_screen()->remember());
    run.click(text);
    QVERIFY(!run.app.login_screen()->remember());

    // The second click left the box unticked, so Space has to tick it again.
    box->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(run.window, Qt::Key_Space);
    QVERIFY(run.app.login_screen()->remember());
}

// Supplies main(). The class is declared in this source file, so its moc output is included below.
QTEST_MAIN(TestLoginUi)
#include "test_login_ui.moc"
