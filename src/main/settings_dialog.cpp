/*
 * Edits five values of config.ini through a snapshot. The constructor fills the fields from it,
 * the view changes them directly, and saving puts them back into a copy that is written out.
 * Opening and closing go through one setter, which signals only real changes.
 */
#include "main/settings_dialog.h"

#include "core/app_config.h"
#include "core/error_log.h"

namespace {

const QString kApi = QStringLiteral("API");
const QString kProxy = QStringLiteral("PROXY");
const QString kDatabase = QStringLiteral("DATABASE");

}  // namespace

SettingsDialog::SettingsDialog(QObject *parent) : QObject(parent), m_config(app_config::read())
{
    m_api_url = m_config.required(kApi, QStringLiteral("url"));
    m_http_proxy = m_config.required(kProxy, QStringLiteral("http"));
    m_https_proxy = m_config.required(kProxy, QStringLiteral("https"));
    m_path_database = m_config.required(kDatabase, QStringLiteral("path_database"));
    m_path_qrcodes = m_config.required(kDatabase, QStringLiteral("path_qrcodes"));
}

void SettingsDialog::save_settings()
{
    try {
        // Works on a copy, so a failed write leaves the snapshot as it was.
        IniFile config = m_config;
        config.set(kApi, QStringLiteral("url"), m_api_url);
        config.set(kProxy, QStringLiteral("http"), m_http_proxy);
        config.set(kProxy, QStringLiteral("https"), m_https_proxy);
        config.set(kDatabase, QStringLiteral("path_database"), m_path_database);
        config.set(kDatabase, QStringLiteral("path_qrcodes"), m_path_qrcodes);
        app_config::write(config);
        m_config = config;
        set_open(false);
        // Comes after the write, because the application reads the file again on this signal.
        emit saved();
    } catch (const std::exception &e) {
        error_log::error(QStringLiteral("Fehler beim Speichern der Einstellungen: %s"), e);
    }
}

// The typed texts stay in the fields, but the application builds a new dialog for the next
// opening.
void SettingsDialog::dismiss() { set_open(false); }

void SettingsDialog::open() { set_open(true); }

void SettingsDialog::set_open(bool open)
{
    if (open == m_open)
        return;
    m_open = open;
    emit isOpenChanged();
}
