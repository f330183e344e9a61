#include "core/file_lock.h"

#include <algorithm>
#include <thread>

#ifdef Q_OS_WIN
#ifndef NOMINMAX
#define NOMINMAX  // keeps std::min and std::max usable
#endif
#include <io.h>
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#endif

namespace {

using namespace std::chrono_literals;

enum class Attempt { Granted, Busy, Error };

// The locks belong to the open file (its description or handle), not to the
// process: that is what keeps out another thread's open of the same file, and
// why closing some other descriptor of the file leaves the lock alone. Plain
// fcntl() record locks are per process and fail both.
#ifdef Q_OS_WIN

HANDLE native_handle(QFileDevice &file)
{
    return reinterpret_cast<HANDLE>(_get_osfhandle(file.handle()));
}

Attempt try_lock(QFileDevice &file, FileLock::Mode mode, QString &error)
{
    const HANDLE handle = native_handle(file);
    if (handle == INVALID_HANDLE_VALUE) {
        error = qt_error_string(ERROR_INVALID_HANDLE);
        return Attempt::Error;
    }
    DWORD flags = LOCKFILE_FAIL_IMMEDIATELY;
    if (mode == FileLock::Mode::Exclusive)
        flags |= LOCKFILE_EXCLUSIVE_LOCK;
    OVERLAPPED from_start{};
    if (LockFileEx(handle, flags, 0, MAXDWORD, MAXDWORD, &from_start))
        return Attempt::Granted;
    const DWORD code = GetLastError();
    if (code == ERROR_LOCK_VIOLATION || code == ERROR_IO_PENDING)
        return Attempt::Busy;
    error = qt_error_string(int(code));
    return Attempt::Error;
}

void unlock(QFileDevice &file)
{
    const HANDLE handle = native_handle(file);
    if (handle == INVALID_HANDLE_VALUE)
        return;
    OVERLAPPED from_start{};
    UnlockFileEx(handle, 0, MAXDWORD, MAXDWORD, &from_start);
}

QString not_open_text() { return qt_error_string(ERROR_INVALID_HANDLE); }

#else

#ifdef F_OFD_SETLK
// Open-file-description locks over the whole file (l_len 0 reaches past any
// end the file may grow to).
int set_lock(int fd, short type)
{
    struct flock range {};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    range.l_start = 0;
    range.l_len = 0;
    return ::fcntl(fd, F_OFD_SETLK, &range);
}

int lock_fd(int fd, FileLock::Mode mode)
{
    return set_lock(fd, mode == FileLock::Mode::Exclusive ? F_WRLCK : F_RDLCK);
}

int unlock_fd(int fd) { return set_lock(fd, F_UNLCK); }
#else
// flock() locks belong to the open file description as well.
int lock_fd(int fd, FileLock::Mode mode)
{
    return ::flock(fd, (mode == FileLock::Mode::Exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB);
}

int unlock_fd(int fd) { return ::flock(fd, LOCK_UN); }
#endif

Attempt try_lock(QFileDevice &file, FileLock::Mode mode, QString &error)
{
    if (lock_fd(file.handle(), mode) == 0)
        return Attempt::Granted;
    const int code = errno;
    if (code == EAGAIN || code == EACCES || code == EWOULDBLOCK || code == EINTR)
        return Attempt::Busy;
    error = qt_error_string(code);
    return Attempt::Error;
}

void unlock(QFileDevice &file) { unlock_fd(file.handle()); }

QString not_open_text() { return qt_error_string(EBADF); }

#endif

FileLock::WaitListener &wait_listener()
{
    thread_local FileLock::WaitListener listener;
    return listener;
}

// Tells the thread's listener about a wait that has become noticeable, and
// about its end.
class WaitNotice {
public:
    void waited(std::chrono::steady_clock::duration so_far)
    {
        if (!m_told && so_far >= FileLock::kNoticeAfter && wait_listener()) {
            m_told = true;
            wait_listener()(true);
        }
    }
    ~WaitNotice()
    {
        if (m_told && wait_listener())
            wait_listener()(false);
    }

private:
    bool m_told = false;
};

}  // namespace

void FileLock::set_wait_listener(WaitListener listener) { wait_listener() = std::move(listener); }

FileLock FileLock::acquire(QFileDevice &file, Mode mode, std::chrono::milliseconds wait)
{
    FileLock lock;
    if (!file.isOpen() || file.handle() < 0) {
        lock.m_status = Status::Failed;
        lock.m_error = not_open_text();
        return lock;
    }

    // Try at once, then again after short pauses that grow, until the wait
    // runs out; a blocking call could not be bounded.
    const auto start = std::chrono::steady_clock::now();
    const auto deadline = start + wait;
    std::chrono::milliseconds pause = 2ms;
    WaitNotice notice;
    for (;;) {
        QString error;
        switch (try_lock(file, mode, error)) {
        case Attempt::Granted:
            lock.m_file = &file;
            lock.m_status = Status::Locked;
            return lock;
        case Attempt::Error:
            lock.m_status = Status::Failed;
            lock.m_error = error;
            return lock;
        case Attempt::Busy:
            break;
        }
        const auto now = std::chrono::steady_clock::now();
        notice.waited(now - start);
        if (now >= deadline) {
            lock.m_status = Status::TimedOut;
            lock.m_error = QStringLiteral("Die Datei ist von anderer Seite gesperrt "
                                          "und wurde in %1 ms nicht frei.")
                                   .arg(wait.count());
            return lock;
        }
        std::this_thread::sleep_for(
                std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
        pause = std::min(pause * 2, std::chrono::milliseconds(50));
    }
}

FileLock::FileLock(FileLock &&other) noexcept
    : m_file(other.m_file), m_status(other.m_status), m_error(std::move(other.m_error))
{
    other.m_file.clear();
    other.m_status = Status::Unlocked;
    other.m_error.clear();
}

FileLock &FileLock::operator=(FileLock &&other) noexcept
{
    if (this != &other) {
        release();
        m_file = other.m_file;
        m_status = other.m_status;
        m_error = std::move(other.m_error);
        other.m_file.clear();
        other.m_status = Status::Unlocked;
        other.m_error.clear();
    }
    return *this;
}

FileLock::~FileLock() { release(); }

void FileLock::release()
{
    if (m_status != Status::Locked)
        return;
    // A file closed meanwhile has dropped its lock already; its descriptor
    // may belong to another file by now, so it is left alone.
    if (m_file && m_file->isOpen() && m_file->handle() >= 0) {
        if (m_file->isWritable())
            m_file->flush();
        unlock(*m_file);
    }
    m_file.clear();
    m_status = Status::Unlocked;
}
