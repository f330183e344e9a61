// The record screen's details save into the database file: one exclusive
// lock from the read through the rewrite, so that no other workstation's
// change falls between them. Its failures are sentences for the alert.

#include "data/database_file.h"

#include "core/utf8.h"

namespace database_file {

namespace {

FileError sentence(const QString &text) { return FileError(text); }

// Applies `updates` to the resident's row; the reason when nothing may be
// written.
std::optional<QString> apply(CsvTable &rows, const std::optional<QString> &owner_uuid, const Updates &updates)
{
    // Row 0 is the header here, since the caller parses the whole file without taking it off; data
    // rows start at 1.
    if (rows.empty())
        return QStringLiteral("Die Datenbankdatei enthält keine Kopfzeile.");
    const QStringList header = rows.row(0);

    qsizetype resident = -1;
    for (qsizetype r = 1; r < rows.row_count() && resident < 0; ++r) {
        // Stands before the comparison because an empty row has no field 0. The loop ends at the
        // first match, so blank lines after the resident's row do no harm.
        if (rows.field_count(r) == 0)
            return QStringLiteral("Die Datenbankdatei enthält vor dem Datensatz eine leere Zeile.");
        if (owner_uuid && rows.field(r, 0) == *owner_uuid)
            resident = r;
    }
    if (resident < 0) {
        // With nothing to save a missing row is no problem, and the caller goes on to write the
        // rows back as read.
        if (updates.isEmpty())
            return std::nullopt;
        return QStringLiteral("Der Datensatz steht nicht mehr in der Datenbankdatei; "
                              "er wurde inzwischen entfernt.");
    }
    // The changes go into a copy, so a name that fails midway leaves `rows` as it was.
    QStringList fields = rows.row(resident);
    for (const auto &[name, value] : updates) {
        const qsizetype column = header.indexOf(name);
        if (column < 0)
            return QStringLiteral("Das Feld „%1“ steht nicht in der Kopfzeile der Datenbankdatei.").arg(name);
        // A row may be shorter than the header: with eight columns and a row of six fields, column
        // 6 is refused, not added.
        if (column >= fields.size())
            return QStringLiteral("Der Datensatz hat in der Datenbankdatei kein Feld „%1“.").arg(name);
        fields[column] = value;
    }
    rows.replace_row(resident, fields);
    return std::nullopt;
}

}  // namespace

void save_details(const QString &path, const std::optional<QString> &owner_uuid, const Updates &updates)
{
    // Declared outside the try block so that the lock lasts until replace() is done; an exception
    // on the way releases it through the destructor.
    std::optional<LockedFile> file;
    QByteArray original;
    try {
        file.emplace(LockedFile::open(path, LockedFile::Access::Write));
        original = file->read_all();
    } catch (const LockError &) {
        // Passed on with its type, so that a caller can tell a busy file from a broken one. This
        // handler has to precede the one for FileError, its base class.
        throw;
    } catch (const MissingFileError &) {
        throw sentence(QStringLiteral("Die Datenbankdatei %1 wurde nicht gefunden.").arg(path));
    } catch (const NotUtf8Error &) {
        throw sentence(QStringLiteral("Die Datenbankdatei %1 ist nicht im Format UTF-8 gespeichert. Bitte in der "
                                      "Tabellenkalkulation als „CSV UTF-8“ speichern.")
                               .arg(path));  // and left as it is
    } catch (const FileError &e) {
        throw sentence(QStringLiteral("Die Datenbankdatei ist nicht zugänglich: %1").arg(e.text()));
    }

    QString text = decode_checked_utf8(original);
    const qsizetype text_size = text.size();
    CsvTable rows = CsvTable::parse(std::move(text));
    // Every refusal is thrown before replace() is called, so the file is not touched.
    if (const std::optional<QString> problem = apply(rows, owner_uuid, updates))
        throw sentence(*problem);

    QString out;
    out.reserve(text_size + 64);
    rows.encode_rows(out);
    // Frees the parsed rows before encode_utf8 builds one more whole copy of the content.
    rows = CsvTable();
    try {
        // `original` must be the bytes as read: replace() puts them back if the write fails, and
        // takes the byte-order mark from them.
        file->replace(original, encode_utf8(out));
    } catch (const RewriteError &e) {
        // Caught before its base FileError, whose sentence calls the file unchanged; that would be
        // wrong when restored() is false.
        throw sentence(QStringLiteral("Die Datenbankdatei %1 konnte nicht geschrieben werden: %2. %3")
                               .arg(path, e.reason(),
                                    e.restored() ? QStringLiteral("Ihr vorheriger Inhalt wurde wiederhergestellt.")
                                                 : QStringLiteral("Ihr vorheriger Inhalt liegt im Journal und "
                                                                  "wird beim nächsten Zugriff zurückgeschrieben.")));
    } catch (const FileError &e) {
        throw sentence(QStringLiteral("Die Datenbankdatei %1 konnte nicht geschrieben werden und ist "
                                      "unverändert: %2")
                               .arg(path, e.text()));
    }
}

}  // namespace database_file
