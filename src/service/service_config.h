#pragma once
// The QR status worker's readers of config.ini and token.txt. Neither ever
// writes a file; a failure is logged and gives none.

#include "core/app_config.h"

#include <QString>
#include <optional>

namespace service {

using Config = app_config::ServiceValues;

// The four values, or four none values and the log line of
// app_config::read_service_values().
inline Config read_config() { return app_config::read_service_values(); }

// The token of the last sign-in, white space removed at both ends. None when
// there is no token.txt (logged as "Token-Datei nicht gefunden.") or it
// cannot be read ("Fehler beim Lesen der Token-Datei: %s").
std::optional<QString> read_token();

}  // namespace service
