// Many workstations at once on one register and one QR code file: 8
// processes of 500 operations each by default (or as the arguments say:
// processes, operations, lock wait in ms, seed), every writer and reader
// mixed at random, with real locks and every flush to the disk; the files
// lie in a temporary folder on the disk (TMPDIR chooses another). Then both
// files are checked row by row (tests/support/data_stress.h). A lock not
// granted within the wait is tried again twice, then the operation skipped;
// both are counted.
//
// The longest wait is that of a lock granted after a wait long enough to be
// noticed (FileLock::kNoticeAfter); shorter waits are not told apart from
// the work, which the longest operation includes.

#include "bench_support.h"
#include "support/data_stress.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    data_stress::Setup setup;
    setup.procs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 8;
    setup.ops = argc > 2 ? std::max(1, std::atoi(argv[2])) : 500;
    setup.lock_wait_ms = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5000;
    setup.seed = argc > 4 ? quint32(std::strtoul(argv[4], nullptr, 10)) : QRandomGenerator::global()->generate();
    setup.foreign_residents = 2000;
    setup.foreign_codes = 3000;

    QTemporaryDir work;
    if (!work.isValid()) {
        std::fprintf(stderr, "no temporary folder: %s\n", qPrintable(work.errorString()));
        return 1;
    }
    warn_unless_on_disk(work.path());

    const data_stress::Outcome out = data_stress::run(QStringLiteral(DATA_FILE_TOOL), work.path(), setup);
    std::printf("%d processes x %d operations, lock wait %d ms, seed %u\n", setup.procs, setup.ops, setup.lock_wait_ms,
                setup.seed);
    for (int op = 0; op < data_stress::kOps; ++op)
        std::printf("  %-16s %d\n", data_stress::op_name(op), out.total(op));
    const double seconds = std::max<qint64>(out.wall_ms, 1) / 1000.0;
    std::printf("figure: stress_ops_per_s = %.0f ops/s\n", out.total_ops() / seconds);
    std::printf("figure: stress_run_ms = %lld ms\n", static_cast<long long>(out.wall_ms));
    std::printf("figure: stress_rows_lost = %d rows\n", out.rows.lost);
    std::printf("figure: stress_rows_doubled = %d rows\n", out.rows.doubled);
    std::printf("figure: stress_rows_torn = %d rows\n", out.rows.torn);
    std::printf("figure: stress_values_stale = %d values\n", out.rows.stale);
    std::printf("figure: stress_longest_wait_ms = %lld ms\n",
                static_cast<long long>(out.longest(&data_stress::WorkerLog::longest_wait_ms)));
    std::printf("figure: stress_longest_op_ms = %lld ms\n",
                static_cast<long long>(out.longest(&data_stress::WorkerLog::longest_op_ms)));
    std::printf("figure: stress_lock_timeouts = %d timeouts\n", out.timeouts());
    std::printf("figure: stress_ops_skipped = %d ops\n", out.skipped());
    std::printf("figure: stress_faults = %lld faults\n", static_cast<long long>(out.faults.size()));
    std::fflush(stdout);
    if (!out.clean()) {
        std::fprintf(stderr, "%s\n", qPrintable(out.summary()));
        return 1;
    }
    return 0;
}
