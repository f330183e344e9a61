#include "core/file_job.h"

#include "core/error_log.h"
#include "core/file_lock.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QThreadPool>
#include <QTimer>

#include <atomic>
#include <mutex>

namespace {

std::atomic<int> g_pending{0};

QThreadPool &file_threads()
{
    // A few threads: one job may wait seconds for a lock, the others go on.
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(8);
        p->setExpiryTimeout(30000);
        return p;
    }();
    return *pool;
}

}  // namespace

// The way back from a background thread to its FileJob, cut when the job
// object goes away.
struct FileJob::Link {
    std::mutex mutex;
    FileJob *job;

    // Runs `step` on the job's thread, unless the job is gone; whether it
    // will. `posted`, when given, is set under the same lock.
    bool post(std::function<void(FileJob *)> step, bool *posted = nullptr)
    {
        std::lock_guard<std::mutex> hold(mutex);
        if (!job)
            return false;
        FileJob *target = job;
        QMetaObject::invokeMethod(target, [target, step = std::move(step)] { step(target); }, Qt::QueuedConnection);
        if (posted)
            *posted = true;
        return true;
    }
};

FileJob::FileJob(QObject *parent) : QObject(parent), m_link(std::make_shared<Link>())
{
    m_link->job = this;
}

FileJob::~FileJob()
{
    std::lock_guard<std::mutex> hold(m_link->mutex);
    m_link->job = nullptr;
    // A job under way whose end is not yet on its way here counts itself
    // off when it ends; every other one is dropped with this object.
    int dropped = int(m_queue.size());
    if (m_running && !m_queue.front()->finish_posted)
        --dropped;
    g_pending -= dropped;
}

int FileJob::pending() { return g_pending.load(); }

bool FileJob::wait_for_all(int timeout_ms)
{
    QDeadlineTimer deadline(timeout_ms);
    QEventLoop loop;
    QTimer wake;  // ends the last wait for events at the deadline
    wake.start(timeout_ms);
    while (g_pending.load() > 0 && !deadline.hasExpired())
        loop.processEvents(QEventLoop::WaitForMoreEvents);
    return g_pending.load() == 0;
}

void FileJob::enqueue(std::function<void()> work, std::function<void()> apply)
{
    ++g_pending;
    m_queue.push_back(std::make_shared<Job>(Job{std::move(work), std::move(apply)}));
    if (!m_running) {
        m_running = true;
        emit runningChanged();
        start_next();
    }
}

void FileJob::start_next()
{
    std::shared_ptr<Job> job = m_queue.front();
    std::shared_ptr<Link> link = m_link;
    file_threads().start([job, link] {
        FileLock::set_wait_listener([link](bool waiting) {
            link->post([waiting](FileJob *self) { self->set_waiting(waiting); });
        });
        job->work();
        FileLock::set_wait_listener({});
        if (!link->post([job](FileJob *self) { self->finish(job); }, &job->finish_posted))
            --g_pending;
    });
}

void FileJob::finish(const std::shared_ptr<Job> &job)
{
    m_queue.pop_front();
    set_waiting(false);
    QPointer<FileJob> self(this);
    try {
        job->apply();
    } catch (const std::exception &e) {
        // What applies an outcome catches its own failures; this is the last stop.
        error_log::error(QStringLiteral("Fehler beim Übernehmen eines Dateiauftrags: %s"), e);
    }
    --g_pending;
    if (!self)
        return;
    if (!m_queue.empty()) {
        start_next();
        return;
    }
    m_running = false;
    emit runningChanged();
}

void FileJob::set_waiting(bool waiting)
{
    if (waiting == m_waiting)
        return;
    m_waiting = waiting;
    emit waitingChanged();
}
