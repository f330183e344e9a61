/*
 * Registers the four certificate fonts with Qt and then sets up the error log, once per process.
 * The map behind families() is shared state: load() fills it, font_family() reads it, and its
 * being non-empty marks the set-up as done.
 */
#include "record/record_module.h"

#include "core/error_log.h"
#include "core/text_file.h"

#include <QFontDatabase>
#include <QHash>
#include <QStringList>

namespace record_module {

namespace {

struct Face {
    const char *name;
    const char *file;
};

constexpr Face kFaces[] = {
    {"Expletus_Sans", "res/fonts/Expletus_Sans/ExpletusSans-Regular.ttf"},
    {"Expletus_SansBd", "res/fonts/Expletus_Sans/ExpletusSans-Bold.ttf"},
    {"Expletus_SansIt", "res/fonts/Expletus_Sans/ExpletusSans-Italic.ttf"},
    {"Expletus_SansBI", "res/fonts/Expletus_Sans/ExpletusSans-BoldItalic.ttf"},
};

QHash<QString, QString> &families()
{
    static QHash<QString, QString> registered;
    return registered;
}

}  // namespace

void load()
{
    if (!families().isEmpty())
        return;
    // Collected in a local map and published only after all faces loaded. If the third face fails,
    // families() is still empty and a later load() starts over instead of returning early.
    QHash<QString, QString> registered;
    for (const Face &face : kFaces) {
        const QString file = QString::fromLatin1(face.file);
        // Qt returns -1 when a font cannot be loaded, which counts here like a font without
        // families.
        const int id = QFontDatabase::addApplicationFont(file);
        const QStringList found = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
        if (found.isEmpty())
            throw FileError(QStringLiteral("Schriftart %1 kann nicht geladen werden").arg(file));
        registered.insert(QString::fromLatin1(face.name), found.first());
    }
    families() = registered;
    error_log::setup();
}

QString font_family(const QString &registered_name) { return families().value(registered_name); }

}  // namespace record_module
