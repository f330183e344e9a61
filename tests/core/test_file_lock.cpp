// Whole-file locks between real processes (lock_holder) and between threads
// of this process, on real files.

#include "core/file_lock.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <thread>

using namespace std::chrono_literals;
using Mode = FileLock::Mode;
using Status = FileLock::Status;

// Lets a mode be stored as a column of test data and fetched again.
Q_DECLARE_METATYPE(FileLock::Mode)

namespace {

// Long enough for a busy machine to start a process; the locks never need it.
constexpr int kAnswerMs = 20000;
// How long a lock that must be refused is waited for.
constexpr auto kShortWait = 200ms;

// A lock_holder process holding (or refused) a lock on a file.
class Holder {
public:
    // Only starts the process. Until answer() has returned "locked", nothing may be concluded
    // about the lock.
    Holder(const QString &path, Mode mode, std::chrono::milliseconds wait = 3000ms)
    {
        m_process.start(QStringLiteral(LOCK_HOLDER),
                        {path, mode == Mode::Shared ? "shared" : "exclusive",
                         QString::number(wait.count())});
    }
    // The closed input ends the helper's reading loop, so it exits and its lock goes with it.
    // Waiting for that here means a later check does not meet a lock left over from this object.
    ~Holder()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(kAnswerMs))
            m_process.kill();
    }

    // "locked", "timeout" or "failed"; empty while none has come.
    QString answer()
    {
        // Output may arrive in pieces, so this waits until a whole line is there. It also stops
        // when the process ends or stays silent for kAnswerMs, and readLine then gives what there
        // is, possibly nothing.
        while (!m_process.canReadLine() && m_process.waitForReadyRead(kAnswerMs)) {
        }
        return QString::fromUtf8(m_process.readLine()).trimmed();
    }
    // Looks only at what has already been received and does not wait. The event loop has to run
    // beforehand, as qWait does, for new output to be noticed.
    bool answered() const { return m_process.canReadLine(); }

    // The helper returns 0 after reading this line, so true means it has really ended and not
    // merely been told to.
    bool release()
    {
        m_process.write("release\n");
        return m_process.waitForFinished(kAnswerMs) && m_process.exitCode() == 0;
    }

private:
    QProcess m_process;
};

// A probe: the holder is destroyed on return, so a granted lock is given back before the caller
// goes on. A "failed" answer counts as not granted, like a timeout.
bool other_process_gets(const QString &path, Mode mode)
{
    Holder other(path, mode, kShortWait);
    return other.answer() == "locked";
}

// The lock another thread gets on its own open of `path`.
Status other_thread_gets(const QString &path, Mode mode)
{
    // Stays Failed when the file cannot be opened, which keeps that case apart from a refused
    // lock. The lock itself is a temporary and is gone again once its status has been read.
    Status status = Status::Failed;
    std::thread other([&] {
        QFile file(path);
        if (file.open(QIODevice::ReadWrite))
            status = FileLock::acquire(file, mode, kShortWait).status();
    });
    // The join comes before status is read, so the two threads never touch it at the same time.
    other.join();
    return status;
}

}  // namespace

