/*
 * Reads the main module's settings from config.ini, afresh on every call, so a saved change counts
 * at the next read.
 */
#include "main/main_config.h"

namespace main_config {

MainConfig read_config()
{
    // Has to precede the read, so that a first start finds the required keys.
    app_config::write_defaults_if_missing();
    const IniFile config = app_config::read();
    MainConfig result;
    result.url = config.required(QStringLiteral("API"), QStringLiteral("url"));
    result.proxies = app_config::proxies(config);
    result.path_qrcodes = config.required(QStringLiteral("DATABASE"), QStringLiteral("path_qrcodes"));
    return result;
}

namespace {

bool remember_of(const IniFile &config)
{
    const auto remember = config.value(QStringLiteral("USER"), QStringLiteral("remember"));
    // A missing value gives false before parse_bool is reached; a present one must be a boolean
    // word.
    return remember && parse_bool(*remember);
}

}  // namespace

bool load_remember_status() { return remember_of(app_config::read()); }

QString load_username()
{
    const IniFile config = app_config::read();
    if (!remember_of(config))
        return QString();
    return config.value(QStringLiteral("USER"), QStringLiteral("username")).value_or(QString());
}

}  // namespace main_config
