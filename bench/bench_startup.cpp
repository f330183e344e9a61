// Time from process start to the sign-in screen's first frame.
//
// Without arguments it runs itself several times as a child in a fresh demo
// working folder and prints the Qt platform it timed and the median as a
// figure line; as a child ("--child") it starts the dashboard and reports its
// platform and when the first frame is on the screen. Without a display it
// times the offscreen platform (bench_support.h).

#include "bench_support.h"
#include "main/application.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <unistd.h>
#include <vector>

Q_IMPORT_QML_PLUGIN(DashboardPlugin)

namespace {

// Milliseconds since this process was started, from the kernel's record.
double ms_since_process_start()
{
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    const double start_ticks = fields.value(19).toDouble();  // field 22: starttime
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    const double ticks_per_s = double(sysconf(_SC_CLK_TCK));
    return (double(now.tv_sec) + double(now.tv_nsec) / 1e9 - start_ticks / ticks_per_s) * 1000.0;
}

int run_child(int argc, char **argv)
{
    StartHooks hooks;
    hooks.first_frame = [](QQuickWindow *) {
        const double ms = ms_since_process_start();
        std::printf("platform %s\n", qPrintable(QGuiApplication::platformName()));
        std::printf("first_frame_ms %.1f\n", ms);
        std::fflush(stdout);
        QCoreApplication::quit();
    };
    return run_dashboard(argc, argv, hooks);
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--child") == 0)
        return run_child(argc, argv);

    use_offscreen_without_display();
    QCoreApplication app(argc, argv);
    QTemporaryDir work;
    QFile::link(QStringLiteral(DASHBOARD_RES_DIR), work.filePath(QStringLiteral("res")));

    constexpr int runs = 7;
    std::vector<double> times;
    QByteArray platform;
    for (int i = 0; i < runs; ++i) {
        QProcess child;
        child.setWorkingDirectory(work.path());
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child")});
        child.waitForFinished(30000);
        const QByteArray out = child.readAllStandardOutput();
        const int at = out.indexOf("first_frame_ms ");
        if (at < 0) {
            std::fprintf(stderr, "no first frame reported:\n%s\n%s\n", out.constData(),
                         child.readAllStandardError().constData());
            return 1;
        }
        times.push_back(out.mid(at + 15).split('\n').first().toDouble());
        const qsizetype named = out.indexOf("platform ");
        if (named >= 0)
            platform = out.mid(named + 9).split('\n').first();
    }
    std::sort(times.begin(), times.end());
    std::printf("platform: %s\n", platform.constData());
    std::printf("figure: startup_first_frame_ms = %.1f ms\n", times[runs / 2]);
    return 0;
}
