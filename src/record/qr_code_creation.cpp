/*
 * Collects the choice of who picks up with a new QR code, registers the code on the service and
 * appends its row to the QR code file. The dialog class only validates and passes the choice on
 * through created(). create_qr_code() then goes through token, owner, configuration and a trial
 * check of the file, sends the request, and answered() sorts the reply and hands the row to
 * append(). m_busy spans the whole chain, including the wait for a retry, and so protects m_path
 * and m_pending_row from a second creation. Each path that ends the chain has to clear it.
 */
#include "record/qr_code_creation.h"

#include "core/console.h"
#include "core/http_client.h"
#include "core/token_file.h"
#include "data/qr_code_file.h"
#include "record/creation_answer.h"
#include "record/record_config.h"

#include <QUuid>

namespace {

const QString kInPerson = QStringLiteral("Anwohner persönlich");

// A JSON string as an ASCII-only text: quotes and backslashes escaped, control
// characters and every character outside ASCII as \u escapes (UTF-16 units).
QByteArray ascii_json_string(const QString &text)
{
    QByteArray out = "\"";
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        switch (u) {
        // Quote and backslash are printable ASCII, so the default branch would pass them through
        // and break the string.
        case u'"': out += "\\\""; break;
        case u'\\': out += "\\\\"; break;
        case u'\n': out += "\\n"; break;
        case u'\r': out += "\\r"; break;
        case u'\t': out += "\\t"; break;
        case u'\b': out += "\\b"; break;
        case u'\f': out += "\\f"; break;
        default:
            if (u < 0x20 || u > 0x7e)
                out += "\\u" + QByteArray::number(u, 16).rightJustified(4, '0');
            else
                out += char(u);
        }
    }
    return out + '"';
}

QString text_of(const QByteArray &body) { return QString::fromUtf8(body); }

}  // namespace

QrCodeCreationDialog::QrCodeCreationDialog(QObject *parent) : QObject(parent) {}

void QrCodeCreationDialog::set_name(const QString &name)
{
    if (name == m_name)
        return;
    m_name = name;
    emit nameChanged();
}

// With option 1 active, toggle(2) leaves option 2 alone active, and a second toggle(2) leaves
// neither, which handle_qr_code_creation() answers with an alert. Other numbers change nothing and
// send no signal.
void QrCodeCreationDialog::toggle(int option)
{
    if (option == 1) {
        m_option1 = !m_option1;
        if (m_option1)
            m_option2 = false;
    } else if (option == 2) {
        m_option2 = !m_option2;
        if (m_option2)
            m_option1 = false;
    } else {
        return;
    }
    emit optionsChanged();
}

void QrCodeCreationDialog::handle_qr_code_creation()
{
    if (!m_option1 && !m_option2) {
        emit alertRequested(QStringLiteral("Bitte wählen Sie eine Option aus."));
        return;
    }
    // A name of blanks counts as missing. Under option 1 the name isn't looked at.
    if (m_option2 && m_name.trimmed().isEmpty()) {
        emit alertRequested(QStringLiteral("Bitte geben Sie den Namen des alternativen Abholers ein."));
        return;
    }
    // The field keeps its text when option 2 is switched off, so a leftover name must not go out
    // with option 1.
    const QString name = m_option2 ? m_name.trimmed() : QString();
    // The close request goes out before created(), as the creation can raise alerts of its own.
    emit closeRequested();
    emit created(m_option1, m_option2, name);
}

QrCodeCreation::QrCodeCreation(QObject *parent) : QObject(parent), m_job(new FileJob(this)) {}

QByteArray QrCodeCreation::request_body(const QString &qr_code_uuid)
{
    return "{\"data\": {\"QRCode\": " + ascii_json_string(qr_code_uuid)
           + ", \"Status\": " + ascii_json_string(QStringLiteral("gültig")) + "}}";
}

void QrCodeCreation::set_busy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    emit busyChanged();
}

