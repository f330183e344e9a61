#pragma once
// Several workstations at once on one register and one QR code file: N
// processes (data_file_tool stress) each doing M operations that mix every
// writer and reader of the data layer at random. Afterwards both files are
// checked row by row against what the processes say they wrote.
//
// Every process writes only rows of its own, and each value it writes names
// the process and the step ("p3-s17", a use date whose time is the step and
// whose milliseconds are the process), so the value a row must hold in the
// end is that of its process's latest step that got the lock. Rows of
// residents and codes outside the run must come through unchanged.

#include "core/csv_table.h"
#include "core/journal.h"
#include "core/utf8.h"
#include "data/database_file.h"
#include "data/qr_code_file.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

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

// The operations, writers first.
enum Op {
    ResidentAppend,
    ListRewrite,
    DetailsSave,
    CodeAppend,
    PickerSave,
    StatusRewrite,
    Widening,
    ListLoad,
    HandOver,
    QrList,
    Statistics,
    kOps
};

inline const char *op_name(int op)
{
    static const char *names[kOps] = {"resident_append", "list_rewrite", "details_save", "code_append",
                                      "picker_save",     "status_rewrite", "widening",   "list_load",
                                      "hand_over",       "qr_list",        "statistics"};
    return op >= 0 && op < kOps ? names[op] : "?";
}

// What one process reports: what it did, and the last value it wrote into
// each of its rows. Written as lines "<key> <value...>".
struct WorkerLog {
    int proc = -1;
    int done[kOps] = {};
    int timeouts = 0;  // lock not granted in the bounded wait (each attempt)
    int skipped = 0;   // operations given up after the last attempt timed out
    qint64 longest_wait_ms = 0;  // longest wait for a lock that lasted long enough to be noticed
    qint64 longest_op_ms = 0;    // longest operation, wait and work
    qint64 elapsed_ms = 0;
    QStringList residents;             // appended
    QStringList codes;                 // appended
    QHash<QString, QString> first_name;  // resident -> last first name written
    QHash<QString, QString> picker;      // code -> last picker written
    QHash<QString, QString> used;        // code -> last use date written
    QStringList faults;                  // what a reader of its own rows found wrong

    QByteArray text() const
    {
        QStringList lines;
        lines << QStringLiteral("proc %1").arg(proc);
        for (int op = 0; op < kOps; ++op)
            lines << QStringLiteral("done %1 %2").arg(QLatin1String(op_name(op))).arg(done[op]);
        lines << QStringLiteral("timeouts %1").arg(timeouts) << QStringLiteral("skipped %1").arg(skipped)
              << QStringLiteral("longest_wait_ms %1").arg(longest_wait_ms)
              << QStringLiteral("longest_op_ms %1").arg(longest_op_ms)
              << QStringLiteral("elapsed_ms %1").arg(elapsed_ms);
        for (const QString &r : residents)
            lines << QStringLiteral("resident ") + r;
        for (const QString &c : codes)
            lines << QStringLiteral("code ") + c;
        for (auto it = first_name.cbegin(); it != first_name.cend(); ++it)
            lines << QStringLiteral("first_name %1 %2").arg(it.key(), it.value());
        for (auto it = picker.cbegin(); it != picker.cend(); ++it)
            lines << QStringLiteral("picker %1 %2").arg(it.key(), it.value());
        for (auto it = used.cbegin(); it != used.cend(); ++it)
            lines << QStringLiteral("used %1 %2").arg(it.key(), it.value());
        for (const QString &f : faults)
            lines << QStringLiteral("fault ") + QString(f).replace(u'\n', u' ');
        lines << QStringLiteral("end");
        return lines.join(u'\n').toUtf8() + '\n';
    }

