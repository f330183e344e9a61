/*
 * Gathers the service address, the proxies and two file paths from the configuration, and turns
 * any standard exception on the way into a log line and a default Config.
 */
#include "overview/statistik_config.h"

#include "core/error_log.h"

namespace statistik_config {

Config read_config()
{
    try {
        const IniFile config = app_config::read();
        // Filled locally, so an exception at the last value also drops those already set; the
        // caller never gets a half-filled Config.
        Config out;
        out.url = config.required(QStringLiteral("API"), QStringLiteral("url"));
        out.proxies = app_config::proxies(config);
        out.path_database = config.required(QStringLiteral("DATABASE"), QStringLiteral("path_database"));
        out.path_qrcodes = config.required(QStringLiteral("DATABASE"), QStringLiteral("path_qrcodes"));
        return out;
    } catch (const std::exception &e) {
        error_log::error(QStringLiteral("Fehler beim Lesen der Konfigurationsdatei: %s"), QString::fromUtf8(e.what()));
        return Config{};
    }
}

}  // namespace statistik_config
