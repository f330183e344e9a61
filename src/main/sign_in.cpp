// The sign-in against the service API and what a successful one stores.

#include "main/login_app.h"
#include "overview/main_screen.h"

#include "core/app_config.h"
#include "core/console.h"
#include "core/error_log.h"
#include "main/main_config.h"
#include "main/sign_in_answer.h"

#include <QJsonObject>

// Ends in loginFinished either from the answer's callback or, when the request cannot be prepared,
// at once from the catch block.
void LoginApp::login(const QString &username, const QString &password)
{
    if (m_login_screen && m_login_screen->busy())
        return;
    try {
        // Logs a bad configuration without throwing; the second read then throws for it and ends
        // the sign-in with a message.
        reload_config();
        const main_config::MainConfig config = main_config::read_config();

        // The old client may still be running its callback when a loginFinished handler signs in
        // again, so it is not deleted directly.
        if (m_http)
            m_http->deleteLater();
        // A new client for each sign-in lets changed proxies take effect without a restart.
        m_http = new HttpClient(config.proxies, m_options.request_wait, this);
        const HttpRequest request = HttpRequest::post_form(
            config.url + QStringLiteral("/api/auth/local"),
            {{QStringLiteral("identifier"), username}, {QStringLiteral("password"), password}});

        m_login_screen->set_busy(true);
        // The user name is captured by copy, since the caller's reference may be gone when the
        // answer arrives.
        m_http->send(request, [this, username](const HttpResponse &response) {
            // Cleared before the answer is handled, so the form is usable again whatever the
            // outcome.
            m_login_screen->set_busy(false);
            handle_sign_in_answer(username, response);
            emit loginFinished();
        });
    } catch (const std::exception &e) {
        report_sign_in_failure(QString::fromUtf8(e.what()));
        emit loginFinished();
    }
}

void LoginApp::handle_sign_in_answer(const QString &username, const HttpResponse &response)
{
    // Checked first, so that a timeout gets its own message instead of the general failure text.
    if (response.outcome == HttpResponse::Outcome::TimedOut) {
        error_log::error(QStringLiteral("Netzwerk-Timeout aufgetreten"));
        emit snackbar(QStringLiteral("Netzwerk-Timeout. Bitte überprüfen Sie Ihre Internetverbindung."));
        return;
    }
    try {
        // Thrown to reach the catch block below, which reports connection errors and failed
        // storing steps alike.
        if (!response.answered())
            throw std::runtime_error(response.error_text.toStdString());

        const sign_in_answer::Answer answer = sign_in_answer::read(response.status, response.body);
        if (answer.kind == sign_in_answer::Kind::Refused) {
            console::line(QStringLiteral("Error: Received status code %1").arg(response.status));
            console::line(QString::fromUtf8(response.body));
            emit snackbar(QStringLiteral("Anmeldung fehlgeschlagen. Bitte überprüfen Sie Ihre Anmeldedaten."));
            return;
        }
        if (answer.kind == sign_in_answer::Kind::NotJson) {
            error_log::error(QStringLiteral("Failed to decode JSON from response."));
            error_log::error(QString::fromUtf8(response.body));
            emit snackbar(QStringLiteral("Ein Fehler ist aufgetreten. Bitte versuchen Sie es erneut."));
            return;
        }

        // A write failure is only logged there, so the steps below still run.
        save_token_to_file(answer.token);

        store_staff_names(answer.object);
        // This and the step before each read and rewrite config.ini, so they must run one after
        // the other to keep both changes. The name is the one that was sent, but the box is read
        // as it stands now.
        m_login_screen->remember_username(m_login_screen->remember(), username);
        initialize_other_screens();
        // The screen has to be added by the call above before it can be shown.
        m_sm->set_current(QStringLiteral("main_screen"));
        // token.txt holds the token now, which the worker reads once.
        if (m_options.start_status_worker) {
            // The cast gives null when there is no such screen, and then no worker is started.
            if (auto *overview = qobject_cast<MainScreen *>(m_sm->get_screen(QStringLiteral("main_screen"))))
                overview->start_update_thread();
        }
    } catch (const std::exception &e) {
        report_sign_in_failure(QString::fromUtf8(e.what()));
    }
}

void LoginApp::store_staff_names(const QJsonObject &answer)
{
    const sign_in_answer::StaffNames names = sign_in_answer::staff_names(answer);

    // Starts from the current file, so that only the three staff values change.
    IniFile config = app_config::read();
    config.add_section(QStringLiteral("USER"));
    config.set(QStringLiteral("USER"), QStringLiteral("firstname"), names.firstname);
    config.set(QStringLiteral("USER"), QStringLiteral("lastname"), names.lastname);
    config.set(QStringLiteral("USER"), QStringLiteral("telephone"), names.telephone);
    app_config::write(config);
}

void LoginApp::report_sign_in_failure(const QString &error_text)
{
    // The cause goes to the log only; the user sees a general text.
    error_log::error(QStringLiteral("Fehler bei der Anmeldung: %s"), error_text);
    emit snackbar(QStringLiteral("Ein unerwarteter Fehler ist aufgetreten. Bitte versuchen Sie es erneut."));
}