    // False for a log cut off before its last line.
    bool parse(const QByteArray &bytes)
    {
        bool ended = false;
        for (const QString &line : QString::fromUtf8(bytes).split(u'\n', Qt::SkipEmptyParts)) {
            const QString key = line.section(u' ', 0, 0);
            const QString a = line.section(u' ', 1, 1), rest = line.section(u' ', 2);
            if (key == QLatin1String("proc"))
                proc = a.toInt();
            else if (key == QLatin1String("done")) {
                for (int op = 0; op < kOps; ++op)
                    if (a == QLatin1String(op_name(op)))
                        done[op] = rest.toInt();
            } else if (key == QLatin1String("timeouts"))
                timeouts = a.toInt();
            else if (key == QLatin1String("skipped"))
                skipped = a.toInt();
            else if (key == QLatin1String("longest_wait_ms"))
                longest_wait_ms = a.toLongLong();
            else if (key == QLatin1String("longest_op_ms"))
                longest_op_ms = a.toLongLong();
            else if (key == QLatin1String("elapsed_ms"))
                elapsed_ms = a.toLongLong();
            else if (key == QLatin1String("resident"))
                residents << a;
            else if (key == QLatin1String("code"))
                codes << a;
            else if (key == QLatin1String("first_name"))
                first_name.insert(a, rest);
            else if (key == QLatin1String("picker"))
                picker.insert(a, rest);
            else if (key == QLatin1String("used"))
                used.insert(a, rest);
            else if (key == QLatin1String("fault"))
                faults << line.mid(6);
            else if (key == QLatin1String("end"))
                ended = true;
        }
        return ended && proc >= 0;
    }
};

// What the rows of one process must hold now, by UUID, from its log; shared
// by the process itself (reading its own rows during the run) and the final
// check.
struct Expected {
    QHash<QString, QStringList> residents;
    QHash<QString, QStringList> codes;
};

inline Expected expected_rows(int proc, const WorkerLog &log)
{
    Expected e;
    for (int n = 0; n < kOwnResidents; ++n) {
        const QString id = uuid(Kind::OwnResident, proc, n);
        e.residents.insert(id, resident_row(id, n, log.first_name.value(id, kFirstName)));
    }
    for (const QString &id : log.residents)
        e.residents.insert(id, resident_row(id, parse_uuid(id).n, log.first_name.value(id, kNewName)));
    const auto code = [&](const QString &id, const QString &issued) {
        const bool used = log.used.contains(id);
        e.codes.insert(id, code_row(id, owner_of(proc), issued, log.used.value(id, kNotUsed), used ? kUsed : kValid,
                                    log.picker.value(id)));
    };
    for (int n = 0; n < kOwnCodes; ++n)
        code(uuid(Kind::OwnCode, proc, n), kOwnIssued);
    for (const QString &id : log.codes)
        code(id, kNewIssued);
    return e;
}

// Compares `rows` (as read) with `wanted`: every wanted row exactly once,
// as wanted. A row that differs only in the `changing` fields holds an
// older value; one that differs elsewhere is torn. Rows whose UUID is not
// wanted are passed to `other`.
struct RowCheck {
    int lost = 0;     // wanted, not there
    int doubled = 0;  // there more than once (each extra)
    int stale = 0;    // there, but with an older value than the last written
    int torn = 0;     // there, but not a row anyone wrote
    QStringList notes;

    void note(const QString &text)
    {
        if (notes.size() < 20)
            notes << text;
    }
    bool clean() const { return lost + doubled + stale + torn == 0; }
};

inline void check_rows(const QString &what, const QList<QStringList> &rows, const QHash<QString, QStringList> &wanted,
                       const QList<int> &changing, RowCheck &check,
                       const std::function<void(const QStringList &)> &other = {})
{
    QHash<QString, int> seen;
    for (const QStringList &row : rows) {
        const QString id = row.value(0);
        const auto want = wanted.constFind(id);
        if (want == wanted.cend()) {
            if (other)
                other(row);
            continue;
        }
        if (++seen[id] > 1) {
            ++check.doubled;
            check.note(QStringLiteral("%1 %2 twice").arg(what, id));
        }
        if (row == *want)
            continue;
        QStringList with_wanted_values = row;
        for (int field : changing) {
            if (field < row.size())
                with_wanted_values[field] = want->value(field);
        }
        if (with_wanted_values == *want)
            ++check.stale;
        else
            ++check.torn;
        check.note(QStringLiteral("%1 %2: \"%3\", not \"%4\"").arg(what, id, row.join(u';'), want->join(u';')));
    }
    for (auto it = wanted.cbegin(); it != wanted.cend(); ++it) {
        if (!seen.contains(it.key())) {
            ++check.lost;
            check.note(QStringLiteral("%1 %2 missing").arg(what, it.key()));
        }
    }
}

