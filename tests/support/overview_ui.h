#pragma once
// What the overview's UI tests share: the dashboard's window in a working
// folder of the test's own, on the overview as after a sign-in, and finding,
// clicking and typing into what it shows.

#include "core/file_job.h"
#include "core/locked_file.h"
#include "main/login_app.h"
#include "overview/card.h"
#include "shell/icons.h"
#include "shell/screen.h"
#include "shell/shared_screen_manager.h"
#include "support/config_ini.h"
#include "support/log_watch.h"
#include "support/scratch_dir.h"

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTest>

#include <memory>

namespace overview_ui {

const QByteArray kRegister = "UUID;Anrede;Vorname;Nachname;Strasse;Hausnummer;Ort;Postleitzahl\r\n"
                             "a1;Frau;Anna;Meier;Lindenweg;12;Quorndel;04711\r\n"
                             "b2;Herr;Bernd;Obermeier;Am Bach;3a;Quorndel;04711\r\n"
                             "c3;Frau;Carla;Schulz;\"Weg; Hof\";7;Nordheim;04712\r\n";

const QByteArray kQrCodes = "UUID;Besitzer;Ausgestellt;UseDate;Status;Abholer\r\n";

// What every test binary of the overview sets up once.
inline void init_test_case()
{
    LogWatch::instance();
    QQuickStyle::setStyle(QStringLiteral("Material"));
    Icons::load_font();
}

// A switch of screens slides for 250 ms; clicks wait until it is over.
inline void settle() { QTest::qWait(350); }

inline QPoint centre(QQuickItem *item)
{
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

// By object name, through the object tree and the item tree (delegates and
// popups hang in the latter only).
inline void find_all(QObject *from, const QString &name, QList<QObject *> &found)
{
    if (from->objectName() == name && !found.contains(from))
        found.append(from);
    for (QObject *child : from->children())
        find_all(child, name, found);
    if (auto *item = qobject_cast<QQuickItem *>(from)) {
        for (QQuickItem *child : item->childItems()) {
            if (child->parent() != from)
                find_all(child, name, found);
        }
    }
}

class OverviewWindow {
public:
    ~OverviewWindow() { close(); }

    // A fresh working folder with res/, the register, the QR code file and
    // config.ini naming both and the service at `url`.
    void prepare(const QByteArray &register_bytes, const QByteArray &qr_bytes = kQrCodes,
                 const QString &url = QStringLiteral("http://127.0.0.1:1"))
    {
        m_dir = std::make_unique<ScratchDir>();
        m_dir->link_res();
        write_bytes(file("datenbank.csv"), register_bytes);
        write_bytes(file("qrcodes.csv"), qr_bytes);
        write_bytes(file("config.ini"), config_ini(url, QStringLiteral("datenbank.csv")));
    }

    // Main.qml in its window, not shown yet, and the sign-in screen built.
    void open_window()
    {
        m_app = std::make_unique<LoginApp>();
        m_engine = std::make_unique<QQmlApplicationEngine>();
        m_engine->setInitialProperties({{"app", QVariant::fromValue(m_app.get())}});
        m_engine->load(Screen::module_view("main/Main.qml"));
        QCOMPARE(m_engine->rootObjects().size(), 1);
        m_window = qobject_cast<QQuickWindow *>(m_engine->rootObjects().first());
        QVERIFY(m_window);
        SharedScreenManager::instance()->set_window(m_window);
        m_app->build();
    }

    // `register_bytes` as the register, and the window of `size` on the
    // overview as after a sign-in, its load applied.
    void open_overview(const QByteArray &register_bytes, QSize size)
    {
        prepare(register_bytes);
        if (QTest::currentTestFailed())
            return;
        open_window();
        if (QTest::currentTestFailed())
            return;
        m_app->initialize_other_screens();  // what a sign-in does
        m_window->setTitle(m_app->title());
        SharedScreenManager::instance()->set_current(QStringLiteral("main_screen"));
        m_window->resize(size);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        QVERIFY(FileJob::wait_for_all());
        QTRY_VERIFY(item("resident_list") && item("resident_list")->isVisible());
        QTRY_COMPARE(m_window->size(), size);
        settle();
    }

    // Takes it down once no file job runs any more, and the folder with it.
    void close()
    {
        QVERIFY(FileJob::wait_for_all());  // none outlives its folder
        SharedScreenManager::instance()->set_window(nullptr);
        m_engine.reset();
        SharedScreenManager::instance()->clear();
        m_app.reset();
        m_window = nullptr;
        m_dir.reset();
        LockedFile::set_lock_wait(FileLock::kDefaultWait);
    }

    QString file(const QString &name) const { return m_dir->file(name); }
    LoginApp &app() const { return *m_app; }
    QQuickWindow *window() const { return m_window; }
    QQuickItem *focused() const { return m_window->activeFocusItem(); }

    // The visible one of that name when there are several (each screen has
    // its own sidebar).
    QObject *object(const char *name) const
    {
        QList<QObject *> found;
        find_all(m_window, QString::fromUtf8(name), found);
        find_all(m_window->contentItem(), QString::fromUtf8(name), found);
        for (QObject *o : found) {
            if (auto *item = qobject_cast<QQuickItem *>(o); item && item->isVisible())
                return o;
        }
        return found.value(0);
    }
    QQuickItem *item(const char *name) const { return qobject_cast<QQuickItem *>(object(name)); }
    // The one of that name inside the named popup.
    QQuickItem *item_in(const char *popup, const char *name) const
    {
        QObject *in = object(popup);
        if (!in)
            return nullptr;
        QList<QObject *> found;
        find_all(in, QString::fromUtf8(name), found);
        return found.size() == 1 ? qobject_cast<QQuickItem *>(found.first()) : nullptr;
    }
    // Whether the named popup is open (none is closed).
    bool opened(const char *name) const
    {
        QObject *popup = object(name);
        return popup && popup->property("opened").toBool();
    }

    QQuickItem *row(int index) const
    {
        QQuickItem *found = nullptr;
        QMetaObject::invokeMethod(item("resident_list"), "itemAtIndex", Q_RETURN_ARG(QQuickItem *, found),
                                  Q_ARG(int, index));
        return found;
    }
    int row_count() const { return item("resident_list")->property("count").toInt(); }
    Card *card(int index) const { return row(index) ? row(index)->findChild<Card *>() : nullptr; }
    // The UUIDs of the rows as shown.
    QStringList shown_uuids() const
    {
        QStringList uuids;
        for (int i = 0; i < row_count(); ++i)
            uuids.append(card(i) ? card(i)->get_selected_data_uuid() : QStringLiteral("?"));
        return uuids;
    }
    // The value of column `column` shown in the row.
    QQuickItem *row_value(int index, int column) const
    {
        QList<QObject *> found;
        if (QQuickItem *at = row(index))
            find_all(at, QStringLiteral("row_value_%1").arg(column), found);
        return found.size() == 1 ? qobject_cast<QQuickItem *>(found.first()) : nullptr;
    }

    void click(QQuickItem *target, Qt::MouseButton button = Qt::LeftButton)
    {
        QVERIFY2(target, "nothing to click");
        QTest::mouseClick(m_window, button, {}, centre(target));
    }
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) { QTest::keyClick(m_window, key, modifiers); }
    // Types ASCII text into the field with the focus.
    void type(const char *text)
    {
        for (const char *c = text; *c; ++c)
            QTest::keyClick(m_window, *c);
    }
    // Replaces the text of the field with the focus.
    void retype(const char *text)
    {
        key(Qt::Key_A, Qt::ControlModifier);
        key(Qt::Key_Backspace);
        type(text);
    }

    // The first named item around the focus, or "-".
    QString focused_name() const
    {
        for (QQuickItem *at = focused(); at; at = at->parentItem()) {
            if (!at->objectName().isEmpty())
                return at->objectName();
        }
        return QStringLiteral("-");
    }
    // Whether the focus is in the item of that name.
    bool focus_in(const char *name) const
    {
        for (QQuickItem *at = focused(); at; at = at->parentItem()) {
            if (at->objectName() == QLatin1String(name))
                return true;
        }
        return false;
    }
    // Tabs on until the focus is in `name`; the names met on the way.
    QStringList tab_to(const char *name, int at_most = 20)
    {
        QStringList met;
        for (int i = 0; i < at_most && !focus_in(name); ++i) {
            key(Qt::Key_Tab);
            met.append(focused_name());
        }
        return met;
    }
    // Tabs on until the focus is back where it was; the names met.
    QStringList tab_round()
    {
        const QString start = focused_name();
        QStringList met;
        do {
            key(Qt::Key_Tab);
            met.append(focused_name());
        } while (met.last() != start && met.size() < 20);
        return met;
    }
    // Whether the shown row `index` is the keyboard's current row, with its
    // outline on screen.
    bool outlined(int index) const
    {
        QQuickItem *at = row(index);
        if (!at || !at->property("keyboardCurrent").toBool())
            return false;
        for (QQuickItem *child : at->childItems()) {
            if (QString::fromLatin1(child->metaObject()->className()).startsWith(QLatin1String("FocusFrame"))
                && child->isVisible())
                return true;
        }
        return false;
    }
    // Tabs into the resident list and moves down to the shown row `index`.
    void focus_list_at(int index)
    {
        tab_to("resident_list");
        QVERIFY(focus_in("resident_list"));
        for (int i = 0; i < index; ++i)
            key(Qt::Key_Down);
        QTRY_VERIFY(outlined(index));
    }

private:
    std::unique_ptr<ScratchDir> m_dir;
    std::unique_ptr<LoginApp> m_app;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QQuickWindow *m_window = nullptr;
};

}  // namespace overview_ui

// Stops the test when the click cannot be made.
#define CLICK(...)                          \
    do {                                    \
        ui.click(__VA_ARGS__);              \
        if (QTest::currentTestFailed())     \
            return;                         \
    } while (false)
