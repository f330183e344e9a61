#pragma once
// What a process of a stress run (support/data_stress.h) does and reports:
// the operations, its log of what it did and the last value it wrote into
// each of its rows, and what its rows must hold from that log.

#include "support/data_stress_rows.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

namespace data_stress {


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

}  // namespace data_stress
