/*
 * Runs the one shared SharedScreenManager through registering and switching screens, and through
 * the single window resize that config.ini can ask for. The resize tests keep a fixed order: write
 * config.ini into a scratch folder, read the snapshot, hand over a window, then add screens,
 * because entering a ResizableScreen is what triggers the resize. They then check both the
 * window's size and the bytes left in the file. The manager outlives each test, so screens are
 * cleared and the window is detached at the end.
 */
#include "core/app_config.h"
#include "core/config_file.h"
#include "shell/resizable_screen.h"
#include "shell/shared_screen_manager.h"
#include "support/scratch_dir.h"

#include <QGuiApplication>
#include <QTest>
#include <QWindow>

namespace {

// Replaces on_enter with a counter, so a test can tell a screen that was entered from one that was
// only added.
class CountingScreen : public Screen {
public:
    explicit CountingScreen(const QString &name) : Screen(name, QUrl()) {}
    void on_enter() override { ++entries; }
    int entries = 0;
};

}  // namespace

class TestScreenManager : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this after each test function and each data row, so the next add_screen again
    // meets an empty manager and enters its screen at once.
    void cleanup() { SharedScreenManager::instance()->clear(); }
    void one_instance();
    void screens_by_name();
    void one_time_resize_data();
    void one_time_resize();
    void resize_happens_once_and_keeps_other_keys();
    void unreadable_size_fails_without_change();
};

void TestScreenManager::one_instance()
{
    QCOMPARE(SharedScreenManager::instance(), SharedScreenManager::instance());
    QCOMPARE(SharedScreenManager::create(nullptr, nullptr), SharedScreenManager::instance());
}

void TestScreenManager::screens_by_name()
{
    SharedScreenManager *sm = SharedScreenManager::instance();
    auto *login = new CountingScreen("login_screen");
    auto *main = new CountingScreen("main_screen");

    sm->add_screen(login);
    QCOMPARE(sm->current(), QString("login_screen"));  // the first is shown at once
    QCOMPARE(login->entries, 1);
    sm->add_screen(main);
    QCOMPARE(sm->current(), QString("login_screen"));
    QCOMPARE(main->entries, 0);

    QVERIFY(sm->has_screen("main_screen"));
    QVERIFY(!sm->has_screen("statistik_screen"));
    QCOMPARE(sm->get_screen("main_screen"), main);
    // An unknown name gives nullptr here, whereas set_current throws for one.
    QCOMPARE(sm->get_screen("nope"), nullptr);

    sm->set_current("main_screen");
    QCOMPARE(sm->current(), QString("main_screen"));
    QCOMPARE(main->entries, 1);

    try {
        sm->set_current("datensatz_screen");
        QFAIL("no error for a missing screen");
    } catch (const ScreenError &e) {
        QCOMPARE(QString(e.what()), QString("No Screen with name \"datensatz_screen\"."));
    }
    // The failed switch must leave the earlier screen current.
    QCOMPARE(sm->current(), QString("main_screen"));

    QCOMPARE(sm->transition_direction(), QString("left"));
    sm->set_transition_direction("right");
    QCOMPARE(sm->transition_direction(), QString("right"));
}

void TestScreenManager::one_time_resize_data()
{
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<QSize>("size");  // invalid: the window keeps its size
    // When false, config.ini must stay byte for byte as it was.
    QTest::addColumn<bool>("written");

    const QByteArray rest = "width = 1280\nheight = 800\n";
    QTest::newRow("False") << "[WINDOW]\nsize_set = False\n" + rest << QSize(1280, 800) << true;
    QTest::newRow("lower-case false") << "[WINDOW]\nsize_set = false\n" + rest << QSize(1280, 800) << true;
    QTest::newRow("True") << "[WINDOW]\nsize_set = True\n" + rest << QSize() << false;
    QTest::newRow("yes") << "[WINDOW]\nsize_set = yes\n" + rest << QSize() << false;
    // Width and height alone ask for nothing; without size_set the window stays at 640 x 480.
    QTest::newRow("no key") << "[WINDOW]\n" + rest << QSize() << false;
    QTest::newRow("no section") << QByteArray("[API]\nurl = x\n") << QSize() << false;
    // Empty bytes stand for a file that is never created.
    QTest::newRow("no file") << QByteArray() << QSize() << false;
}

