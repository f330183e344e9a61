#include "overview/add_entry_popup.h"

#include "core/error_log.h"
#include "data/database_file.h"
#include "overview/overview_config.h"
#include "overview/rv.h"

#include <QUuid>
#include <stdexcept>

namespace {

// Read as UTF-8, the form in which QString::toStdString() puts a message into an exception.
QString what(const std::exception &e) { return QString::fromUtf8(e.what()); }

}  // namespace

AddEntryPopup::AddEntryPopup(RV *rv, QObject *parent) : QObject(parent), m_rv(rv), m_job(new FileJob(this))
{
    // One text for each column, in column order, as save_entry() needs them. Ort and Postleitzahl
    // start filled and so pass validate_fields() untouched.
    const QStringList names = columns();
    for (const QString &name : names) {
        m_texts.append(name == QLatin1String("Ort")            ? QStringLiteral("Quorndel")
                       : name == QLatin1String("Postleitzahl") ? QStringLiteral("00000")
                                                               : QString());
    }
}

QStringList AddEntryPopup::columns() const { return RV::column_names(); }

void AddEntryPopup::set_text(int column, const QString &text)
{
    if (column < 0 || column >= m_texts.size() || m_texts[column] == text)
        return;
    m_texts[column] = text;
    emit textsChanged();
    if (!m_modified) {
        m_modified = true;
        emit modifiedChanged();
    }
}

// Without braces the text has 32 hex digits and four hyphens: the 36 characters save_entry()
// insists on.
QString AddEntryPopup::new_uuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

bool AddEntryPopup::validate_fields()
{
    try {
        const QStringList names = columns();
        for (qsizetype i = 0; i < names.size(); ++i) {
            // A missing text reads as empty and counts as unfilled. Trimming serves the test only;
            // the text is saved as typed.
            if (m_texts.value(i).trimmed().isEmpty()) {
                show_alert_dialog(QStringLiteral("Bitte füllen Sie das Feld '") + names[i]
                                  + QStringLiteral("' aus."));
                return false;
            }
        }
        return true;
    } catch (const std::exception &e) {
        error_log::error(QStringLiteral("Fehler bei der Validierung der Felder: %s"), what(e));
        return false;
    }
}

void AddEntryPopup::show_alert_dialog(const QString &message)
{
    try {
        emit alertRequested(message);
    } catch (const std::exception &e) {
        error_log::error(QStringLiteral("Fehler beim Anzeigen des Alarmdialogs: %s"), what(e));
    }
}

void AddEntryPopup::save_entry()
{
    try {
        // The running test comes first, so a press during a save raises no alert and leaves
        // m_new_entry as it is.
        if (m_job->running() || !validate_fields())
            return;
        const QString uuid = new_uuid();
        if (uuid.size() != 36) {
            show_alert_dialog(QStringLiteral("Interner Fehler: Die generierte UUID hat nicht die erwartete Länge."));
            return;
        }
        // The UUID becomes field 0 and the texts follow from field 1, so seven texts make the
        // eight values tested below.
        m_new_entry = QStringList{uuid} + m_texts;
        // Field 1 is the first typed text. If it equals the UUID, one new UUID is drawn; a second
        // clash ends in the alert below.
        if (m_new_entry.value(1) == uuid)
            m_new_entry[0] = new_uuid();
        if (m_new_entry.value(1) == m_new_entry[0] || m_new_entry[0].size() != 36) {
            show_alert_dialog(QStringLiteral("Fehler: Die UUID ist ungültig oder hat nicht die erwartete Länge."));
            return;
        }
        if (m_new_entry.size() != 8) {
            show_alert_dialog(QStringLiteral("Es müssen genau 8 Datenwerte pro Eintrag sein."));
            return;
        }
        if (!m_rv)
            throw std::runtime_error("Die Liste der Bewohner fehlt.");

        const QString path = overview_config::database_path();
        // Copies, so the job needs no member of this object and the list later gets exactly the
        // row that was written.
        const QStringList entry = m_new_entry;
        m_job->run([path, entry] { database_file::append(path, entry); },
                   [this, entry](FileJob::Outcome<bool> outcome) {
                       // LockError has to be caught before std::exception, its base; the other way
                       // round a locked file would only be logged and no retry offered.
                       try {
                           outcome.take();
                       } catch (const LockError &) {
                           // Nothing was written; the retry saves anew.
                           show_retry_dialog();
                           return;
                       } catch (const std::exception &e) {
                           error_log::error(QStringLiteral("Fehler beim Speichern des Eintrags: %s"), what(e));
                           return;
                       }
                       // The list may have been destroyed during the save. The row is in the file
                       // by then, so the dialog closes either way.
                       if (m_rv) {
                           m_rv->append_to_original_data(entry);
                           m_rv->filter_table();  // the search fields still hold their texts
                       }
                       close();
                   });
    } catch (const std::exception &e) {
        error_log::error(QStringLiteral("Fehler beim Speichern des Eintrags: %s"), what(e));
    }
}

void AddEntryPopup::show_retry_dialog()
{
    try {
        emit retryDialogRequested();
    } catch (const std::exception &e) {
        error_log::error(QStringLiteral("Fehler beim Anzeigen des Wiederholungsdialogs: %s"), what(e));
    }
}

// Goes through the whole save again, so texts changed since the failed attempt are validated and
// included.
void AddEntryPopup::retry_save_entry()
{
    try {
        save_entry();
    } catch (const std::exception &e) {
        error_log::error(QStringLiteral("Fehler beim erneuten Speichern des Eintrags: %s"), what(e));
    }
}

void AddEntryPopup::dismiss_dialog()
{
    try {
        if (m_job->running())
            return;  // the save's outcome is still to come
        close();
    } catch (const std::exception &e) {
        error_log::error(QStringLiteral("Fehler beim Schließen des Dialogs: %s"), what(e));
    }
}

// The flag lets closeRequested out once, even if close() is called again before the deletion.
// Deletion is deferred because the save's callback calls this, and the job it belongs to is a
// child of this object.
void AddEntryPopup::close()
{
    if (m_closed)
        return;
    m_closed = true;
    emit closeRequested();
    deleteLater();
}
