#include "main/login_app.h"

#include "core/console.h"
#include "core/error_log.h"
#include "core/token_file.h"
#include "main/main_config.h"
#include "record/datensatz_screen.h"

LoginApp::LoginApp(QObject *parent) : LoginApp(Options{}, parent) {}

LoginApp::LoginApp(const Options &options, QObject *parent) : QObject(parent), m_options(options) {}

LoginApp::~LoginApp() = default;

SharedScreenManager *LoginApp::build()
{
    m_sm = SharedScreenManager::instance();
    m_login_screen = new LoginScreen();
    connect(m_login_screen, &LoginScreen::loginRequested, this, &LoginApp::login);
    m_sm->add_screen(m_login_screen);
    m_sm->set_current(m_login_screen->name());
    return m_sm;
}

void LoginApp::on_start()
{
    try {
        console::line(QStringLiteral("Verfügbare IDs in root: {}"));

        const QString saved = m_login_screen->load_username();
        if (!saved.isEmpty()) {
            m_login_screen->set_username(saved);
            m_login_screen->set_remember(load_remember_status());
            m_login_screen->request_focus(QStringLiteral("password"));
        } else {
            m_login_screen->request_focus(QStringLiteral("username"));
        }
    } catch (const std::exception &e) {
        error_log::error(QStringLiteral("Fehler beim Start der Anwendung: %s"), QString::fromUtf8(e.what()));
        emit snackbar(QStringLiteral(
            "Ein unerwarteter Fehler ist aufgetreten. Bitte starten Sie die Anwendung erneut."));
        m_login_screen->request_focus(QStringLiteral("username"));
    }
}

void LoginApp::initialize_other_screens()
{
    try {
        // The working screens are added here in order: overview, statistics,
        // record.
        m_sm->add_screen(new DatensatzScreen());
    } catch (const std::exception &e) {
        error_log::error(QStringLiteral("Fehler beim Initialisieren der Bildschirme: %s"),
                         QString::fromUtf8(e.what()));
    }
}

void LoginApp::reload_config()
{
    try {
        main_config::read_config();
    } catch (const std::exception &e) {
        error_log::error(QStringLiteral("Fehler beim Laden der Konfiguration: %s"), QString::fromUtf8(e.what()));
    }
}

bool LoginApp::load_remember_status() { return main_config::load_remember_status(); }

void LoginApp::save_token_to_file(const std::optional<QString> &token)
{
    try {
        token_file::write(token);
    } catch (const std::exception &e) {
        error_log::error(QStringLiteral("Fehler beim Speichern des Tokens: %s"), QString::fromUtf8(e.what()));
    }
}

std::optional<QString> LoginApp::read_token_from_file()
{
    try {
        auto token = token_file::read();
        if (!token)
            error_log::error(QStringLiteral("Token-Datei nicht gefunden."));
        return token;
    } catch (const std::exception &e) {
        error_log::error(QStringLiteral("Fehler beim Lesen des Tokens: %s"), QString::fromUtf8(e.what()));
        return std::nullopt;
    }
}
