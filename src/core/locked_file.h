#pragma once
// One operation's hold on a shared data file: opened, locked whole, read or
// written, unlocked and closed again, all within the operation. Every data
// file operation goes through here, so that these rules hold for all:
//
// - The wait for another workstation's lock is bounded; a lock not granted
//   in time is a LockError.
// - A rewrite is journaled (core/journal.h): after a crash, a kill or a full
//   disk the file holds its former content or the new one, never less.
// - Whoever holds the exclusive lock first puts back what a cut-off rewrite
//   left in the journal; a reader under a shared lock reads the journal's
//   content instead of the file's.
// - Read rights suffice to read: a reader that may not open the file for
//   writing opens it for reading under a shared lock.
// - A data file's text is UTF-8 (core/utf8.h), checked under the lock that
//   reads or writes it: what is not (a file a spreadsheet program saved in
//   its own code page, say) is neither read nor written, but left byte for
//   byte as it is, so that no file ever holds two encodings.
// - A byte-order mark at the start stays where it was: a rewrite writes it
//   back, an append goes after it.

#include "core/file_lock.h"
#include "core/text_file.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QString>
#include <chrono>
#include <memory>

// The file's lock was not granted (in time, or at all).
class LockError : public FileError {
public:
    using FileError::FileError;
};

// There is no file at the path.
class MissingFileError : public FileError {
public:
    using FileError::FileError;
};

// The file's text is not UTF-8; it is left as it is.
class NotUtf8Error : public FileError {
public:
    explicit NotUtf8Error(const QString &path);
};

// A rewrite that failed; the file holds its former content again when
// restored() says so, else the journal keeps it for the next to put back.
class RewriteError : public FileError {
public:
    RewriteError(const QString &file, const QString &reason, bool restored);
    QString reason() const { return m_reason; }
    bool restored() const { return m_restored; }

private:
    QString m_reason;
    bool m_restored;
};

class LockedFile {
public:
    enum class Access {
        Read,        // reads, under the exclusive lock where the file may be written, else a shared one
        ReadShared,  // reads, under a shared lock
        Write,       // reads and writes, under the exclusive lock
    };
    enum class Missing { Fail, Create };

    // Opens and locks the file at `path`. Throws MissingFileError (unless
    // `missing` is Create, for Write), LockError, and FileError for anything
    // else (a folder, no right to open it as asked, a journal that cannot be
    // put back). Messages begin with the path.
    static LockedFile open(const QString &path, Access access, Missing missing = Missing::Fail);

    // How long open() waits for another's lock: FileLock::kDefaultWait
    // unless set otherwise (tests set it short). For the whole process.
    static std::chrono::milliseconds lock_wait();
    static void set_lock_wait(std::chrono::milliseconds wait);

    LockedFile(LockedFile &&) noexcept;
    LockedFile &operator=(LockedFile &&) noexcept;
    ~LockedFile();

    const QString &path() const { return m_path; }
    bool exclusive() const { return m_exclusive; }

    // The whole content, checked to be UTF-8. Throws NotUtf8Error and
    // FileError.
    QByteArray read_all();

    // Checks that the whole content is UTF-8, reading it block by block.
    // Throws NotUtf8Error and FileError.
    void check_utf8();

    // Writes `replacement` over the whole content, which is `current` (what
    // read_all() gave): the journal first, then the file, each flushed to the
    // disk, then the journal goes. A byte-order mark that `current` starts
    // with is written before a `replacement` without one. A write that fails
    // midway puts `current` back at once. Throws NotUtf8Error (nothing is
    // written) and FileError saying why and whether the former content is
    // back. Needs Write.
    void replace(const QByteArray &current, const QByteArray &replacement);

    // Writes `bytes` after the end, once check_utf8() found the content to
    // be UTF-8. A write that fails midway is cut back to the former size.
    // Throws NotUtf8Error (nothing is written) and FileError. Needs Write.
    void append(QByteArrayView bytes);

    qint64 size() const;
    // Whether the file holds no text: nothing, or only a byte-order mark.
    // Throws FileError.
    bool holds_no_text();
    // The last byte; 0 for an empty file. Throws FileError.
    char last_byte();

    // Flushes, unlocks and closes; the destructor does the same.
    void close();

private:
    LockedFile() = default;
    void put_back_journal();
    [[noreturn]] void fail(const QString &what) const;
    // Throws FileError saying why the file could not be read.
    [[noreturn]] void fail_read() const;

    QString m_path;
    std::unique_ptr<QFile> m_file;
    FileLock m_lock;
    bool m_exclusive = false;
    bool m_utf8_checked = false;  // the content was found to be UTF-8
};
