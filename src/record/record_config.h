#pragma once
// The record module's reader of config.ini: the seven values its file and
// server operations use, read afresh at every call.

#include "core/app_config.h"

#include <QString>

namespace record_config {

struct RecordConfig {
    QString url;                   // API/url
    app_config::ProxyMap proxies;  // PROXY/http, PROXY/https
    QString path_database;         // DATABASE/path_database
    QString path_qrcodes;          // DATABASE/path_qrcodes
    QString firstname;             // USER/firstname, empty when missing
    QString lastname;              // USER/lastname, empty when missing
    QString telephone;             // USER/telephone, empty when missing
};

// Writes the defaults first when there is no config.ini; an existing file is
// never changed. Throws ConfigError for a missing section or key (the USER
// section is required even though its three keys are not), FileError when
// the file cannot be read or the defaults cannot be written.
RecordConfig read_config();

}  // namespace record_config