class TestFileLock : public QObject {
    Q_OBJECT

private slots:
    // Runs before every case and every data row, so each starts with a fresh file that nobody has
    // locked.
    void init();
    void modes_data();
    void between_processes_data() { modes_data(); }
    void between_processes();
    void between_threads_data() { modes_data(); }
    void between_threads();
    void release_lets_the_waiting_one_in();
    void closing_another_descriptor_keeps_the_lock();
    void release_destruction_and_move();
    void release_flushes_writes();
    void timed_out_is_not_failed();

private:
    QString m_path;
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestFileLock::init()
{
    // Replacing the pointer removes the directory of the case before.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_path = m_dir->filePath("qrcodes.csv");
    QFile file(m_path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("UUID;Status\r\n");
}

void TestFileLock::modes_data()
{
    // One table for processes and threads alike: only shared with shared goes together, and every
    // pair with an exclusive side is refused.
    QTest::addColumn<Mode>("held");
    QTest::addColumn<Mode>("wanted");
    QTest::addColumn<bool>("granted");

    QTest::newRow("shared, shared") << Mode::Shared << Mode::Shared << true;
    QTest::newRow("shared, exclusive") << Mode::Shared << Mode::Exclusive << false;
    QTest::newRow("exclusive, shared") << Mode::Exclusive << Mode::Shared << false;
    QTest::newRow("exclusive, exclusive") << Mode::Exclusive << Mode::Exclusive << false;
}

void TestFileLock::between_processes()
{
    QFETCH(Mode, held);
    QFETCH(Mode, wanted);
    QFETCH(bool, granted);

    Holder holder(m_path, held);
    // Reading the answer first makes sure the other process has the lock before this one asks.
    QCOMPARE(holder.answer(), "locked");

    QFile file(m_path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    const FileLock lock = FileLock::acquire(file, wanted, kShortWait);
    QCOMPARE(lock.status(), granted ? Status::Locked : Status::TimedOut);
    // Holds in both directions: a granted lock has no error text, a refused one must have some.
    QCOMPARE(lock.error_text().isEmpty(), granted);
}

void TestFileLock::between_threads()
{
    QFETCH(Mode, held);
    QFETCH(Mode, wanted);
    QFETCH(bool, granted);

    QFile file(m_path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    FileLock lock = FileLock::acquire(file, held);
    QVERIFY(lock.locked());

    QCOMPARE(other_thread_gets(m_path, wanted), granted ? Status::Locked : Status::TimedOut);
    // The same request is repeated after the release, so a refusal above is shown to have come
    // from this lock and nothing else.
    lock.release();
    QCOMPARE(other_thread_gets(m_path, wanted), Status::Locked);
}

void TestFileLock::release_lets_the_waiting_one_in()
{
    Holder first(m_path, Mode::Exclusive);
    QCOMPARE(first.answer(), "locked");
    // Waits as long as an answer is waited for, so it cannot time out before the first holder lets
    // go.
    Holder second(m_path, Mode::Exclusive, std::chrono::milliseconds(kAnswerMs));
    QTest::qWait(100);  // most likely in its waiting loop by now
    QVERIFY(!second.answered());

    QVERIFY(first.release());
    QCOMPARE(second.answer(), "locked");
    // Even a shared request is refused, which shows that the second process now holds the lock
    // exclusively and did not just report it.
    QVERIFY(!other_process_gets(m_path, Mode::Shared));
}

void TestFileLock::closing_another_descriptor_keeps_the_lock()
{
    QFile locked_one(m_path);
    QFile other_one(m_path);
    QVERIFY(locked_one.open(QIODevice::ReadWrite));
    QVERIFY(other_one.open(QIODevice::ReadWrite));
    FileLock lock = FileLock::acquire(locked_one, Mode::Exclusive);
    QVERIFY(lock.locked());

    // POSIX record locks of the fcntl kind are dropped when the process closes any descriptor of
    // the file. A lock of that kind would be lost here, and both checks below would fail.
    other_one.close();
    QVERIFY(!other_process_gets(m_path, Mode::Shared));
    QCOMPARE(other_thread_gets(m_path, Mode::Shared), Status::TimedOut);

    lock.release();
    QVERIFY(other_process_gets(m_path, Mode::Exclusive));
}

void TestFileLock::release_destruction_and_move()
{
    QFile file(m_path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    {
        FileLock taken = FileLock::acquire(file, Mode::Exclusive);
        FileLock lock = std::move(taken);
        // The moved-from lock must count as unlocked, or its end would release what the new one
        // holds.
        QCOMPARE(taken.status(), Status::Unlocked);
        QVERIFY(lock.locked());
        taken = FileLock();  // the moved-from one has nothing to unlock
        QVERIFY(!other_process_gets(m_path, Mode::Shared));

        FileLock kept;
        // The lock changes hands while it is held; the probe after it shows that no gap lets
        // another process in.
        kept = std::move(lock);
        QVERIFY(!other_process_gets(m_path, Mode::Shared));
        kept.release();
        QCOMPARE(kept.status(), Status::Unlocked);
        QVERIFY(other_process_gets(m_path, Mode::Exclusive));

        // A moved-from object can be filled again. The probe asks for an exclusive lock because a
        // second shared one would be granted anyway.
        lock = FileLock::acquire(file, Mode::Shared);
        QVERIFY(lock.locked());
        QVERIFY(!other_process_gets(m_path, Mode::Exclusive));
    }
    // The file is still open at this point, so it was the end of the scope, not a close, that gave
    // up the lock.
    QVERIFY(other_process_gets(m_path, Mode::Exclusive));
}

void TestFileLock::release_flushes_writes()
{
    QFile file(m_path);
    QVERIFY(file.open(QIODevice::ReadWrite | QIODevice::Append));
    FileLock lock = FileLock::acquire(file, Mode::Exclusive);
    QVERIFY(lock.locked());
    // QFile buffers this write. Nothing flushes or closes the file before the reader looks, so the
    // new row can only be there because release() wrote it out first.
    file.write("1;g\xc3\xbcltig\r\n");
    lock.release();

    QFile reader(m_path);
    QVERIFY(reader.open(QIODevice::ReadOnly));
    QCOMPARE(reader.readAll(), QByteArray("UUID;Status\r\n1;g\xc3\xbcltig\r\n"));
}

void TestFileLock::timed_out_is_not_failed()
{
    // Never opened, so there is no handle to lock and the result is Failed, not TimedOut.
    QFile closed(m_path);
    const FileLock failed = FileLock::acquire(closed, Mode::Exclusive, kShortWait);
    QCOMPARE(failed.status(), Status::Failed);
    QVERIFY(!failed.error_text().isEmpty());

    Holder holder(m_path, Mode::Exclusive);
    QCOMPARE(holder.answer(), "locked");
    QFile file(m_path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    const FileLock timed_out = FileLock::acquire(file, Mode::Exclusive, kShortWait);
    QCOMPARE(timed_out.status(), Status::TimedOut);
    QVERIFY(!timed_out.error_text().isEmpty());
    // The two texts must differ, so that a message shown to a user tells a busy file from one that
    // cannot be locked at all.
    QVERIFY(timed_out.error_text() != failed.error_text());
}

QTEST_GUILESS_MAIN(TestFileLock)
#include "test_file_lock.moc"
