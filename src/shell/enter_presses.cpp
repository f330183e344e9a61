#include "shell/enter_presses.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>

namespace {

bool is_enter(const QKeyEvent *key)
{
    return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
           && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

bool is_push_button(const QQuickItem *item)
{
    return item && item->inherits("QQuickAbstractButton") && !item->property("checkable").toBool();
}

}  // namespace

EnterPresses::EnterPresses(QQuickWindow *window) : QObject(window), m_window(window)
{
    window->installEventFilter(this);
}

bool EnterPresses::eventFilter(QObject *, QEvent *event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    if (!is_enter(key) || !is_push_button(m_window->activeFocusItem()))
        return false;
    // The whole press on the key's press; its release and repeats are spent.
    if (event->type() == QEvent::KeyPress && !key->isAutoRepeat()) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        QCoreApplication::sendEvent(m_window, &press);
        QCoreApplication::sendEvent(m_window, &release);
    }
    return true;
}
