#pragma once
// The overview screen, "main_screen": the sidebar, the search bar with the
// add button, and the resident list. Every entry reloads the list, so that
// changes from the record screen and from other workstations show on the way
// back. MainScreenView.qml draws it.

#include "overview/rv.h"
#include "shell/resizable_screen.h"

#include <QPointer>
#include <QString>

class AddEntryPopup;


class MainScreen : public ResizableScreen {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the application after sign-in")
    // None when the construction failed; the screen then stays empty.
    Q_PROPERTY(RV *rv READ rv CONSTANT)
    // Set at each entry; the window's own title stays the program's name.
    Q_PROPERTY(QString title READ title NOTIFY titleChanged)
    Q_PROPERTY(int search_bar_height READ search_bar_height CONSTANT)

public:
    explicit MainScreen(QObject *parent = nullptr);

    void on_enter() override;
    // Reloads the resident list.
    Q_INVOKABLE void lade_datenbank_daten();
    // The add button: a new add dialog for the list.
    Q_INVOKABLE void open_popup();
    // Starts the QR status worker on its own thread, at most once per
    // process; called once the sign-in has stored the token.
    void start_update_thread();

    RV *rv() const { return m_rv; }
    QString title() const { return m_title; }
    int search_bar_height() const { return search_bar_height_for(os_name()); }

    // "Darwin" on macOS, "Windows", "Linux", or the kernel's own name.
    static QString os_name();
    // 110 on "Darwin", 60 elsewhere.
    static int search_bar_height_for(const QString &os_name);

    static bool update_thread_started() { return s_update_thread_started; }

signals:
    void titleChanged();
    void popupOpened(AddEntryPopup *popup);

private:
    static inline bool s_update_thread_started = false;
    QPointer<RV> m_rv;
    QString m_title;
};
