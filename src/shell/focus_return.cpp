#include "shell/focus_return.h"

#include <QEvent>

namespace {

// The popup an item stands in; null outside popups.
QObject *popup_of(QQuickItem *item)
{
    for (; item; item = item->parentItem()) {
        if (item->parent() && item->parent()->inherits("QQuickPopup"))
            return item->parent();
    }
    return nullptr;
}

// Only controls draw the keyboard's focus, by its reason.
void show_as_keyboards(QQuickItem *item)
{
    const QVariant shown = item->property("visualFocus");
    if (shown.isValid() && !shown.toBool())
        item->setProperty("focusReason", QVariant::fromValue(Qt::TabFocusReason));
}

}  // namespace

FocusReturn::FocusReturn(QQuickWindow *window) : QObject(window), m_window(window)
{
    window->installEventFilter(this);
    connect(window, &QQuickWindow::activeFocusItemChanged, this, &FocusReturn::focus_moved);
}

bool FocusReturn::eventFilter(QObject *, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
        m_key_last = true;
        break;
    case QEvent::MouseButtonPress:
    case QEvent::TouchBegin:
        m_key_last = false;
        break;
    default:
        break;
    }
    return false;
}

void FocusReturn::focus_moved()
{
    QQuickItem *before = m_focus;
    QQuickItem *now = m_window->activeFocusItem();
    m_focus = now;
    if (!now)
        return;
    QObject *popup = popup_of(now);
    // Taken by a popup, or fallen back to the enclosing scope (the window's
    // root while a popup closes, a dialog while its control rests disabled).
    if (before && ((popup && popup != popup_of(before)) || now->isAncestorOf(before))) {
        m_left.append({before, m_key_last});
        return;
    }
    bool returned = false;
    for (qsizetype i = m_left.size() - 1; i >= 0; --i) {
        if (m_left[i].item != now)
            continue;
        if (m_left[i].by_keyboard)
            show_as_keyboards(now);
        m_left.resize(i);
        returned = true;
        break;
    }
    // Given by the program after a key, as a screen shown by Enter gives it
    // to its first control: the keyboard's too.
    if (!returned && m_key_last && now->property("focusReason").value<Qt::FocusReason>() == Qt::OtherFocusReason)
        show_as_keyboards(now);
    if (!popup)
        m_left.clear();  // no popup holds the focus any more
}
