/*
 * Reads the sign-in token for the worker, turning a missing and an unreadable file alike into none
 * plus a log line.
 */
#include "service/service_config.h"

#include "core/error_log.h"
#include "core/token_file.h"

namespace service {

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
