/*
 * Runs one manual refresh as a chain of callbacks: token and configuration are read at once, the
 * code file in a background job, the codes are asked one by one, and a second job writes the
 * collected changes. m_changes and m_failed_rows gather the results between the steps, and m_busy
 * keeps a second refresh out until the chain ends. Once m_busy is set, each path has to reach
 * end() exactly once, directly or through fail(), or the screen would stay busy.
 */
#include "record/status_refresh.h"

#include "core/console.h"
#include "core/http_client.h"
#include "core/token_file.h"
#include "record/record_config.h"
#include "service/qr_status.h"
#include "service/status_worker.h"

StatusRefresh::StatusRefresh(QObject *parent) : QObject(parent), m_job(new FileJob(this)) {}

void StatusRefresh::refresh_qr_status()
{
    if (m_busy)
        return;
    // The worker's flag is tested only here, before m_busy is set, so a skip sends finished()
    // without any busyChanged().
    if (service::is_updating()) {
        console::line(QStringLiteral("Regelmäßiges Update läuft, manuelle Aktualisierung übersprungen."));
        emit finished();
        return;
    }
    console::line(QStringLiteral("Manuelle Aktualisierung der qrcodes.csv..."));
    m_busy = true;
    emit busyChanged();
    manual_update_qrcodes();
}

void StatusRefresh::manual_update_qrcodes()
{
    console::line(QStringLiteral("Manuelle Aktualisierung der qrcodes.csv..."));
    // What the previous refresh collected would otherwise be written again with this one.
    m_changes.clear();
    m_failed_rows.clear();
    set_progress(0, 0);
    QString token;
    record_config::RecordConfig config;
    try {
        // A missing token file throws and ends in the error dialog; an empty token, below, leaves
        // only a console line.
        const std::optional<QString> read = token_file::read();
        if (!read)
            throw FileError(QStringLiteral("token.txt wurde nicht gefunden."));
        token = *read;
        if (token.isEmpty()) {
            console::line(QStringLiteral("Kein Token vorhanden, kann keine API-Anfragen durchführen."));
            end();
            return;
        }
        config = record_config::read_config();
    } catch (const std::exception &e) {
        fail(QString::fromUtf8(e.what()));
        return;
    }

    const QString path = config.path_qrcodes;
    m_http = new HttpClient(config.proxies, HttpClient::kRequestWait, this);
    // The callback holds copies of url, token and path, because this method has returned by the
    // time it runs. Errors of the background read come out of take() and are sorted here into the
    // lock dialog or the error dialog.
    m_job->run([path] { return qr_code_file::read_status_rows(path); },
               [this, url = config.url, token, path](FileJob::Outcome<qr_code_file::StatusRows> outcome) {
                   try {
                       ask(url, token, path, outcome.take());
                   } catch (const LockError &) {
                       emit lockedDialogRequested();
                       end();
                   } catch (const std::exception &e) {
                       fail(QString::fromUtf8(e.what()));
                   }
               });
}

void StatusRefresh::ask(const QString &url, const QString &token, const QString &path,
                        const qr_code_file::StatusRows &rows)
{
    const qsizetype uuid_at = rows.header.indexOf(QStringLiteral("UUID"));
    if (uuid_at < 0)
        throw FileError(QStringLiteral("%1: Die Kopfzeile hat keine Spalte \"UUID\".").arg(path));
    if (rows.rows.isEmpty())
        throw FileError(QStringLiteral("%1: Die Datei enthält keine Datenzeilen.").arg(path));
    QStringList codes;
    for (const QStringList &row : rows.rows)
        codes.append(row.value(uuid_at));
    set_progress(0, int(codes.size()));

    // Answers come in the order of the codes: with 3 codes, the answer for index 0 moves the
    // progress to 1 of 3. A failed request costs only its own code, while an unusable answer ends
    // the whole refresh.
    qr_status::ask_each(
            m_http, url, token, codes,
            [this, codes](int index, const HttpResponse &answer) {
                set_progress(index + 1, m_total);
                try {
                    if (auto change = qr_status::read_answer(answer, qr_status::Reading::Strict))
                        m_changes.insert(codes[index], *change);
                } catch (const qr_status::RequestFailed &e) {
                    const QString text = QStringLiteral("Fehler beim Abrufen der aktualisierten Daten für %1: %2")
                                                 .arg(codes[index], e.text());
                    console::line(text);
                    m_failed_rows.append(text);
                } catch (const std::exception &e) {
                    // An answer without what the refresh needs ends it:
                    // nothing is written.
                    fail(QString::fromUtf8(e.what()));
                    // False stops ask_each() without its done step, so rewrite() is not reached
                    // and end() does not run twice.
                    return false;
                }
                return true;
            },
            [this, path] { rewrite(path); });
}

void StatusRefresh::rewrite(const QString &path)
{
    // The job gets its own copy, so its background work does not touch the member.
    const qr_code_file::StatusChanges changes = m_changes;
    m_job->run([path, changes] { qr_code_file::rewrite_status(path, changes); },
               [this](FileJob::Outcome<bool> outcome) {
                   try {
                       outcome.take();
                   } catch (const LockError &) {
                       tell_failed_rows();
                       emit lockedDialogRequested();
                       end();
                       return;
                   } catch (const std::exception &e) {
                       fail(QString::fromUtf8(e.what()));
                       return;
                   }
                   tell_failed_rows();
                   console::line(QStringLiteral("Manuelle Aktualisierung abgeschlossen."));
                   end();
               });
}

void StatusRefresh::tell_failed_rows()
{
    if (!m_failed_rows.isEmpty())
        emit errorDialogRequested(m_failed_rows.join(u'\n'));
    m_failed_rows.clear();
}

void StatusRefresh::fail(const QString &error_text)
{
    const QString text = QStringLiteral("Fehler bei der manuellen Aktualisierung der qrcodes.csv: ") + error_text;
    console::line(text);
    // One refresh, one dialog: the codes that failed before come with it.
    QStringList lines{text};
    lines += m_failed_rows;
    m_failed_rows.clear();
    emit errorDialogRequested(lines.join(u'\n'));
    end();
}

void StatusRefresh::end()
{
    // Null when the refresh ended before a client was made. Deletion is deferred, because fail()
    // can bring control here from inside the client's own callback.
    if (m_http)
        m_http->deleteLater();
    console::line(QStringLiteral("Manuelle Aktualisierung abgeschlossen."));
    // Cleared before the signals, so a slot that reacts to finished() can start the next refresh.
    m_busy = false;
    emit busyChanged();
    emit finished();
}

void StatusRefresh::set_progress(int done, int total)
{
    if (done == m_done && total == m_total)
        return;
    m_done = done;
    m_total = total;
    emit progressChanged();
}
