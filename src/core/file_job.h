#pragma once
// Background file jobs: a data-file operation (open, lock wait, read, parse,
// write) runs off the UI thread, and what it gave comes back to the thread
// that asked, where it is applied. The window never waits for a file.
//
// One FileJob belongs to one control or screen and runs its jobs one after
// the other, in the order they were asked for; a job asked for while another
// runs (a save's reload, say) starts once the one before has been applied.
// QML binds to `running` (disable the control, show a busy indicator) and to
// `waiting` (the job waits for another workstation's lock).
//
//     m_job->run([path] { return read_rows(path); },       // a background thread
//                [this](FileJob::Outcome<Rows> outcome) {   // this object's thread
//                    try { show(outcome.take()); } catch (const LockError &e) { ... }
//                });

#include <QObject>
#include <QPointer>

#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

class FileJob : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool running READ running NOTIFY runningChanged)
    Q_PROPERTY(bool waiting READ waiting NOTIFY waitingChanged)

public:
    // What a job's work gave: its value, or what it threw, thrown again by
    // take() where the outcome is applied.
    template <class T>
    class Outcome {
    public:
        T take()
        {
            if (m_failure)
                std::rethrow_exception(m_failure);
            return std::move(*m_value);
        }

    private:
        friend class FileJob;
        std::optional<T> m_value;
        std::exception_ptr m_failure;
    };

    explicit FileJob(QObject *parent = nullptr);
    ~FileJob() override;

    // Runs `work` (no arguments) on a background thread once the jobs asked
    // for before are done, then `done` with its Outcome on this object's
    // thread. Neither runs once this object is gone, so `done` may use the
    // object this job belongs to.
    template <class Work, class Done>
    void run(Work work, Done done)
    {
        using T = std::invoke_result_t<Work &>;
        using Value = std::conditional_t<std::is_void_v<T>, bool, T>;
        auto outcome = std::make_shared<Outcome<Value>>();
        enqueue(
                [work = std::move(work), outcome]() mutable {
                    try {
                        if constexpr (std::is_void_v<T>) {
                            work();
                            outcome->m_value.emplace(true);
                        } else {
                            outcome->m_value.emplace(work());
                        }
                    } catch (...) {
                        outcome->m_failure = std::current_exception();
                    }
                },
                [done = std::move(done), outcome]() mutable { done(std::move(*outcome)); });
    }

    bool running() const { return m_running; }
    bool waiting() const { return m_waiting; }

    // Jobs of every FileJob asked for and not yet applied.
    static int pending();
    // Applies the outcomes as they come until none is pending or `timeout_ms`
    // has passed; whether none is. For start-up steps, benchmarks and tests.
    static bool wait_for_all(int timeout_ms = 30000);

signals:
    void runningChanged();
    void waitingChanged();

private:
    struct Link;
    struct Job {
        std::function<void()> work;
        std::function<void()> apply;
        bool finish_posted = false;  // guarded by the link's mutex
    };

    void enqueue(std::function<void()> work, std::function<void()> apply);
    void start_next();
    void finish(const std::shared_ptr<Job> &job);
    void set_waiting(bool waiting);

    std::shared_ptr<Link> m_link;
    std::deque<std::shared_ptr<Job>> m_queue;
    bool m_running = false;
    bool m_waiting = false;
};

// FileJob::run with a void work gives an Outcome<bool>; take() only throws.
