#pragma once
// The QR codes the status tests look up at the stand-in: three it knows, one
// it does not, the resident who owns them, the QR code file's header and
// texts that a lookup writes or tells, and the update times the stand-in
// holds for the three.

#include "service/standin_session.h"
#include "standin/standin_service.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

inline const QString kA = "3f2b8c1e-5a4d-4e7b-9c2a-1d6e8f0a2b34";
inline const QString kB = "8a1d2c3b-4e5f-4a6b-8c7d-9e0f1a2b3c4d";
inline const QString kC = "c7d6e5f4-a3b2-4c1d-9e0f-1a2b3c4d5e6f";
inline const QString kD = "0b9e8d7c-6f5a-4b3c-9d2e-1f0a9b8c7d6e";  // unknown to the service
inline const QString kOwner = "9d8c7b6a-5f4e-4d3c-8b2a-1f0e9d8c7b6a";
inline const QString kNoDate = "kein Aktualisierungsdatum";
inline const QByteArray kHeader = "UUID;Besitzer;Ausgestellt;UseDate;Status;Abholer\r\n";
inline const QString kNoToken = "Kein Token vorhanden, kann keine API-Anfragen durchführen.";

// `text` with {A}, {B} and {C} replaced by the update times the stand-in
// holds for kA, kB and kC; the lookups that took leave no recorded request.
inline QByteArray codes_with_server_dates(standin::Service &service, const QString &token, QByteArray text)
{
    const QList<QPair<QByteArray, QString>> codes{{"{A}", kA}, {"{B}", kB}, {"{C}", kC}};
    for (const auto &[mark, code] : codes) {
        if (text.contains(mark))
            text.replace(mark, standin_session::updated_at(service, token, code).toUtf8());
    }
    service.clear_requests();
    return text;
}
