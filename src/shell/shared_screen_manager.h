#pragma once
// The one screen manager of the process: it holds the screens by name and the
// name of the shown one. Every construction yields the same instance. It also
// keeps the configuration snapshot read once when it is first made.

#include "core/config_file.h"
#include "shell/screen.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QWindow>
#include <stdexcept>

// A switch to a screen that does not exist.
class ScreenError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class SharedScreenManager : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString current READ current NOTIFY currentChanged)
    Q_PROPERTY(QList<Screen *> screens READ screens NOTIFY screensChanged)
    // "left": the new screen comes in from the right; "right": from the left.
    Q_PROPERTY(QString transition_direction READ transition_direction WRITE set_transition_direction
                   NOTIFY transitionDirectionChanged)

public:
    static SharedScreenManager *instance();
    // For QML: the same instance, owned by C++.
    static SharedScreenManager *create(QQmlEngine *, QJSEngine *);

    // Takes ownership. The first screen added becomes the shown one at once
    // and is entered.
    void add_screen(Screen *screen);
    bool has_screen(const QString &name) const;
    // The screen of that name, or null.
    Screen *get_screen(const QString &name) const;

    QString current() const { return m_current; }
    // Shows the named screen and enters it; throws ScreenError when there is
    // no screen of that name.
    void set_current(const QString &name);

    QList<Screen *> screens() const { return m_screens; }

    QString transition_direction() const { return m_direction; }
    void set_transition_direction(const QString &direction);

    // The window the screens are shown in (none in tests without a window).
    // A Quick window gets the focus back from its popups as it went (see
    // FocusReturn).
    QWindow *window() const { return m_window; }
    void set_window(QWindow *window);

    // The configuration snapshot, read from config.ini once: empty when there
    // was no file, or one that could not be read.
    IniFile &config() { return m_config; }
    // Reads the snapshot anew; used once at start.
    void read_snapshot();

    // Forgets every screen (a new run within one process, as in tests).
    void clear();

    // A short message at the bottom of the window, for any screen.
    Q_INVOKABLE void show_snackbar(const QString &text) { emit snackbarRequested(text); }

signals:
    void snackbarRequested(const QString &text);
    void currentChanged();
    void screensChanged();
    void transitionDirectionChanged();

private:
    SharedScreenManager();

    QList<Screen *> m_screens;
    QString m_current;
    QString m_direction = QStringLiteral("left");
    QPointer<QWindow> m_window;
    IniFile m_config;
};
