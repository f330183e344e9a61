#pragma once
// The QR code file (DATABASE/path_qrcodes): one row per issued code under a
// header line, UTF-8 without a byte-order mark of our own, ";" between
// fields, quoted only where needed. Every read and write of the file is here;
// each opens, locks (core/locked_file.h: bounded waits, journaled rewrites,
// read rights enough to read) and closes it within the one call.
//
// Columns by position; the header names of columns 1 and 2 are whatever the
// file holds. Rows written by the QR code creation and the status rewrite
// end in CR LF, those of the picker save and the widening in LF; readers
// accept CR LF, LF and a lone CR alike.
//
// Failures are thrown: LockError, MissingFileError, FileError; messages
// begin with the path.

#include "core/csv_codec.h"
#include "core/csv_table.h"
#include "core/locked_file.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <optional>

namespace qr_code_file {

inline constexpr int kCodeUuid = 0;   // UUID: the code's own UUID, what the QR image encodes
inline constexpr int kOwnerUuid = 1;  // the resident's UUID
inline constexpr int kIssued = 2;     // the server's createdAt, as received
inline constexpr int kUseDate = 3;    // UseDate: "kein Aktualisierungsdatum" or the server's updatedAt
inline constexpr int kStatus = 4;     // Status: "gültig" or the server's status text
inline constexpr int kPicker = 5;     // Abholer: who collects
inline constexpr int kColumns = 6;

// The QR list's read: the whole file under the exclusive lock (a shared one
// for a reader without write rights), checked to be UTF-8; a byte-order
// mark at the start stays.
QByteArray read(const QString &path);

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

// The statistics' read: every row after the header, under a shared lock.
// Fails for an empty file (no header) and for text that is not UTF-8.
CsvTable rows_after_header(const QString &path);

// The widening of an old five-column file by the picker column "Abholer":
// when the header line holds exactly four ";", it gains ";Abholer" and every
// later line with exactly four ";" gains an empty last field; each changed
// line loses the white space at its ends and ends in LF. Every other line
// keeps its bytes; separators are counted as characters, quoted or not.
// Throws FileError for an empty file (no header) or text that is not UTF-8.
QByteArray widen(const QByteArray &content);

// The widening at start: under one exclusive lock, reads the file and
// rewrites it widened (also when nothing changed).
void widen_file(const QString &path);

}  // namespace qr_code_file
