#include "core/locked_file.h"

#include "core/disk.h"
#include "core/error_log.h"
#include "core/journal.h"
#include "core/utf8.h"
#include "core/write_all.h"

#include <QFileInfo>

#include <atomic>

namespace {

FileError error_at(const QString &path, const QString &what)
{
    return FileError(QStringLiteral("%1: %2").arg(path, what));
}

// Shared by the whole process and atomic, so one thread may set the wait while another opens a
// file.
std::atomic<std::chrono::milliseconds::rep> g_lock_wait{FileLock::kDefaultWait.count()};

}  // namespace

std::chrono::milliseconds LockedFile::lock_wait() { return std::chrono::milliseconds(g_lock_wait.load()); }
void LockedFile::set_lock_wait(std::chrono::milliseconds wait) { g_lock_wait = wait.count(); }

LockedFile LockedFile::open(const QString &path, Access access, Missing missing)
{
    const QFileInfo info(path);
    if (info.isDir())
        throw error_at(path, QStringLiteral("Das ist ein Ordner, keine Datei."));
    // Missing::Create counts only together with Write; a reader asking for it still gets
    // MissingFileError.
    const bool create = access == Access::Write && missing == Missing::Create;
    if (!create && !info.exists())
        throw MissingFileError(QStringLiteral("%1: Die Datei wurde nicht gefunden.").arg(path));

    LockedFile opened;
    opened.m_path = path;
    opened.m_file = std::make_unique<QFile>(path);
    QFile &file = *opened.m_file;
    // Unbuffered: nothing written waits in a buffer, where a failed write
    // would stand in the way of putting the former content back.
    QIODevice::OpenMode read_write = QIODevice::ReadWrite | QIODevice::Unbuffered;
    // Without this flag, ReadWrite would create an empty file if the real one vanished after the
    // check above.
    if (!create)
        read_write |= QIODevice::ExistingOnly;

    // Read tries to open for writing first and falls through to the read-only branch when that is
    // refused. ReadShared skips the attempt, and for Write a refusal is final.
    if (access != Access::ReadShared && file.open(read_write)) {
        opened.m_exclusive = true;
    } else if (access == Access::Write) {
        throw error_at(path, QStringLiteral("Die Datei kann nicht zum Schreiben geöffnet werden (%1).")
                                     .arg(file.errorString()));
    } else if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        throw error_at(path, QStringLiteral("Die Datei kann nicht geöffnet werden (%1).").arg(file.errorString()));
    }

    opened.m_lock = FileLock::acquire(file, opened.m_exclusive ? FileLock::Mode::Exclusive : FileLock::Mode::Shared,
                                      lock_wait());
    if (!opened.m_lock.locked())
        throw LockError(QStringLiteral("%1: %2").arg(path, opened.m_lock.error_text()));
    // Only the exclusive holder may write the file, so a shared reader leaves the journal alone
    // and read_all() looks into it instead. If this throws, the destructor of `opened` unlocks and
    // closes.
    if (opened.m_exclusive)
        opened.put_back_journal();
    return opened;
}

LockedFile::LockedFile(LockedFile &&) noexcept = default;
LockedFile &LockedFile::operator=(LockedFile &&) noexcept = default;

LockedFile::~LockedFile() { close(); }

void LockedFile::close()
{
    m_lock.release();
    // Null in a moved-from object, whose destructor still comes through here.
    if (m_file)
        m_file->close();
}

void LockedFile::fail(const QString &what) const { throw error_at(m_path, what); }

void LockedFile::fail_read() const
{
    fail(QStringLiteral("Die Datei kann nicht gelesen werden (%1).").arg(m_file->errorString()));
}

QByteArray LockedFile::read_all()
{
    QByteArray bytes;
    // Under a shared lock the journal may not be put back; what it keeps
    // is what the file held before the cut-off rewrite.
    std::optional<QByteArray> kept;
    if (!m_exclusive && journal::exists(m_path))
        kept = journal::read(m_path);
    if (kept) {
        bytes = std::move(*kept);
    } else {
        if (!m_file->seek(0))
            fail_read();
        bytes = m_file->readAll();
        if (m_file->error() != QFileDevice::NoError)
            fail_read();
    }
    if (!is_utf8(bytes))
        throw NotUtf8Error(m_path);
    m_utf8_checked = !kept;
    return bytes;
}

void LockedFile::check_utf8()
{
    if (m_utf8_checked)
        return;
    if (!m_file->seek(0))
        fail_read();
    // Block by block: an append to a large register holds no copy of it.
    constexpr qint64 kBlock = 1 << 20;
    QByteArray block(kBlock, Qt::Uninitialized);
    Utf8Check check;
    for (;;) {
        const qint64 got = m_file->read(block.data(), kBlock);
        if (got < 0)
            fail_read();
        if (got == 0)
            break;
        if (!check.add(QByteArrayView(block.constData(), got)))
            throw NotUtf8Error(m_path);
    }
    if (!check.finish())
        throw NotUtf8Error(m_path);
    m_utf8_checked = true;
}

