/*
 * Turns the exceptions of the file operations into sentences for the user, which name the file
 * without its folder. text() chooses by the exception's type and hands a HeaderError on to
 * no_header() or missing_column().
 */
#include "data/file_problem.h"

#include <QFileInfo>

namespace {

QString name_of(const QString &path)
{
    // fileName() is empty for a path that ends in a slash; the whole path is shown then, so that
    // the sentence still names something.
    const QString name = QFileInfo(path).fileName();
    return name.isEmpty() ? path : name;
}

}  // namespace

// An empty `column` stands for a missing header line. The column is kept apart from the message so
// that text() can choose its sentence without parsing it.
HeaderError::HeaderError(const QString &path, const QString &column)
    : FileError(column.isEmpty()
                        ? QStringLiteral("%1: Die Datei ist leer, ihr fehlt die Kopfzeile.").arg(path)
                        : QStringLiteral("%1: Die Kopfzeile hat keine Spalte \"%2\".").arg(path, column)),
      m_column(column)
{
}

namespace file_problem {

QString text(const std::exception &e, const QString &path, Again again)
{
    const QString name = name_of(path);
    if (dynamic_cast<const NotUtf8Error *>(&e))
        return QStringLiteral("Die Datei %1 ist nicht im Format UTF-8 gespeichert. Bitte in der "
                              "Tabellenkalkulation als „CSV UTF-8“ speichern.")
                .arg(name);
    // Both values go into one arg() call, so a "%2" in the file name is not taken for a
    // placeholder.
    if (dynamic_cast<const LockError *>(&e))
        return QStringLiteral("Die Datei %1 wird gerade an einem anderen Arbeitsplatz verwendet. %2")
                .arg(name, again == Again::Restart
                                   ? QStringLiteral("Bitte das Programm später neu starten, um sie zu lesen.")
                                   : QStringLiteral("Bitte die Ansicht in einem Moment erneut öffnen."));
    if (dynamic_cast<const MissingFileError *>(&e))
        return QStringLiteral("Die Datei %1 wurde nicht gefunden. Bitte den Pfad in den Einstellungen der "
                              "Anmeldeseite prüfen.")
                .arg(name);
    // The helpers get the full path, as they shorten it themselves.
    if (const auto *header = dynamic_cast<const HeaderError *>(&e))
        return header->column().isEmpty() ? no_header(path) : missing_column(path, header->column());
    // Any other exception ends here; its own message is not shown.
    return QStringLiteral("Die Datei %1 kann nicht gelesen werden. Bitte den Pfad und die Zugriffsrechte "
                          "prüfen; Einzelheiten stehen in log.txt.")
            .arg(name);
}

QString no_header(const QString &path)
{
    return QStringLiteral("Die Datei %1 hat keine Kopfzeile. Bitte die Spaltennamen als erste Zeile eintragen.")
            .arg(name_of(path));
}

QString missing_column(const QString &path, const QString &column)
{
    return QStringLiteral("In der Kopfzeile der Datei %1 fehlt die Spalte „%2“. Bitte die Kopfzeile ergänzen.")
            .arg(name_of(path), column);
}

QString no_path(const QString &what)
{
    // `what` follows "zur", so it has to be a feminine noun, such as "Datenbankdatei".
    return QStringLiteral("config.ini nennt keinen lesbaren Pfad zur %1. Bitte die Einstellungen der Anmeldeseite "
                          "prüfen.")
            .arg(what);
}

}  // namespace file_problem
