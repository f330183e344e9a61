#pragma once
// The database file, the resident register shared by several workstations:
// every read and write of it is here. UTF-8 without a byte-order mark of our
// own (one that the file starts with is read as the encoding mark and kept),
// ";" with minimal double-quote quoting, CR LF after every line written,
// CR LF / LF / CR read alike; line 1 is the header. Each operation opens the
// file, locks it whole (core/locked_file.h: bounded waits, journaled
// rewrites, read rights enough to read), and closes it before it returns.
//
// Failures are thrown: LockError when another workstation's lock was not
// released in time, MissingFileError, NotUtf8Error for a file whose text is
// not UTF-8 (which is then neither read nor written), HeaderError
// (data/file_problem.h) for a file without a header line or a needed column,
// FileError for anything else. Messages begin with the path, but those of
// the details save, which are sentences for the record screen's alert.

#include "core/csv_table.h"
#include "core/locked_file.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>

namespace database_file {

// The columns of a register file, in this order.
QStringList expected_header();

struct Content {
    QStringList headers;
    CsvTable rows;
};

// The list load: the whole file, under the exclusive lock (a shared one for
// a reader without write rights). Fails for a missing or empty file and for
// text that is not UTF-8.
Content load(const QString &path);

// The first column of expected_header() that `headers` lack; none when they
// have them all (in any order, with others beside them).
std::optional<QString> missing_column(const QStringList &headers);

// The list rewrite after an edit: under one exclusive lock, reads the file
// as it stands, puts `updated_entry` in place of the first row with its UUID
// (or after the last row), and writes the header and every row back. A
// missing or empty file is written from the rows in memory instead, with the
// same change.
void rewrite(const QString &path, const QStringList &updated_entry, const QStringList &memory_headers,
             const CsvTable &memory_rows);

// The append of a new resident: one row after the last line, under the
// exclusive lock, once the file is found to be UTF-8 (a linear check under
// that lock). A missing or empty file gets the header line first (after a
// byte-order mark that stands alone in it); a last line without its line end
// is ended first, so that the new row stands on a line of its own.
void append(const QString &path, const QStringList &row);

// Called for each record the search reads, before it is compared.
using RecordVisitor = std::function<void(const QStringList &headers, const CsvTable &rows, qsizetype row)>;

// One resident's record as column name -> value, in the order of the
// header; a column the row lacks has a null value. Of two columns of one
// name, the first place and the later value count.
using Record = QList<QPair<QString, QVariant>>;

// The value of `name` in `record`; a null value when there is none.
QVariant value_of(const Record &record, const QString &name);

// The record hand-over: under a shared lock, the first record whose "UUID"
// value equals `uuid`; an empty record when none carries it. Blank lines are
// no records. Also fails for a header without "UUID" when records follow.
Record find_record(const QString &path, const QString &uuid, const RecordVisitor &visit = {});

// Column name and the text typed for it, in the order of the details grid.
using Updates = QList<QPair<QString, QString>>;

// The record screen's details save: under one exclusive lock from the read
// through the rewrite, writes `updates` into the first data row whose field 0
// equals `owner_uuid`; the header and every other row are written back as
// read. Writes nothing, throwing FileError with a sentence that says why,
// when the file is missing, unreadable or no UTF-8 text, has no header line,
// a blank line stands before the resident's row, a name is not in the
// header, the row lacks that field, or no row carries the UUID while there is
// something to save.
void save_details(const QString &path, const std::optional<QString> &owner_uuid, const Updates &updates);

}  // namespace database_file
