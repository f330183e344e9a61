#include "main/qrcodes_widening.h"

#include "core/app_config.h"
#include "core/console.h"
#include "core/csv_table.h"
#include "core/error_log.h"
#include "core/file_lock.h"
#include "core/file_rewrite.h"
#include "core/text_file.h"
#include "main/login_app.h"
#include "main/main_config.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace qrcodes_widening {

namespace {

// The lines of `text`, each with its own line end ("\r\n", "\n" or "\r").
QStringList lines_with_ends(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\n' || text[i] == u'\r') {
            if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            lines.append(text.mid(start, i + 1 - start));
            start = i + 1;
        }
    }
    if (start < text.size())
        lines.append(text.mid(start));
    return lines;
}

}  // namespace

QByteArray widen(const QByteArray &content)
{
    // A byte-order mark stays part of the first line, so it is written back.
    const std::optional<QString> text = decode_utf8(content);
    if (!text)
        throw FileError(QStringLiteral("Die Datei ist kein gültiger UTF-8-Text"));
    QStringList lines = lines_with_ends(*text);
    if (lines.isEmpty())
        throw FileError(QStringLiteral("Die Datei ist leer und hat keine Kopfzeile"));

    if (lines.first().count(u';') == 4) {
        lines.first() = lines.first().trimmed() + QStringLiteral(";Abholer\n");
        for (qsizetype i = 1; i < lines.size(); ++i) {
            if (lines[i].count(u';') == 4)
                lines[i] = lines[i].trimmed() + QStringLiteral(";\n");
        }
    }
    return lines.join(QString()).toUtf8();
}

}  // namespace qrcodes_widening

void LoginApp::update_qrcodes_csv_structure()
{
    try {
        const QString path = main_config::read_config().path_qrcodes;
        if (!QFileInfo::exists(path)) {
            console::line(QStringLiteral("Datei ") + path
                          + QStringLiteral(" existiert nicht. Bitte überprüfen Sie den Pfad."));
            return;
        }
        QFile file(path);
        if (QFileInfo(path).isDir() || !file.open(QIODevice::ReadWrite))
            throw FileError(QStringLiteral("%1 kann nicht geöffnet werden: %2")
                                .arg(path, QFileInfo(path).isDir() ? QStringLiteral("ein Ordner") : file.errorString()));
        const FileLock lock = FileLock::acquire(file, FileLock::Mode::Exclusive, m_options.lock_wait);
        if (!lock.locked()) {
            error_log::error(QStringLiteral("Fehler beim Sperren der Datei."));
            return;
        }
        const QByteArray original = file.readAll();
        file_rewrite::replace_content(file, original, qrcodes_widening::widen(original));
    } catch (const std::exception &e) {
        error_log::error(QStringLiteral("Fehler beim Aktualisieren der CSV-Struktur: %s"), e);
    }
}
