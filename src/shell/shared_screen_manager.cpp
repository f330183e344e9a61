#include "shell/shared_screen_manager.h"

#include "core/app_config.h"
#include "shell/enter_presses.h"
#include "shell/focus_return.h"

#include <QTextStream>

SharedScreenManager::SharedScreenManager() = default;

SharedScreenManager *SharedScreenManager::instance()
{
    static SharedScreenManager *manager = [] {
        auto *m = new SharedScreenManager();
        m->read_snapshot();
        return m;
    }();
    return manager;
}

SharedScreenManager *SharedScreenManager::create(QQmlEngine *, QJSEngine *)
{
    SharedScreenManager *m = instance();
    // The QML engine would otherwise own what create() returns and delete it with itself.
    QQmlEngine::setObjectOwnership(m, QQmlEngine::CppOwnership);
    return m;
}

void SharedScreenManager::read_snapshot()
{
    try {
        m_config = app_config::read();
    } catch (const std::exception &e) {
        // The start reports an unreadable config.ini when it reads it for the
        // sign-in form; the snapshot just stays empty.
        m_config = IniFile();
        QTextStream(stdout) << "config.ini nicht lesbar: " << e.what() << Qt::endl;
    }
}

void SharedScreenManager::add_screen(Screen *screen)
{
    // The parent link hands the screen over to this object. Of two screens with one name,
    // get_screen finds the one added first.
    screen->setParent(this);
    m_screens.append(screen);
    // The first screen is shown at once, without a slide.
    const bool first = m_screens.size() == 1;
    if (first)
        m_current = screen->name();
    emit screensChanged();
    if (first) {
        emit currentChanged();
        screen->on_enter();
    }
}

bool SharedScreenManager::has_screen(const QString &name) const { return get_screen(name) != nullptr; }

Screen *SharedScreenManager::get_screen(const QString &name) const
{
    for (Screen *s : m_screens) {
        if (s->name() == name)
            return s;
    }
    return nullptr;
}

void SharedScreenManager::set_window(QWindow *window)
{
    m_window = window;
    auto *quick = qobject_cast<QQuickWindow *>(window);
    if (quick && !quick->findChild<FocusReturn *>(QString(), Qt::FindDirectChildrenOnly)) {
        new FocusReturn(quick);
        new EnterPresses(quick);
    }
}

void SharedScreenManager::set_current(const QString &name)
{
    Screen *screen = get_screen(name);
    if (!screen)
        throw ScreenError("No Screen with name \"" + name.toStdString() + "\".");
    // An unknown name has thrown by now with nothing changed. The name already shown neither
    // signals nor enters its screen again.
    if (name == m_current)
        return;
    m_current = name;
    emit currentChanged();
    screen->on_enter();
}

void SharedScreenManager::set_transition_direction(const QString &direction)
{
    if (direction == m_direction)
        return;
    m_direction = direction;
    emit transitionDirectionChanged();
}

void SharedScreenManager::clear()
{
    // The copy holds the pointers until listeners have seen the empty list; only then are the
    // screens deleted.
    const QList<Screen *> old = m_screens;
    m_screens.clear();
    m_current.clear();
    m_direction = QStringLiteral("left");
    emit screensChanged();
    emit currentChanged();
    qDeleteAll(old);
}
