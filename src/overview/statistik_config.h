#pragma once
// The statistics' reader of config.ini: it reads the file in the platform's
// text encoding and never writes or creates it.

#include "core/app_config.h"

#include <QString>
#include <optional>

namespace statistik_config {

struct Config {
    std::optional<QString> url;                    // API/url
    std::optional<app_config::ProxyMap> proxies;  // PROXY/http, PROXY/https
    std::optional<QString> path_database;          // DATABASE/path_database
    std::optional<QString> path_qrcodes;           // DATABASE/path_qrcodes
};

// All four values; when the file, a section or a key is missing or the file
// is not readable, logs "Fehler beim Lesen der Konfigurationsdatei: %s" and
// gives four none values.
Config read_config();

}  // namespace statistik_config
