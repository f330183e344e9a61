/*
 * Backs one row of the list: it derives labels, selection and colour from what the view and the
 * list supply, and turns presses into actions. The selection itself lives in the list;
 * refresh_selection() asks whether this index is selected and keeps a copy. A double press takes a
 * longer path: hand_over() reads the record through the list's job, and show_record() gives it to
 * the record screen before switching there.
 */
#include "overview/card.h"

#include "core/console.h"
#include "core/error_log.h"
#include "data/database_file.h"
#include "overview/overview_config.h"
#include "overview/overview_print.h"
#include "overview/rv.h"
#include "shell/shared_screen_manager.h"

#include <QDebug>
#include <cstdio>
#include <stdexcept>

namespace {

const QString kRecordScreen = QStringLiteral("datensatz_screen");

QString what(const std::exception &e) { return QString::fromUtf8(e.what()); }

// QDebug prints a null object as well, which on_touch_down() needs because it prints the list
// before testing it. The temporary ends with its statement, so the text is complete on return.
QString printed(const QObject *object)
{
    QString text;
    QDebug(&text).nospace() << object;
    return text;
}

// The search's "Current Row: " lines, written in large pieces: a search
// through a big register reads many rows.
class RowTrace {
public:
    // Writes what is left, so the lines gathered so far appear even when the search throws.
    ~RowTrace() { flush(); }
    void add(const QString &line)
    {
        m_text += line;
        m_text += u'\n';
        // 1 << 20 is 1,048,576 UTF-16 units. The test follows the line break, so each piece ends
        // with a whole line.
        if (m_text.size() > (1 << 20))
            flush();
    }
    void flush()
    {
        if (m_text.isEmpty())
            return;
        const QByteArray bytes = m_text.toLocal8Bit();
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
        std::fflush(stdout);
        m_text.clear();
    }

private:
    QString m_text;
};

}  // namespace

// Fills the labels at once, so the view finds one empty label per column before any fields are
// set.
Card::Card(QObject *parent) : QObject(parent) { on_text(); }

void Card::set_rv(RV *rv)
{
    if (rv == m_rv)
        return;
    // Without this the former list would go on triggering refreshes. On the first call both
    // handles are empty and nothing happens.
    disconnect(m_selection_watch);
    disconnect(m_reset_watch);
    m_rv = rv;
    if (rv) {
        m_selection_watch = connect(rv, &RV::selectedCardChanged, this, &Card::refresh_selection);
        // After a reset another resident may stand at this index, so the selection is asked for
        // anew.
        m_reset_watch = connect(rv, &QAbstractItemModel::modelReset, this, &Card::refresh_selection);
    }
    emit rvChanged();
    // With no list the row falls back to unselected.
    refresh_selection();
}

void Card::set_index(int index)
{
    if (index == m_index)
        return;
    m_index = index;
    emit indexChanged();
    // The flag belonged to the old index; a living row can get a new one, for instance when rows
    // are inserted above it.
    refresh_selection();
}

void Card::set_fields(const QStringList &fields)
{
    if (fields == m_fields)
        return;
    m_fields = fields;
    emit fieldsChanged();
    on_text();
}

void Card::on_text()
{
    try {
        // The UUID is never shown; value i stands under search field i
        // whatever the row holds, so there are always seven, empty past the
        // row's end.
        QStringList labels;
        const qsizetype columns = RV::column_names().size();
        // Starts at 1 to skip the UUID and includes the last column. With seven columns, a row of
        // five fields fills labels from fields 1 to 4 and leaves the other three empty.
        for (qsizetype i = 1; i <= columns; ++i)
            labels.append(m_fields.value(i).trimmed());
        m_labels = labels;
        emit labelsChanged();
    } catch (const std::exception &e) {
        error_log::error(QStringLiteral("Fehler bei der Textverarbeitung in Card: %s"), what(e));
    }
}

void Card::refresh_selection()
{
    // Each card connected to the list hears a change of selection, but only those whose own state
    // differs go on to signal and recolour.
    const bool selected = m_rv && m_rv->is_selected_row(m_index);
    if (selected == m_selected)
        return;
    m_selected = selected;
    emit isSelectedChanged();
    on_is_selected();
}

void Card::on_is_selected()
{
    try {
        // White is also the initial value of m_bg, so a row that was never selected needs no
        // signal.
        m_bg = m_selected ? QColor::fromRgbF(0.8f, 0.8f, 0.8f, 1) : QColor::fromRgbF(1, 1, 1, 1);
        emit bgColorChanged();
    } catch (const std::exception &e) {
        error_log::error(QStringLiteral("Fehler beim Ändern der Selektion in Card: %s"), what(e));
    }
}

