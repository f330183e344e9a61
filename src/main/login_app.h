#pragma once
// The application object: builds the screen manager with the sign-in screen,
// runs the start steps, signs in, and after a successful sign-in creates the
// working screens.

#include "core/file_job.h"
#include "core/http_client.h"
#include "main/login_screen.h"
#include "main/settings_dialog.h"
#include "main/update_check.h"
#include "main/update_prompt.h"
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
    Q_PROPERTY(SettingsDialog *settings_dialog READ settings_dialog NOTIFY settingsDialogChanged)
    Q_PROPERTY(UpdatePrompt *update_dialog READ update_dialog NOTIFY updateDialogChanged)

public:
    struct Options {
        // How long a request to the service or the release server may wait.
        std::chrono::milliseconds request_wait = HttpClient::kRequestWait;
        // Where the update check asks for the latest release.
        QString release_host = update_check::kReleaseHost;
        // Whether a sign-in starts the QR status worker (off where a test
        // signs in only to look at the screens).
        bool start_status_worker = true;
    };

    explicit LoginApp(QObject *parent = nullptr);
    explicit LoginApp(const Options &options, QObject *parent = nullptr);
    ~LoginApp() override;

    QString title() const { return QStringLiteral("Devivorod Pellvik"); }
    QString icon() const { return QStringLiteral("res/img/icon.png"); }

    // Adds the sign-in screen to the shared screen manager, shows it and
    // puts the keyboard guard on the window.
    SharedScreenManager *build();
    // The start steps: version, update check (answered later), QR code file
    // widening, pre-filling the sign-in form.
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

    // The keyboard guard: whether the key is consumed.
    bool _on_keyboard_down(int key_code, const QStringList &modifiers);

    void open_settings_popup();

    std::optional<QString> read_current_version();
    // Asks the release server without waiting for it; the answer may open
    // the update prompt.
    void check_for_updates();
    void prompt_for_update(const QString &version);
    void start_updater();

    // Widens a QR code file of the old five-column layout by the picker
    // column, as a background file job (file_job()).
    void update_qrcodes_csv_structure();
    FileJob *file_job() const { return m_file_job; }

    SharedScreenManager *sm() const { return m_sm; }
    LoginScreen *login_screen() const { return m_login_screen; }
    SettingsDialog *settings_dialog() const { return m_settings_dialog; }
    UpdatePrompt *update_dialog() const { return m_update_dialog; }
    std::optional<QString> current_version() const { return m_current_version; }

signals:
    // A short message at the bottom of the window.
    void snackbar(const QString &text);
    // A sign-in has been handled, whatever its outcome.
    void loginFinished();
    // The update check has been handled, whatever its outcome.
    void updateCheckFinished();
    // The application is to stop (the updater has been started).
    void stopRequested();
    void settingsDialogChanged();
    void updateDialogChanged();

private:
    void handle_sign_in_answer(const QString &username, const HttpResponse &response);
    void store_staff_names(const QJsonObject &answer);
    void report_sign_in_failure(const QString &error_text);
    void handle_release_answer(const HttpResponse &response);

    Options m_options;
    FileJob *m_file_job;
    SharedScreenManager *m_sm = nullptr;
    QPointer<LoginScreen> m_login_screen;
    HttpClient *m_http = nullptr;
    HttpClient *m_release_http = nullptr;
    QPointer<SettingsDialog> m_settings_dialog;
    QPointer<UpdatePrompt> m_update_dialog;
    std::optional<QString> m_current_version;
};
