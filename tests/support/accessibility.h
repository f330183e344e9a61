#pragma once
// What a screen reader gets of the window, for the UI tests: the controls on
// screen that it would announce without a name, and one item's name and role.
//
// Qt Quick gives its controls their roles only while a reader listens, which
// the offscreen platform never reports; QAccessible::setActive(true) tells
// the controls made so far, so each query below calls it first. Qt publishes
// a button's, check box's or menu item's text as its name only while a reader
// listens too; these helpers take that text where no name was set, as the
// reader will get it.

#include <QAccessible>
#include <QAccessibleInterface>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QStringList>
#include <QTest>

// Any warning (QML's among them) fails the running test; call it in init().
inline void fail_on_any_warning() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }

// The roles of the things a person acts on, each of which needs a name.
inline bool is_control_role(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::EditableText:
    case QAccessible::ComboBox:
    case QAccessible::List:
    case QAccessible::ListItem:
    case QAccessible::MenuItem:
    case QAccessible::PageTab:
    case QAccessible::Link:
    case QAccessible::Slider:
    case QAccessible::SpinBox:
        return true;
    default:
        return false;
    }
}

inline QAccessibleInterface *accessible(QQuickItem *item)
{
    QAccessible::setActive(true);
    return item ? QAccessible::queryAccessibleInterface(item) : nullptr;
}

inline QAccessible::Role accessible_role(QQuickItem *item)
{
    QAccessibleInterface *iface = accessible(item);
    return iface ? iface->role() : QAccessible::NoRole;
}

// The name a reader announces: the one set, else the text of a button, box,
// menu item or label.
inline QString accessible_name(QQuickItem *item)
{
    QAccessibleInterface *iface = accessible(item);
    if (!iface)
        return QString();
    const QString name = iface->text(QAccessible::Name);
    if (!name.isEmpty())
        return name;
    switch (iface->role()) {
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::MenuItem:
    case QAccessible::PageTab:
    case QAccessible::StaticText:
        return item->property("text").toString().remove(QLatin1Char('&'));
    default:
        return QString();
    }
}

inline void collect_unnamed(QQuickItem *item, QStringList &out)
{
    if (!item->isVisible() || item->opacity() == 0.0)
        return;
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(item);
    if (iface && is_control_role(iface->role()) && accessible_name(item).trimmed().isEmpty())
        out.append(QStringLiteral("%1 \"%2\" (role %3)")
                       .arg(QString::fromLatin1(item->metaObject()->className()), item->objectName())
                       .arg(int(iface->role())));
    for (QQuickItem *child : item->childItems())
        collect_unnamed(child, out);
}

// "<class> \"<objectName>\" (role <n>)" for each control on screen without
// a name; open popups are included, as their items hang under the overlay.
inline QStringList unnamed_controls(QQuickWindow *window)
{
    QAccessible::setActive(true);
    QStringList out;
    collect_unnamed(window->contentItem(), out);
    return out;
}
