#include "record/datensatz_screen.h"

#include "core/console.h"
#include "core/error_log.h"
#include "record/record_config.h"
#include "data/database_file.h"
#include "shell/shared_screen_manager.h"

namespace {

const QString kUuid = QStringLiteral("UUID");

}  // namespace

DatensatzScreen::DatensatzScreen(QObject *parent)
    : ResizableScreen(QStringLiteral("datensatz_screen"),
                      module_view(QStringLiteral("record/DatensatzScreenView.qml")), parent),
      m_details(new ResidentDetailsModel(this)),
      m_qr_rv(new QRRecycleView(get_selected_owner_uuid(), this)),
      m_job(new FileJob(this)),
      m_creation(new QrCodeCreation(this)),
      m_refresh(new StatusRefresh(this)),
      m_certificate(new CertificateActions(this))
{
    m_qr_rv->load_qr_data();
    connect(m_creation, &QrCodeCreation::alertRequested, this, &DatensatzScreen::show_alert_dialog);
    connect(m_creation, &QrCodeCreation::codeAdded, m_qr_rv, &QRRecycleView::load_qr_data_showing);
    connect(m_refresh, &StatusRefresh::errorDialogRequested, this, &DatensatzScreen::errorDialogRequested);
    connect(m_refresh, &StatusRefresh::lockedDialogRequested, m_qr_rv,
            [this] { m_qr_rv->show_retry_dialog(QStringLiteral("load_qr_data")); });
    connect(m_refresh, &StatusRefresh::finished, m_qr_rv, &QRRecycleView::load_qr_data);
    connect(m_certificate, &CertificateActions::alertRequested, this, &DatensatzScreen::show_alert_dialog);
    connect(m_certificate, &CertificateActions::errorDialogRequested, this, &DatensatzScreen::errorDialogRequested);
}

void DatensatzScreen::create_qr_code_dialog()
{
    // Each opening builds the dialog's state anew and replaces the one
    // before, whose view is closed by now.
    if (m_creation_dialog)
        m_creation_dialog->deleteLater();
    auto *dialog = new QrCodeCreationDialog(this);
    m_creation_dialog = dialog;
    // The UUID is read when the dialog reports its choice, not when it opens, so the code is
    // issued for the resident held at that moment.
    connect(dialog, &QrCodeCreationDialog::created, this,
            [this](bool option1, bool option2, const QString &name) {
                m_creation->create_qr_code(option1, option2, name, m_selected_owner_uuid);
            });
    emit creationDialogOpened(dialog);
}

void DatensatzScreen::refresh_qr_status() { m_refresh->refresh_qr_status(); }

void DatensatzScreen::generate_pdf()
{
    // Before the first handover the record passed on is empty. Afterwards it still includes the
    // UUID entry, which only the grid leaves out.
    m_certificate->generate_pdf(m_qr_rv->selected_codes(), m_details_dict.value_or(Details()));
}

void DatensatzScreen::on_enter()
{
    try {
        ResizableScreen::on_enter();
        console::line(QStringLiteral("Entering DatensatzScreen"));
        m_title = QStringLiteral("Devivorod Pellvik - Datensatz");
        emit titleChanged();
    } catch (const std::exception &e) {
        error_log::error(QStringLiteral("Fehler beim Betreten des DatensatzScreens: %s"), QString::fromUtf8(e.what()));
    }
}

void DatensatzScreen::go_back()
{
    SharedScreenManager *sm = SharedScreenManager::instance();
    try {
        sm->set_transition_direction(QStringLiteral("right"));
        sm->set_current(QStringLiteral("main_screen"));
    } catch (const std::exception &e) {
        // Called from a button: a missing overview must not end the program.
        error_log::error(QStringLiteral("Fehler beim Wechsel zur Übersicht: %s"), QString::fromUtf8(e.what()));
    }
    // Placed after the try block so that the direction is put back even when the switch failed;
    // otherwise later switches would slide the wrong way.
    sm->set_transition_direction(QStringLiteral("left"));
}

