#pragma once
// Small register files for the overview's tests.

#include "support/config_ini.h"

#include <QByteArray>

namespace register_files {

inline const QByteArray kHeader = "UUID;Anrede;Vorname;Nachname;Strasse;Hausnummer;Ort;Postleitzahl\r\n";

inline const QByteArray kAnna = "a1;Frau;Anna;Meier;Lindenweg;12;Quorndel;04711\r\n";
inline const QByteArray kBernd = "b2;Herr;Bernd;Obermeier;Am Bach;3a;Quorndel;04711\r\n";
inline const QByteArray kCarla = "c3;Frau;Carla;Schulz;\"Weg; Hof\";7;Nordheim;04712\r\n";

// Header and the three rows A, B, C in file order.
inline QByteArray three_rows() { return kHeader + kAnna + kBernd + kCarla; }

// config.ini for a register at `database` and QR codes at `qrcodes`.
inline QByteArray config_for(const QString &database, const QString &qrcodes = QStringLiteral("qrcodes.csv"))
{
    return config_ini(QStringLiteral("http://127.0.0.1:1"), database, qrcodes);
}

}  // namespace register_files
