/*
 * Keeps the code file's status up to date in repeated passes on a worker thread. update_qrcodes()
 * sets up client and timer once; then pass() reads the file, check_next() asks for the codes,
 * finish_pass() writes, and end_pass() starts the timer that leads back to pass(). The requests
 * are asynchronous, so a pass spans several turns of the event loop, with m_changes holding its
 * results. A failed pass is logged and still has to reach end_pass(); otherwise no further pass
 * would come and is_updating() would stay true.
 */
#include "service/status_worker.h"

#include "core/console.h"
#include "core/error_log.h"
#include "service/qr_status.h"
#include "service/service_config.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <atomic>

namespace service {

namespace {

// Written on the worker's thread and read from the record screen through is_updating(), hence
// atomic.
std::atomic<bool> g_updating{false};

const QString kFileError = QStringLiteral("Fehler beim Lesen/Schreiben der qrcodes.csv: %s");

// A row as the log shows it: {'UUID': '…', 'Besitzer': '…', …}.
QString describe(const QStringList &header, const QStringList &fields)
{
    QStringList parts;
    // A row longer than the header gets empty names for the extra fields: header UUID with fields
    // a and b gives {'UUID': 'a', '': 'b'}.
    for (qsizetype i = 0; i < fields.size(); ++i)
        parts.append(QStringLiteral("'%1': '%2'").arg(header.value(i), fields[i]));
    return u'{' + parts.join(QStringLiteral(", ")) + u'}';
}

}  // namespace

bool is_updating() { return g_updating.load(); }

StatusWorker::StatusWorker(std::chrono::milliseconds interval, std::chrono::milliseconds request_wait,
                           QObject *parent)
    : QObject(parent), m_interval(interval), m_request_wait(request_wait)
{
}

void StatusWorker::update_qrcodes()
{
    const Config config = read_config();
    const std::optional<QString> token = read_token();
    if (!token || token->isEmpty()) {
        console::line(QStringLiteral("Kein Token vorhanden, kann keine API-Anfragen durchführen."));
        emit ended();
        return;
    }
    // Kept for the worker's whole life; a later sign-in does not reach it.
    m_url = config.url.value_or(QString());
    m_token = *token;
    // Client and timer are made here and not in the constructor, because this method runs on the
    // worker's thread after the move, and their events have to arrive there.
    m_http = new HttpClient(config.proxies.value_or(app_config::ProxyMap{}), m_request_wait, this);
    m_next = new QTimer(this);
    // Single shot, so the interval counts from a pass's end: with the default 30 minutes, a pass
    // of 2 minutes puts 32 minutes between two starts.
    m_next->setSingleShot(true);
    connect(m_next, &QTimer::timeout, this, &StatusWorker::pass);
    pass();
}

void StatusWorker::pass()
{
    error_log::info(QStringLiteral("Aktualisiere qrcodes.csv..."));
    g_updating = true;
    m_changes.clear();
    try {
        const std::optional<QString> path = read_config().path_qrcodes;
        if (!path)
            throw FileError(QStringLiteral("Kein Pfad zur QR-Code-Datei, die Konfiguration ist nicht lesbar."));
        const qr_code_file::StatusRows read = qr_code_file::read_status_rows(*path);
        if (read.rows.isEmpty())
            throw FileError(QStringLiteral("%1: Die Datei enthält keine Datenzeilen.").arg(*path));
        // Can return while a request is still pending; from then on the callbacks carry the pass,
        // and this handler no longer covers it.
        check_next(*path, read);
    } catch (const std::exception &e) {
        error_log::error(kFileError, e);
        end_pass();
    }
}

void StatusWorker::check_next(const QString &path, const qr_code_file::StatusRows &read)
{
    const qsizetype uuid_at = read.header.indexOf(QStringLiteral("UUID"));
    QStringList codes;
    for (const QStringList &row : read.rows) {
        // Without a UUID column, or in a row too short to reach it, the code is empty; the row is
        // logged and not asked for. When no code is left, ask_each() goes straight to
        // finish_pass().
        const QString code = uuid_at >= 0 ? row.value(uuid_at) : QString();
        if (code.isEmpty())
            error_log::error(QStringLiteral("Keine UUID in der Zeile: %s"), describe(read.header, row));
        else
            codes.append(code);
    }
    qr_status::ask_each(
            m_http, m_url, m_token, codes,
            [this, codes](int index, const HttpResponse &answer) {
                const QString &code = codes[index];
                try {
                    if (auto change = qr_status::read_answer(answer, qr_status::Reading::Lenient)) {
                        m_changes.insert(code, *change);
                        error_log::info(QStringLiteral("Zeile aktualisiert: UUID=%1, UseDate=%2, Status=%3")
                                                .arg(code, change->use_date.value_or(QString()), change->status));
                    }
                } catch (const qr_status::RequestFailed &e) {
                    error_log::error(QStringLiteral("Fehler beim Abrufen der aktualisierten Daten für %1: %2")
                                             .arg(code, e.text()));
                } catch (const std::exception &e) {
                    error_log::error(QStringLiteral("Allgemeiner Fehler bei der Verarbeitung der Zeile %1: %2")
                                             .arg(code, QString::fromUtf8(e.what())));
                }
                return true;  // the pass goes on with the next row
            },
            [this, path] { finish_pass(path); });
}

void StatusWorker::finish_pass(const QString &path)
{
    try {
        qr_code_file::rewrite_status(path, m_changes);
    } catch (const std::exception &e) {
        error_log::error(kFileError, e);
    }
    end_pass();
}

void StatusWorker::end_pass()
{
    error_log::info(QStringLiteral("Aktualisierung abgeschlossen. Nächste Aktualisierung in 30 Minuten."));
    // Lowered before passFinished(), so that a slot called directly already sees is_updating()
    // false.
    g_updating = false;
    emit passFinished();
    m_next->start(m_interval);
}

QThread *start_worker_thread()
{
    auto *thread = new QThread;
    thread->setObjectName(QStringLiteral("qr-status-worker"));
    // Made without a parent, because Qt does not move an object that has one to another thread.
    auto *worker = new StatusWorker;
    worker->moveToThread(thread);
    QObject::connect(thread, &QThread::finished, worker, &QObject::deleteLater);
    // Ends with the process: the event loop stops between two steps of a
    // pass, a request under way is dropped with the worker.
    if (QCoreApplication *app = QCoreApplication::instance()) {
        // Connected to two signals, so it may run twice; once the thread has finished, another run
        // returns at once. The wait is capped at 8 seconds.
        const auto stop = [thread] {
            thread->quit();
            thread->wait(8000);
        };
        QObject::connect(app, &QCoreApplication::aboutToQuit, thread, stop, Qt::DirectConnection);
        QObject::connect(app, &QObject::destroyed, thread, stop, Qt::DirectConnection);
    }
    thread->start();
    // Queued, so the call waits in the worker's event queue and runs on its thread, not on the
    // caller's.
    QMetaObject::invokeMethod(worker, &StatusWorker::update_qrcodes, Qt::QueuedConnection);
    return thread;
}

}  // namespace service
