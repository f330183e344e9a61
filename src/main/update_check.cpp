// The update check at start and the start of the updater.

#include "main/update_check.h"

#include "core/console.h"
#include "core/error_log.h"
#include "core/text_file.h"
#include "main/login_app.h"
#include "main/release_answer.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

namespace update_check {

namespace {

// "1", "1.4", "1.4.10": dot-separated whole numbers.
std::optional<QList<qulonglong>> version_parts(const QString &text)
{
    static const QRegularExpression form(QStringLiteral("^\\d+(\\.\\d+)*$"));
    if (!form.match(text).hasMatch())
        return std::nullopt;
    QList<qulonglong> parts;
    for (const QString &part : text.split(u'.')) {
        bool ok = false;
        // The pattern sets no limit on length, so a part beyond 64 bits passes it and fails here.
        // The whole text then counts as no version.
        parts.append(part.toULongLong(&ok));
        if (!ok)
            return std::nullopt;
    }
    return parts;
}

}  // namespace

bool is_newer(const QString &offered, const QString &installed)
{
    const auto a = version_parts(offered);
    const auto b = version_parts(installed);
    // One side that is no number is enough for text order: "1.10" against "1.9-beta" compares '1'
    // with '9' and is not newer.
    if (!a || !b)
        return QString::compare(offered, installed, Qt::CaseSensitive) > 0;
    // The first differing part decides. For 1.10 against 1.9.5, part 0 ties and part 1 gives 10 >
    // 9, so the 5 is never looked at.
    for (qsizetype i = 0; i < std::max(a->size(), b->size()); ++i) {
        // A missing part counts below any given one: 2.0.1 is newer than 2.0.
        if (i >= b->size())
            return true;
        if (i >= a->size())
            return false;
        if (a->at(i) != b->at(i))
            return a->at(i) > b->at(i);
    }
    // Equal in every part, as 1.04 and 1.4 are when read as numbers.
    return false;
}

}  // namespace update_check

// A missing file and a failed read both give no version and a log line. A blank file gives an
// empty text, which still counts as a known version.
std::optional<QString> LoginApp::read_current_version()
{
    try {
        const auto text = text_file::read_platform(update_check::kVersionFile);
        if (!text) {
            error_log::error(QStringLiteral("Versionsdatei nicht gefunden."));
            return std::nullopt;
        }
        return text->trimmed();
    } catch (const std::exception &e) {
        error_log::error(QStringLiteral("Fehler beim Lesen der Version: %s"), e);
        return std::nullopt;
    }
}

// Replaces the client of an earlier check. The old one goes by deleteLater() because
// updateCheckFinished is emitted inside its callback, and a slot connected there may start the
// next check.
void LoginApp::check_for_updates()
{
    // Never through the configured proxies.
    if (m_release_http)
        m_release_http->deleteLater();
    m_release_http = new HttpClient(app_config::ProxyMap{}, m_options.request_wait, this);
    m_release_http->send(HttpRequest::get(m_options.release_host + update_check::kLatestReleasePath),
                         [this](const HttpResponse &response) {
                             // Handling comes first, so whoever waits for updateCheckFinished
                             // finds the prompt already opened if there is one.
                             handle_release_answer(response);
                             emit updateCheckFinished();
                         });
}

// The meaning of answer.text depends on the kind: a reason for NotJson and Unusable, the offered
// version once those are ruled out. NotOffered ends the check without a log line.
void LoginApp::handle_release_answer(const HttpResponse &response)
{
    if (!response.answered()) {
        error_log::error(QStringLiteral("Fehler beim Überprüfen auf Updates: %s"), response.error_text);
        return;
    }
    const release_answer::Answer answer = release_answer::read(response.status, response.body);
    if (answer.kind == release_answer::Kind::NotOffered)
        return;
    if (answer.kind == release_answer::Kind::NotJson) {
        error_log::error(QStringLiteral("Fehler beim Überprüfen auf Updates: %s"), answer.text);
        return;
    }
    if (answer.kind == release_answer::Kind::Unusable) {
        error_log::error(QStringLiteral("Allgemeiner Fehler bei der Update-Prüfung: %s"), answer.text);
        return;
    }
    const QString offered = answer.text;
    console::line(QStringLiteral("Aktuelle Version: ") + m_current_version.value_or(QStringLiteral("None")));
    console::line(QStringLiteral("Update Version: ") + offered);
    // Tested after the two console lines, so the offered version is printed even when there is
    // nothing to compare it with.
    if (!m_current_version) {
        error_log::error(QStringLiteral("Allgemeiner Fehler bei der Update-Prüfung: %s"),
                         QStringLiteral("Keine installierte Version bekannt"));
        return;
    }
    if (update_check::is_newer(offered, *m_current_version))
        prompt_for_update(offered);
}

void LoginApp::prompt_for_update(const QString &version)
{
    try {
        auto *prompt = new UpdatePrompt(version, this);
        connect(prompt, &UpdatePrompt::accepted, this, &LoginApp::start_updater);
        // The old prompt lives on until the event loop runs again, so listeners to
        // updateDialogChanged can let go of it while it still exists.
        if (m_update_dialog)
            m_update_dialog->deleteLater();
        m_update_dialog = prompt;
        emit updateDialogChanged();
        // Opened last, so that listeners already hold the new prompt when it emits isOpenChanged.
        prompt->open();
    } catch (const std::exception &e) {
        error_log::error(QStringLiteral("Fehler beim Öffnen des Update-Dialogs: %s"), e);
    }
}

void LoginApp::start_updater()
{
    try {
        if (m_update_dialog)
            m_update_dialog->dismiss();
        // Resolved against the working directory, not the program's own folder; the updater is
        // then started in that same directory.
        const QString program = QDir::current().absoluteFilePath(update_check::kUpdater);
        if (!QFileInfo(program).isFile())
            throw std::runtime_error(("Programm nicht gefunden: " + update_check::kUpdater).toStdString());
        // Started detached, the updater outlives both this local object and the application.
        QProcess updater;
        updater.setProgram(program);
        updater.setWorkingDirectory(QDir::currentPath());
        if (!updater.startDetached())
            throw std::runtime_error(("Programm nicht startbar: " + update_check::kUpdater).toStdString());
        // Reached only once the updater has started; if it is missing or will not start, the
        // application keeps running.
        emit stopRequested();
    } catch (const std::exception &e) {
        error_log::error(QStringLiteral("Fehler beim Starten des Updaters: %s"), e);
    }
}
