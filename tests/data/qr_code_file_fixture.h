#pragma once
// What the QR code file tests share: the rows and files they start from and
// the scratch folder they are written in.

#include "data/qr_code_file.h"
#include "support/lock_holder_process.h"
#include "support/sample_resident.h"
#include "support/scratch_dir.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace std::chrono_literals;
using Rows = QList<csv::Row>;
using Owner = std::optional<QString>;

Q_DECLARE_METATYPE(Owner)

inline const QString kBen = "8a1d2c3b-4e5f-4a6b-8c7d-9e0f1a2b3c4d";
inline const QString kHeader = "UUID;Besitzer;Ausgestellt;UseDate;Status;Abholer\r\n";

inline QString row(const QString &code, const QString &owner, const QString &picker = "Anwohner persönlich")
{
    return code + ';' + owner + ";2024-07-29T08:15:30.123Z;kein Aktualisierungsdatum;gültig;" + picker;
}

inline csv::Row fields(const QString &code, const QString &owner, const QString &picker = "Anwohner persönlich")
{
    return {code, owner, "2024-07-29T08:15:30.123Z", "kein Aktualisierungsdatum", "gültig", picker};
}

// What the filter must give: every parsed row after the first whose field 1
// is the owner.
inline Rows by_full_parse(const QString &text, const Owner &owner)
{
    Rows out;
    const Rows rows = csv::parse(text);
    for (qsizetype i = 1; i < rows.size(); ++i) {
        if (owner && rows[i].size() > 1 && rows[i][1] == *owner)
            out.append(rows[i]);
    }
    return out;
}

// What every test here starts from, and the helpers they share.
struct QrCodeFileFixture {
    void initTestCase() { LockedFile::set_lock_wait(200ms); }
};
