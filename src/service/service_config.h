#pragma once
// The QR status worker's readers of config.ini and token.txt. Neither ever
// writes a file; a failure is logged and gives none.

#include "core/app_config.h"

#include <QString>
#include <optional>

namespace service {

struct Config {
    std::optional<QString> url;                   // API/url
    std::optional<app_config::ProxyMap> proxies;  // PROXY/http, PROXY/https
    std::optional<QString> path_database;         // DATABASE/path_database
    std::optional<QString> path_qrcodes;          // DATABASE/path_qrcodes
};

// All four values; when the file, a section or a key is missing or the file
// is not readable, logs "Fehler beim Lesen der Konfigurationsdatei: %s" and
// gives four none values.
Config read_config();

// The token of the last sign-in, white space removed at both ends. None when
// there is no token.txt (logged as "Token-Datei nicht gefunden.") or it
// cannot be read ("Fehler beim Lesen der Token-Datei: %s").
std::optional<QString> read_token();

}  // namespace service
