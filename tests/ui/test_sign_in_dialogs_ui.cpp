#include "main/login_app.h"
#include "shell/icons.h"
#include "standin/standin_service.h"
#include "support/accessibility.h"
#include "support/focus_look.h"
#include "support/log_watch.h"
#include "support/running_app.h"

#include <QQuickStyle>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(DashboardPlugin)

using Keys = QList<int>;
// QTest carries table columns through the meta type system, so the list type is declared for
// addColumn and QFETCH.
Q_DECLARE_METATYPE(Keys)

// The two dialogs of the sign-in screen, the settings and the update prompt,
// from the keyboard and as a screen reader gets them.
class TestSignInDialogsUi : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup() { m_service.reset(); }
    void settings_controls_are_named();
    void settings_tab_reaches_every_control();
    void settings_keys_data();
    void settings_keys();
    void settings_saved_by_click();
    void settings_values_read_whole_data();
    void settings_values_read_whole();
    void update_prompt_is_named_and_focused();
    void update_prompt_keys_data();
    void update_prompt_keys();

private:
    // Opens the settings from the keyboard: Tab to the settings button,
    // Space.
    void open_settings(RunningApp &run);

    // Started afresh in init() and dropped in cleanup(). A test's RunningApp is a local variable
    // and so is gone before the service it talks to.
    std::unique_ptr<standin::Service> m_service;
};

namespace {

// The keys go to the window and not to an item, so each lands on whatever has the focus after the
// key before it.
void press(QWindow *window, const Keys &keys)
{
    for (int key : keys)
        QTest::keyClick(window, Qt::Key(key));
}

// Comparing names instead of pointers makes a failure readable and gives a missing focus a value
// of its own.
QString object_name(QQuickItem *item) { return item ? item->objectName() : QString("(none)"); }

}  // namespace

void TestSignInDialogsUi::initTestCase()
{
    LogWatch::instance();
    QQuickStyle::setStyle("Material");
    Icons::load_font();
}

void TestSignInDialogsUi::init()
{
    fail_on_any_warning();
    m_service = std::make_unique<standin::Service>();
    QVERIFY(m_service->start() > 0);
    LogWatch::instance().mark();
}

void TestSignInDialogsUi::open_settings(RunningApp &run)
{
    // Keys sent before the window is exposed and the focus has settled could go nowhere.
    QVERIFY(run.window && QTest::qWaitForWindowExposed(run.window));
    QTRY_COMPARE(run.focused(), run.item("username_entry"));
    // The settings button lies one step before the user name in the tab order, so going backwards
    // reaches it with a single key.
    press(run.window, {Qt::Key_Backtab});
    QCOMPARE(object_name(run.focused()), QString("settings_button"));
    press(run.window, {Qt::Key_Space});
    QTRY_VERIFY(run.showing("settings_dialog"));
    // The callers count their Tabs from this field, so the helper ends only when the focus is
    // there.
    QTRY_COMPARE(object_name(run.focused()), QString("api_url_field"));
}

void TestSignInDialogsUi::settings_controls_are_named()
{
    RunningApp run(m_service->base_url());
    open_settings(run);
    QVERIFY2(unnamed_controls(run.window).isEmpty(), qPrintable(unnamed_controls(run.window).join(", ")));
    // The texts are compared exactly: a screen reader user hears these words, and a changed
    // caption has to be changed here too.
    const QList<QPair<const char *, QString>> fields = {
        {"api_url_field", "API URL"},
        {"http_proxy_field", "HTTP Proxy"},
        {"https_proxy_field", "HTTPS Proxy"},
        {"path_database_field", "Datenbank Pfad (csv)"},
        {"path_qrcodes_field", "QRCodes Pfad (csv)"},
        {"settings_cancel", "Abbrechen"},
        {"settings_save", "Speichern"},
    };
    for (const auto &[name, label] : fields)
        QCOMPARE(accessible_name(run.item(name)), label);
}

// The five fields top to bottom, then the buttons left to right, and round
// again; each shows that it has the focus.
void TestSignInDialogsUi::settings_tab_reaches_every_control()
{
    RunningApp run(m_service->base_url());
    open_settings(run);
    // Starts at the second field because the first already has the focus, and ends with the first:
    // seven Tabs close the circle.
    const QStringList order = {"http_proxy_field", "https_proxy_field", "path_database_field",
                               "path_qrcodes_field", "settings_cancel", "settings_save", "api_url_field"};
    for (const QString &name : order) {
        press(run.window, {Qt::Key_Tab});
        QCOMPARE(object_name(run.focused()), name);
        QVERIFY(shows_keyboard_focus(run.focused()));
    }
    // The focus is now on the last entry, api_url_field, so going back starts one before it, at
    // index 5 (settings_save), and ends at index 0. The index is signed, which lets the loop end
    // below zero.
    for (qsizetype i = order.size() - 2; i >= 0; --i) {
        press(run.window, {Qt::Key_Backtab});
        QCOMPARE(object_name(run.focused()), order[i]);
    }
    // Tab moves on and never enters a field's text.
    for (const QString &name : order)
        QVERIFY(!run.item(qPrintable(name))->property("text").toString().contains('\t'));
}

