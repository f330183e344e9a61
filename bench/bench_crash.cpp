// The journaled rewrites killed with SIGKILL, many times over: the list
// rewrite, the details save, the picker save, the status rewrite and the
// widening, each run by data_file_tool as another process. Two kinds of
// kill for each:
// - at a random moment while the writer rewrites without pause;
// - (Linux) right after a random one of the system calls a single rewrite
//   makes from the opening of its journal until it unlocks the file, so
//   that every step of the rewrite is hit, the moment the file stands empty
//   included.
// After each kill the next operation, a reader picked at random, must see
// the old content or the new one, and after it the file must hold one of
// them to the byte, with no journal beside it.
//
// Argument: kills per writer and kind (default 40). The files lie in a
// temporary folder on the disk (TMPDIR chooses another).

#include "bench_support.h"
#include "traced_kill.h"
#include "core/journal.h"
#include "core/locked_file.h"
#include "data/database_file.h"
#include "data/qr_code_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <cstdlib>


using namespace std::chrono_literals;

namespace {

const QString kUuid = QStringLiteral("3f2b8c1e-5a4d-4e7b-9c2a-1d6e8f0a2b34");
QRandomGenerator g_random(QRandomGenerator::global()->generate());

// A register of `rows` residents, the resident kUuid in the middle.
QByteArray register_with(const QByteArray &first_name, int rows)
{
    QByteArray bytes = "UUID;Anrede;Vorname;Nachname;Strasse;Hausnummer;Ort;Postleitzahl\r\n";
    for (int i = 0; i < rows; ++i) {
        if (i == rows / 2)
            bytes += kUuid.toUtf8() + ";Frau;" + first_name + ";Meier;Lindenweg;12;Quorndel;04711\r\n";
        bytes += "r" + QByteArray::number(i) + ";Herr;Bernd;M\xc3\xbcller;\"Am Bach; hinten\";" + QByteArray::number(i)
                 + ";Quorndel;04711\r\n";
    }
    return bytes;
}

// A QR code file of `rows` codes, in the six columns or the old five.
QByteArray qr_codes(int rows, bool six)
{
    QByteArray bytes = six ? "UUID;Besitzer;Ausgestellt;UseDate;Status;Abholer\r\n"
                           : "UUID;Besitzer;Ausgestellt;UseDate;Status\r\n";
    for (int i = 0; i < rows; ++i) {
        bytes += "c" + QByteArray::number(i) + ";" + kUuid.toUtf8()
                 + ";2024-07-29T08:15:30.123Z;kein Aktualisierungsdatum;g\xc3\xbcltig";
        if (six)
            bytes += i % 5 == 0 ? ";Frau M\xc3\xbcller" : ";";
        bytes += "\r\n";
    }
    return bytes;
}

struct Tally {
    int kills = 0;
    int in_rewrite = 0;  // a journal stood beside the file after the kill
    int cut = 0;         // the file itself held neither content after the kill
    int torn = 0;        // neither content after the next operation
    int window = 0;      // system calls of a single rewrite, from its journal on
};

struct Writer {
    const char *name;
    bool on_register;
    QStringList once;  // one rewrite: %1 the file, %2 the name it writes
    QStringList loop;  // rewrites without pause
    QByteArray base;
    QByteArray a, b;            // the loop's two contents; a after its first turn
    QByteArray before, after;   // a single rewrite's
    QList<QStringList> views[2];  // what a shared reader reads of before and after, of a and b
    QList<QStringList> loop_views[2];
    qint64 rewrite_us = 0;
    Tally timed, traced;
    QStringList notes;
};

QString g_folder;
QString file_of(const Writer &w)
{
    return QDir(g_folder).filePath(w.on_register ? QStringLiteral("datenbank.csv") : QStringLiteral("qrcodes.csv"));
}

QStringList filled(QStringList args, const QString &file, const QString &name = QString())
{
    args.replaceInStrings(QStringLiteral("%1"), file);
    args.replaceInStrings(QStringLiteral("%2"), name);
    return args;
}

// Runs the tool to its end; its time in microseconds, or -1 when it failed.
qint64 run_tool(const QStringList &args, bool must_succeed = true)
{
    QProcess process;
    QElapsedTimer timer;
    timer.start();
    process.start(QStringLiteral(DATA_FILE_TOOL), args);
    if (!process.waitForFinished(120000))
        return -1;
    const qint64 us = timer.nsecsElapsed() / 1000;
    if (must_succeed && (process.exitCode() != 0 || process.readAllStandardOutput().trimmed() != "ok")) {
        std::fprintf(stderr, "data_file_tool %s failed\n", qPrintable(args.join(u' ')));
        std::exit(1);
    }
    return us;
}

// What the readers under a shared lock make of the file: the resident's
// record, or the QR codes' rows.
QList<QStringList> shared_view(const QString &path, bool on_register)
{
    QList<QStringList> view;
    if (on_register) {
        QStringList values;
        for (const auto &[name, value] : database_file::find_record(path, kUuid))
            values << name + u'=' + value.toString();
        view << values;
    } else {
        const CsvTable rows = qr_code_file::rows_after_header(path);
        for (qsizetype r = 0; r < rows.row_count(); ++r)
            view << rows.row(r);
    }
    return view;
}

QList<QStringList> view_of(const QByteArray &content, bool on_register)
{
    const QString scratch = QDir(g_folder).filePath(QStringLiteral("view.csv"));
    write_file(scratch, content);
    QList<QStringList> view = shared_view(scratch, on_register);
    QFile::remove(scratch);
    return view;
}

void prepare(Writer &w, qint64 start_up_us)
{
    const QString path = file_of(w);
    write_file(path, w.base);
    run_tool(filled(w.once, path, QStringLiteral("A")));
    w.a = read_file(path);
    qint64 best = std::numeric_limits<qint64>::max();
    for (int i = 0; i < 3; ++i) {
        write_file(path, w.a);
        best = std::min(best, run_tool(filled(w.once, path, QStringLiteral("Bernadette"))));
    }
    w.b = read_file(path);
    // The widening writes the same twice: its single run starts from the old file.
    w.before = w.a == w.b ? w.base : w.a;
    w.after = w.b;
    if (w.before == w.after) {
        std::fprintf(stderr, "%s: the rewrite changes nothing\n", w.name);
        std::exit(1);
    }
    w.views[0] = view_of(w.before, w.on_register);
    w.views[1] = view_of(w.after, w.on_register);
    w.loop_views[0] = view_of(w.a, w.on_register);
    w.loop_views[1] = view_of(w.b, w.on_register);
    w.rewrite_us = std::max<qint64>(1000, best - start_up_us);
}

// After a kill: the next operation, and the file after it.
void check(Writer &w, Tally &t, const QByteArray &old_content, const QByteArray &new_content,
           const QList<QStringList> (&views)[2])
{
    const QString path = file_of(w);
    const QByteArray at_kill = read_file(path);
    if (journal::exists(path))
        ++t.in_rewrite;
    if (at_kill != old_content && at_kill != new_content)
        ++t.cut;

    QString problem;
    try {
        if (g_random.bounded(2) == 0) {
            const QList<QStringList> seen = shared_view(path, w.on_register);
            if (seen != views[0] && seen != views[1])
                problem = QStringLiteral("a reader under a shared lock saw neither content");
        }
        if (w.on_register)
            database_file::load(path);
        else if (g_random.bounded(2) == 0)
            qr_code_file::read(path);
        else
            qr_code_file::read_status_rows(path);
    } catch (const std::exception &e) {
        problem = QString::fromUtf8(e.what());
    }
    const QByteArray now = read_file(path);
    if (problem.isEmpty() && now != old_content && now != new_content)
        problem = QStringLiteral("the file holds %1 bytes of neither content").arg(now.size());
    if (problem.isEmpty() && journal::exists(path))
        problem = QStringLiteral("a journal was left over");
    if (!problem.isEmpty()) {
        ++t.torn;
        if (w.notes.size() < 10)
            w.notes << problem;
        write_file(path, old_content);
        QFile::remove(journal::path_for(path));
    }
}

void timed_kills(Writer &w, int kills)
{
    const QString path = file_of(w);
    write_file(path, w.a);
    for (int i = 0; i < kills; ++i) {
        QProcess writer;
        writer.start(QStringLiteral(DATA_FILE_TOOL), filled(w.loop, path));
        if (!writer.waitForReadyRead(60000) || writer.readLine().trimmed() != "ready") {
            std::fprintf(stderr, "%s: the writer did not start\n", w.name);
            std::exit(1);
        }
        QThread::usleep(g_random.bounded(quint32(3 * w.rewrite_us)));
        writer.kill();
        writer.waitForFinished(60000);
        ++w.timed.kills;
        check(w, w.timed, w.a, w.b, w.loop_views);
    }
}

#ifdef Q_OS_LINUX
void traced_kills(Writer &w, int kills)
{
    const QString path = file_of(w);
    write_file(path, w.before);
    const QString tool = QStringLiteral(DATA_FILE_TOOL);
    w.traced.window = traced_run(tool, filled(w.once, path, QStringLiteral("Bernadette")), -1).second;
    if (w.traced.window == 0 || read_file(path) != w.after) {
        std::fprintf(stderr, "%s: the traced rewrite opened no journal or wrote something else\n", w.name);
        std::exit(1);
    }
    for (int i = 0; i < kills; ++i) {
        write_file(path, w.before);
        const int at = int(g_random.bounded(w.traced.window));
        if (traced_run(tool, filled(w.once, path, QStringLiteral("Bernadette")), at).first)
            ++w.traced.kills;
        check(w, w.traced, w.before, w.after, w.views);
    }
}
#endif

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int kills = argc > 1 ? std::max(1, std::atoi(argv[1])) : 40;
    QTemporaryDir work;
    if (!work.isValid()) {
        std::fprintf(stderr, "no temporary folder: %s\n", qPrintable(work.errorString()));
        return 1;
    }
    warn_unless_on_disk(work.path());
    g_folder = work.path();
    LockedFile::set_lock_wait(5000ms);

