#pragma once
// The resident the record screen's tests show: Anna Schneider, as her row
// stands in the register and as the hand-over passes her record; the two
// data files' header lines, and her codes, numbered.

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

inline const QByteArray kRegisterHeader = "UUID;Anrede;Vorname;Nachname;Strasse;Hausnummer;Ort;Postleitzahl\r\n";
inline const QByteArray kQrHeader = "UUID;Besitzer;Ausgestellt;UseDate;Status;Abholer\r\n";

// Her code numbered `n`.
inline QString annas_code(int n) { return QStringLiteral("0b9e4a2c-7d1f-4e3a-8b6c-%1").arg(n, 12, 10, QChar('0')); }

// The QR code file's row of that code, valid and not yet used, with `picker`.
inline QByteArray annas_code_row(int n, const QString &picker)
{
    return (annas_code(n) + ';' + kAnna + ";2024-07-29T08:15:30.123Z;kein Aktualisierungsdatum;gültig;" + picker
            + "\r\n")
            .toUtf8();
}
