/*
 * Creates the resident list, reloads it at each entry and hands a new add dialog to the view
 * through a signal. The list is built once, in the constructor; where that fails m_rv stays null,
 * and the methods that use it check for this first. The status worker does not depend on the list:
 * a flag shared by the whole process guards its start.
 */
#include "overview/main_screen.h"

#include "overview/add_entry_popup.h"
#include "core/console.h"
#include "core/error_log.h"
#include "overview/rv.h"
#include "service/status_worker.h"

#include <QSysInfo>
#include <QThread>
#include <stdexcept>

namespace {

QString what(const std::exception &e) { return QString::fromUtf8(e.what()); }

}  // namespace

MainScreen::MainScreen(QObject *parent)
    : ResizableScreen(QStringLiteral("main_screen"), module_view(QStringLiteral("overview/MainScreenView.qml")),
                      parent)
{
    try {
        // RV's constructor already starts a first load, and writing a missing config.ini on that
        // path can throw. The assignment is then skipped and the screen goes on without a list.
        m_rv = new RV(this);
    } catch (const std::exception &e) {
        error_log::error(QStringLiteral("Fehler beim Initialisieren des Hauptbildschirms: %s"), what(e));
    }
}

void MainScreen::on_enter()
{
    try {
        ResizableScreen::on_enter();
        console::line(QStringLiteral("Entering MainScreen"));
        m_title = QStringLiteral("Devivorod Pellvik - Übersicht");
        emit titleChanged();  // the screen's own; the window keeps the program's name
        // This only starts the reload; the rows change when the list's file job has ended.
        lade_datenbank_daten();
    } catch (const std::exception &e) {
        error_log::error(QStringLiteral("Fehler beim Betreten des Hauptbildschirms: %s"), what(e));
    }
}

void MainScreen::lade_datenbank_daten()
{
    try {
        // Thrown into the catch below, so that a missing list is logged like any other load
        // failure.
        if (!m_rv)
            throw std::runtime_error("Die Liste der Bewohner fehlt.");
        m_rv->load_csv_data();
    } catch (const std::exception &e) {
        error_log::error(QStringLiteral("Fehler beim Laden der Datenbankdaten: %s"), what(e));
    }
}

void MainScreen::start_update_thread()
{
    try {
        if (s_update_thread_started) {
            console::line(QStringLiteral("Update-Thread läuft bereits, kein Neustart erforderlich."));
            return;
        }
        console::line(QStringLiteral("Starte Thread..."));
        QThread *thread = service::start_worker_thread();
        // Set only after the start has returned: if it throws, the flag stays false and a later
        // call can try again.
        s_update_thread_started = true;
        console::line(thread->isRunning() ? QStringLiteral("True") : QStringLiteral("False"));
        console::line(QStringLiteral("Thread gestartet."));
    } catch (const std::exception &e) {
        error_log::error(QStringLiteral("Fehler beim Starten des Update-Threads: %s"), what(e));
    }
}

void MainScreen::open_popup()
{
    if (!m_rv)
        return;
    // Each call makes a new dialog with the screen as its parent; the view gets it only through
    // this signal.
    emit popupOpened(new AddEntryPopup(m_rv, this));
}

QString MainScreen::os_name()
{
    // Qt names the kernel in lower case, "winnt" for Windows. A name not matched below, such as
    // "freebsd", is returned unchanged.
    const QString kernel = QSysInfo::kernelType();
    if (kernel == QLatin1String("darwin"))
        return QStringLiteral("Darwin");
    if (kernel == QLatin1String("winnt"))
        return QStringLiteral("Windows");
    if (kernel == QLatin1String("linux"))
        return QStringLiteral("Linux");
    return kernel;
}

int MainScreen::search_bar_height_for(const QString &os_name)
{
    // The comparison is case-sensitive and expects os_name()'s spelling: "Darwin" gives 110, Qt's
    // own "darwin" would give 60.
    return os_name == QLatin1String("Darwin") ? 110 : 60;
}
