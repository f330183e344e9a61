#pragma once
// What the record screen's UI tests share: a blank overview for the screen
// to go back to, and finding items and open dialogs in the scene.

#include "shell/screen.h"

#include <QList>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QUrl>

class BlankOverview : public Screen {
public:
    BlankOverview() : Screen("main_screen", QUrl()) {}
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
