#pragma once
// Making what was written survive a crash or a power cut: the platform's
// flush to the disk itself, not only to the system's cache.

#include <QFileDevice>
#include <QString>

namespace disk {

// Flushes the file's written content to the disk; the reason when that failed.
QString flush(QFileDevice &file);

// Flushes the folder's entries (a file created or removed in it). Nothing to
// do on Windows, where the file's own flush covers that.
QString flush_folder(const QString &folder);

}  // namespace disk
