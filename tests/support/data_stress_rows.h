#pragma once
// The rows of a stress run (support/data_stress.h) and the files it starts
// from: UUIDs that tell what a row is, whose it is and which one; the values
// that name the process and the step; the own rows of each process spread
// among the other residents' and codes.

#include "core/csv_table.h"
#include "core/utf8.h"
#include "data/database_file.h"
#include "data/qr_code_file.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <algorithm>

namespace data_stress {


// Rows each process owns from the start, in either file.
inline constexpr int kOwnResidents = 3;
inline constexpr int kOwnCodes = 3;

inline const QString kNotUsed = QStringLiteral("kein Aktualisierungsdatum");
inline const QString kValid = QStringLiteral("gültig");
inline const QString kUsed = QStringLiteral("verwendet");
inline const QString kFirstName = QStringLiteral("Anfang");  // own residents at the start
inline const QString kNewName = QStringLiteral("Neu");       // residents appended in the run

enum class Kind { ForeignResident, OwnResident, NewResident, ForeignCode, OwnCode, NewCode, Unknown };

inline const char *prefix(Kind kind)
{
    switch (kind) {
    case Kind::ForeignResident: return "f0000001";
    case Kind::OwnResident: return "7e510001";
    case Kind::NewResident: return "7e510002";
    case Kind::ForeignCode: return "f0000002";
    case Kind::OwnCode: return "c0de0001";
    case Kind::NewCode: return "c0de0002";
    case Kind::Unknown: break;
    }
    return "00000000";
}

// A UUID that tells what the row is, whose it is and which one: an own row's
// number, an appended row's step.
inline QString uuid(Kind kind, int proc, int n)
{
    return QStringLiteral("%1-%2-4000-8000-%3")
            .arg(QLatin1String(prefix(kind)))
            .arg(proc, 4, 10, QLatin1Char('0'))
            .arg(n, 12, 10, QLatin1Char('0'));
}

struct Id {
    Kind kind = Kind::Unknown;
    int proc = -1;
    int n = -1;
};

inline Id parse_uuid(const QString &text)
{
    const QStringList pieces = text.split(u'-');
    if (pieces.size() != 5 || pieces[2] != QLatin1String("4000") || pieces[3] != QLatin1String("8000"))
        return {};
    for (Kind kind : {Kind::ForeignResident, Kind::OwnResident, Kind::NewResident, Kind::ForeignCode, Kind::OwnCode,
                      Kind::NewCode}) {
        if (pieces[0] != QLatin1String(prefix(kind)))
            continue;
        bool ok_proc = false, ok_n = false;
        Id id{kind, pieces[1].toInt(&ok_proc), pieces[4].toInt(&ok_n)};
        if (ok_proc && ok_n && uuid(kind, id.proc, id.n) == text)
            return id;
    }
    return {};
}

inline QString marker(int proc, int step) { return QStringLiteral("p%1-s%2").arg(proc).arg(step); }

inline QString use_date(int proc, int step)
{
    return QStringLiteral("2026-06-01T%1:%2:%3.%4Z")
            .arg(step / 3600 % 24, 2, 10, QLatin1Char('0'))
            .arg(step / 60 % 60, 2, 10, QLatin1Char('0'))
            .arg(step % 60, 2, 10, QLatin1Char('0'))
            .arg(proc, 3, 10, QLatin1Char('0'));
}

// The resident whose codes a process issues.
inline QString owner_of(int proc) { return uuid(Kind::OwnResident, proc, 0); }

// An own or appended resident's row; only the first name changes.
inline QStringList resident_row(const QString &id, int n, const QString &first_name)
{
    return {id, QStringLiteral("Frau"), first_name, QStringLiteral("Stre\u00df"), QStringLiteral("Am Bach; hinten"),
            QString::number(n), QStringLiteral("Quorndel"), QStringLiteral("04711")};
}

inline QStringList foreign_resident_row(int i)
{
    static const QStringList first = {QStringLiteral("Anna"), QStringLiteral("Bernd"), QStringLiteral("J\u00fcrgen"),
                                      QStringLiteral("Zo\u00eb"), QStringLiteral("Hans-Peter")};
    return {uuid(Kind::ForeignResident, 0, i),
            i % 2 ? QStringLiteral("Herr") : QStringLiteral("Frau"),
            first[i % first.size()],
            i % 11 == 0 ? QStringLiteral("\"Kalle\" M\u00fcller") : QStringLiteral("M\u00fcller"),
            i % 7 == 0 ? QStringLiteral("Hof; Hinterhaus") : QStringLiteral("Hauptstra\u00dfe"),
            i % 5 == 0 ? QStringLiteral("12a") : QString::number(i % 200 + 1),
            QStringLiteral("Quorndel"),
            QStringLiteral("04711")};
}

inline const QString kOwnIssued = QStringLiteral("2024-07-29T08:15:30.123Z");
inline const QString kNewIssued = QStringLiteral("2026-01-01T00:00:00.000Z");

inline QStringList code_row(const QString &id, const QString &owner, const QString &issued, const QString &use,
                            const QString &status, const QString &picker)
{
    return {id, owner, issued, use, status, picker};
}

inline QStringList foreign_code_row(int i, int foreign_residents)
{
    const bool used = i % 3 == 0;
    return code_row(uuid(Kind::ForeignCode, 0, i), uuid(Kind::ForeignResident, 0, i % std::max(1, foreign_residents)),
                    kOwnIssued, used ? QStringLiteral("2024-08-01T09:00:00.000Z") : kNotUsed, used ? kUsed : kValid,
                    i % 5 == 0 ? QStringLiteral("Frau M\u00fcller") : QString());
}

struct Setup {
    int procs = 4;
    int ops = 50;
    int foreign_residents = 1000;
    int foreign_codes = 1500;
    int lock_wait_ms = 5000;  // the program's own bound
    quint32 seed = 1;
};

// The files at the start, the own rows spread among the others'.
inline QByteArray initial_register(const Setup &s)
{
    QString text;
    CsvTable::encode_row(text, database_file::expected_header());
    const int own_every = std::max(1, s.foreign_residents / std::max(1, s.procs * kOwnResidents));
    int own = 0;
    for (int i = 0; i < s.foreign_residents || own < s.procs * kOwnResidents; ++i) {
        if (i < s.foreign_residents)
            CsvTable::encode_row(text, foreign_resident_row(i));
        if (i % own_every == 0 && own < s.procs * kOwnResidents) {
            const int proc = own % s.procs, n = own / s.procs;
            CsvTable::encode_row(text, resident_row(uuid(Kind::OwnResident, proc, n), n, kFirstName));
            ++own;
        }
    }
    return encode_utf8(text);
}

inline QStringList own_code_row(int proc, int n)
{
    return code_row(uuid(Kind::OwnCode, proc, n), owner_of(proc), kOwnIssued, kNotUsed, kValid, QString());
}

inline QByteArray initial_codes(const Setup &s)
{
    QString text = csv::encode_row(qr_code_file::standard_header());
    const int own_every = std::max(1, s.foreign_codes / std::max(1, s.procs * kOwnCodes));
    int own = 0;
    for (int i = 0; i < s.foreign_codes || own < s.procs * kOwnCodes; ++i) {
        if (i < s.foreign_codes)
            text += csv::encode_row(foreign_code_row(i, s.foreign_residents));
        if (i % own_every == 0 && own < s.procs * kOwnCodes) {
            text += csv::encode_row(own_code_row(own % s.procs, own / s.procs));
            ++own;
        }
    }
    return encode_utf8(text);
}

}  // namespace data_stress
