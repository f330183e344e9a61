// data_file_tool <operation> <arguments...>
// Another workstation (or a process to be killed) working on the data files:
//   edit-loop <register> <uuid>       list rewrites of the resident's first name, "A" and
//                                     "B" by turns, without end; "ready" after the first
//   details-loop <register> <uuid>    the same with the details save
//   edit <register> <uuid> <name>     one list rewrite
//   details <register> <uuid> <name>  one details save
//   append <register> <uuid>          one new resident
//   widen <qrcodes>                   the widening, once
//   picker <qrcodes> <code> <name>    one picker save
//   status <qrcodes> <code>           one status rewrite marking the code used
//   screens <owner>                   in the working folder (config.ini): the resident list
//                                     and the owner's QR list as the screens load them, then
//                                     an edit of the first resident; prints "rows <n>",
//                                     "codes <n>" and the edit's outcome
// Prints "ok" or "error: <text>" for the single operations.

#include "core/file_job.h"
#include "data/database_file.h"
#include "data/qr_code_file.h"
#include "overview/rv.h"
#include "record/qr_recycle_view.h"

#include <QCoreApplication>
#include <QStringList>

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
        if (op == QLatin1String("edit-loop") || op == QLatin1String("details-loop")) {
            const auto write = op == QLatin1String("edit-loop") ? list_rewrite : details_save;
            for (bool a = true;; a = !a) {
                write(args.value(1), args.value(2), a ? QStringLiteral("A") : QStringLiteral("Bernadette"));
                static bool told = false;
                if (!told) {
                    say(QStringLiteral("ready"));
                    told = true;
                }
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
            qr_code_file::rewrite_status(args.value(1),
                                         {{args.value(2), {QStringLiteral("2026-12-20T10:00:00.000Z"),
                                                           QStringLiteral("verwendet")}}});
        else if (op == QLatin1String("screens"))
            return screens(args.value(1));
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
