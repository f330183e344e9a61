/*
 * Reads both paths anew on each call and turns an unreadable configuration into empty optionals,
 * which database_path turns back into an exception.
 */
#include "overview/overview_config.h"

#include "core/app_config.h"
#include "core/error_log.h"

#include <stdexcept>

namespace overview_config {

Paths read_config()
{
    // Kept outside the try, so that a failed write reaches the caller instead of being logged as a
    // read error.
    app_config::write_defaults_if_missing();
    try {
        const IniFile config = app_config::read();
        // Both values or neither: if path_qrcodes is missing, a present path_database is lost too.
        return Paths{config.required(QStringLiteral("DATABASE"), QStringLiteral("path_database")),
                     config.required(QStringLiteral("DATABASE"), QStringLiteral("path_qrcodes"))};
    } catch (const std::exception &e) {
        error_log::error(QStringLiteral("Fehler beim Lesen der Konfiguration: %s"), QString::fromUtf8(e.what()));
        return Paths{};
    }
}

QString database_path()
{
    const Paths paths = read_config();
    if (!paths.database)
        throw std::runtime_error("Kein Pfad zur Datenbankdatei, die Konfiguration ist nicht lesbar.");
    return *paths.database;
}

}  // namespace overview_config
