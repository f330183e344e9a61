#pragma once
// The overview's reader of config.ini: where the database file and the QR
// code file are. The resident list, its rows and the add dialog read it
// afresh for every file operation.

#include <QString>
#include <optional>

namespace overview_config {

struct Paths {
    std::optional<QString> database;  // DATABASE/path_database
    std::optional<QString> qrcodes;   // DATABASE/path_qrcodes
};

// Writes config.ini with every default first when there is none; a failure
// of that write (FileError) reaches the caller. When the file cannot be read
// or lacks a value, logs "Fehler beim Lesen der Konfiguration: %s" and gives
// two none values.
Paths read_config();

// The database path, or a failure naming the missing configuration.
QString database_path();

}  // namespace overview_config