qint64 LockedFile::size() const { return m_file->size(); }

bool LockedFile::holds_no_text()
{
    const qint64 size = m_file->size();
    if (size == 0)
        return true;
    if (size != kByteOrderMark.size())
        return false;
    if (!m_file->seek(0))
        fail_read();
    return m_file->read(size) == kByteOrderMark;
}

char LockedFile::last_byte()
{
    const qint64 end = m_file->size();
    char last = 0;
    if (end > 0 && (!m_file->seek(end - 1) || !m_file->getChar(&last)))
        fail_read();
    return last;
}

namespace {

// Empties the file and writes `prefix` and `bytes` whole, flushed to the
// disk; the reason when that failed.
QString write_whole(QFile &file, QByteArrayView bytes, QByteArrayView prefix = {})
{
    if (!file.resize(0) || !file.seek(0))
        return file.errorString();
    QString reason = write_all(file, prefix);
    if (reason.isEmpty())
        reason = write_all(file, bytes);
    if (reason.isEmpty())
        reason = disk::flush(file);
    file.unsetError();
    return reason;
}

}  // namespace

void LockedFile::replace(const QByteArray &current, const QByteArray &replacement)
{
    Q_ASSERT(m_exclusive);
    check_utf8();  // done already where `current` came from read_all()
    // The encoding mark stays where it was: readers pass over it, so a
    // rewritten text comes without it.
    const QByteArrayView mark =
            starts_with_mark(current) && !starts_with_mark(replacement) ? kByteOrderMark : QByteArrayView();
    journal::write(m_path, current);  // the file is untouched when this throws

    const QString reason = write_whole(*m_file, replacement, mark);
    if (reason.isEmpty()) {
        try {
            journal::remove(m_path);
            return;
        } catch (const FileError &e) {
            // A journal that stays would put the former content back later:
            // better so now, and say that the change did not hold.
            write_whole(*m_file, current);
            throw RewriteError(m_path, e.text(), true);
        }
    }
    const bool restored = write_whole(*m_file, current).isEmpty();
    if (restored) {
        try {
            journal::remove(m_path);
        } catch (const FileError &) {
            // It keeps what the file holds again.
        }
    }
    throw RewriteError(m_path, reason, restored);
}

void LockedFile::append(QByteArrayView bytes)
{
    Q_ASSERT(m_exclusive);
    check_utf8();
    const qint64 end = m_file->size();
    QString reason = m_file->seek(end) ? write_all(*m_file, bytes) : m_file->errorString();
    if (reason.isEmpty())
        reason = disk::flush(*m_file);
    if (reason.isEmpty())
        return;
    m_file->unsetError();
    m_file->resize(end);
    disk::flush(*m_file);
    fail(QStringLiteral("Schreiben fehlgeschlagen (%1).").arg(reason));
}

void LockedFile::put_back_journal()
{
    if (!journal::exists(m_path))
        return;
    // A journal cut off while it was written stood beside an untouched file.
    if (const std::optional<QByteArray> kept = journal::read(m_path)) {
        // Written and flushed before the journal is removed. A crash in between only means that
        // the next exclusive open() writes the same content again.
        const QString reason = write_whole(*m_file, *kept);
        if (!reason.isEmpty())
            fail(QStringLiteral("Der Inhalt aus dem Journal %1 kann nicht zurückgeschrieben werden (%2).")
                         .arg(journal::path_for(m_path), reason));
        error_log::error(QStringLiteral("%1: Eine Änderung war unvollständig geblieben; der vorige Inhalt "
                                        "wurde aus dem Journal wiederhergestellt.")
                                 .arg(m_path));
    }
    // Incomplete journals go too. A valid one left here would undo later work: after an append(),
    // the next exclusive open() would put the content from before it back.
    journal::remove(m_path);
}

NotUtf8Error::NotUtf8Error(const QString &path)
    : FileError(QStringLiteral("%1: Die Datei ist nicht im Format UTF-8 gespeichert. Bitte in der "
                               "Tabellenkalkulation als „CSV UTF-8“ speichern.")
                        .arg(path))
{
}

// The three texts go in with one arg() call, so a percent sign in the path or reason is not taken
// for a placeholder. The bare reason is kept apart for callers that word their own message, as
// save_details() does.
RewriteError::RewriteError(const QString &file, const QString &reason, bool restored)
    : FileError(QStringLiteral("%1: Schreiben fehlgeschlagen (%2); der vorige Inhalt %3.")
                        .arg(file, reason,
                             restored ? QStringLiteral("ist wiederhergestellt")
                                      : QStringLiteral("liegt im Journal und wird beim nächsten Zugriff "
                                                       "zurückgeschrieben"))),
      m_reason(reason),
      m_restored(restored)
{
}
