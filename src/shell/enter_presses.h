#pragma once
// Enter presses the focused button as Space does, as on the users' desktop:
// a Return or Enter key on a push button (not a check box, whose Enter
// belongs to its dialog) reaches it as a Space press and release, so the
// button acts by its own handler, whether it acts on press, release or
// click.

#include <QObject>

class QQuickWindow;

class EnterPresses : public QObject {
    Q_OBJECT

public:
    // Watches `window`, whose child it becomes.
    explicit EnterPresses(QQuickWindow *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QQuickWindow *m_window;
};
