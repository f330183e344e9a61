// Background file jobs: outcomes come back to the asking thread in the order
// the jobs were asked for, failures travel with them, nothing is applied
// for an owner that is gone, and a wait for another process's lock shows.

#include "core/file_job.h"
#include "core/locked_file.h"
#include "support/lock_holder_process.h"
#include "support/scratch_dir.h"

#include <QSignalSpy>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <stdexcept>

using namespace std::chrono_literals;

class TestFileJob : public QObject {
    Q_OBJECT

private slots:
    void outcomes_come_back_in_order_on_the_asking_thread();
    void failures_travel_with_the_outcome();
    void nothing_is_applied_for_an_owner_that_is_gone();
    void a_wait_for_another_process_lock_shows();
};

void TestFileJob::outcomes_come_back_in_order_on_the_asking_thread()
{
    FileJob job;
    QSignalSpy running(&job, &FileJob::runningChanged);
    QStringList applied;
    std::atomic<bool> off_thread{true};
    QThread *const ui = QThread::currentThread();

    // The first job is the slowest: the second still waits for it.
    job.run([&] {
                off_thread = off_thread && QThread::currentThread() != ui;
                QThread::msleep(100);
                return QStringLiteral("speichern");
            },
            [&](FileJob::Outcome<QString> outcome) {
                QCOMPARE(QThread::currentThread(), ui);
                applied.append(outcome.take());
                // A job asked for while applying comes after those before it.
                job.run([] { return QStringLiteral("neu laden"); },
                        [&](FileJob::Outcome<QString> o) { applied.append(o.take()); });
            });
    job.run([&] { return QStringLiteral("zweiter"); },
            [&](FileJob::Outcome<QString> outcome) { applied.append(outcome.take()); });
    QVERIFY(job.running());
    QCOMPARE(FileJob::pending(), 2);

    QVERIFY(FileJob::wait_for_all());
    QCOMPARE(applied, (QStringList{"speichern", "zweiter", "neu laden"}));
    QVERIFY(off_thread);
    QVERIFY(!job.running());
    QCOMPARE(running.count(), 2);  // on once, off once: no flicker between the jobs
}

void TestFileJob::failures_travel_with_the_outcome()
{
    FileJob job;
    QString caught;
    job.run([]() -> int { throw LockError(QStringLiteral("gesperrt")); },
            [&](FileJob::Outcome<int> outcome) {
                try {
                    outcome.take();
                } catch (const LockError &e) {
                    caught = e.text();
                }
            });
    bool voided = false;
    job.run([] {}, [&](FileJob::Outcome<bool> outcome) { voided = outcome.take(); });
    // A failure left uncaught where it is applied ends nothing.
    job.run([] { throw std::runtime_error("unbehandelt"); }, [](FileJob::Outcome<bool> outcome) { outcome.take(); });
    QVERIFY(FileJob::wait_for_all());
    QCOMPARE(caught, QString("gesperrt"));
    QVERIFY(voided);
}

void TestFileJob::nothing_is_applied_for_an_owner_that_is_gone()
{
    auto job = std::make_unique<FileJob>();
    bool applied = false;
    job->run([] { QThread::msleep(50); }, [&](FileJob::Outcome<bool>) { applied = true; });
    job->run([] {}, [&](FileJob::Outcome<bool>) { applied = true; });
    job.reset();
    QTest::qWait(150);
    QCOMPARE(FileJob::pending(), 0);
    QVERIFY(!applied);
}

void TestFileJob::a_wait_for_another_process_lock_shows()
{
    ScratchDir dir;
    const QString path = dir.file("daten.csv");
    write_bytes(path, "UUID\r\n");
    LockHolderProcess other(path);
    QVERIFY(other.locked());
    LockedFile::set_lock_wait(800ms);

    FileJob job;
    QSignalSpy waiting(&job, &FileJob::waitingChanged);
    bool refused = false;
    job.run([path] { LockedFile::open(path, LockedFile::Access::Write); },
            [&](FileJob::Outcome<bool> outcome) {
                try {
                    outcome.take();
                } catch (const LockError &) {
                    refused = true;
                }
            });
    QTRY_VERIFY(job.waiting());
    QVERIFY(job.running());
    QVERIFY(FileJob::wait_for_all());
    QVERIFY(refused);
    QVERIFY(!job.waiting());
    QCOMPARE(waiting.count(), 2);
}

QTEST_GUILESS_MAIN(TestFileJob)
#include "test_file_job.moc"
