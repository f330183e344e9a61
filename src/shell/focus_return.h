#pragma once
// The keyboard focus given back as it went. When a dialog or menu closes, or
// a control that rested disabled (while its action ran) is enabled again, Qt
// gives the focus back to the control that had it without counting it as the
// keyboard's, so a control reached by Tab would stand there without its
// outline until the next Tab. When a key sent the focus away (opened the
// dialog, started the action), the control gets it back as the keyboard's,
// outline and all; after the mouse, as before. The same holds for a control
// that the program gives the focus to after a key: a screen shown by Enter
// shows where the keyboard goes on.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>

class FocusReturn : public QObject {
    Q_OBJECT

public:
    // Watches `window`, whose child it becomes.
    explicit FocusReturn(QQuickWindow *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void focus_moved();

    struct Left {
        QPointer<QQuickItem> item;  // where the focus was
        bool by_keyboard;           // whether a key sent the focus away
    };

    QQuickWindow *m_window;
    QPointer<QQuickItem> m_focus;  // the focus as last seen
    bool m_key_last = false;       // whether the latest press was a key's
    QList<Left> m_left;            // the latest last
};
