/*
 * Holds the state of the sign-in form and passes the user's actions on as signals. Setters emit
 * only on a real change, and submitting hands over the stored texts without checking them. The
 * remembered name and box are kept in config.ini, while the password is not written there.
 */
#include "main/login_screen.h"

#include "core/app_config.h"
#include "core/console.h"
#include "main/main_config.h"
#include "shell/shared_screen_manager.h"

#include <QDir>

LoginScreen::LoginScreen(QObject *parent)
    : Screen(QStringLiteral("login_screen"), module_view(QStringLiteral("main/LoginScreenView.qml")), parent)
{
    try {
        m_remember = main_config::load_remember_status();
    } catch (const std::exception &) {
        // An unreadable config.ini is reported by the start's pre-filling.
        m_remember = false;
    }
}

QUrl LoginScreen::logo() const
{
    return QUrl::fromLocalFile(QDir::current().absoluteFilePath(QStringLiteral("res/img/logo.png")));
}

void LoginScreen::on_enter()
{
    console::line(QStringLiteral("Entered LoginScreen"));
    if (QWindow *window = SharedScreenManager::instance()->window())
        window->setTitle(QStringLiteral("Devivorod Pellvik - Anmeldung"));
}

void LoginScreen::remember_username(bool remember, const QString &username)
{
    // Reads the file afresh and writes it back whole, so the keys not set here keep their values.
    IniFile config = app_config::read();
    config.add_section(QStringLiteral("USER"));
    config.set(QStringLiteral("USER"), QStringLiteral("remember"),
               remember ? QStringLiteral("True") : QStringLiteral("False"));
    // An unticked box overwrites a name stored earlier with an empty text.
    config.set(QStringLiteral("USER"), QStringLiteral("username"), remember ? username : QString());
    app_config::write(config);
}

QString LoginScreen::load_username() const { return main_config::load_username(); }

void LoginScreen::set_username(const QString &text)
{
    // Stopping on an equal text keeps a two-way binding with the view from signalling back and
    // forth.
    if (text == m_username)
        return;
    m_username = text;
    emit usernameChanged();
}

void LoginScreen::set_password(const QString &text)
{
    if (text == m_password)
        return;
    m_password = text;
    emit passwordChanged();
}

void LoginScreen::set_remember(bool on)
{
    if (on == m_remember)
        return;
    m_remember = on;
    emit rememberChanged();
}

void LoginScreen::request_focus(const QString &field)
{
    // Has no test for an equal value: asking for the same field again must still signal, since the
    // focus may have moved meanwhile.
    m_focus = field;
    emit focusRequested();
}

void LoginScreen::set_busy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    emit busyChanged();
}

void LoginScreen::submit()
{
    // Enter in the password field can still arrive while a sign-in is under way; it is dropped.
    if (!m_busy)
        emit loginRequested(m_username, m_password);
}

void LoginScreen::open_settings() { emit settingsRequested(); }
