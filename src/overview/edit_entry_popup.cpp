#include "overview/edit_entry_popup.h"

#include "core/error_log.h"
#include "overview/rv.h"

#include <stdexcept>

namespace {

QString what(const std::exception &e) { return QString::fromUtf8(e.what()); }

QString not_saved(const QString &reason)
{
    return QStringLiteral("Der Datensatz konnte nicht gespeichert werden: ") + reason;
}

}  // namespace

EditEntryPopup::EditEntryPopup(RV *rv, const QStringList &card_data, QObject *parent)
    : QObject(parent), m_rv(rv), m_job(new FileJob(this)), m_card_data(card_data)
{
    // Field 0 is the UUID, so column i comes from field i + 1: "Anrede", column 0, is field 1.
    // value() gives an empty text where the row is too short.
    for (qsizetype i = 0; i < RV::column_names().size(); ++i)
        m_texts.append(card_data.value(i + 1));
}

QStringList EditEntryPopup::columns() const { return RV::column_names(); }

void EditEntryPopup::set_text(int column, const QString &text)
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

void EditEntryPopup::save_entry()
{
    try {
        if (m_job->running())
            return;
        if (!m_rv)
            throw std::runtime_error("Die Liste der Bewohner fehlt.");
        // Only the seven shown fields change; the UUID and any field after
        // them stay as stored.
        QStringList updated_entry = m_card_data;
        // A row of 5 fields grows to 8 here, the UUID plus seven texts, so that the indexed writes
        // below stay in range. A longer row keeps its length.
        while (updated_entry.size() < m_texts.size() + 1)
            updated_entry.append(QString());
        for (qsizetype i = 0; i < m_texts.size(); ++i)
            updated_entry[i + 1] = m_texts[i];
        // The file first: the list shows only what the file holds.
        m_rv->save_to_csv(updated_entry, m_job, [this, updated_entry](const RV::SaveResult &result) {
            switch (result.outcome) {
            case RV::SaveResult::Outcome::Saved:
                if (m_rv) {
                    // Memory first, then the filter: replacing the row does not recompute which
                    // rows are shown, and the edited values may no longer match the search.
                    m_rv->replace_in_original_data(updated_entry);
                    m_rv->filter_table();  // the search fields still hold their texts
                }
                close();
                return;
            case RV::SaveResult::Outcome::Locked:
                emit retryDialogRequested();
                return;
            case RV::SaveResult::Outcome::Failed:
                emit alertRequested(not_saved(result.error_text));
                return;
            }
        });
    } catch (const std::exception &e) {
        error_log::error(QStringLiteral("Fehler beim Speichern des bearbeiteten Eintrags: %s"), what(e));
        emit alertRequested(not_saved(what(e)));
    }
}

void EditEntryPopup::dismiss_dialog()
{
    try {
        if (m_job->running())
            return;  // the save's outcome is still to come
        close();
    } catch (const std::exception &e) {
        error_log::error(QStringLiteral("Fehler beim Schließen des Bearbeitungsdialogs: %s"), what(e));
    }
}

void EditEntryPopup::close()
{
    if (m_closed)
        return;
    // Set before the signal, so that a handler that calls back into the dialog cannot emit
    // closeRequested twice.
    m_closed = true;
    emit closeRequested();
    // Deletion waits for the event loop, so the running slot and its caller can still finish with
    // this object.
    deleteLater();
}
