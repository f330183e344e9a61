#pragma once
// The resident the record screen's tests show: Anna Schneider, as her row
// stands in the register and as the hand-over passes her record.

#include "data/database_file.h"

#include <QByteArray>
#include <QString>

inline const QString kAnna = QStringLiteral("3f2b8c1e-5a4d-4e7b-9c2a-1d6e8f0a2b34");
inline const QByteArray kAnnaRow = kAnna.toUtf8() + ";Frau;Anna;Schneider;Lindenweg;12;Quorndel;04711\r\n";

inline database_file::Record anna()
{
    return {{"UUID", kAnna},        {"Anrede", "Frau"}, {"Vorname", "Anna"},    {"Nachname", "Schneider"},
            {"Strasse", "Lindenweg"}, {"Hausnummer", "12"}, {"Ort", "Quorndel"}, {"Postleitzahl", "04711"}};
}
