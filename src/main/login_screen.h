#pragma once
// The sign-in screen: user name, password, the "remember" box. It holds the
// form's state; LoginScreenView.qml draws it.

#include "shell/screen.h"

#include <QString>

class LoginScreen : public Screen {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the application")
    Q_PROPERTY(QString username READ username WRITE set_username NOTIFY usernameChanged)
    Q_PROPERTY(QString password READ password WRITE set_password NOTIFY passwordChanged)
    Q_PROPERTY(bool remember READ remember WRITE set_remember NOTIFY rememberChanged)
    // The field that should have the keyboard focus: "username" or "password".
    Q_PROPERTY(QString focus_field READ focus_field NOTIFY focusRequested)
    // A sign-in is under way: the form is disabled meanwhile.
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(QUrl logo READ logo CONSTANT)

public:
    // Sets the box from config.ini's remember state (unchecked when that
    // cannot be read).
    explicit LoginScreen(QObject *parent = nullptr);

    void on_enter() override;

    // Stores the remember state and the user name (empty when not remembered)
    // in config.ini. Throws ConfigError or FileError.
    void remember_username(bool remember, const QString &username);
    // The remembered user name, or an empty text. Throws ConfigError.
    QString load_username() const;

    QString username() const { return m_username; }
    void set_username(const QString &text);
    QString password() const { return m_password; }
    void set_password(const QString &text);
    bool remember() const { return m_remember; }
    void set_remember(bool on);
    QString focus_field() const { return m_focus; }
    void request_focus(const QString &field);
    bool busy() const { return m_busy; }
    // res/img/logo.png of the working folder.
    QUrl logo() const;
    void set_busy(bool busy);

    // "Anmelden" pressed or Enter in the password field.
    Q_INVOKABLE void submit();
    // The settings button released.
    Q_INVOKABLE void open_settings();

signals:
    void usernameChanged();
    void passwordChanged();
    void rememberChanged();
    void focusRequested();
    void busyChanged();
    void loginRequested(const QString &username, const QString &password);
    void settingsRequested();

private:
    QString m_username;
    QString m_password;
    bool m_remember = false;
    QString m_focus = QStringLiteral("username");
    bool m_busy = false;
};
