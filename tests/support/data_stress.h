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
//
// Here: the whole run and the check of both files after it. The rows and the
// files at the start are in data_stress_rows.h; what a process does and
// reports, and what its rows must hold, in data_stress_log.h.

#include "core/csv_table.h"
#include "core/journal.h"
#include "core/utf8.h"
#include "data/database_file.h"
#include "data/qr_code_file.h"
#include "support/data_stress_log.h"
#include "support/data_stress_rows.h"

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
