#pragma once
// The QR status worker: on a thread of its own, a pass over the QR code file
// at once and then each next one `interval` (30 minutes) after the end of
// the one before. A pass reads the file, asks the service for each code's
// status (the status refresh rule, leniently read), and rewrites the file
// with what changed. It keeps the server address, the proxies and the token
// of its start; the file's path it reads afresh for every pass. It shows
// nothing: failures go to the log.

#include "core/http_client.h"
#include "data/qr_code_file.h"

#include <QObject>
#include <QString>
#include <chrono>
#include <optional>

class QThread;
class QTimer;

namespace service {

// True exactly while a worker pass runs; the manual refresh is skipped then.
bool is_updating();

class StatusWorker : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kInterval{1800 * 1000};

    explicit StatusWorker(std::chrono::milliseconds interval = kInterval,
                          std::chrono::milliseconds request_wait = HttpClient::kRequestWait,
                          QObject *parent = nullptr);

    // The worker's loop, on this object's thread: reads the configuration and
    // the token once, then makes its passes. Without a token it ends at once
    // (ended()).
    Q_INVOKABLE void update_qrcodes();

signals:
    void passFinished();
    void ended();

private:
    void pass();
    void check_next(const QString &path, const qr_code_file::StatusRows &read);
    void finish_pass(const QString &path);
    void end_pass();

    std::chrono::milliseconds m_interval;
    std::chrono::milliseconds m_request_wait;
    QString m_url;
    QString m_token;
    HttpClient *m_http = nullptr;
    QTimer *m_next = nullptr;
    qr_code_file::StatusChanges m_changes;
};

// Starts a StatusWorker on a thread of its own, which ends with the process.
// The caller starts it once per process.
QThread *start_worker_thread();

}  // namespace service