void QrCodeCreation::create_qr_code(bool option1_selected, bool option2_selected,
                                    const QString &alternative_picker_name, const std::optional<QString> &owner)
{
    Q_UNUSED(option2_selected);  // the picker follows from option 1 alone
    // Also true while a row waits behind the file-locked dialog; a new creation would overwrite
    // that row before it is stored.
    if (m_busy)
        return;
    QString token;
    try {
        const std::optional<QString> read = token_file::read();
        // Turned into an exception so that a missing token and an unreadable one end in the same
        // alert.
        if (!read)
            throw FileError(QStringLiteral("token.txt wurde nicht gefunden; bitte melden Sie sich neu an."));
        token = *read;
    } catch (const std::exception &e) {
        emit alertRequested(QStringLiteral("Der QR-Code kann nicht erstellt werden: ") + QString::fromUtf8(e.what()));
        return;
    }
    const QString qr_code_uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // 36 is the length of a UUID without braces: 32 digits and four hyphens. The test for a
    // missing owner must come first, as the size is read through it.
    if (!owner || owner->size() != 36) {
        console::line(QStringLiteral("Fehler: OwnerUUID ist ungültig oder fehlt."));
        emit alertRequested(QStringLiteral("OwnerUUID ist ungültig oder fehlt."));
        return;
    }
    record_config::RecordConfig config;
    try {
        config = record_config::read_config();
    } catch (const std::exception &e) {
        emit alertRequested(QStringLiteral("Der QR-Code kann nicht erstellt werden, die Konfiguration ist nicht "
                                           "lesbar: ")
                            + QString::fromUtf8(e.what()));
        return;
    }
    // Kept for the whole creation, so that the check, the append and a retry use the same file
    // even if the configuration changes in between.
    m_path = config.path_qrcodes;
    const QString picker = option1_selected ? kInPerson : alternative_picker_name;

    HttpRequest request = HttpRequest::post_json(config.url + QStringLiteral("/api/qr-codes"), request_body(qr_code_uuid));
    request.headers.append({"Authorization", QByteArray("Bearer ") + token.toUtf8()});
    // Set only now: the early returns above leave nothing to reset. From here on, each failure has
    // to clear it.
    set_busy(true);
    // First whether the row could be stored: a code made on the service
    // that the file cannot take (not UTF-8, say) would exist there only.
    m_job->run([path = m_path] { qr_code_file::check_before_append(path); },
               [this, request, proxies = config.proxies, qr_code_uuid, owner_uuid = *owner,
                picker](FileJob::Outcome<bool> outcome) {
                   try {
                       // Called for the exception it may throw; a check that went through needs
                       // nothing further.
                       outcome.take();
                   } catch (const LockError &) {
                       // Held a while longer by another workstation: the
                       // append checks under its own lock, and its file-locked
                       // dialog appends the row once the file is free.
                   } catch (const std::exception &e) {
                       set_busy(false);
                       emit alertRequested(QStringLiteral("Der QR-Code wurde nicht erstellt, denn er könnte nicht in "
                                                          "die QR-Code-Datei geschrieben werden: %1")
                                                   .arg(QString::fromUtf8(e.what())));
                       return;
                   }
                   // The proxies are given to the client when it is made, so each request gets a
                   // new one and the previous one is released through the event loop.
                   if (m_http)
                       m_http->deleteLater();
                   m_http = new HttpClient(proxies, HttpClient::kRequestWait, this);
                   // The answer comes after this function has returned, so code, owner and picker
                   // are captured as copies.
                   m_http->send(request, [this, qr_code_uuid, owner_uuid, picker](const HttpResponse &response) {
                       answered(qr_code_uuid, owner_uuid, picker, response);
                   });
               });
}

