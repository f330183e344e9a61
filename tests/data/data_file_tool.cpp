// data_file_tool <operation> <arguments...>
// Another workstation (or a process to be killed) working on the data files:
//   edit-loop <register> <uuid>       list rewrites of the resident's first name, "A" and
//                                     "B" by turns, without end; "ready" after the first,
//                                     "turn" after each one after it
//   details-loop <register> <uuid>    the same with the details save
//   picker-loop <qrcodes> <code>      the same with the picker save of the code
//   status-loop <qrcodes> <code>      status rewrites of the code, two use dates and statuses by turns
//   widen-loop <qrcodes>              the widening without end
//   edit <register> <uuid> <name>     one list rewrite
//   details <register> <uuid> <name>  one details save
//   append <register> <uuid>          one new resident
//   widen <qrcodes>                   the widening, once
//   picker <qrcodes> <code> <name>    one picker save
//   status <qrcodes> <code> [<name>]  one status rewrite marking the code used, as the status
//                                     loop's first turn (or, for a name but "A", its second)
//   screens <owner>                   in the working folder (config.ini): the resident list
//                                     and the owner's QR list as the screens load them, then
//                                     an edit of the first resident; prints "rows <n>",
//                                     "codes <n>" and the edit's outcome
//   stress <register> <qrcodes> <proc> <ops> <seed> <lock wait ms> <start at ms> <log>
//                                     one of the processes of a stress run (support/data_stress.h):
//                                     from the start time (ms since the epoch) on, <ops> operations
//                                     picked at random; what it did goes to <log>
// Prints "ok" or "error: <text>" for the single operations.

#include "core/file_job.h"
#include "core/file_lock.h"
#include "data/database_file.h"
#include "data/qr_code_file.h"
#include "overview/rv.h"
#include "record/qr_recycle_view.h"
#include "support/data_stress.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QStringList>
#include <QThread>

#include <cstdio>
#include <cstdlib>


