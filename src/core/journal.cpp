/*
 * Keeps a checksummed copy of a data file's content beside it, so that a cut-off rewrite can be
 * undone. LockedFile::replace() calls write() before it empties the file and remove() once the
 * file is whole again; put_back_journal() calls read() and then remove() under the exclusive lock.
 * No state is held between calls: the path is derived from the file name each time, and
 * header_for() both makes the header and checks it.
 */
#include "core/journal.h"

#include "core/disk.h"
#include "core/write_all.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

namespace journal {

namespace {

// The closing space belongs to the prefix: read() cuts off exactly this many bytes and expects two
// words after it.
constexpr QByteArrayView kMagic = "dashboard-journal 1 ";
constexpr auto kChecksum = QCryptographicHash::Blake2b_160;

// For the 4 bytes "a;b\n" this gives "dashboard-journal 1 4 ", 40 hex digits and a line end.
QByteArray header_for(QByteArrayView content)
{
    return kMagic.toByteArray() + QByteArray::number(content.size()) + ' '
           + QCryptographicHash::hash(content, kChecksum).toHex() + '\n';
}

// One arg() call fills all three places, so a "%2" inside a path is not taken for a placeholder.
FileError error(const QString &file, const QString &what, const QString &reason)
{
    return FileError(QStringLiteral("%1: %2 (%3)").arg(path_for(file), what, reason));
}

QString folder_of(const QString &file) { return QFileInfo(file).absolutePath(); }

}  // namespace

QString path_for(const QString &file) { return file + QStringLiteral(".journal"); }

bool exists(const QString &file) { return QFileInfo::exists(path_for(file)); }

void write(const QString &file, QByteArrayView content)
{
    QFile out(path_for(file));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        throw error(file, QStringLiteral("Das Journal kann nicht angelegt werden"), out.errorString());
    const QByteArray header = header_for(content);
    QString reason = write_all(out, header);
    if (reason.isEmpty())
        reason = write_all(out, content);
    if (reason.isEmpty())
        reason = disk::flush(out);
    // Closed before the removal below, since Windows does not delete a file that is still open
    // here.
    out.close();
    if (reason.isEmpty())
        reason = disk::flush_folder(folder_of(file));
    if (!reason.isEmpty()) {
        QFile::remove(path_for(file));
        throw error(file, QStringLiteral("Das Journal kann nicht geschrieben werden"), reason);
    }
}

std::optional<QByteArray> read(const QString &file)
{
    QFile in(path_for(file));
    if (!in.exists())
        return std::nullopt;
    // A journal that cannot be read must throw, not count as none: put_back_journal() removes the
    // journal after an empty result, and the former content would go with it.
    if (!in.open(QIODevice::ReadOnly))
        throw error(file, QStringLiteral("Das Journal kann nicht gelesen werden"), in.errorString());
    const QByteArray bytes = in.readAll();
    if (in.error() != QFileDevice::NoError)
        throw error(file, QStringLiteral("Das Journal kann nicht gelesen werden"), in.errorString());

    // Only the first line end closes the header; the content may hold more.
    const qsizetype line_end = bytes.indexOf('\n');
    if (!bytes.startsWith(kMagic) || line_end < 0)
        return std::nullopt;
    const QList<QByteArray> words = bytes.left(line_end).mid(kMagic.size()).split(' ');
    bool number = false;
    const qint64 length = words.value(0).toLongLong(&number);
    if (words.size() != 2 || !number || length < 0 || length != bytes.size() - line_end - 1)
        return std::nullopt;
    QByteArray content = bytes.mid(line_end + 1);
    // Building the header anew checks the checksum and also turns down another spelling of the
    // length, such as "04".
    if (header_for(content) != bytes.left(line_end + 1))
        return std::nullopt;
    return content;
}

void remove(const QString &file)
{
    QFile journal(path_for(file));
    if (!journal.exists())
        return;
    if (!journal.remove()) {
        // A journal that cannot go must at least no longer count.
        const QString reason = journal.errorString();
        // Emptied, the journal lacks the prefix, so read() returns none.
        if (!journal.open(QIODevice::WriteOnly | QIODevice::Truncate) || !disk::flush(journal).isEmpty()) {
            // Every exclusive operation on the file stops here until the
            // journal is gone: someone with the rights must remove it.
            const QString journal_path = QFileInfo(journal).absoluteFilePath();
            throw FileError(QStringLiteral("%1: Das Journal kann nicht entfernt werden (%2). Bitte lassen Sie von der "
                                           "Person, die das Netzlaufwerk verwaltet, die Datei %3 prüfen und danach "
                                           "das Journal %1 entfernen.")
                                    .arg(journal_path, reason, QFileInfo(file).absoluteFilePath()));
        }
        return;
    }
    // Should the removal not reach the disk before a power cut, the journal
    // comes back and puts the former content back: the file is then as
    // before this rewrite, never less.
    disk::flush_folder(folder_of(file));
}

}  // namespace journal
