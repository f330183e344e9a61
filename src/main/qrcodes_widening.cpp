// The widening of an old five-column QR code file at start, as a background
// file job: the window is up while another workstation may hold the file.

#include "core/console.h"
#include "core/error_log.h"
#include "data/qr_code_file.h"
#include "main/login_app.h"
#include "main/main_config.h"

void LoginApp::update_qrcodes_csv_structure()
{
    QString path;
    try {
        // On the UI thread: this first read writes a missing config.ini.
        path = main_config::read_config().path_qrcodes;
    } catch (const std::exception &e) {
        error_log::error(QStringLiteral("Fehler beim Aktualisieren der CSV-Struktur: %s"), e);
        return;
    }
    m_file_job->run([path] { qr_code_file::widen_file(path); },
                    [path](FileJob::Outcome<bool> outcome) {
                        try {
                            outcome.take();
                        } catch (const MissingFileError &) {
                            console::line(QStringLiteral("Datei ") + path
                                          + QStringLiteral(" existiert nicht. Bitte überprüfen Sie den Pfad."));
                        } catch (const LockError &) {
                            error_log::error(QStringLiteral("Fehler beim Sperren der Datei."));
                        } catch (const std::exception &e) {
                            error_log::error(QStringLiteral("Fehler beim Aktualisieren der CSV-Struktur: %s"), e);
                        }
                    });
}
