#pragma once
// Small register files for the overview's tests.

#include <QByteArray>

namespace register_files {

inline const QByteArray kHeader = "UUID;Anrede;Vorname;Nachname;Strasse;Hausnummer;Ort;Postleitzahl\r\n";

inline const QByteArray kAnna = "a1;Frau;Anna;Meier;Lindenweg;12;Quorndel;04711\r\n";
inline const QByteArray kBernd = "b2;Herr;Bernd;Obermeier;Am Bach;3a;Quorndel;04711\r\n";
inline const QByteArray kCarla = "c3;Frau;Carla;Schulz;\"Weg; Hof\";7;Nordheim;04712\r\n";

// Header and the three rows A, B, C in file order.
inline QByteArray three_rows() { return kHeader + kAnna + kBernd + kCarla; }

inline QByteArray config_for(const QByteArray &database, const QByteArray &qrcodes = "qrcodes.csv")
{
    return "[API]\nurl = http://127.0.0.1:1\n\n[PROXY]\nhttp = \nhttps = \n\n[DATABASE]\npath_database = "
           + database + "\npath_qrcodes = " + qrcodes + "\n\n";
}

}  // namespace register_files
