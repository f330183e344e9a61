#pragma once
// What the QR status worker tests share: the QR code file's rows, the
// stand-in's scripted answers, and the worker started on a thread of its own.

#include "core/token_file.h"
#include "service/status_worker.h"
#include "standin_session.h"
#include "support/config_ini.h"
#include "support/lock_holder_process.h"
#include "support/scratch_dir.h"
#include "support/log_watch.h"
#include "support/status_codes.h"
#include "support/stdout_capture.h"

#include <QThread>
#include <QtTest>

#include <atomic>
#include <functional>
#include <memory>

using namespace std::chrono_literals;
using service::StatusWorker;

inline const QString kFileError = "ERROR - Fehler beim Lesen/Schreiben der qrcodes.csv: …";
// Long enough that no second pass comes within a test.
inline constexpr std::chrono::milliseconds kOnce = 1h;
inline constexpr std::chrono::milliseconds kShort = 300ms;

inline QByteArray row(const QString &code, const QString &use_date = kNoDate, const QString &status = "gültig")
{
    return (code + ';' + kOwner + ";2024-07-29T08:15:30.123Z;" + use_date + ';' + status
            + ";Anwohner persönlich\r\n")
            .toUtf8();
}

inline QByteArray config_for(const QString &url, const QString &qrcodes = "qrcodes.csv")
{
    return config_ini(url, "db.csv", qrcodes);
}

inline std::string find_path(const QString &code) { return ("/api/qr-codes/find-by-qrcode/" + code).toStdString(); }

inline QByteArray attributes(const QByteArray &members) { return R"({"data":{"id":7,"attributes":{)" + members + "}}}"; }

// Written from the worker's thread, where no test macro may fail.
inline void put(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
}

// The log records since the mark; an expected line ending in "…" is a prefix.
inline void compare_log(const QStringList &expected)
{
    const QStringList got = LogWatch::instance().records();
    QVERIFY2(got.size() == expected.size(), qPrintable(got.join('\n')));
    for (qsizetype i = 0; i < got.size(); ++i) {
        if (expected[i].endsWith(u'…'))
            QVERIFY2(got[i].startsWith(expected[i].chopped(1)), qPrintable(got[i]));
        else
            QCOMPARE(got[i], expected[i]);
    }
}

using Scripts = QMap<QString, QByteArray>;  // code → body of a 200 answer

// What every test here starts from, and the helpers they share.
struct StatusWorkerFixture {
    void initTestCase();
    void init();
    void cleanup();

    // The worker on a thread of the test, started as the application does;
    // the thread ends after `passes` passes (or when the worker ends), each
    // pass's end first handed to `after_pass` on the worker's thread.
    void start_worker(std::chrono::milliseconds interval, int passes,
                      std::function<void(int pass)> after_pass = {});
    bool worker_ended() { return m_thread->wait(60000); }
    // The codes the stand-in was asked about, in order.
    QStringList asked() const { return standin_session::looked_up_codes(*m_service); }
    // `text` with {A}, {B}, {C} replaced by the stand-in's updatedAt of the code.
    QByteArray with_server_dates(QByteArray text) const;
    QString qr_file() const { return m_dir->file("qrcodes.csv"); }

    std::unique_ptr<ScratchDir> m_dir;
    std::unique_ptr<standin::Service> m_service;
    QString m_token;
    std::unique_ptr<QThread> m_thread;
    StatusWorker *m_worker = nullptr;
    std::atomic<int> m_passes{0};
    std::atomic<bool> m_ended{false};
};

inline void StatusWorkerFixture::initTestCase()
{
    LogWatch::instance();
    LockedFile::set_lock_wait(300ms);
}

inline void StatusWorkerFixture::init()
{
    m_dir = std::make_unique<ScratchDir>();
    m_service = std::make_unique<standin::Service>();
    m_token = standin_session::start_with_anna(*m_service);
    QVERIFY(!m_token.isEmpty());
    token_file::write(m_token);
    write_bytes(m_dir->file("config.ini"), config_for(standin_session::url(*m_service)));
    for (const QString &code : {kA, kB, kC})
        QVERIFY(m_service->add_code(code.toStdString()));
    m_service->clear_requests();
    m_passes = 0;
    m_ended = false;
    LogWatch::instance().mark();
}

inline void StatusWorkerFixture::cleanup()
{
    if (m_thread) {
        // Held-back answers come at once now; a pass under way ends before
        // the thread does, so that the updating flag is down for the next test.
        m_service->stop();
        if (m_thread->isRunning()) {
            QThread *thread = m_thread.get();
            QMetaObject::invokeMethod(m_worker, [worker = m_worker, thread] {
                if (!service::is_updating())
                    thread->quit();
                else
                    QObject::connect(worker, &StatusWorker::passFinished, worker, [thread] { thread->quit(); },
                                     Qt::DirectConnection);
            }, Qt::QueuedConnection);
        }
        m_thread->wait();
        m_thread.reset();
        m_worker = nullptr;
    }
    m_service.reset();
    m_dir.reset();
}

inline void StatusWorkerFixture::start_worker(std::chrono::milliseconds interval, int passes,
                                              std::function<void(int)> after_pass)
{
    m_thread = std::make_unique<QThread>();
    m_worker = new StatusWorker(interval, 10s);
    m_worker->moveToThread(m_thread.get());
    QThread *thread = m_thread.get();
    QObject::connect(thread, &QThread::finished, m_worker, &QObject::deleteLater);
    QObject::connect(m_worker, &StatusWorker::passFinished, m_worker, [this, thread, passes, after_pass] {
        const int pass = ++m_passes;
        if (after_pass)
            after_pass(pass);
        if (pass >= passes)
            thread->quit();
    }, Qt::DirectConnection);
    QObject::connect(m_worker, &StatusWorker::ended, m_worker, [this, thread] {
        m_ended = true;
        thread->quit();
    }, Qt::DirectConnection);
    thread->start();
    QMetaObject::invokeMethod(m_worker, &StatusWorker::update_qrcodes, Qt::QueuedConnection);
}

inline QByteArray StatusWorkerFixture::with_server_dates(QByteArray text) const
{
    return codes_with_server_dates(*m_service, m_token, text);
}