void TestScreenManager::one_time_resize()
{
    QFETCH(QByteArray, config);
    QFETCH(QSize, size);
    QFETCH(bool, written);
    ScratchDir dir;
    if (!config.isEmpty())
        write_bytes(dir.file("config.ini"), config);

    SharedScreenManager *sm = SharedScreenManager::instance();
    sm->read_snapshot();
    QWindow window;
    window.resize(640, 480);
    sm->set_window(&window);
    auto *screen = new ResizableScreen("main_screen", QUrl());
    sm->add_screen(screen);  // entered as the first screen

    QCOMPARE(window.size(), size.isValid() ? size : QSize(640, 480));
    if (written)
        QCOMPARE(app_config::read().value("WINDOW", "size_set").value_or(""), QString("True"));
    else
        QCOMPARE(read_bytes(dir.file("config.ini")), config);
    // The manager must let go of the window before this local object is destroyed, which happens
    // ahead of cleanup().
    sm->set_window(nullptr);
}

void TestScreenManager::resize_happens_once_and_keeps_other_keys()
{
    ScratchDir dir;
    write_bytes(dir.file("config.ini"), "[WINDOW]\nwidth = 1280\nheight = 800\nsize_set = False\n");
    SharedScreenManager *sm = SharedScreenManager::instance();
    sm->read_snapshot();
    QWindow window;
    sm->set_window(&window);

    // What another writer (the sign-in) put there after the snapshot was read.
    IniFile now = app_config::read();
    // Writing the snapshot back would lose this key; it survives only if the resize changes
    // size_set in the file's present content.
    now.set("USER", "firstname", "Anna");
    app_config::write(now);

    // Takes the place of first screen, so adding the resizable ones does not enter them yet.
    sm->add_screen(new CountingScreen("login_screen"));
    sm->add_screen(new ResizableScreen("main_screen", QUrl()));
    sm->add_screen(new ResizableScreen("statistik_screen", QUrl()));
    sm->set_current("main_screen");
    QCOMPARE(window.size(), QSize(1280, 800));
    QCOMPARE(read_bytes(dir.file("config.ini")),
             QByteArray("[WINDOW]\nwidth = 1280\nheight = 800\nsize_set = True\n\n[USER]\nfirstname = Anna\n\n"));

    // Stands for a size chosen by the user: entering either resizable screen later must not bring
    // back 1280 x 800.
    window.resize(500, 400);
    sm->set_current("statistik_screen");
    sm->set_current("main_screen");
    QCOMPARE(window.size(), QSize(500, 400));
    sm->set_window(nullptr);
}

void TestScreenManager::unreadable_size_fails_without_change()
{
    ScratchDir dir;
    const QByteArray config = "[WINDOW]\nwidth = wide\nheight = 800\nsize_set = False\n";
    write_bytes(dir.file("config.ini"), config);
    SharedScreenManager *sm = SharedScreenManager::instance();
    sm->read_snapshot();
    QWindow window;
    window.resize(640, 480);
    sm->set_window(&window);
    // Entered first, so the error arises in set_current below and not already in add_screen.
    sm->add_screen(new CountingScreen("login_screen"));
    sm->add_screen(new ResizableScreen("main_screen", QUrl()));

    QVERIFY_THROWS_EXCEPTION(ConfigError, sm->set_current("main_screen"));
    // The readable height of 800 must not be applied on its own, and size_set stays False in the
    // file.
    QCOMPARE(window.size(), QSize(640, 480));
    QCOMPARE(read_bytes(dir.file("config.ini")), config);
    sm->set_window(nullptr);
}

QTEST_MAIN(TestScreenManager)
#include "test_screen_manager.moc"
