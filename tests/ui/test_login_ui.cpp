#include "core/file_job.h"
#include "main/login_app.h"
#include "shell/icons.h"
#include "standin/standin_service.h"
#include "support/config_ini.h"
#include "support/log_watch.h"
#include "support/scratch_dir.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

// Keeps the statically linked QML plugin in the program, so that the main window's imports can be
// resolved.
Q_IMPORT_QML_PLUGIN(DashboardPlugin)

using namespace std::chrono_literals;

namespace {

// Sends one key click per char up to the closing zero, to whichever item has focus. It is meant
// for ASCII: a UTF-8 umlaut would arrive as two separate bytes.
void type_text(QWindow *window, const char *text)
{
    for (const char *c = text; *c; ++c)
        QTest::keyClick(window, *c);
}

// The dashboard's window as main() starts it, in a scratch working folder
// whose config.ini points at the stand-in service.
struct RunningApp {
    // The order matters: the initial properties must be set before load(), and the window is given
    // to the screen manager before build(). If the QML doesn't load, the constructor stops early
    // and leaves window null.
    explicit RunningApp(const std::string &service_url)
        : app(LoginApp::Options{2000ms, QString::fromStdString(service_url)})
    {
        dir.link_res();
        write_bytes(dir.file("config.ini"),
                    config_ini(QString::fromStdString(service_url), "db.csv", "qr.csv"));
        engine->setInitialProperties({{"app", QVariant::fromValue(&app)}});
        engine->load(Screen::module_view("main/Main.qml"));
        window = engine->rootObjects().isEmpty() ? nullptr
                                                 : qobject_cast<QQuickWindow *>(engine->rootObjects().first());
        if (!window)
            return;
        SharedScreenManager::instance()->set_window(window);
        app.build();
        window->setTitle(app.title());
        app.on_start();
        window->show();
    }
    // Background jobs end first, then the engine deletes the window, and only then does the shared
    // manager let go of it. The manager is a singleton, so without the last two calls the next
    // test would inherit this one's window and screens.
    ~RunningApp()
    {
        FileJob::wait_for_all();  // the widening at start never outlives the folder
        engine.reset();
        SharedScreenManager::instance()->set_window(nullptr);
        SharedScreenManager::instance()->clear();
    }

    // Searches the whole object tree by objectName and returns null if the name or the type
    // doesn't match. Dialogs and the snackbar are asked for as QObject, because a Qt Quick popup
    // is not a QQuickItem. window must not be null.
    template <typename T = QQuickItem>
    T *item(const char *name) const
    {
        return window->findChild<T *>(name);
    }

    // Members are built in this order, so the scratch folder exists before LoginApp is
    // constructed. In reverse, the app is destroyed while the folder is still there.
    ScratchDir dir;
    LoginApp app;
    std::unique_ptr<QQmlApplicationEngine> engine = std::make_unique<QQmlApplicationEngine>();
    QQuickWindow *window = nullptr;
};

}  // namespace

// The sign-in screen as a person uses it: type, Tab, Enter.
class TestLoginUi : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup() { m_service.reset(); }
    void sign_in_with_the_keyboard();
    void ctrl_c_copies_nothing_ctrl_v_pastes();
    void settings_dialog_by_keyboard();

private:
    // Other requests may be recorded as well, so only those to the sign-in path count. The result
    // is a copy and doesn't grow with later requests.
    std::vector<standin::Request> sign_ins() const
    {
        std::vector<standin::Request> found;
        for (const auto &r : m_service->requests()) {
            if (r.path == "/api/auth/local")
                found.push_back(r);
        }
        return found;
    }

    std::unique_ptr<standin::Service> m_service;
};

void TestLoginUi::initTestCase()
{
    LogWatch::instance();
    QQuickStyle::setStyle("Material");
    Icons::load_font();
}

