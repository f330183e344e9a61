#pragma once
// The database file, the resident register shared by several workstations:
// every read and write of it goes through here. UTF-8 without a byte-order
// mark of our own, ";" with minimal double-quote quoting, CR LF after every
// line written, CR LF / LF / CR read alike; line 1 is the header. Each
// operation opens the file, locks it whole, reads or writes, and releases
// and closes it before it returns. Lock waits are bounded.

#include "core/text_file.h"
#include "core/csv_table.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <chrono>
#include <functional>
#include <stdexcept>

namespace database_file {

// The columns of a register file, in this order.
QStringList expected_header();

// The file's lock was not granted (in time, or at all).
class LockError : public std::runtime_error {
public:
    explicit LockError(const QString &message);
    QString text() const { return QString::fromUtf8(what()); }
};

// How long an operation waits for another workstation's lock.
std::chrono::milliseconds lock_wait();
void set_lock_wait(std::chrono::milliseconds wait);

struct Content {
    QStringList headers;
    CsvTable rows;
};

// The list load: the whole file under the exclusive lock. Throws LockError;
// FileError for a missing, unreadable or empty file and for text that is
// not UTF-8.
Content load(const QString &path);

// The list rewrite after an edit: under one exclusive lock, reads the file
// as it stands, puts `updated_entry` in place of the first row with its
// UUID (or after the last row), and writes the header and every row back.
// A missing or empty file is written from the rows in memory instead, with the same
// change. A write that fails midway puts the content read back. Throws
// LockError; FileError (the file is then as it was).
void rewrite(const QString &path, const QStringList &updated_entry, const QStringList &memory_headers,
             const CsvTable &memory_rows);

// The append of a new resident: one row after the last line, under the
// exclusive lock. A missing or empty file gets the header line first; a last
// line without its line end is ended first, so that the new row stands on a
// line of its own. Throws LockError; FileError (the file is then as it was).
void append(const QString &path, const QStringList &row);

// Called for each record the search reads, before it is compared.
using RecordVisitor = std::function<void(const QStringList &headers, const CsvTable &rows, qsizetype row)>;

// The record hand-over: under a shared lock, the first record whose "UUID"
// value equals `uuid`, as column name -> value (a column the record lacks
// maps to a null value); an empty map when no record carries it. Blank
// lines are no records. Throws LockError; FileError for a missing or
// unreadable file, text that is not UTF-8, and a header without "UUID" when
// records follow.
QVariantMap find_record(const QString &path, const QString &uuid, const RecordVisitor &visit = {});

}  // namespace database_file
