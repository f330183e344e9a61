/*
 * Reads and writes the resident register, a UTF-8 CSV file, under a file lock. load() and
 * find_record() take the bytes, release the lock and only then parse, so others wait briefly.
 * rewrite() holds the lock from reading to writing, so no change by another lock holder is lost in
 * between, and append() touches only the end of the file. A lock that cannot be had comes out as
 * LockError, a failed file operation as FileError.
 */
#include "overview/database_file.h"

#include "core/file_rewrite.h"

#include "core/file_lock.h"

#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>

namespace database_file {

namespace {

// One wait for the whole process, returned by reference so that set_lock_wait() can assign through
// it.
std::chrono::milliseconds &wait_setting()
{
    static std::chrono::milliseconds wait = FileLock::kDefaultWait;
    return wait;
}

FileError file_error(const QString &path, const QString &what)
{
    return FileError(QStringLiteral("%1: %2").arg(path, what));
}

// A directory is refused before opening is tried. Unbuffered, so no written bytes linger in Qt's
// buffer once the lock is released.
void open_file(QFile &file, QIODevice::OpenMode mode)
{
    if (QFileInfo(file.fileName()).isDir() || !file.open(mode | QIODevice::Unbuffered))
        throw file_error(file.fileName(), file.errorString());
}

// For the readers only; rewrite() and append() create a missing file instead.
void require_existing(const QString &path)
{
    if (!QFileInfo::exists(path))
        throw file_error(path, QStringLiteral("Die Datei wurde nicht gefunden."));
}

// Turns a failed attempt into an exception of its own type, so callers can tell a busy file from a
// broken one. The caller keeps the result until it is done with the file's bytes.
FileLock lock(QFile &file, FileLock::Mode mode)
{
    FileLock held = FileLock::acquire(file, mode, wait_setting());
    if (!held.locked())
        throw LockError(QStringLiteral("%1: %2").arg(file.fileName(), held.error_text()));
    return held;
}

QByteArray read_all(QFile &file)
{
    // readAll() returns whatever it got even after a failure, so the error state is tested below;
    // otherwise half a register would pass for a whole one.
    file.seek(0);
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw file_error(file.fileName(), file.errorString());
    return bytes;
}

QString decode(const QByteArray &bytes, const QString &path)
{
    std::optional<QString> text = decode_utf8(bytes);
    // Invalid bytes stop the work here. Were they replaced by substitutes, rewrite() would write
    // those back into the file.
    if (!text)
        throw file_error(path, QStringLiteral("Die Datei ist kein gültiger UTF-8-Text."));
    return std::move(*text);
}

Content split(QString text)
{
    Content content;
    content.rows = CsvTable::parse(std::move(text));
    // Takes the header off the rows, so row 0 is the first resident from here on.
    content.headers = content.rows.take_first_row();
    return content;
}

QByteArray encode(const QString &text)
{
    // The encoder writes no byte order mark by default, which keeps the first column's name
    // readable as "UUID".
    QStringEncoder encoder(QStringConverter::Utf8);
    return encoder(text);
}

}  // namespace

QStringList expected_header()
{
    return {QStringLiteral("UUID"), QStringLiteral("Anrede"), QStringLiteral("Vorname"),
            QStringLiteral("Nachname"), QStringLiteral("Strasse"), QStringLiteral("Hausnummer"),
            QStringLiteral("Ort"), QStringLiteral("Postleitzahl")};
}

LockError::LockError(const QString &message) : std::runtime_error(message.toStdString()) {}

std::chrono::milliseconds lock_wait() { return wait_setting(); }
void set_lock_wait(std::chrono::milliseconds wait) { wait_setting() = wait; }

Content load(const QString &path)
{
    require_existing(path);
    QFile file(path);
    // Read-write: the load locks exclusively, like the writers.
    open_file(file, QIODevice::ReadWrite | QIODevice::ExistingOnly);
    FileLock held = lock(file, FileLock::Mode::Exclusive);
    const QByteArray bytes = read_all(file);
    held.release();
    file.close();

    // No header can be read from an empty file. The writers accept one and supply the header
    // themselves.
    if (bytes.isEmpty())
        throw file_error(path, QStringLiteral("Die Datei ist leer, ihr fehlt die Kopfzeile."));
    return split(decode(bytes, path));
}

void rewrite(const QString &path, const QStringList &updated_entry, const QStringList &memory_headers,
             const CsvTable &memory_rows)
{
    QFile file(path);
    open_file(file, QIODevice::ReadWrite);  // created when missing, not emptied
    FileLock held = lock(file, FileLock::Mode::Exclusive);
    const QByteArray previous = read_all(file);

    // The file's own content wins, so rows saved by others since the last load survive. The
    // caller's copy counts only when the file is empty or was just created.
    Content content = previous.isEmpty() ? Content{memory_headers, memory_rows}
                                         : split(decode(previous, path));
    // The UUID in field 0 decides: a known resident is replaced in place, an unknown one goes to
    // the end.
    const qsizetype at = content.rows.find_uuid(updated_entry.value(0));
    if (at >= 0)
        content.rows.replace_row(at, updated_entry);
    else
        content.rows.append_row(updated_entry);

    QString text;
    // Only an estimate to spare reallocations; too small a value costs time, not content.
    text.reserve(previous.size() + updated_entry.join(QString()).size() + 64);
    CsvTable::encode_row(text, content.headers);
    content.rows.encode_rows(text);
    file_rewrite::replace_content(file, previous, encode(text));
    held.release();
}

void append(const QString &path, const QStringList &row)
{
    QFile file(path);
    open_file(file, QIODevice::ReadWrite);  // created when missing
    FileLock held = lock(file, FileLock::Mode::Exclusive);
    // Read under the lock, so it stays the true end of the file. It is the place to write at and
    // the length to go back to on failure.
    const qint64 size = file.size();

    QString text;
    QByteArray previous;
    // The header goes into the same write as the first row, so a failure takes both back.
    if (size == 0) {
        CsvTable::encode_row(text, expected_header());
    } else {
        char last = 0;
        if (!file.seek(size - 1) || !file.getChar(&last))
            throw file_error(path, file.errorString());
        // Without a line end the new row would run on in the last one. Testing a single byte is
        // enough, since UTF-8 never uses these two values inside a longer character.
        if (last != '\n' && last != '\r')
            text.append(QLatin1String("\r\n"));
    }
    CsvTable::encode_row(text, row);

    const QByteArray bytes = encode(text);
    // A short write counts as a failure, too.
    if (!file.seek(size) || file.write(bytes) != bytes.size() || !file.flush()) {
        // The reason is fetched before unsetError() clears it. Cutting back to the old size then
        // removes a partly written row.
        const QString reason = file.errorString();
        file.unsetError();
        file.resize(size);
        throw file_error(path, QStringLiteral("Schreiben fehlgeschlagen (%1).").arg(reason));
    }
    held.release();
}

QVariantMap find_record(const QString &path, const QString &uuid, const RecordVisitor &visit)
{
    require_existing(path);
    QFile file(path);
    open_file(file, QIODevice::ReadOnly);
    // Shared, so several readers can search at the same time.
    FileLock held = lock(file, FileLock::Mode::Shared);
    const QByteArray bytes = read_all(file);
    held.release();
    file.close();

    const Content content = split(decode(bytes, path));
    // As a mapping by column name: of two columns with one name, the later counts.
    const qsizetype uuid_at = content.headers.lastIndexOf(QStringLiteral("UUID"));
    for (qsizetype r = 0; r < content.rows.row_count(); ++r) {
        if (content.rows.field_count(r) == 0)
            continue;
        // Called before the column test and the comparison, so the visitor also sees the matching
        // row, and the first row of a file without a UUID column.
        if (visit)
            visit(content.headers, content.rows, r);
        // Tested only once a row turns up, so a file with nothing but a header gives an empty
        // record, not an error.
        if (uuid_at < 0) {
            // A byte order mark sticks to the first column's name, which then no longer equals
            // "UUID"; the message names this cause.
            const bool marked = content.headers.value(0).startsWith(QChar(0xfeff));
            throw file_error(path, QStringLiteral("Die Kopfzeile hat keine Spalte \"UUID\".")
                                           + (marked ? QStringLiteral(" Die Datei beginnt mit einer "
                                                                      "Byte-Order-Markierung (BOM).")
                                                     : QString()));
        }
        // A row too short to reach the UUID column cannot match, and the length is tested before
        // the field is read.
        if (uuid_at >= content.rows.field_count(r) || content.rows.field(r, uuid_at) != uuid)
            continue;
        QVariantMap record;
        for (qsizetype c = 0; c < content.headers.size(); ++c) {
            // Fields the row lacks become invalid values, distinct from empty texts: with eight
            // columns and six fields, the last two are invalid.
            record.insert(content.headers[c], c < content.rows.field_count(r)
                                                      ? QVariant(content.rows.field(r, c).toString())
                                                      : QVariant());
        }
        return record;
    }
    // No match is not an error; the caller gets an empty map.
    return {};
}

}  // namespace database_file
