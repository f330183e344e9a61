#pragma once
// config.ini in the working folder: its name, its defaults, and reading and
// writing it whole. Every module reads the file afresh where it needs a value.

#include "core/config_file.h"

#include <QString>
#include <optional>

namespace app_config {

inline const QString kFileName = QStringLiteral("config.ini");

// The service's address when config.ini names none of its own.
inline const QString kDefaultApiUrl = QStringLiteral("https://api.pellvik-devivorod.de");

// Every section and key with its default, in the order they are written.
IniFile defaults();

// Writes the defaults when there is no config.ini at all; an existing file is
// never completed. Throws FileError when it cannot be written.
void write_defaults_if_missing();

// config.ini as it stands; empty when there is none. Throws ConfigError or
// FileError when it cannot be read.
IniFile read();

// Replaces config.ini whole. Throws FileError.
void write(const IniFile &config);

// The proxy per URL scheme for requests to the service API; an empty entry
// means a direct connection.
struct ProxyMap {
    QString http;
    QString https;
    bool operator==(const ProxyMap &o) const { return http == o.http && https == o.https; }
};

// PROXY/http and PROXY/https; throws ConfigError when one is missing.
ProxyMap proxies(const IniFile &config);

// The four values that the statistics and the QR status worker read.
struct ServiceValues {
    std::optional<QString> url;          // API/url
    std::optional<ProxyMap> proxies;     // PROXY/http, PROXY/https
    std::optional<QString> path_database;  // DATABASE/path_database
    std::optional<QString> path_qrcodes;   // DATABASE/path_qrcodes
};

// All four values; when the file, a section or a key is missing or the file
// is not readable, logs "Fehler beim Lesen der Konfigurationsdatei: %s" and
// gives four none values. Never writes or creates the file.
ServiceValues read_service_values();

}  // namespace app_config