void TestLoginUi::init()
{
    m_service = std::make_unique<standin::Service>();
    // A result of 0 or less counts as a failed start.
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
    // The smallest size is the tightest case for the overlap check further down.
    run.window->resize(run.window->minimumSize());

    auto *username = run.item("username_entry");
    auto *password = run.item("password_entry");
    auto *busy = run.item("busy_indicator");
    QVERIFY(username && password && busy);
    QTRY_VERIFY(username->hasActiveFocus());

    type_text(run.window, "anna");
    QTest::keyClick(run.window, Qt::Key_Return);  // leaves the field, signs nothing in
    QVERIFY(!username->hasActiveFocus());
    // Gives a wrongly sent request time to arrive; without the pause the count would be 0 in any
    // case.
    QTest::qWait(100);
    QCOMPARE(sign_ins().size(), size_t(0));

    // Return took the focus away, so it is put back before Tab can be tried from this field.
    username->forceActiveFocus();
    QTest::keyClick(run.window, Qt::Key_Tab);
    QTRY_VERIFY(password->hasActiveFocus());
    type_text(run.window, "geheim");
    // "geheim" must have gone into the password field alone; had Tab failed, this would read
    // "annageheim".
    QCOMPARE(username->property("text").toString(), QString("anna"));
    QTest::keyClick(run.window, Qt::Key_Return);

    QTRY_COMPARE(sign_ins().size(), size_t(1));
    QCOMPARE(sign_ins()[0].body, std::string("identifier=anna&password=geheim"));
    // These checks rely on the 1500 ms delay: the request has been recorded, but its answer is
    // still held back.
    QVERIFY(busy->isVisible());
    QVERIFY(!password->isEnabled());
    // In the lowest window the indicator turns below the form, not over it:
    // what is drawn of each, without the controls' insets.
    const auto drawn = [](QQuickItem *control, const char *part) {
        auto *item = control->property(part).value<QQuickItem *>();
        return item->mapRectToScene(item->boundingRect());
    };
    const QRectF spinner = drawn(busy, "contentItem");
    QVERIFY(!spinner.intersects(drawn(run.item("login_button"), "background")));
    // Not overlapping the button isn't enough, as an indicator pushed below the window's edge
    // would pass that too.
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
    // A known text in the clipboard makes an unwanted copy visible: it would turn "vorher" into
    // "anna".
    QGuiApplication::clipboard()->setText("vorher");

    type_text(run.window, "anna");
    // Without a selection Ctrl+C would have nothing to copy, and the checks below would pass
    // without proving anything.
    QTest::keyClick(run.window, Qt::Key_A, Qt::ControlModifier);  // passes: selects all
    QCOMPARE(username->property("selectedText").toString(), QString("anna"));
    QTest::keyClick(run.window, Qt::Key_C, Qt::ControlModifier);  // consumed
    QCOMPARE(QGuiApplication::clipboard()->text(), QString("vorher"));
    // The variant with Shift must be held back as well.
    QTest::keyClick(run.window, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QString("vorher"));

    // End clears the selection and puts the cursor after "anna", so pasting gives "annavorher".
    // With the text still selected, it would be replaced by "vorher".
    QTest::keyClick(run.window, Qt::Key_End);
    QTest::keyClick(run.window, Qt::Key_V, Qt::ControlModifier);  // passes: pastes
    QCOMPARE(username->property("text").toString(), QString("annavorher"));
}

void TestLoginUi::settings_dialog_by_keyboard()
{
    RunningApp run(m_service->base_url());
    QVERIFY(run.window && QTest::qWaitForWindowExposed(run.window));
    auto *cog = run.item("settings_button");
    QVERIFY(cog);
    QTest::mouseClick(run.window, Qt::LeftButton, {}, cog->mapToScene(QPointF(cog->width() / 2, cog->height() / 2)).toPoint());

    // The dialog may not exist yet, so it is looked up on each try and tested for null before its
    // property is read.
    QTRY_VERIFY(run.item<QObject>("settings_dialog") && run.item<QObject>("settings_dialog")->property("visible").toBool());
    auto *url = run.item("api_url_field");
    auto *http = run.item("http_proxy_field");
    QTRY_VERIFY(url->hasActiveFocus());
    QTest::keyClick(run.window, Qt::Key_Tab);
    QTRY_VERIFY(http->hasActiveFocus());
    type_text(run.window, "http://proxy:3128");
    // The URL field still holds the value from config.ini, so the proxy text went only into the
    // field reached by Tab.
    QCOMPARE(url->property("text").toString(), QString::fromStdString(m_service->base_url()));

    auto *save = run.item("settings_save");
    QTest::mouseClick(run.window, Qt::LeftButton, {}, save->mapToScene(QPointF(save->width() / 2, save->height() / 2)).toPoint());
    QTRY_VERIFY(!run.item<QObject>("settings_dialog")->property("visible").toBool());
    // The line breaks on both sides pin down a complete line: a key that merely ends in "http" or
    // a longer value would not match.
    QVERIFY(read_bytes(run.dir.file("config.ini")).contains("\nhttp = http://proxy:3128\n"));
}

QTEST_MAIN(TestLoginUi)
#include "test_login_ui.moc"
