#include "service/service_config.h"

#include "core/error_log.h"
#include "core/token_file.h"

namespace service {

Config read_config()
{
    try {
        const IniFile config = app_config::read();
        Config out;
        out.url = config.required(QStringLiteral("API"), QStringLiteral("url"));
        out.proxies = app_config::proxies(config);
        out.path_database = config.required(QStringLiteral("DATABASE"), QStringLiteral("path_database"));
        out.path_qrcodes = config.required(QStringLiteral("DATABASE"), QStringLiteral("path_qrcodes"));
        return out;
    } catch (const std::exception &e) {
        error_log::error(QStringLiteral("Fehler beim Lesen der Konfigurationsdatei: %s"), e);
        return Config{};
    }
}

std::optional<QString> read_token()
{
    try {
        std::optional<QString> token = token_file::read();
        if (!token)
            error_log::error(QStringLiteral("Token-Datei nicht gefunden."));
        return token;
    } catch (const std::exception &e) {
        error_log::error(QStringLiteral("Fehler beim Lesen der Token-Datei: %s"), e);
        return std::nullopt;
    }
}

}  // namespace service