void TestSignInDialogsUi::settings_keys_data()
{
    QTest::addColumn<Keys>("keys");  // pressed in the HTTP proxy field after typing
    QTest::addColumn<bool>("saved");
    // Counted from the HTTP proxy field: HTTPS proxy, database path, QR code path, then
    // "Abbrechen". A fifth Tab reaches "Speichern".
    const Keys to_cancel = {Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Tab};
    const Keys to_save = to_cancel + Keys{Qt::Key_Tab};
    QTest::newRow("Enter in a field") << Keys{Qt::Key_Return} << true;
    QTest::newRow("keypad Enter in a field") << Keys{Qt::Key_Enter} << true;
    QTest::newRow("Enter on Speichern") << to_save + Keys{Qt::Key_Return} << true;
    QTest::newRow("Space on Speichern") << to_save + Keys{Qt::Key_Space} << true;
    QTest::newRow("Escape in a field") << Keys{Qt::Key_Escape} << false;
    QTest::newRow("Escape on Speichern") << to_save + Keys{Qt::Key_Escape} << false;
    QTest::newRow("Enter on Abbrechen") << to_cancel + Keys{Qt::Key_Return} << false;
}

void TestSignInDialogsUi::settings_keys()
{
    QFETCH(Keys, keys);
    QFETCH(bool, saved);
    RunningApp run(m_service->base_url());
    // Read before the dialog opens, as the measure for the cases that must leave the file
    // untouched.
    const QByteArray before = read_bytes(run.dir.file("config.ini"));
    open_settings(run);
    // One Tab from the API URL to the HTTP proxy, where the key lists start.
    press(run.window, {Qt::Key_Tab});
    run.type("http://proxy:3128");
    press(run.window, keys);

    QTRY_VERIFY(!run.showing("settings_dialog"));
    // The keyboard goes on where it was.
    QTRY_COMPARE(object_name(run.focused()), QString("settings_button"));
    // A cancelled dialog has to leave every byte as it was, while a saved one is checked for the
    // whole proxy line, line breaks included.
    const QByteArray after = read_bytes(run.dir.file("config.ini"));
    if (saved)
        QVERIFY2(after.contains("\nhttp = http://proxy:3128\n"), after.constData());
    else
        QCOMPARE(after, before);
    // Opened again, it shows what config.ini holds.
    run.app.open_settings_popup();
    QTRY_VERIFY(run.showing("settings_dialog"));
    // After a cancel the field has to be empty again: the typed text must not live on in the
    // closed dialog.
    QCOMPARE(run.item("http_proxy_field")->property("text").toString(),
             saved ? QString("http://proxy:3128") : QString());
}

void TestSignInDialogsUi::settings_saved_by_click()
{
    RunningApp run(m_service->base_url());
    QVERIFY(run.window && QTest::qWaitForWindowExposed(run.window));
    run.click(run.item("settings_button"));
    QTRY_VERIFY(run.showing("settings_dialog"));
    auto *url = run.item("api_url_field");
    // The dialog sets its first focus by itself; clicking sooner could let that focus arrive late
    // and take the typing away from the clicked field.
    QTRY_VERIFY(url->hasActiveFocus());
    run.click(run.item("http_proxy_field"));
    run.type("http://proxy:3128");
    // The first field still holds the service's address, so the typed text went to the clicked
    // field alone.
    QCOMPARE(url->property("text").toString(), QString::fromStdString(m_service->base_url()));

    run.click(run.item("settings_save"));
    QTRY_VERIFY(!run.showing("settings_dialog"));
    QVERIFY(read_bytes(run.dir.file("config.ini")).contains("\nhttp = http://proxy:3128\n"));
}

void TestSignInDialogsUi::settings_values_read_whole_data()
{
    QTest::addColumn<QSize>("window_size");
    QTest::addColumn<QString>("path");
    const QString long_path = "//server-verwaltung/Freigaben/Bewohnerverwaltung/Standort Nord/datenbank.csv";
    QTest::newRow("short, 1024 x 700") << QSize(1024, 700) << "datenbank.csv";
    QTest::newRow("long, 1024 x 700") << QSize(1024, 700) << long_path;
    QTest::newRow("long, 1920 x 1080") << QSize(1920, 1080) << long_path;
}

