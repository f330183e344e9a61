#pragma once
// Drives the dashboard's window as a person does, through the items'
// object names, and saves the whole X screen (window manager included) once
// the window has come to rest. A step that cannot be made is reported and
// counted; the tour goes on with the next.

#include <QList>
#include <QObject>
#include <QString>
#include <functional>

class QQuickItem;
class QQuickWindow;

class Tour {
public:
    Tour(QQuickWindow *window, const QString &out_dir);

    // The item of that name, the visible one first (every screen has its own
    // sidebar); popups' items hang in the item tree only, so it is searched.
    QQuickItem *item(const QString &name) const;
    QList<QQuickItem *> items(const QString &name) const;
    // The first visible item under `root` whose text is `text`.
    QQuickItem *item_with_text(QQuickItem *root, const QString &text) const;
    // Whether a popup of that name is open; showing also while it fades
    // out, when its dimmed overlay still takes the clicks.
    bool opened(const QString &name) const;
    bool showing(const QString &name) const;

    // Runs the event loop until `condition` holds; false, and a report of
    // `what`, when it does not within the time.
    bool wait_for(const std::function<bool()> &condition, const QString &what, int timeout_ms = 15000);
    // Clicks the middle of the named item (false when it is not there).
    bool click(const QString &name, Qt::MouseButton button = Qt::LeftButton);
    bool click(QQuickItem *target, Qt::MouseButton button = Qt::LeftButton);
    bool double_click(QQuickItem *target);
    // Sets a text field's text, as typing would leave it.
    bool set_text(const QString &name, const QString &text);
    // Points at the item's middle, as a hover does.
    bool hover(QQuickItem *target);

    // Presses a key on the window, where the focus is.
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // Whether a visible item of that name has the keyboard focus.
    bool focused(const QString &name) const;
    // Presses Tab until the named item has the focus, at most `max` times;
    // false, and a report, when it never gets it.
    bool tab_to(const QString &name, int max = 20);

    // Waits until the file work is done and no frame has been drawn for a
    // moment, then saves the screen as <NN>-<name>.png.
    void shoot(const QString &name);
    // The same while file work runs: only the frames of a moment are waited
    // for.
    void shoot_busy(const QString &name);

    // Notes a step that could not be made.
    void fail(const QString &what);
    int failures() const { return m_failures; }
    int shots() const { return m_shot; }

private:
    QObject *popup(const QString &name, const char *state) const;
    void wait_for_frames(int quiet_ms, int at_most_ms);
    void save(const QString &name);

    QQuickWindow *m_window;
    QString m_out_dir;
    int m_shot = 0;
    int m_failures = 0;
};
