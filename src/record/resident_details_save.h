#pragma once
// The record screen's save of a resident's details into the database file
// (DATABASE/path_database): one exclusive lock held from the read through the
// rewrite, so no other workstation's change falls between them. Only the
// resident's row changes; the header and every other row are written back
// as read, each line ending in CR LF.

#include "core/file_lock.h"

#include <QList>
#include <QPair>
#include <QString>
#include <chrono>
#include <optional>

namespace details_save {

// Column name and the text typed for it, in the order of the grid.
using Updates = QList<QPair<QString, QString>>;

struct Result {
    enum class Status {
        Saved,       // the file holds the typed values
        LockFailed,  // the lock was refused or not granted in time; nothing written
        Failed,      // nothing written (or the old content restored); `message` says why
    };
    Status status = Status::Failed;
    QString message;  // a sentence for the alert dialog, or the lock's error text
};

// Writes `updates` into the first data row whose field 0 equals `owner_uuid`.
// Fails, writing nothing, when the file is missing, unreadable or no UTF-8
// text, has no header line, a blank line stands before the resident's row,
// a name is not in the header, the row lacks that field, or no row carries
// the UUID while there is something to save. A rewrite that fails midway
// puts back the content it read.
Result save(const QString &path, const std::optional<QString> &owner_uuid, const Updates &updates,
            std::chrono::milliseconds wait = FileLock::kDefaultWait);

}  // namespace details_save
