#pragma once
// The QR code file (DATABASE/path_qrcodes): one row per issued code under a
// header line, UTF-8 without a byte-order mark of our own (one that the file
// starts with is read as the encoding mark and kept), ";" between fields,
// quoted only where needed. Every read and write of the file is here;
// each opens, locks (core/locked_file.h: bounded waits, journaled rewrites,
// read rights enough to read) and closes it within the one call.
//
// Columns by position; the header names of columns 1 and 2 are whatever the
// file holds. Rows written by the QR code creation and the status rewrite
// end in CR LF, those of the picker save and the widening in LF; readers
// accept CR LF, LF and a lone CR alike.
//
// Failures are thrown: LockError, MissingFileError, NotUtf8Error for a file
// whose text is not UTF-8 (which every writer then leaves as it is),
// HeaderError (data/file_problem.h) for a file without a header line,
// FileError; messages begin with the path.

#include "core/csv_codec.h"
#include "core/csv_table.h"
#include "core/locked_file.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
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
    bool has_header = false;  // false for a file without text (empty, or only a byte-order mark)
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

// The header that a file made by the QR code creation starts with.
QStringList standard_header();

// The QR code creation's row: the six fields of the standard header, appended
// after the last line under the exclusive lock, once the file is found to be
// UTF-8 under it; quoted where needed and ended by CR LF. A missing or empty
// file gets the standard header first, so that the code shows; a last line
// without its line end is ended first.
void append_code(const QString &path, const QStringList &row);

// The QR code creation's check before it asks the service for a code, so
// that no code is made that cannot be stored: under a shared lock, the file
// is UTF-8 (or missing: the append makes it). Throws NotUtf8Error,
// LockError, FileError. The append checks again under its own lock.
void check_before_append(const QString &path);

// The picker lookup: under a shared lock, field 5 of the first row (the
// header included) whose field 0 equals `code`; empty when that row has fewer
// than six fields or no row carries the code. Fails for text that is not
// UTF-8.
QString picker_name(const QString &path, const QString &code);

// The picker save: under one exclusive lock from the read to the end of the
// write, every row whose field 0 equals `code` gets `name` as field 5 (a row
// of fewer than six fields gets it appended as one more field), and the whole
// file is written back with LF after every line, a field quoted when it holds
// ";", a double quote or a line feed. No code changes no row. Fails, writing
// nothing, for a missing file and text that is not UTF-8.
void save_picker(const QString &path, const std::optional<QString> &code, const QString &name);

// The status refresh's view of the file: the header names as read, and every
// line but blank ones as a row of fields in the file's column order.
struct StatusRows {
    QStringList header;
    QList<QStringList> rows;
};

// The status refresh's read, under the exclusive lock. Fails for a missing
// or empty file and for text that is not UTF-8.
StatusRows read_status_rows(const QString &path);

// What a status pass learnt of one code: its new UseDate (none: keep the
// row's) and its Status.
struct StatusChange {
    std::optional<QString> use_date;
    QString status;
};
using StatusChanges = QHash<QString, StatusChange>;  // by QR code UUID

// The status rewrite: under one exclusive lock, reads the file as it stands
// now, gives every row whose "UUID" field is a key of `changes` that change
// (in the columns "UseDate" and "Status"), and writes the header as read and
// every row back, padded with empty fields up to the header's width, CR LF
// after every line, blank lines dropped. Rows appended or changed since the
// pass read the file keep what they hold. A file without data rows is left
// as it is; throws FileError for it (as for a missing file or text that is
// not UTF-8).
void rewrite_status(const QString &path, const StatusChanges &changes);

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
