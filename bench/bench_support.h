#pragma once
// What the benchmarks share.

#include <QByteArray>
#include <QFile>
#include <QString>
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
