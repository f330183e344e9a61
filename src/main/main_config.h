#pragma once
// The main module's readers of config.ini.

#include "core/app_config.h"

#include <QString>

namespace main_config {

struct MainConfig {
    QString url;                   // API/url
    app_config::ProxyMap proxies;  // PROXY/http, PROXY/https
    QString path_qrcodes;          // DATABASE/path_qrcodes
};

// Writes the defaults first when there is no config.ini. Throws ConfigError
// for a missing section or key, FileError when the file cannot be read or
// written.
MainConfig read_config();

// USER/remember as a boolean; false when the section or key is missing.
// Throws ConfigError for an unreadable file or a remember that is not a
// boolean word.
bool load_remember_status();

// USER/username when USER/remember reads true, else an empty text. Throws
// like load_remember_status.
QString load_username();

}  // namespace main_config