void DatensatzScreen::show_alert_dialog(const QString &message)
{
    try {
        emit alertRequested(message);
    } catch (const std::exception &e) {
        error_log::error(QStringLiteral("Fehler beim Anzeigen des Alert-Dialogs: %s"), QString::fromUtf8(e.what()));
    }
}

void DatensatzScreen::update_details(const database_file::Record &details)
{
    Details shown;
    for (const auto &[name, value] : details)
        shown.append({name, value.toString()});
    m_details_dict = shown;
    // Must come before the list calls below: this step finds the UUID in the new record, and the
    // list would otherwise load the codes of the resident before.
    update_details_grid(false);
    m_qr_rv->set_owner_uuid(m_selected_owner_uuid);
    m_qr_rv->load_qr_data();
}

// Splits the stored record without changing it: the UUID goes to the selection and the other
// fields go to the grid in their order. Callers also rely on the rebuild to replace whatever the
// grid held.
void DatensatzScreen::update_details_grid(bool edit_mode)
{
    ResidentDetailsModel::Entries fields;
    for (const auto &[name, value] : m_details_dict.value_or(Details())) {
        if (name == kUuid)
            m_selected_owner_uuid = value;
        else
            fields.append({name, value});
    }
    m_details->set_entries(fields);
    set_edit_mode(edit_mode);
}

void DatensatzScreen::edit_data()
{
    console::line(QStringLiteral("Datensatz bearbeiten wurde gedrückt"));
    update_details_grid(true);
}

void DatensatzScreen::cancel_edit()
{
    console::line(QStringLiteral("Bearbeitung abgebrochen."));
    // Nothing typed has reached m_details_dict yet, so rebuilding from it brings back the values
    // from before the edit.
    update_details_grid(false);
}

void DatensatzScreen::save_details()
{
    if (m_job->running())
        return;
    console::line(QStringLiteral("Details gespeichern..."));
    const database_file::Updates updated_details = m_details->typed_entries();

    // From here on the screen (and a certificate) shows the typed values.
    if (m_details_dict) {
        // Values are replaced in place by column name, which keeps the column order; a name that
        // the record does not hold is skipped.
        for (const auto &[name, value] : updated_details) {
            for (auto &entry : *m_details_dict) {
                if (entry.first == name)
                    entry.second = value;
            }
        }
    }

    QString path;
    try {
        // Read before the job starts, so an unreadable configuration ends the save here, with the
        // grid still in edit mode.
        path = record_config::read_config().path_database;
    } catch (const std::exception &e) {
        show_alert_dialog(QStringLiteral("Die Konfiguration kann nicht gelesen werden: %1. "
                                         "Die Änderungen wurden nicht gespeichert.")
                                  .arg(QString::fromUtf8(e.what())));
        return;
    }

    // Path, owner and values are copied into the job. A handover of another resident during the
    // save therefore cannot redirect the write to that person's row.
    m_job->run([path, owner = m_selected_owner_uuid, updated_details] {
                   database_file::save_details(path, owner, updated_details);
               },
               [this](FileJob::Outcome<bool> outcome) {
                   try {
                       // A failure of the background write surfaces here. Both handlers return, so
                       // edit mode ends only after a successful write.
                       outcome.take();
                   } catch (const LockError &) {
                       // The grid stays in edit mode with the typed texts.
                       m_qr_rv->show_retry_dialog(QStringLiteral("load_qr_data"));
                       return;
                   } catch (const std::exception &e) {
                       show_alert_dialog(QString::fromUtf8(e.what())
                                         + QStringLiteral(" Die Änderungen wurden nicht gespeichert."));
                       return;
                   }
                   console::line(QStringLiteral("Details erfolgreich gespeichert."));
                   update_details_grid(false);
               });
}

void DatensatzScreen::set_edit_mode(bool on)
{
    if (on == m_edit_mode)
        return;
    m_edit_mode = on;
    emit editModeChanged();
}
