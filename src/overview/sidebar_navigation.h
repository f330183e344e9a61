#pragma once
// What the sidebar's buttons do: switch the shared screen manager to a
// screen by name. Sidebar.qml draws the bar.

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

class SidebarNavigation : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    static SidebarNavigation *create(QQmlEngine *, QJSEngine *);

    // Shows the named screen; a screen that does not exist (its creation
    // failed at sign-in) gives a console line and nothing else. A failure of
    // the screen's entry is logged.
    Q_INVOKABLE static void change_screen(const QString &name);

private:
    SidebarNavigation() = default;
};
