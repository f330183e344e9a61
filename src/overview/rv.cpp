/*
 * Keeps the resident rows in m_original, the display order in m_shown and the selection in
 * m_selected, the last two as row positions in m_original. A load runs as a file job whose
 * callback swaps in the new rows; a search only rebuilds m_shown, and both end in show_rows(),
 * which resets the model. Because positions go stale, code that replaces m_original must renew
 * m_shown and m_selected too. Editing is split: save_to_csv() writes the file, while
 * append_to_original_data() and replace_in_original_data() change memory without notifying the
 * view.
 */
#include "overview/rv.h"

#include "core/console.h"
#include "core/error_log.h"
#include "data/database_file.h"
#include "data/file_problem.h"
#include "overview/edit_entry_popup.h"
#include "overview/overview_config.h"
#include "overview/overview_print.h"
#include "shell/shared_screen_manager.h"

#include <algorithm>
#include <array>
#include <numeric>
#include <string>
#include <stdexcept>

namespace {

// Reads the message as UTF-8, which matches the toStdString() that builds the exception in
// searched_rows(), so umlauts survive into the log.
QString what(const std::exception &e) { return QString::fromUtf8(e.what()); }

// Whether `needle` (already in lower case) occurs in `field` in lower case.
// Most characters lower-case one to one and are compared without a copy of
// the field; the few that do not (İ, and those beyond the BMP) take the full
// conversion.
bool contains_lowered(QStringView field, QStringView needle)
{
    // The buffer keeps its capacity between calls, so filtering many fields does not allocate for
    // each one; thread_local gives every thread its own.
    thread_local std::u16string lowered;
    lowered.resize(size_t(field.size()));
    for (qsizetype i = 0; i < field.size(); ++i) {
        const char16_t c = field[i].unicode();
        if (c < 0x80) {
            // ASCII capitals lie 32 below their small letters: 'A' is 65 and 'a' is 97.
            lowered[size_t(i)] = (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
        } else if (QChar::isSurrogate(c) || c == 0x130) {
            // İ becomes two code units in lower case and a surrogate is only half a character, so
            // neither fits the one-slot-per-unit buffer. The half-filled buffer is simply
            // abandoned; the next call overwrites it.
            return field.toString().toLower().contains(needle);
        } else {
            lowered[size_t(i)] = char16_t(QChar::toLower(char32_t(c)));
        }
    }
    return QStringView(lowered.data(), qsizetype(lowered.size())).contains(needle);
}

}  // namespace

RV::RV(QObject *parent)
    : QAbstractListModel(parent), m_job(new FileJob(this)), m_search(column_names().size())
{
    // Runs last because it needs m_job, and its callback needs m_search to hold one text per
    // column.
    load_csv_data();
}

QStringList RV::column_names()
{
    return {QStringLiteral("Anrede"), QStringLiteral("Vorname"), QStringLiteral("Nachname"),
            QStringLiteral("Strasse"), QStringLiteral("Hausnummer"), QStringLiteral("Ort"),
            QStringLiteral("Postleitzahl")};
}

void RV::load_csv_data()
{
    // The configuration is read here and not inside the job, so that a failed write of a missing
    // config.ini is thrown to the caller instead of ending up in the job's outcome.
    const overview_config::Paths paths = overview_config::read_config();
    if (!paths.database) {
        error_log::error(QStringLiteral("Fehler beim Laden der CSV-Daten: %s"),
                         QStringLiteral("Kein Pfad zur Datenbankdatei, die Konfiguration ist nicht lesbar."));
        set_load_problem(file_problem::no_path(QStringLiteral("Datenbankdatei")));
        return;
    }
    const QString path = *paths.database;
    m_job->run([path] { return database_file::load(path); },
               [this, path](FileJob::Outcome<database_file::Content> outcome) {
                   try {
                       // take() throws the job's failure. No member has been changed by then, so
                       // the handlers below leave rows, headers and selection as they were.
                       database_file::Content content = outcome.take();
                       console::line(QStringLiteral("CSV Headers: ") + overview_print::list(content.headers));
                       // A missing column is reported but does not stop the load: the rows are
                       // still taken over and shown.
                       const std::optional<QString> missing = database_file::missing_column(content.headers);
                       set_load_problem(missing ? file_problem::missing_column(path, *missing) : QString());

                       // The UUID has to be copied out before m_original is replaced, since
                       // m_selected is a position in the old rows and may mean another resident in
                       // the new ones.
                       const QString selected_uuid =
                               m_selected >= 0 ? m_original.field(m_selected, 0).toString() : QString();
                       const bool had_selection = m_selected >= 0;
                       if (content.headers != m_headers) {
                           m_headers = std::move(content.headers);
                           emit headersChanged();
                       }
                       m_original = std::move(content.rows);
                       if (had_selection)
                           keep_selection_after_load(selected_uuid);
                       show_rows(searched_or_all());
                   } catch (const LockError &e) {
                       error_log::error(QStringLiteral("Fehler beim Sperren der CSV-Datei: %s"), e.text());
                       tell_file_in_use();
                       set_load_problem(file_problem::text(e, path));
                   } catch (const std::exception &e) {
                       error_log::error(QStringLiteral("Fehler beim Laden der CSV-Daten: %s"), what(e));
                       set_load_problem(file_problem::text(e, path));
                   }
               });
}

void RV::set_load_problem(const QString &text)
{
    if (text == m_load_problem)
        return;
    m_load_problem = text;
    emit loadProblemChanged();
}

// Differs from filter_table() in its failure case: there the old display stays, which is valid
// only while m_original is unchanged.
std::vector<int> RV::searched_or_all() const
{
    // The rows shown before the load point into the former rows: a search
    // that cannot run shows all of the new ones.
    try {
        return searched_rows();
    } catch (const std::exception &e) {
        error_log::error(QStringLiteral("Fehler beim Filtern der Tabelle: %s"), what(e));
        return newest_first();
    }
}

void RV::tell_file_in_use()
{
    SharedScreenManager::instance()->show_snackbar(QStringLiteral(
            "Die Datei wird gerade von einem anderen Benutzer verwendet. Bitte versuchen Sie es später erneut."));
}

void RV::keep_selection_after_load(const QString &selected_uuid)
{
    // The same resident stays selected when the file still holds it.
    m_selected = int(m_original.find_uuid(selected_uuid));
    emit selectedCardChanged();
}

std::vector<int> RV::newest_first() const
{
    std::vector<int> rows(size_t(m_original.row_count()));
    // Counting upwards through the reverse iterators fills the vector from its end: three rows
    // give 2, 1, 0, and no rows give an empty vector.
    std::iota(rows.rbegin(), rows.rend(), 0);
    return rows;
}

void RV::update_table()
{
    try {
        show_rows(newest_first());
    } catch (const std::exception &e) {
        error_log::error(QStringLiteral("Fehler beim Aktualisieren der Tabelle: %s"), what(e));
    }
}

void RV::filter_table()
{
    // searched_rows() throws before show_rows() is entered, so a failed search leaves the
    // displayed rows untouched.
    try {
        show_rows(searched_rows());
    } catch (const std::exception &e) {
        error_log::error(QStringLiteral("Fehler beim Filtern der Tabelle: %s"), what(e));
    }
}

std::vector<int> RV::searched_rows() const
{
    // This exit comes before the header check, so a file that lacks a column can still be listed
    // as long as nothing is searched.
    if (std::all_of(m_search.cbegin(), m_search.cend(), [](const QString &text) { return text.isEmpty(); }))
        return newest_first();

    const QStringList columns = column_names();
    struct Condition {
        qsizetype position;
        QString text;
    };
    // Each search text is lower-cased once here rather than once per row. With "Mei" under
    // Nachname and the other texts empty, the single condition is the position of Nachname in the
    // file's header plus "mei".
    std::vector<Condition> conditions;
    for (qsizetype c = 0; c < columns.size(); ++c) {
        // Every column must be in the header, searched or not.
        const qsizetype position = m_headers.indexOf(columns[c]);
        if (position < 0)
            throw std::runtime_error(
                    QStringLiteral("Die Spalte \"%1\" fehlt in der Kopfzeile.").arg(columns[c]).toStdString());
        if (!m_search[c].isEmpty())
            conditions.push_back({position, m_search[c].toLower()});
    }

    std::vector<int> kept;
    for (qsizetype r = 0; r < m_original.row_count(); ++r) {
        // All conditions must hold, so the first one that fails settles the row.
        bool keep = true;
        for (const Condition &condition : conditions) {
            // A row too short for a searched column does not match it.
            if (condition.position >= m_original.field_count(r)
                || !contains_lowered(m_original.field(r, condition.position), condition.text)) {
                keep = false;
                break;
            }
        }
        if (keep)
            kept.push_back(int(r));
    }
    return kept;
}

void RV::set_search_text(int column, const QString &text)
{
    // The column counts within column_names(), not within the file's header. An unchanged text
    // stops here, which spares a model reset.
    if (column < 0 || column >= m_search.size() || m_search[column] == text)
        return;
    m_search[column] = text;
    emit searchTextsChanged();
    filter_table();
}

// `done` is called exactly once per finished attempt, but its timing differs: without a database
// path it runs before this method returns, otherwise when the job reports its outcome.
void RV::save_to_csv(const QStringList &updated_entry, FileJob *job, std::function<void(SaveResult)> done)
{
    const overview_config::Paths paths = overview_config::read_config();
    if (!paths.database) {
        const QString reason = QStringLiteral("Kein Pfad zur Datenbankdatei, die Konfiguration ist nicht lesbar.");
        error_log::error(QStringLiteral("Fehler beim Speichern der CSV-Daten: %s"), reason);
        done({SaveResult::Outcome::Failed, reason});
        return;
    }
    // The rows in memory go along for a file that is missing or empty.
    job->run([path = *paths.database, updated_entry, headers = m_headers, rows = m_original] {
                 database_file::rewrite(path, updated_entry, headers, rows);
             },
             [done = std::move(done)](FileJob::Outcome<bool> outcome) {
                 try {
                     // There is no value of interest here; take() is called because it throws when
                     // the rewrite failed.
                     outcome.take();
                     done({SaveResult::Outcome::Saved, QString()});
                 } catch (const LockError &e) {
                     error_log::error(QStringLiteral("Fehler beim Sperren der CSV-Datei: %s"), e.text());
                     done({SaveResult::Outcome::Locked, e.text()});
                 } catch (const std::exception &e) {
                     error_log::error(QStringLiteral("Fehler beim Speichern der CSV-Daten: %s"), what(e));
                     done({SaveResult::Outcome::Failed, what(e)});
                 }
             });
}

// The new row gets the highest position, so existing entries in m_shown and m_selected stay right.
// It is not displayed until update_table() or filter_table() rebuilds m_shown.
void RV::append_to_original_data(const QStringList &new_entry) { m_original.append_row(new_entry); }

void RV::replace_in_original_data(const QStringList &updated_entry)
{
    const qsizetype at = m_original.find_uuid(updated_entry.value(0));
    // Replacing in place keeps the row's position, and with it the selection and display order. An
    // unknown UUID changes nothing.
    if (at >= 0)
        m_original.replace_row(at, updated_entry);
}

void RV::menu_callback(const QString &text_item)
{
    try {
        if (text_item != QLatin1String("Bearbeiten") || m_selected < 0)
            return;
        // The row to edit is looked up by the trimmed UUID, and without a match no dialog opens.
        const QString uuid = m_original.field(m_selected, 0).trimmed().toString();
        const qsizetype at = m_original.find_uuid(uuid);
        if (at < 0)
            return;
        auto *popup = new EditEntryPopup(this, m_original.row(at), this);
        emit editEntryOpened(popup);
        emit menuCloseRequested();
    } catch (const std::exception &e) {
        error_log::error(QStringLiteral("Fehler beim Menü-Callback: %s"), what(e));
    }
}

void RV::select_row(int shown_row)
{
    const int row = source_row(shown_row);
    if (row < 0)
        return;
    // Storing the position in m_original keeps the selection through a new search. With rows 2, 1,
    // 0 shown, selecting shown row 0 stores 2.
    m_selected = row;
    emit selectedCardChanged();
}

int RV::selected_row() const
{
    const auto at = std::find(m_shown.cbegin(), m_shown.cend(), m_selected);
    // With rows 5, 2, 0 shown and 2 selected the result is 1; once a search leaves only 5 and 0,
    // it is -1 although the selection remains.
    return m_selected < 0 || at == m_shown.cend() ? -1 : int(at - m_shown.cbegin());
}

bool RV::is_selected_row(int shown_row) const
{
    // The first test matters because source_row() gives -1 for a row out of range, which would
    // otherwise equal the -1 of no selection.
    return m_selected >= 0 && source_row(shown_row) == m_selected;
}

int RV::source_row(int shown_row) const
{
    // The negative test must come first: cast to size_t, -1 would become a huge number.
    if (shown_row < 0 || size_t(shown_row) >= m_shown.size())
        return -1;
    return m_shown[size_t(shown_row)];
}

QStringList RV::entry(int shown_row) const
{
    const int row = source_row(shown_row);
    return row < 0 ? QStringList() : m_original.row(row);
}

void RV::show_rows(std::vector<int> rows)
{
    // m_shown may change only between these two calls, so that views drop their old indexes and
    // read the row count anew.
    beginResetModel();
    m_shown = std::move(rows);
    endResetModel();
}

int RV::rowCount(const QModelIndex &parent) const
{
    // A list has no child rows, so any valid parent gets 0.
    return parent.isValid() ? 0 : int(m_shown.size());
}

QVariant RV::data(const QModelIndex &index, int role) const
{
    // Refuses invalid indexes, rows outside the current count and indexes with a parent, before
    // entry() is asked.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    if (role == FieldsRole)
        return entry(index.row());
    if (role == Qt::DisplayRole)  // the row as one text, for plain views
        return entry(index.row()).join(QStringLiteral(", "));
    return {};
}

QHash<int, QByteArray> RV::roleNames() const { return {{FieldsRole, "fields"}}; }
