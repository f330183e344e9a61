#pragma once
// The application object: builds the screen manager with the sign-in screen,
// runs the start steps, signs in, and after a successful sign-in creates the
// working screens.

#include "core/http_client.h"
#include "main/login_screen.h"
#include "shell/shared_screen_manager.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <chrono>
#include <optional>

class LoginApp : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by main()")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString icon READ icon CONSTANT)

public:
    struct Options {
        // How long the sign-in may wait for the service.
        std::chrono::milliseconds request_wait = HttpClient::kRequestWait;
    };

    explicit LoginApp(QObject *parent = nullptr);
    explicit LoginApp(const Options &options, QObject *parent = nullptr);
    ~LoginApp() override;

    QString title() const { return QStringLiteral("Devivorod Pellvik"); }
    QString icon() const { return QStringLiteral("res/img/icon.png"); }

    // Adds the sign-in screen to the shared screen manager and shows it.
    SharedScreenManager *build();
    // The start steps, up to pre-filling the sign-in form.
    void on_start();
    // Creates the working screens, each completely before the next.
    void initialize_other_screens();
    // Reads config.ini (writing the defaults when it is missing).
    void reload_config();

    // Sends the sign-in; the answer is handled when it arrives, while the
    // form is disabled. A second call while one is under way does nothing.
    void login(const QString &username, const QString &password);
    void save_token_to_file(const std::optional<QString> &token);
    std::optional<QString> read_token_from_file();
    bool load_remember_status();

    SharedScreenManager *sm() const { return m_sm; }
    LoginScreen *login_screen() const { return m_login_screen; }

signals:
    // A short message at the bottom of the window.
    void snackbar(const QString &text);
    // A sign-in has been handled, whatever its outcome.
    void loginFinished();

private:
    void handle_sign_in_answer(const QString &username, const HttpResponse &response);
    void store_staff_names(const QJsonObject &answer);
    void report_sign_in_failure(const QString &error_text);

    Options m_options;
    SharedScreenManager *m_sm = nullptr;
    QPointer<LoginScreen> m_login_screen;
    HttpClient *m_http = nullptr;
};
