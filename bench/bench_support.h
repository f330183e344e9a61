#pragma once
// What the benchmarks share.

#include <QFile>
#include <QString>
#include <cstdio>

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
