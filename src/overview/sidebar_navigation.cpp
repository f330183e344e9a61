#include "overview/sidebar_navigation.h"

#include "core/console.h"
#include "core/error_log.h"
#include "shell/shared_screen_manager.h"

#include <QQmlEngine>

SidebarNavigation *SidebarNavigation::create(QQmlEngine *, QJSEngine *)
{
    static SidebarNavigation *navigation = new SidebarNavigation();
    QQmlEngine::setObjectOwnership(navigation, QQmlEngine::CppOwnership);
    return navigation;
}

void SidebarNavigation::change_screen(const QString &name)
{
    SharedScreenManager *sm = SharedScreenManager::instance();
    if (!sm->has_screen(name)) {
        console::line(QStringLiteral("Screen ") + name + QStringLiteral(" nicht gefunden."));
        return;
    }
    try {
        sm->set_current(name);
    } catch (const std::exception &e) {
        // A screen's entry that fails (an unreadable window size, say) must
        // not take the window down with the button press.
        error_log::error(QStringLiteral("Fehler beim Wechseln des Bildschirms: %s"), QString::fromUtf8(e.what()));
    }
}