namespace {

void say(const QString &line)
{
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

QStringList resident(const QString &uuid, const QString &first_name)
{
    return {uuid, "Frau", first_name, "Meier", "Lindenweg", "12", "Quorndel", "04711"};
}

void list_rewrite(const QString &path, const QString &uuid, const QString &name)
{
    database_file::rewrite(path, resident(uuid, name), database_file::expected_header(), CsvTable());
}

void details_save(const QString &path, const QString &uuid, const QString &name)
{
    database_file::save_details(path, uuid, {{"Vorname", name}});
}

void picker_save(const QString &path, const QString &code, const QString &name)
{
    qr_code_file::save_picker(path, code, name);
}

void status_save(const QString &path, const QString &code, const QString &name)
{
    const bool a = name == QLatin1String("A");
    qr_code_file::rewrite_status(
            path, {{code, {a ? QStringLiteral("2026-12-20T10:00:00.000Z") : QStringLiteral("2027-01-05T08:30:00.000Z"),
                           a ? QStringLiteral("verwendet") : QStringLiteral("abgelaufen")}}});
}

void widening(const QString &path, const QString &, const QString &) { qr_code_file::widen_file(path); }

// One of the processes of a stress run: writes only rows of its own, and
// reads them back now and then, as the other processes change theirs.
class StressWorker {
public:
    explicit StressWorker(const QStringList &args)
        : m_register(args.value(1)),
          m_codes(args.value(2)),
          m_proc(args.value(3).toInt()),
          m_ops(args.value(4).toInt()),
          m_random(args.value(5).toUInt()),
          m_start_at(args.value(7).toLongLong()),
          m_log_path(args.value(8))
    {
        using namespace data_stress;
        LockedFile::set_lock_wait(std::chrono::milliseconds(args.value(6).toInt()));
        m_log.proc = m_proc;
        for (int n = 0; n < kOwnResidents; ++n)
            m_residents << uuid(Kind::OwnResident, m_proc, n);
        for (int n = 0; n < kOwnCodes; ++n)
            m_all_codes << uuid(Kind::OwnCode, m_proc, n);
    }

    int run()
    {
        using namespace data_stress;
        // Only a wait long enough to be noticed is told, at its end, timed
        // out or not; the attempt decides which it was.
        FileLock::set_wait_listener([this](bool waiting) {
            if (!waiting)
                m_wait_ms = m_attempt.elapsed();
        });
        while (QDateTime::currentMSecsSinceEpoch() < m_start_at)
            QThread::msleep(1);
        for (int step = 0; step < m_ops; ++step) {
            int op = int(m_random.bounded(kOps));
            if (op == StatusRewrite && m_issued.isEmpty())
                op = CodeAppend;
            for (int attempt = 1;; ++attempt) {
                m_wait_ms = 0;
                m_attempt.start();
                try {
                    perform(op, step);
                    ++m_log.done[op];
                    m_log.longest_op_ms = std::max(m_log.longest_op_ms, m_attempt.elapsed());
                    m_log.longest_wait_ms = std::max(m_log.longest_wait_ms, m_wait_ms);
                    break;
                } catch (const LockError &) {
                    ++m_log.timeouts;
                    if (attempt == 3) {
                        ++m_log.skipped;
                        break;
                    }
                } catch (const std::exception &e) {
                    fault(step, op, QString::fromUtf8(e.what()));
                    break;
                }
            }
        }
        m_log.elapsed_ms = QDateTime::currentMSecsSinceEpoch() - m_start_at;
        QFile log(m_log_path);
        const QByteArray text = m_log.text();
        if (!log.open(QIODevice::WriteOnly | QIODevice::Truncate) || log.write(text) != text.size()) {
            say(QStringLiteral("error: the log cannot be written"));
            return 1;
        }
        return 0;
    }

private:
    QString pick(const QStringList &from) { return from.value(int(m_random.bounded(from.size()))); }

    void fault(int step, int op, const QString &text)
    {
        m_log.faults << QStringLiteral("step %1, %2: %3").arg(step).arg(QLatin1String(data_stress::op_name(op)), text);
    }

    void expect(int step, int op, const QList<QStringList> &rows, bool residents, bool all_of_them_mine = false)
    {
        using namespace data_stress;
        const Expected wanted = expected_rows(m_proc, m_log);
        RowCheck check;
        const auto foreign = [&](const QStringList &row) {
            if (all_of_them_mine) {
                ++check.torn;
                check.note(QStringLiteral("not mine: ") + row.join(u';'));
            }
        };
        if (residents)
            check_rows(QStringLiteral("resident"), rows, wanted.residents, {2}, check, foreign);
        else
            check_rows(QStringLiteral("code"), rows, wanted.codes,
                       {qr_code_file::kUseDate, qr_code_file::kStatus, qr_code_file::kPicker}, check, foreign);
        if (!check.clean())
            fault(step, op, check.notes.join(QStringLiteral("; ")));
    }

    void perform(int op, int step)
    {
        using namespace data_stress;
        const QString value = marker(m_proc, step);
        switch (op) {
        case ResidentAppend: {
            const QString id = uuid(Kind::NewResident, m_proc, step);
            database_file::append(m_register, resident_row(id, step, kNewName));
            m_log.residents << id;
            m_residents << id;
            break;
        }
        case ListRewrite: {
            const QString id = pick(m_residents);
            database_file::rewrite(m_register, resident_row(id, parse_uuid(id).n, value),
                                   database_file::expected_header(), CsvTable());
            m_log.first_name.insert(id, value);
            break;
        }
        case DetailsSave: {
            const QString id = pick(m_residents);
            database_file::save_details(m_register, id, {{QStringLiteral("Vorname"), value}});
            m_log.first_name.insert(id, value);
            break;
        }
        case CodeAppend: {
            const QString id = uuid(Kind::NewCode, m_proc, step);
            qr_code_file::append_code(m_codes, code_row(id, owner_of(m_proc), kNewIssued, kNotUsed, kValid, QString()));
            m_log.codes << id;
            m_all_codes << id;
            m_issued << id;
            break;
        }
        case PickerSave: {
            const QString id = pick(m_all_codes);
            qr_code_file::save_picker(m_codes, id, value);
            m_log.picker.insert(id, value);
            break;
        }
        case StatusRewrite: {
            // A pass changes a few codes at once, as the status refresh does.
            qr_code_file::StatusChanges changes;
            const int count = 1 + int(m_random.bounded(3));
            for (int i = 0; i < count; ++i)
                changes.insert(pick(m_issued), {use_date(m_proc, step), kUsed});
            qr_code_file::rewrite_status(m_codes, changes);
            for (auto it = changes.cbegin(); it != changes.cend(); ++it)
                m_log.used.insert(it.key(), *it->use_date);
            break;
        }
        case Widening:
            qr_code_file::widen_file(m_codes);
            break;
        case ListLoad: {
            const database_file::Content content = database_file::load(m_register);
            if (content.headers != database_file::expected_header())
                fault(step, op, QStringLiteral("header ") + content.headers.join(u';'));
            expect(step, op, data_stress::table_rows(content.rows, 0), true);
            break;
        }
        case HandOver: {
            const QString id = pick(m_residents);
            const database_file::Record record = database_file::find_record(m_register, id);
            QList<QStringList> rows;
            if (!record.isEmpty()) {
                QStringList row;
                for (const QString &name : database_file::expected_header())
                    row << database_file::value_of(record, name).toString();
                rows << row;
            }
            // Only the one resident is asked for: the others count as there.
            Expected wanted = expected_rows(m_proc, m_log);
            RowCheck check;
            check_rows(QStringLiteral("resident"), rows, {{id, wanted.residents.value(id)}}, {2}, check);
            if (!check.clean())
                fault(step, op, check.notes.join(QStringLiteral("; ")));
            break;
        }
        case QrList: {
            const qr_code_file::OwnerRows mine = qr_code_file::owner_rows(qr_code_file::read(m_codes), owner_of(m_proc));
            if (!mine.has_header || mine.short_rows != 0)
                fault(step, op, QStringLiteral("%1 short rows").arg(mine.short_rows));
            expect(step, op, mine.rows, false, true);
            break;
        }
        case Statistics:
            expect(step, op, data_stress::table_rows(qr_code_file::rows_after_header(m_codes), 0), false);
            break;
        }
    }

    QString m_register, m_codes;
    int m_proc, m_ops;
    QRandomGenerator m_random;
    qint64 m_start_at;
    QString m_log_path;
    data_stress::WorkerLog m_log;
    QStringList m_residents;  // own and appended
    QStringList m_all_codes;  // own and issued
    QStringList m_issued;     // issued in this run
    QElapsedTimer m_attempt;
    qint64 m_wait_ms = 0;
};

int screens(const QString &owner)
{
    RV list;
    QRRecycleView codes(owner);
    codes.load_qr_data();
    FileJob::wait_for_all();
    say(QStringLiteral("rows %1").arg(list.rowCount()));
    say(QStringLiteral("codes %1").arg(codes.rowCount()));
    if (list.rowCount() == 0)
        return 1;
    QStringList edited = list.entry(0);
    edited[2] = QStringLiteral("Geändert");
    FileJob job;
    list.save_to_csv(edited, &job, [](const RV::SaveResult &result) {
        say(result.saved() ? QStringLiteral("saved") : QStringLiteral("not saved: ") + result.error_text);
    });
    FileJob::wait_for_all();
    return 0;
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const QString op = args.value(0);
    try {
        using Writer = void (*)(const QString &, const QString &, const QString &);
        const QHash<QString, Writer> loops = {{QStringLiteral("edit-loop"), list_rewrite},
                                              {QStringLiteral("details-loop"), details_save},
                                              {QStringLiteral("picker-loop"), picker_save},
                                              {QStringLiteral("status-loop"), status_save},
                                              {QStringLiteral("widen-loop"), widening}};
        if (const Writer write = loops.value(op)) {
            for (bool a = true, first = true;; a = !a, first = false) {
                write(args.value(1), args.value(2), a ? QStringLiteral("A") : QStringLiteral("Bernadette"));
                say(first ? QStringLiteral("ready") : QStringLiteral("turn"));
            }
        }
        if (op == QLatin1String("edit"))
            list_rewrite(args.value(1), args.value(2), args.value(3));
        else if (op == QLatin1String("details"))
            details_save(args.value(1), args.value(2), args.value(3));
        else if (op == QLatin1String("append"))
            database_file::append(args.value(1), resident(args.value(2), QStringLiteral("Neu")));
        else if (op == QLatin1String("widen"))
            qr_code_file::widen_file(args.value(1));
        else if (op == QLatin1String("picker"))
            qr_code_file::save_picker(args.value(1), args.value(2), args.value(3));
        else if (op == QLatin1String("status"))
            status_save(args.value(1), args.value(2), args.value(3).isEmpty() ? QStringLiteral("A") : args.value(3));
        else if (op == QLatin1String("screens"))
            return screens(args.value(1));
        else if (op == QLatin1String("stress"))
            return StressWorker(args).run();
        else {
            say(QStringLiteral("usage: data_file_tool <operation> <arguments...>"));
            return 2;
        }
        say(QStringLiteral("ok"));
        return 0;
    } catch (const std::exception &e) {
        say(QStringLiteral("error: ") + QString::fromUtf8(e.what()));
        return 1;
    }
}
