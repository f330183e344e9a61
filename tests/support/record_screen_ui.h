#pragma once
// What the record screen's UI tests share: the dashboard's window with the
// record screen (and a blank overview to go back to), and finding items and
// open dialogs in the scene.

#include "core/file_job.h"
#include "data/database_file.h"
#include "main/login_app.h"
#include "record/datensatz_screen.h"
#include "shell/screen.h"
#include "shell/shared_screen_manager.h"

#include <QList>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QTest>
#include <QUrl>

#include <memory>

class BlankOverview : public Screen {
public:
    BlankOverview() : Screen("main_screen", QUrl()) {}
};

// The window as the dashboard opens it, with the record screen added and its
// first loads done, in the current working folder.
class RecordScreenWindow {
public:
    // Opens and shows it; see QTest::currentTestFailed() afterwards.
    void open()
    {
        m_app = std::make_unique<LoginApp>();
        m_engine = std::make_unique<QQmlApplicationEngine>();
        m_engine->setInitialProperties({{"app", QVariant::fromValue(m_app.get())}});
        m_engine->load(Screen::module_view("main/Main.qml"));
        QCOMPARE(m_engine->rootObjects().size(), 1);
        m_window = qobject_cast<QQuickWindow *>(m_engine->rootObjects().first());
        QVERIFY(m_window);
        SharedScreenManager *sm = SharedScreenManager::instance();
        sm->set_window(m_window);
        m_app->build();
        sm->add_screen(new BlankOverview());
        m_screen = new DatensatzScreen();
        sm->add_screen(m_screen);
        QVERIFY(FileJob::wait_for_all());  // the screen's first loads
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
    }

    // Takes it down once no file job runs any more.
    void close()
    {
        QVERIFY(FileJob::wait_for_all());  // none outlives its folder
        SharedScreenManager::instance()->set_window(nullptr);
        m_engine.reset();
        SharedScreenManager::instance()->clear();
        m_app.reset();
        m_window = nullptr;
        m_screen = nullptr;
    }

    // What the overview's double click does: hands `record` over, then the
    // record screen slides in; returns once it stands still.
    void show_record(const database_file::Record &record)
    {
        QVERIFY(QMetaObject::invokeMethod(m_screen, "update_details", Q_ARG(database_file::Record, record)));
        QVERIFY(FileJob::wait_for_all());  // the codes' load
        SharedScreenManager::instance()->set_current("datensatz_screen");
        QTest::qWait(300);  // the slide, 250 ms
        QQuickItem *bar = nullptr;
        QTRY_VERIFY((bar = find("top_bar")) && bar->mapToScene({0, 0}).x() == 0.0);
    }

    // The first item of that name in the window, open dialogs included.
    QQuickItem *find(const QString &name) const;

    // A left click in the middle of `target`.
    void click(QQuickItem *target) const
    {
        QVERIFY(target);
        QTest::mouseClick(m_window, Qt::LeftButton, Qt::NoModifier,
                          target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint());
    }

    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) const
    {
        QTest::keyClick(m_window, key, modifiers);
    }

    // The item that has the keyboard focus.
    QQuickItem *focused() const { return m_window->activeFocusItem(); }

    QQuickWindow *window() const { return m_window; }
    DatensatzScreen *screen() const { return m_screen; }

private:
    std::unique_ptr<LoginApp> m_app;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QQuickWindow *m_window = nullptr;
    DatensatzScreen *m_screen = nullptr;
};

// Every item under `root` in the item tree, in order: the cards and rows
// that views create are items without a QObject parent.
inline QList<QQuickItem *> items_under(QQuickItem *root)
{
    QList<QQuickItem *> out;
    for (QQuickItem *child : root->childItems()) {
        out.append(child);
        out += items_under(child);
    }
    return out;
}

inline QList<QQuickItem *> items_named(QQuickItem *root, const QString &name)
{
    QList<QQuickItem *> out;
    for (QQuickItem *each : items_under(root)) {
        if (each->objectName() == name)
            out.append(each);
    }
    return out;
}

inline QQuickItem *item_named(QQuickItem *root, const QString &name) { return items_named(root, name).value(0); }

// The open dialogs of that name, oldest first.
inline QList<QObject *> open_popups(QQuickWindow *window, const QString &name)
{
    QList<QObject *> open;
    for (QQuickItem *each : items_under(window->contentItem())) {
        QObject *popup = each->parent();
        if (popup && popup->inherits("QQuickPopup") && popup->objectName() == name
            && popup->property("opened").toBool() && !open.contains(popup))
            open.append(popup);
    }
    return open;
}

inline QObject *open_popup(QQuickWindow *window, const QString &name) { return open_popups(window, name).value(0); }

inline QQuickItem *RecordScreenWindow::find(const QString &name) const
{
    return item_named(m_window->contentItem(), name);
}

// The popup an item stands in; null outside popups.
inline QObject *popup_of(QQuickItem *item)
{
    for (QQuickItem *each = item; each; each = each->parentItem()) {
        if (each->parent() && each->parent()->inherits("QQuickPopup"))
            return each->parent();
    }
    return nullptr;
}