void QrCodeCreation::answered(const QString &qr_code_uuid, const QString &owner, const QString &picker,
                              const HttpResponse &response)
{
    // No reply arrived at all, so there is no body to show and the client's own error text is
    // used. A refusal, below, is shown with the service's words.
    if (!response.answered()) {
        set_busy(false);
        emit alertRequested(QStringLiteral("Fehler beim Senden an die API: ") + response.error_text);
        return;
    }
    const creation_answer::Answer answer = creation_answer::read(response.status, response.body);
    if (answer.kind == creation_answer::Kind::Refused) {
        console::line(QStringLiteral("Fehler: ") + text_of(response.body));
        set_busy(false);
        emit alertRequested(QStringLiteral("Fehler beim Senden an die API: ") + text_of(response.body));
        return;
    }
    console::line(QStringLiteral("Erfolgreich an die API gesendet."));
    console::line(QStringLiteral("Erfolgreich: ") + text_of(response.body));

    // The code exists on the service from here on: every failure says so.
    const QString server_only = QStringLiteral(" Der QR-Code %1 ist beim Dienst angelegt, steht aber nicht in der "
                                               "QR-Code-Datei.")
                                        .arg(qr_code_uuid);
    if (answer.kind == creation_answer::Kind::Unreadable) {
        set_busy(false);
        emit alertRequested(QStringLiteral("Die Antwort des Dienstes ist unlesbar.") + server_only);
        return;
    }
    if (answer.kind == creation_answer::Kind::NoCreationDate) {
        set_busy(false);
        emit alertRequested(QStringLiteral("Die Antwort des Dienstes nennt kein Erstellungsdatum.") + server_only);
        return;
    }
    console::line(QStringLiteral("CreatedAt: ") + answer.created_at);
    // The code must stand first: append() and cancel_append() take it from value(0) for their
    // messages. Busy remains set, and append() takes over clearing it.
    append(m_path, {qr_code_uuid, owner, answer.created_at, QStringLiteral("kein Aktualisierungsdatum"),
                    QStringLiteral("gültig"), picker});
}

void QrCodeCreation::append(const QString &path, const QStringList &row)
{
    // Stored before the job starts, so the row is at hand if the lock is met. On a retry `row`
    // refers to m_pending_row itself; the assignment is then harmless, and the lambdas hold their
    // own copies.
    m_pending_row = row;
    m_job->run([path, row] { qr_code_file::append_code(path, row); },
               [this, row](FileJob::Outcome<bool> outcome) {
                   try {
                       outcome.take();
                   } catch (const LockError &) {
                       emit lockedDialogRequested();  // busy until retried or given up
                       return;
                   } catch (const std::exception &e) {
                       // Given up for good: without a pending row, neither retry_append() nor
                       // cancel_append() acts any more. The alert below reads the captured copy.
                       m_pending_row.clear();
                       set_busy(false);
                       emit alertRequested(QStringLiteral("Der QR-Code %1 ist beim Dienst angelegt, konnte aber "
                                                          "nicht in die QR-Code-Datei geschrieben werden: %2")
                                                   .arg(row.value(0), QString::fromUtf8(e.what())));
                       return;
                   }
                   // Cleared before the signals, so that a slot which starts the next creation at
                   // once doesn't have its state wiped afterwards.
                   m_pending_row.clear();
                   set_busy(false);
                   emit codeAdded(row.value(0));
               });
}

void QrCodeCreation::retry_append()
{
    // A second press while the append still runs is ignored, which keeps the row from being
    // appended twice.
    if (!m_pending_row.isEmpty() && !m_job->running())
        append(m_path, m_pending_row);
}

void QrCodeCreation::cancel_append()
{
    // While an append runs, its outcome decides; giving up then could report a row as missing that
    // is just being written.
    if (m_pending_row.isEmpty() || m_job->running())
        return;
    // Taken out before the row is cleared, as the alert has to name the code.
    const QString code = m_pending_row.value(0);
    m_pending_row.clear();
    set_busy(false);
    emit alertRequested(QStringLiteral("Der QR-Code %1 ist beim Dienst angelegt, steht aber nicht in der "
                                       "QR-Code-Datei.")
                                .arg(code));
    emit codeAdded(QString());  // the list shows the file as it is
}
