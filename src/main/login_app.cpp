/*
 * Sets up the sign-in screen, runs the start steps and opens the dialogs and working screens
 * around it. build() has to run before on_start(), which uses the login screen made there. The
 * screen's signals lead back here, to the sign-in and the settings dialog. Failures in most steps
 * are caught and logged where they happen, so one failing step does not end the program.
 */
#include "main/login_app.h"

#include "core/console.h"
#include "core/error_log.h"
#include "core/token_file.h"
#include "main/keyboard_guard.h"
#include "main/main_config.h"
#include "overview/main_screen.h"
#include "overview/statistik_screen.h"
#include "record/datensatz_screen.h"

LoginApp::LoginApp(QObject *parent) : LoginApp(Options{}, parent) {}

LoginApp::LoginApp(const Options &options, QObject *parent)
    : QObject(parent), m_options(options), m_file_job(new FileJob(this))
{
}

LoginApp::~LoginApp() = default;

SharedScreenManager *LoginApp::build()
{
    m_sm = SharedScreenManager::instance();
    m_login_screen = new LoginScreen();
    connect(m_login_screen, &LoginScreen::loginRequested, this, &LoginApp::login);
    connect(m_login_screen, &LoginScreen::settingsRequested, this, &LoginApp::open_settings_popup);
    m_sm->add_screen(m_login_screen);
    m_sm->set_current(m_login_screen->name());
    // Without a window no guard is installed, so the manager needs its window before build() is
    // called.
    if (QWindow *window = m_sm->window()) {
        window->installEventFilter(new keyboard_guard::EventFilter(
            [this](int key, const QStringList &modifiers) { return _on_keyboard_down(key, modifiers); },
            this));
    }
    return m_sm;
}

void LoginApp::on_start()
{
    try {
        m_current_version = read_current_version();
        check_for_updates();
        // Comes before the user name is loaded, because its read of the configuration creates a
        // missing config.ini.
        update_qrcodes_csv_structure();
        console::line(QStringLiteral("Verfügbare IDs in root: {}"));

        const QString saved = m_login_screen->load_username();
        if (!saved.isEmpty()) {
            m_login_screen->set_username(saved);
            // load_username gives a name only when the remember state is true, so the box ends up
            // ticked here.
            m_login_screen->set_remember(load_remember_status());
            m_login_screen->request_focus(QStringLiteral("password"));
        } else {
            m_login_screen->request_focus(QStringLiteral("username"));
        }
    } catch (const std::exception &e) {
        error_log::error(QStringLiteral("Fehler beim Start der Anwendung: %s"), e);
        emit snackbar(QStringLiteral(
            "Ein unerwarteter Fehler ist aufgetreten. Bitte starten Sie die Anwendung erneut."));
        // The form stays usable after a failed start step; the steps after the failing one are
        // skipped.
        m_login_screen->request_focus(QStringLiteral("username"));
    }
}

void LoginApp::initialize_other_screens()
{
    try {
        // The working screens in order: overview, statistics, record; each
        // is built completely before the next.
        m_sm->add_screen(new MainScreen());
        m_sm->add_screen(new StatistikScreen());
        m_sm->add_screen(new DatensatzScreen());
    } catch (const std::exception &e) {
        // A screen that throws also keeps the ones after it from being added; the caller is not
        // told.
        error_log::error(QStringLiteral("Fehler beim Initialisieren der Bildschirme: %s"), e);
    }
}

void LoginApp::reload_config()
{
    try {
        // The values are dropped. The call serves to write missing defaults and to log a file that
        // cannot be used.
        main_config::read_config();
    } catch (const std::exception &e) {
        error_log::error(QStringLiteral("Fehler beim Laden der Konfiguration: %s"), e);
    }
}

bool LoginApp::load_remember_status() { return main_config::load_remember_status(); }

bool LoginApp::_on_keyboard_down(int key_code, const QStringList &modifiers)
{
    try {
        const keyboard_guard::Decision decision = keyboard_guard::decide(key_code, modifiers);
        if (!decision.console_line.isEmpty())
            console::line(decision.console_line);
        return decision.consumed;
    } catch (const std::exception &e) {
        error_log::error(QStringLiteral("Fehler bei der Tastaturbehandlung: %s"), e);
        // On an error the key passes, so a failing guard cannot block typing.
        return false;
    }
}

void LoginApp::open_settings_popup()
{
    SettingsDialog *dialog = nullptr;
    try {
        // The constructor throws when config.ini lacks a key. This happens before anything is
        // replaced, so an earlier dialog stays in place.
        dialog = new SettingsDialog(this);
    } catch (const std::exception &e) {
        error_log::error(QStringLiteral("Fehler beim Initialisieren des Einstellungsdialogs: %s"), e);
        return;
    }
    try {
        connect(dialog, &SettingsDialog::saved, this, &LoginApp::reload_config);
        // Deletion waits for the event loop, so the view can move to the new dialog on
        // settingsDialogChanged while the old one still exists.
        if (m_settings_dialog)
            m_settings_dialog->deleteLater();
        m_settings_dialog = dialog;
        // Announced before open(), so the view already holds the new dialog when isOpenChanged
        // arrives.
        emit settingsDialogChanged();
        dialog->open();
    } catch (const std::exception &e) {
        error_log::error(QStringLiteral("Fehler beim Öffnen des Einstellungsdialogs: %s"), e);
    }
}

void LoginApp::save_token_to_file(const std::optional<QString> &token)
{
    try {
        token_file::write(token);
    } catch (const std::exception &e) {
        // The failure stops here, and a sign-in that calls this carries on.
        error_log::error(QStringLiteral("Fehler beim Speichern des Tokens: %s"), e);
    }
}

std::optional<QString> LoginApp::read_token_from_file()
{
    try {
        auto token = token_file::read();
        if (!token)
            error_log::error(QStringLiteral("Token-Datei nicht gefunden."));
        // A missing file and a failed read both give nullopt; only the log tells them apart.
        return token;
    } catch (const std::exception &e) {
        error_log::error(QStringLiteral("Fehler beim Lesen des Tokens: %s"), e);
        return std::nullopt;
    }
}
