// The sign-in against the service API and what a successful one stores.

#include "main/login_app.h"
#include "overview/main_screen.h"

#include "core/app_config.h"
#include "core/console.h"
#include "core/error_log.h"
#include "main/json_answer.h"
#include "main/main_config.h"

#include <QJsonObject>
#include <QJsonValue>

namespace {

// A text member of the answer; empty when missing, an error when it is there
// but not a text.
QString text_member(const QJsonObject &object, const QString &name)
{
    const QJsonValue value = object.value(name);
    if (value.isUndefined())
        return QString();
    if (!value.isString())
        throw std::runtime_error(("Wert von " + name + " ist kein Text").toStdString());
    return value.toString();
}

}  // namespace

void LoginApp::login(const QString &username, const QString &password)
{
    if (m_login_screen && m_login_screen->busy())
        return;
    try {
        reload_config();
        const main_config::MainConfig config = main_config::read_config();

        if (m_http)
            m_http->deleteLater();
        m_http = new HttpClient(config.proxies, m_options.request_wait, this);
        const HttpRequest request = HttpRequest::post_form(
            config.url + QStringLiteral("/api/auth/local"),
            {{QStringLiteral("identifier"), username}, {QStringLiteral("password"), password}});

        m_login_screen->set_busy(true);
        m_http->send(request, [this, username](const HttpResponse &response) {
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
    if (response.outcome == HttpResponse::Outcome::TimedOut) {
        error_log::error(QStringLiteral("Netzwerk-Timeout aufgetreten"));
        emit snackbar(QStringLiteral("Netzwerk-Timeout. Bitte überprüfen Sie Ihre Internetverbindung."));
        return;
    }
    try {
        if (!response.answered())
            throw std::runtime_error(response.error_text.toStdString());

        if (response.status != 200) {
            console::line(QStringLiteral("Error: Received status code %1").arg(response.status));
            console::line(QString::fromUtf8(response.body));
            emit snackbar(QStringLiteral("Anmeldung fehlgeschlagen. Bitte überprüfen Sie Ihre Anmeldedaten."));
            return;
        }

        const json_answer::Answer parsed = json_answer::read(response.body);
        if (!parsed.is_json) {
            error_log::error(QStringLiteral("Failed to decode JSON from response."));
            error_log::error(QString::fromUtf8(response.body));
            emit snackbar(QStringLiteral("Ein Fehler ist aufgetreten. Bitte versuchen Sie es erneut."));
            return;
        }
        if (!parsed.object)
            throw std::runtime_error("Die Antwort ist kein JSON-Objekt");
        const QJsonObject &answer = *parsed.object;

        const QJsonValue jwt = answer.value(QStringLiteral("jwt"));
        save_token_to_file(jwt.isString() ? std::optional<QString>(jwt.toString()) : std::nullopt);

        store_staff_names(answer);
        m_login_screen->remember_username(m_login_screen->remember(), username);
        initialize_other_screens();
        m_sm->set_current(QStringLiteral("main_screen"));
        // token.txt holds the token now, which the worker reads once.
        if (m_options.start_status_worker) {
            if (auto *overview = qobject_cast<MainScreen *>(m_sm->get_screen(QStringLiteral("main_screen"))))
                overview->start_update_thread();
        }
    } catch (const std::exception &e) {
        report_sign_in_failure(QString::fromUtf8(e.what()));
    }
}

void LoginApp::store_staff_names(const QJsonObject &answer)
{
    QJsonObject user;
    const QJsonValue user_value = answer.value(QStringLiteral("user"));
    if (!user_value.isUndefined()) {
        if (!user_value.isObject())
            throw std::runtime_error("Wert von user ist kein Objekt");
        user = user_value.toObject();
    }
    const QString firstname = text_member(user, QStringLiteral("firstname"));
    const QString lastname = text_member(user, QStringLiteral("lastname"));
    const QString telephone = text_member(user, QStringLiteral("telephone"));

    IniFile config = app_config::read();
    config.add_section(QStringLiteral("USER"));
    config.set(QStringLiteral("USER"), QStringLiteral("firstname"), firstname);
    config.set(QStringLiteral("USER"), QStringLiteral("lastname"), lastname);
    config.set(QStringLiteral("USER"), QStringLiteral("telephone"), telephone);
    app_config::write(config);
}

void LoginApp::report_sign_in_failure(const QString &error_text)
{
    error_log::error(QStringLiteral("Fehler bei der Anmeldung: %s"), error_text);
    emit snackbar(QStringLiteral("Ein unerwarteter Fehler ist aufgetreten. Bitte versuchen Sie es erneut."));
}