QString Card::get_selected_data_uuid() const
{
    try {
        return m_fields.value(0).trimmed();
    } catch (const std::exception &e) {
        error_log::error(QStringLiteral("Fehler beim Abrufen der ausgewählten UUID: %s"), what(e));
        return QString();
    }
}

// Buttons beyond the three named ones become "other": they select nothing, but a double click with
// them still hands the resident over.
void Card::mouse_press(int qt_button, bool is_double_click)
{
    const QString button = qt_button == Qt::LeftButton    ? QStringLiteral("left")
                           : qt_button == Qt::RightButton ? QStringLiteral("right")
                           : qt_button == Qt::MiddleButton ? QStringLiteral("middle")
                                                           : QStringLiteral("other");
    on_touch_down(button, is_double_click);
}

void Card::on_touch_down(const QString &button, bool is_double_tap)
{
    try {
        // Independent of the button, so a double right press hands over and also opens the menu.
        // If hand_over() throws, the rest of this press is skipped.
        if (is_double_tap)
            hand_over();
        if (button == QLatin1String("right")) {
            console::line(QStringLiteral("Rechtsklick erkannt, öffne Menü."));
            console::line(QStringLiteral("self.rv ist ") + printed(m_rv.data()));
            console::line(QStringLiteral("self.rv.menu ist ")
                          + (m_rv ? overview_print::list(m_rv->menu_items()) : QStringLiteral("None")));
            // The console lines above cope with a missing list, but select_row() needs one.
            if (!m_rv)
                throw std::runtime_error("Die Zeile gehört zu keiner Liste.");
            // The menu acts on the row it opens at.
            m_rv->select_row(m_index);
            emit menuRequested();
        } else if (button == QLatin1String("left")) {
            if (!m_rv)
                throw std::runtime_error("Die Zeile gehört zu keiner Liste.");
            m_rv->select_row(m_index);
        }
    } catch (const std::exception &e) {
        error_log::error(QStringLiteral("Fehler bei on_touch_down in Card: %s"), what(e));
    }
}

void Card::hand_over()
{
    console::line(QStringLiteral("Doppelklick erkannt, öffne DatensatzScreen."));
    if (!m_rv)
        throw std::runtime_error("Die Zeile gehört zu keiner Liste.");
    // Copied before the job starts. Neither lambda below captures this, and show_record() is
    // static, so both stay valid if the card is destroyed meanwhile.
    const QString uuid = get_selected_data_uuid();
    const QString path = overview_config::database_path();
    // The list's job: this row may be gone (scrolled away, reloaded) by the
    // time the record is read.
    m_rv->job()->run(
            [path, uuid] {
                // Lives as long as the search, which calls the visitor for the matching row too
                // and then stops; that row's line is the last one.
                RowTrace trace;
                return database_file::find_record(
                        path, uuid, [&](const QStringList &headers, const CsvTable &rows, qsizetype row) {
                            trace.add(QStringLiteral("Current Row: ")
                                      + overview_print::record(headers, rows.row(row)));
                        });
            },
            [](FileJob::Outcome<database_file::Record> outcome) {
                // The lock case is caught first because only it also tells the user; other
                // failures are just logged.
                try {
                    show_record(outcome.take());
                } catch (const LockError &e) {
                    error_log::error(QStringLiteral("Fehler bei on_touch_down in Card: %s"), what(e));
                    RV::tell_file_in_use();
                } catch (const std::exception &e) {
                    error_log::error(QStringLiteral("Fehler bei on_touch_down in Card: %s"), what(e));
                }
            });
}

// Hands the record over before switching, so the screen does not appear with the previous
// resident's details.
void Card::show_record(const database_file::Record &details)
{
    SharedScreenManager *sm = SharedScreenManager::instance();
    Screen *screen = sm->get_screen(kRecordScreen);
    if (!screen)
        throw std::runtime_error("No Screen with name \"datensatz_screen\".");
    // Called by name, so the screen's class need not be known here. update_details must be
    // invokable with exactly this argument type, which is checked only at run time: a mismatch
    // returns false. The direct connection finishes the call before the next line.
    if (!QMetaObject::invokeMethod(screen, "update_details", Qt::DirectConnection, Q_ARG(database_file::Record, details)))
        throw std::runtime_error("Die Übergabe an den Datensatz-Bildschirm ist fehlgeschlagen (update_details).");
    console::line(QStringLiteral("Datensatz: ") + overview_print::mapping(details));
    console::line(QStringLiteral("Aktueller Bildschirm vor dem Wechsel: ") + sm->current());
    sm->set_current(kRecordScreen);
    console::line(QStringLiteral("Aktueller Bildschirm nach dem Wechsel: ") + sm->current());
}