// A long path on the shared drive shows whole, the dialog inside the
// window; short values keep the dialog at its width of 450.
void TestSignInDialogsUi::settings_values_read_whole()
{
    QFETCH(QSize, window_size);
    QFETCH(QString, path);
    RunningApp run(m_service->base_url());
    QVERIFY(run.window && QTest::qWaitForWindowExposed(run.window));
    run.window->resize(window_size);
    // Written while the program is already running: the dialog has to read config.ini when it
    // opens, not only at the start.
    write_bytes(run.dir.file("config.ini"), config_ini(QString::fromStdString(m_service->base_url()), path));
    run.app.open_settings_popup();
    QTRY_VERIFY(run.showing("settings_dialog"));

    QQuickItem *field = run.item("path_database_field");
    QCOMPARE(field->property("text").toString(), path);
    // The text can only use the field's width less its padding, so that is what the content is
    // measured against.
    const qreal room = field->width() - field->property("leftPadding").toReal()
                       - field->property("rightPadding").toReal();
    QVERIFY2(field->property("contentWidth").toReal() <= room, qPrintable(QString::number(room)));
    // A popup is a QObject but not a QQuickItem, hence the other type for the lookup.
    auto *dialog = run.item<QObject>("settings_dialog");
    const qreal width = dialog->property("width").toReal();
    QVERIFY(width <= window_size.width());
    // Only "datenbank.csv" with its 13 characters is this short; for the long path the dialog may
    // grow up to the window's width.
    if (path.size() < 20)
        QCOMPARE(width, 450.0);
}

// The prompt opens while someone may be typing at the sign-in: the focus
// sits on "ABBRECHEN", shown, so a stray Enter does not stop the program.
void TestSignInDialogsUi::update_prompt_is_named_and_focused()
{
    // Set before the program starts, so that its start finds 1.1.0 on offer against the installed
    // 1.0.0.
    m_service->set_latest_release("1.1.0");
    RunningApp run(m_service->base_url(), "1.0.0\n");
    QVERIFY(run.window && QTest::qWaitForWindowExposed(run.window));
    QTRY_VERIFY(run.showing("update_dialog"));
    QTRY_COMPARE(object_name(run.focused()), QString("update_cancel"));
    QVERIFY(shows_keyboard_focus(run.focused()));
    QVERIFY2(unnamed_controls(run.window).isEmpty(), qPrintable(unnamed_controls(run.window).join(", ")));
    QCOMPARE(accessible_name(run.item("update_cancel")), QString("ABBRECHEN"));
    QCOMPARE(accessible_name(run.item("update_accept")), QString("UPDATE"));
    QCOMPARE(accessible_name(run.item("update_text")),
             QString("Ein neues Update auf Version 1.1.0 ist verfügbar. Möchten Sie jetzt aktualisieren?"));
}

void TestSignInDialogsUi::update_prompt_keys_data()
{
    QTest::addColumn<Keys>("keys");  // pressed once the prompt has the focus
    QTest::addColumn<bool>("updater_started");
    QTest::newRow("Escape") << Keys{Qt::Key_Escape} << false;
    QTest::newRow("Enter on ABBRECHEN") << Keys{Qt::Key_Return} << false;
    QTest::newRow("Space on ABBRECHEN") << Keys{Qt::Key_Space} << false;
    // A single Tab leads from "ABBRECHEN" to "UPDATE"; this is the one row that agrees to the
    // update.
    QTest::newRow("Tab to UPDATE, Enter") << Keys{Qt::Key_Tab, Qt::Key_Return} << true;
}

void TestSignInDialogsUi::update_prompt_keys()
{
    QFETCH(Keys, keys);
    QFETCH(bool, updater_started);
    m_service->set_latest_release("1.1.0");
    RunningApp run(m_service->base_url(), "1.0.0\n");
    QVERIFY(run.window && QTest::qWaitForWindowExposed(run.window));
    // Until the focus is on the cancel button the keys would go to the sign-in form behind the
    // prompt.
    QTRY_COMPARE(object_name(run.focused()), QString("update_cancel"));
    press(run.window, keys);

    QTRY_VERIFY(!run.showing("update_dialog"));
    // No updater lies in the test's folder: starting it fails and is logged.
    const bool start_failed = LogWatch::instance().records().filter("Fehler beim Starten des Updaters").size() == 1;
    // The logged failure stands for the attempt to start the updater: exactly one record after
    // agreeing, and not one after declining.
    QCOMPARE(start_failed, updater_started);
    // The sign-in goes on where it was.
    QTRY_COMPARE(object_name(run.focused()), QString("username_entry"));
}

QTEST_MAIN(TestSignInDialogsUi)
#include "test_sign_in_dialogs_ui.moc"