struct Outcome {
    Setup setup;
    QList<WorkerLog> logs;
    qint64 wall_ms = 0;  // from the common start to the end of the last process's work
    RowCheck rows;
    QStringList faults;  // anything else: headers, parsing, journals, processes, readers in the run

    int total(int op) const
    {
        int n = 0;
        for (const WorkerLog &log : logs)
            n += log.done[op];
        return n;
    }
    int total_ops() const
    {
        int n = 0;
        for (int op = 0; op < kOps; ++op)
            n += total(op);
        return n;
    }
    int timeouts() const
    {
        int n = 0;
        for (const WorkerLog &log : logs)
            n += log.timeouts;
        return n;
    }
    int skipped() const
    {
        int n = 0;
        for (const WorkerLog &log : logs)
            n += log.skipped;
        return n;
    }
    qint64 longest(qint64 WorkerLog::*field) const
    {
        qint64 n = 0;
        for (const WorkerLog &log : logs)
            n = std::max(n, log.*field);
        return n;
    }
    bool clean() const { return rows.clean() && faults.isEmpty(); }
    QString summary() const { return (faults + rows.notes).join(u'\n'); }
};

inline QList<QStringList> table_rows(const CsvTable &table, qsizetype from)
{
    QList<QStringList> rows;
    for (qsizetype r = from; r < table.row_count(); ++r)
        rows << table.row(r);
    return rows;
}

// Checks both files after the run against the logs.
inline void check_files(const QString &register_path, const QString &codes_path, Outcome &out)
{
    const Setup &s = out.setup;
    QHash<QString, QStringList> residents, codes;
    for (int i = 0; i < s.foreign_residents; ++i) {
        QStringList row = foreign_resident_row(i);
        residents.insert(row[0], row);
    }
    for (int i = 0; i < s.foreign_codes; ++i) {
        QStringList row = foreign_code_row(i, s.foreign_residents);
        codes.insert(row[0], row);
    }
    for (const WorkerLog &log : out.logs) {
        const Expected e = expected_rows(log.proc, log);
        residents.insert(e.residents);
        codes.insert(e.codes);
    }

    for (const QString &path : {register_path, codes_path}) {
        if (journal::exists(path))
            out.faults << QStringLiteral("%1: a journal was left over").arg(path);
    }

    const auto read_file = [&](const QString &path) -> std::optional<CsvTable> {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            out.faults << QStringLiteral("%1 cannot be read").arg(path);
            return std::nullopt;
        }
        std::optional<QString> text = decode_utf8(file.readAll());
        if (!text) {
            out.faults << QStringLiteral("%1 is no UTF-8").arg(path);
            return std::nullopt;
        }
        CsvTable table = CsvTable::parse(std::move(*text));
        for (qsizetype r = 0; r < table.row_count(); ++r) {
            if (table.field_count(r) == 0) {
                ++out.rows.torn;
                out.rows.note(QStringLiteral("%1: blank line %2").arg(path).arg(r + 1));
            }
        }
        return table;
    };
    const auto unknown = [&](const QString &what) {
        return [&out, what](const QStringList &row) {
            if (row.isEmpty())
                return;  // counted as a blank line
            ++out.rows.torn;
            out.rows.note(QStringLiteral("%1: a row nobody wrote: \"%2\"").arg(what, row.join(u';')));
        };
    };

    if (std::optional<CsvTable> table = read_file(register_path)) {
        if (table->empty() || table->row(0) != database_file::expected_header())
            out.faults << QStringLiteral("register: header is \"%1\"").arg(table->empty() ? QString() : table->row(0).join(u';'));
        check_rows(QStringLiteral("resident"), table_rows(*table, 1), residents, {2}, out.rows,
                   unknown(QStringLiteral("register")));
    }
    if (std::optional<CsvTable> table = read_file(codes_path)) {
        if (table->empty() || table->row(0) != qr_code_file::standard_header())
            out.faults << QStringLiteral("QR codes: header is \"%1\"").arg(table->empty() ? QString() : table->row(0).join(u';'));
        check_rows(QStringLiteral("code"), table_rows(*table, 1), codes,
                   {qr_code_file::kUseDate, qr_code_file::kStatus, qr_code_file::kPicker}, out.rows,
                   unknown(QStringLiteral("QR codes")));
    }

    // The data layer's own readers take both files.
    try {
        database_file::load(register_path);
        database_file::find_record(register_path, uuid(Kind::OwnResident, 0, 0));
        qr_code_file::owner_rows(qr_code_file::read(codes_path), owner_of(0));
        qr_code_file::rows_after_header(codes_path);
        qr_code_file::read_status_rows(codes_path);
    } catch (const std::exception &e) {
        out.faults << QStringLiteral("a reader failed: ") + QString::fromUtf8(e.what());
    }
}

