#pragma once
// The QR code file (DATABASE/path_qrcodes): one row per issued code under a
// header line, UTF-8 without a byte-order mark, ";" between fields, quoted
// only where needed. Every reader and writer of the file goes through here.
//
// Columns by position; the header names of columns 1 and 2 are whatever the
// file holds. Rows written by the QR code creation and the status rewrite
// end in CR LF, those of the picker save and the widening in LF; readers
// accept both.

#include "core/csv_codec.h"
#include "core/file_lock.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringView>
#include <chrono>
#include <optional>

namespace qr_code_file {

inline constexpr int kCodeUuid = 0;   // UUID: the code's own UUID, what the QR image encodes
inline constexpr int kOwnerUuid = 1;  // the resident's UUID
inline constexpr int kIssued = 2;     // the server's createdAt, as received
inline constexpr int kUseDate = 3;    // UseDate: "kein Aktualisierungsdatum" or the server's updatedAt
inline constexpr int kStatus = 4;     // Status: "gültig" or the server's status text
inline constexpr int kPicker = 5;     // Abholer: who collects
inline constexpr int kColumns = 6;

inline constexpr QStringView kCrLf = u"\r\n";
inline constexpr QStringView kLf = u"\n";

struct ReadResult {
    enum class Status {
        Read,        // `bytes` holds the whole file, valid UTF-8
        Missing,     // no file at the path
        LockFailed,  // the exclusive lock was refused or not granted in time
        Unreadable,  // it cannot be opened or read
        NotUtf8,     // its bytes are no UTF-8 text
    };
    Status status = Status::Unreadable;
    QByteArray bytes;    // as stored; a byte-order mark at the start stays
    QString error_text;  // why it was not read
};

// Opens the file, takes the exclusive lock (waiting at most `wait`), reads it
// whole, releases the lock and closes the file; then checks that it is UTF-8.
ReadResult read_locked(const QString &path, std::chrono::milliseconds wait = FileLock::kDefaultWait);

struct OwnerRows {
    bool has_header = false;  // false for a file without any line
    QList<csv::Row> rows;     // the owner's rows, in file order, fields as parsed
    int short_rows = 0;       // rows after the header with a single field
};

// The rows after the header line whose field 1 equals `owner` exactly (case
// and blanks count). No owner matches nothing, not even an empty field.
// Goes over the file's UTF-8 bytes once and decodes only the matching rows
// (the separator, the quote and the line ends are single bytes in UTF-8).
OwnerRows owner_rows(QByteArrayView utf8, const std::optional<QString> &owner);

}  // namespace qr_code_file
