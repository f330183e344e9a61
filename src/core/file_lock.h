#pragma once
// Advisory whole-file locks, shared or exclusive, between processes and
// between threads of one process. The wait for a lock is bounded: a lock not
// granted in time is reported as TimedOut, a failure of its own kind.

#include <QFileDevice>
#include <QPointer>
#include <QString>
#include <chrono>
#include <functional>

class FileLock {
public:
    enum class Mode { Shared, Exclusive };
    enum class Status { Unlocked, Locked, TimedOut, Failed };

    static constexpr std::chrono::milliseconds kDefaultWait{5000};

    // Locks the whole of `file`, which must be open: for writing when the lock
    // is exclusive, for reading when it is shared (POSIX record locks insist;
    // a reader that locks exclusively opens ReadWrite). The lock is held until
    // release() or destruction, and belongs to this open file only: another
    // open of the same file, in this thread or another, is kept out, and
    // closing that other open does not drop it.
    static FileLock acquire(QFileDevice &file, Mode mode,
                            std::chrono::milliseconds wait = kDefaultWait);

    // Told, on the thread that waits, when a wait for a lock held elsewhere
    // has lasted long enough to be seen (true) and when it ends (false):
    // the background file jobs show it. One listener per thread.
    using WaitListener = std::function<void(bool waiting)>;
    static constexpr std::chrono::milliseconds kNoticeAfter{150};
    static void set_wait_listener(WaitListener listener);

    FileLock() = default;
    FileLock(FileLock &&other) noexcept;
    FileLock &operator=(FileLock &&other) noexcept;
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;
    ~FileLock();

    Status status() const { return m_status; }
    bool locked() const { return m_status == Status::Locked; }
    // Why the lock was not granted; empty when locked.
    QString error_text() const { return m_error; }

    // Flushes what was written through the file, then unlocks it, so that the
    // next holder sees the whole write. Closing the file drops the lock, too.
    void release();

private:
    QPointer<QFileDevice> m_file;
    Status m_status = Status::Unlocked;
    QString m_error;
};
