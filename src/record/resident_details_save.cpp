/*
 * Writes changed fields of one resident into the database CSV. save() opens the file, takes the
 * exclusive lock, reads and decodes the bytes, lets apply() change the parsed rows in memory, and
 * rewrites the whole content. The lock is held from before the read until after the write, so the
 * rewrite builds on what was read under it. Each failure up to the write returns before the
 * content is touched, and a failed write reports whether the old content was restored.
 */
#include "record/resident_details_save.h"

#include "core/csv_codec.h"
#include "core/csv_table.h"
#include "core/file_rewrite.h"

#include <QFile>
#include <QFileInfo>

namespace details_save {

namespace {

// Starts with a blank because failed() appends it directly to a finished sentence.
const QString kNotSaved = QStringLiteral(" Die Änderungen wurden nicht gespeichert.");

Result failed(const QString &sentence)
{
    return Result{Result::Status::Failed, sentence + kNotSaved};
}

// The changed rows, or the reason there are none.
std::optional<QString> apply(QList<csv::Row> &rows, const std::optional<QString> &owner_uuid,
                             const Updates &updates)
{
    // Works on the rows in place and returns a problem text, or nothing on success. An update that
    // fails may leave earlier ones applied in `rows`, so the caller must not write them then.
    if (rows.isEmpty())
        return QStringLiteral("Die Datenbankdatei enthält keine Kopfzeile.");
    const csv::Row &header = rows.front();

    // The search starts after the header and stops at the first row whose field 0 is the owner's
    // UUID. An empty row met before that ends the save, while one further down is not looked at.
    // The pointer stays valid because no row is added or removed.
    csv::Row *resident = nullptr;
    for (qsizetype i = 1; i < rows.size() && !resident; ++i) {
        if (rows[i].isEmpty())
            return QStringLiteral("Die Datenbankdatei enthält vor dem Datensatz eine leere Zeile.");
        if (owner_uuid && rows[i].front() == *owner_uuid)
            resident = &rows[i];
    }
    if (!resident) {
        // Without updates there is nothing to lose, so a missing resident is no failure. With no
        // owner given, no row matches and the same rule applies.
        if (updates.isEmpty())
            return std::nullopt;
        return QStringLiteral("Der Datensatz steht nicht mehr in der Datenbankdatei; "
                              "er wurde inzwischen entfernt.");
    }
    for (const auto &[name, value] : updates) {
        const qsizetype column = header.indexOf(name);
        if (column < 0)
            return QStringLiteral("Das Feld „%1“ steht nicht in der Kopfzeile der Datenbankdatei.").arg(name);
        // A row may be shorter than the header: with three fields in the row, a name at column 3
        // is refused rather than the row extended.
        if (column >= resident->size())
            return QStringLiteral("Der Datensatz hat in der Datenbankdatei kein Feld „%1“.").arg(name);
        (*resident)[column] = value;
    }
    return std::nullopt;
}

}  // namespace

Result save(const QString &path, const std::optional<QString> &owner_uuid, const Updates &updates,
            std::chrono::milliseconds wait)
{
    const QFileInfo info(path);
    if (!info.exists())
        return failed(QStringLiteral("Die Datenbankdatei %1 wurde nicht gefunden.").arg(path));
    QFile file(path);
    // Opened without emptying it: the old content goes only under the lock.
    // Unbuffered, so that a failed write leaves nothing pending that would
    // stand in the way of putting the old content back.
    if (info.isDir() || !file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly | QIODevice::Unbuffered))
        return failed(QStringLiteral("Die Datenbankdatei %1 kann nicht geöffnet werden: %2.")
                              .arg(path, file.errorString()));
    // Declared after `file`, so it is destroyed before it on every return path.
    FileLock lock = FileLock::acquire(file, FileLock::Mode::Exclusive, wait);
    // Reported under its own status with the lock's own text, so a caller can tell a busy file
    // from a failed save.
    if (!lock.locked())
        return Result{Result::Status::LockFailed, lock.error_text()};

    // The raw bytes are kept beside the decoded text, since replace_content() gets them as the old
    // content.
    const QByteArray original = file.readAll();
    // readAll() has no way to report an error itself; the file's error state tells an empty file
    // from a failed read.
    if (file.error() != QFileDevice::NoError)
        return failed(QStringLiteral("Die Datenbankdatei %1 kann nicht gelesen werden: %2.")
                              .arg(path, file.errorString()));
    const std::optional<QString> decoded = decode_utf8(original);
    if (!decoded)
        return failed(QStringLiteral("Die Datenbankdatei %1 ist kein UTF-8-Text.").arg(path));
    const QString &text = *decoded;

    QList<csv::Row> rows = csv::parse(text);
    if (const auto problem = apply(rows, owner_uuid, updates))
        return failed(*problem);

    QString out;
    out.reserve(text.size() + 64);
    // Every row is encoded again, not just the changed one, so quoting and line ends throughout
    // the file follow encode_row().
    for (const csv::Row &row : std::as_const(rows))
        out += csv::encode_row(row);
    try {
        file_rewrite::replace_content(file, original, out.toUtf8());
    } catch (const file_rewrite::RewriteError &e) {
        return failed(QStringLiteral("Die Datenbankdatei %1 konnte nicht geschrieben werden: %2. %3")
                              .arg(path, e.reason(),
                                   e.restored() ? QStringLiteral("Ihr vorheriger Inhalt wurde wiederhergestellt.")
                                                : QStringLiteral("Ihr vorheriger Inhalt konnte nicht "
                                                                 "wiederhergestellt werden.")));
    }
    lock.release();
    return Result{Result::Status::Saved, QString()};
}

}  // namespace details_save