    QElapsedTimer total;
    total.start();
    qint64 start_up_us = std::numeric_limits<qint64>::max();
    for (int i = 0; i < 3; ++i)
        start_up_us = std::min(start_up_us, run_tool({QStringLiteral("usage")}, false));

    const QStringList edit = {"edit", "%1", kUuid, "%2"}, details = {"details", "%1", kUuid, "%2"};
    Writer writers[] = {
            {"list_rewrite", true, edit, {"edit-loop", "%1", kUuid}, register_with("Anfang", 20000)},
            {"details_save", true, details, {"details-loop", "%1", kUuid}, register_with("Anfang", 20000)},
            {"picker_save", false, {"picker", "%1", "c7", "%2"}, {"picker-loop", "%1", "c7"}, qr_codes(20000, true)},
            {"status_rewrite", false, {"status", "%1", "c7", "%2"}, {"status-loop", "%1", "c7"}, qr_codes(20000, true)},
            {"widening", false, {"widen", "%1"}, {"widen-loop", "%1"}, qr_codes(60000, false)},
    };
    Tally sum;
    for (Writer &w : writers) {
        QElapsedTimer phase;
        phase.start();
        prepare(w, start_up_us);
        const qint64 prepare_ms = phase.restart();
        timed_kills(w, kills);
        const qint64 timed_ms = phase.restart();
#ifdef Q_OS_LINUX
        traced_kills(w, kills);
#endif
        std::printf("%-15s %.1f s to prepare, %.1f s of timed kills, %.1f s of traced kills\n", w.name,
                    prepare_ms / 1000.0, timed_ms / 1000.0, phase.elapsed() / 1000.0);
        std::printf("%-15s a rewrite takes about %lld ms; at random moments: %d kills, %d in a rewrite, %d left the "
                    "file cut; after one of %d system calls: %d kills, %d in a rewrite, %d left the file cut; %d torn\n",
                    w.name, static_cast<long long>(w.rewrite_us / 1000), w.timed.kills, w.timed.in_rewrite,
                    w.timed.cut, w.traced.window, w.traced.kills, w.traced.in_rewrite, w.traced.cut,
                    w.timed.torn + w.traced.torn);
        for (const QString &note : w.notes)
            std::printf("  %s\n", qPrintable(note));
        std::fflush(stdout);
        for (const Tally *t : {&w.timed, &w.traced}) {
            sum.kills += t->kills;
            sum.in_rewrite += t->in_rewrite;
            sum.cut += t->cut;
            sum.torn += t->torn;
        }
    }
    std::printf("figure: crash_kills = %d kills\n", sum.kills);
    std::printf("figure: crash_kills_in_rewrite = %d kills\n", sum.in_rewrite);
    std::printf("figure: crash_files_cut_at_kill = %d files\n", sum.cut);
    std::printf("figure: crash_files_torn = %d files\n", sum.torn);
    std::printf("figure: crash_run_s = %.1f s\n", total.elapsed() / 1000.0);
    return sum.torn == 0 ? 0 : 1;
}
