#pragma once
// What the benchmarks share.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>

#ifdef Q_OS_LINUX
#include <linux/magic.h>
#include <sys/vfs.h>
#endif

// A folder in memory flushes for free: say so, the rewrite figures would not
// show the cost of a disk.
inline void warn_unless_on_disk(const QString &folder)
{
#ifdef Q_OS_LINUX
    struct statfs info {};
    if (statfs(QFile::encodeName(folder).constData(), &info) == 0 && info.f_type == TMPFS_MAGIC)
        std::fprintf(stderr, "%s lies in memory (tmpfs); set TMPDIR to a folder on a disk\n",
                     qPrintable(folder));
#else
    Q_UNUSED(folder);
#endif
}

// Picks the Qt platform of a benchmark that needs a QGuiApplication, before
// it is made: QT_QPA_PLATFORM where it is set, else the display's where there
// is one (DISPLAY or WAYLAND_DISPLAY), else "offscreen", so that it also runs
// on a machine without a display. The processes it starts inherit the choice.
inline void use_offscreen_without_display()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")
        && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

inline QByteArray read_file(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Writes `bytes` as the whole file; a benchmark whose sample cannot be
// written ends there.
inline void write_file(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "%s cannot be written\n", qPrintable(path));
        std::exit(1);
    }
}
