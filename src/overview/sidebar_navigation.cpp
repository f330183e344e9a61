#include "overview/sidebar_navigation.h"

#include "core/console.h"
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
    sm->set_current(name);
}