// The whole run in `folder`: the files written anew, the processes started
// together, their logs read and the files checked.
inline Outcome run(const QString &tool, const QString &folder, const Setup &setup)
{
    Outcome out;
    out.setup = setup;
    const QDir dir(folder);
    const QString reg = dir.filePath(QStringLiteral("datenbank.csv"));
    const QString qr = dir.filePath(QStringLiteral("qrcodes.csv"));
    for (const auto &[path, bytes] : {std::pair{reg, initial_register(setup)}, std::pair{qr, initial_codes(setup)}}) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
            out.faults << QStringLiteral("%1 cannot be written").arg(path);
            return out;
        }
    }

    // A common start a little ahead, so that the processes' start-ups do not
    // spread their work out.
    const qint64 start_at = QDateTime::currentMSecsSinceEpoch() + 300 + 40 * setup.procs;
    std::vector<std::unique_ptr<QProcess>> procs;
    for (int p = 0; p < setup.procs; ++p) {
        auto process = std::make_unique<QProcess>();
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->setStandardOutputFile(QProcess::nullDevice());
        process->start(tool, {QStringLiteral("stress"), reg, qr, QString::number(p), QString::number(setup.ops),
                              QString::number(setup.seed * 1000003u + quint32(p)), QString::number(setup.lock_wait_ms),
                              QString::number(start_at), dir.filePath(QStringLiteral("stress-%1.log").arg(p))});
        procs.push_back(std::move(process));
    }
    for (int p = 0; p < setup.procs; ++p) {
        QProcess &process = *procs[size_t(p)];
        // Generous: a run that hangs is a fault, not a slow run.
        if (!process.waitForFinished(30 * 60 * 1000)) {
            out.faults << QStringLiteral("process %1 did not finish (%2)").arg(p).arg(process.errorString());
            process.kill();
            process.waitForFinished();
        } else if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
            out.faults << QStringLiteral("process %1 ended with %2").arg(p).arg(process.exitCode());
        }
    }

    for (int p = 0; p < setup.procs; ++p) {
        QFile file(dir.filePath(QStringLiteral("stress-%1.log").arg(p)));
        WorkerLog log;
        if (!file.open(QIODevice::ReadOnly) || !log.parse(file.readAll()) || log.proc != p) {
            out.faults << QStringLiteral("process %1 left no whole log").arg(p);
            continue;
        }
        out.wall_ms = std::max(out.wall_ms, log.elapsed_ms);
        for (const QString &f : log.faults)
            out.faults << QStringLiteral("process %1: %2").arg(p).arg(f);
        out.logs << log;
    }
    check_files(reg, qr, out);
    return out;
}

}  // namespace data_stress
