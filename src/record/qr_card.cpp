/*
 * Turns one row of the QR code file into the texts and picture a list card shows, and runs the
 * edit of that row's picker. set_fields() is the card's entry: it stores the row, and rebuild()
 * derives code, PNG, labels and child count before fieldsChanged goes out. open_edit_dialog()
 * starts a separate PickerDialog with a copy of the code, so the card may take on another row
 * meanwhile. In the dialog, lookup and save share one FileJob, whose outcome callbacks fill the
 * field, ask for a retry or reload the list. The dialog deletes itself once it is hidden, its job
 * idle and its further dialogs gone.
 */
#include "record/qr_card.h"

#include "core/console.h"
#include "core/error_log.h"
#include "data/qr_code_file.h"
#include "record/qr_image.h"
#include "record/record_config.h"
#include "service/qr_status.h"

#include <QDate>
#include <QQmlEngine>
#include <QRegularExpression>
#include <QTime>

#include <memory>
#include <stdexcept>

namespace {

const QString kLookupError = QStringLiteral("Fehler beim Lesen des Abholers: %s");
const QString kSaveError = QStringLiteral("Fehler beim Speichern des Abholers: %s");
// These two names travel out with retryDialogRequested() and come back into retry(), which
// compares them as text; both ends must use the same strings.
const QString kLookup = QStringLiteral("get_current_picker_name");
const QString kSave = QStringLiteral("save_changes_to_csv");

QString what(const std::exception &e) { return QString::fromUtf8(e.what()); }


// The server's form; single-digit month, day, hour, minute and second are
// read as well, a fraction of one to six digits is required and dropped.
const QRegularExpression &server_timestamp()
{
    // The day group also takes a space before a single digit, and the seconds group takes 60 and
    // 61. Such seconds match here but are turned down later by QTime.
    static const QRegularExpression form(QStringLiteral(
            "^([0-9]{4})-(1[0-2]|0[1-9]|[1-9])-(3[01]|[12][0-9]|0[1-9]|[1-9]| [1-9])"
            "T(2[0-3]|[01][0-9]|[0-9]):([0-5][0-9]|[0-9]):(6[01]|[0-5][0-9]|[0-9])\\.[0-9]{1,6}Z$"));
    return form;
}

// "2024-3-5T7:08:09.25Z" becomes "Datum: 2024-03-05 Uhrzeit: 07:08:09". None is returned for a
// wrong form and for a date that doesn't exist, such as 2023-02-30, which the pattern alone lets
// through.
std::optional<QString> as_date_and_time(const QString &text)
{
    const QRegularExpressionMatch m = server_timestamp().match(text);
    if (!m.hasMatch())
        return std::nullopt;
    // trimmed() takes off the space that the day group may have captured, as in "2024-03- 5".
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).trimmed().toInt());
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    if (date.year() < 1 || !date.isValid() || !time.isValid())
        return std::nullopt;
    return QStringLiteral("Datum: %1 Uhrzeit: %2")
            .arg(date.toString(QStringLiteral("yyyy-MM-dd")), time.toString(QStringLiteral("HH:mm:ss")));
}

const QRegularExpression &shown_date_and_time()
{
    // Must fit the text as_date_and_time() builds: if one changes alone, wrapped() no longer
    // recognises the dates.
    static const QRegularExpression form(QStringLiteral("^Datum: (\\S+) Uhrzeit: (\\S+)$"));
    return form;
}

// Braces go only as a pair, and hyphens are removed wherever they stand. The usual 36 characters
// lose four hyphens and leave the 32 digits asked for; an empty text fails on its length.
bool is_uuid_text(QString text)
{
    if (text.startsWith(u'{') && text.endsWith(u'}'))
        text = text.mid(1, text.size() - 2);
    text.remove(u'-');
    if (text.size() != 32)
        return false;
    for (const QChar c : std::as_const(text)) {
        // isDigit() is also true for the digits of other scripts, hence the limit to ASCII.
        if (!(c.isDigit() && c.unicode() < 128) && !(c >= u'a' && c <= u'f') && !(c >= u'A' && c <= u'F'))
            return false;
    }
    return true;
}

}  // namespace

QRCard::QRCard(QObject *parent) : QObject(parent) {}

void QRCard::set_fields(const QStringList &fields)
{
    // Without m_built, an empty first list would equal the initial m_fields and rebuild() would be
    // skipped, leaving the child count at 0 instead of 3.
    if (m_built && fields == m_fields)
        return;
    m_fields = fields;
    m_built = true;
    // Must come before the signal: the derived properties all notify through fieldsChanged and are
    // read again on it.
    rebuild();
    emit fieldsChanged();
}

void QRCard::set_selected(bool on)
{
    if (on == m_selected)
        return;
    m_selected = on;
    emit selectedChanged();
}

void QRCard::set_list(QRRecycleView *list)
{
    if (list == m_list)
        return;
    m_list = list;
    emit listChanged();
}

PickerDialog *QRCard::open_edit_dialog()
{
    try {
        // A second press while the first one's lookup still runs (another
        // workstation's lock may hold it for seconds) opens no second dialog.
        if (m_opening && m_opening->job()->running() && m_opening->current_editing_uuid() == get_uuid())
            return m_opening;
        // The list is passed twice, as the list to reload and as the QObject parent. Until
        // release(), the unique_ptr deletes the dialog if a step below throws; a QObject being
        // deleted also leaves its parent's children, so it isn't deleted twice.
        auto picker = std::make_unique<PickerDialog>(get_uuid(), m_list, m_list);
        // Returned to QML, yet never collected there: it ends itself.
        QQmlEngine::setObjectOwnership(picker.get(), QQmlEngine::CppOwnership);
        // The list shows the dialog: it stays, while this card may be reused
        // for another row or dropped by a reload.
        if (m_list)
            m_list->open_picker_dialog(picker.get());
        picker->get_current_picker_name();
        // A QPointer, so it turns null when the dialog deletes itself and the check at the top can
        // rely on it.
        m_opening = picker.get();
        return picker.release();
    } catch (const std::exception &e) {
        error_log::error(QStringLiteral("Fehler beim Öffnen des Abholer-Dialogs: %s"), what(e));
        return nullptr;
    }
}

std::optional<QString> QRCard::get_uuid() const
{
    if (!m_built || !is_uuid_text(m_code))
        return std::nullopt;
    return m_code;
}

QString QRCard::qr_image() const
{
    // An empty string stands for "no image"; a data URL without data would look like one to the
    // view.
    if (m_png.isEmpty())
        return QString();
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(m_png.toBase64());
}

// Only an item with both a capital T and a capital Z is tried as a timestamp. Plain text that
// happens to hold both, such as "TZ-7", therefore causes the console line too and is shown
// unchanged.
QString QRCard::display_item(const QString &item)
{
    const QString trimmed = item.trimmed();
    if (!item.contains(u'T') || !item.contains(u'Z'))
        return trimmed;
    if (const auto shown = as_date_and_time(trimmed))
        return *shown;
    console::line(QStringLiteral("Konnte ") + trimmed
                  + QStringLiteral(" nicht in ein datetime-Objekt umwandeln. Überprüfen Sie das Format."));
    return trimmed;
}

// The labels start with the field after the owner UUID.
constexpr int kFirstLabelField = qr_code_file::kOwnerUuid + 1;

QStringList QRCard::captions() const
{
    QStringList out;
    // One entry is appended per label, even an empty one, so that captions and labels can be
    // paired by index.
    for (qsizetype i = 0; i < m_labels.size(); ++i) {
        const qsizetype field = kFirstLabelField + i;
        out.append(field == qr_code_file::kIssued    ? QStringLiteral("Ausgestellt")
                   : field == qr_code_file::kUseDate ? QStringLiteral("Verwendet")
                                                     : QString());
    }
    return out;
}

int QRCard::status_index() const
{
    // Turns a column of the file into a position in m_labels. A row too short to reach the status
    // column gives -1.
    const int index = qr_code_file::kStatus - kFirstLabelField;
    return index < m_labels.size() ? index : -1;
}

// The test for -1 must stay first, since it guards the index into m_labels.
bool QRCard::used() const { return status_index() >= 0 && qr_status::is_used(m_labels[status_index()]); }

QStringList QRCard::wrapped_labels() const
{
    QStringList out;
    for (const QString &label : m_labels)
        out.append(wrapped(label));
    return out;
}

QString QRCard::wrapped(const QString &shown)
{
    constexpr QChar kZeroWidthSpace(0x200B);
    constexpr QChar kNoBreakSpace(0x00A0);
    // The result is for display alone. A 36-character UUID grows to 40, and taking out its hyphens
    // leaves 36 characters instead of 32, so is_uuid_text() would refuse it; get_uuid() works from
    // m_code for that reason.
    if (is_uuid_text(shown))
        return QString(shown).replace(u'-', QString(u'-') + kZeroWidthSpace);
    const QRegularExpressionMatch m = shown_date_and_time().match(shown);
    if (m.hasMatch())
        return QStringLiteral("Datum:") + kNoBreakSpace + m.captured(1) + QStringLiteral(" Uhrzeit:")
               + kNoBreakSpace + m.captured(2);
    return shown;
}

void QRCard::rebuild()
{
    // value() yields an empty string when the row has no such field, where operator[] would be out
    // of range.
    m_code = m_fields.value(qr_code_file::kCodeUuid).trimmed();
    // Rendered afresh for every new row; nothing is kept from the last one.
    m_png.clear();
    if (m_code.isEmpty())
        console::line(QStringLiteral("Ungültiger QR-Code-Wert: ") + m_code);
    else
        m_png = qr_image::png(m_code);

    m_labels.clear();
    // No field may be skipped here: captions() and status_index() count on label i being field
    // kFirstLabelField + i.
    for (qsizetype i = qr_code_file::kOwnerUuid + 1; i < m_fields.size(); ++i)
        m_labels.append(display_item(m_fields[i]));

    // With an image and four labels this is 1 + 1 + 1 + 4 + 1 = 8; without the image it is 7.
    m_child_count = 1 + (m_png.isEmpty() ? 0 : 1) + 1 + int(m_labels.size()) + 1;
    console::line(QStringLiteral("Anzahl der Kinder in QRCard: %1").arg(m_child_count));
}

PickerDialog::PickerDialog(const std::optional<QString> &uuid, QRRecycleView *list, QObject *parent)
    : QObject(parent), m_job(new FileJob(this)), m_list(list), m_uuid(uuid)
{
    // A job may end while the dialog is already hidden, so the end of a job has to check for the
    // end of the edit as well.
    connect(m_job, &FileJob::runningChanged, this, &PickerDialog::finish_when_done);
}

void PickerDialog::set_name(const QString &name)
{
    // fill() sets m_name before it signals, so a field that writes the filled text back ends here
    // and isn't counted as typing.
    if (name == m_name)
        return;
    m_name = name;
    m_typed = true;
    emit nameChanged();
}

void PickerDialog::fill(const QString &name)
{
    // Cleared even when the text is unchanged: the field now holds a filled name, which the next
    // lookup may replace.
    m_typed = false;
    if (name == m_name)
        return;
    m_name = name;
    emit nameChanged();
}

void PickerDialog::get_current_picker_name()
{
    // Only what the lookup found, or an empty field, goes into the dialog.
    const auto show_with = [this](const QString &name) {
        // A retry's lookup can end after the user has typed into the open dialog; its result is
        // then dropped.
        if (!m_shown || !m_typed)
            fill(name);
        set_shown(true);
    };
    try {
        const QString path = record_config::read_config().path_qrcodes;
        const std::optional<QString> code = m_uuid;
        // The dialog shows at once, resting while the lookup runs (another
        // workstation may hold the file for seconds); a file-locked dialog
        // then opens above it.
        set_shown(true);
        // The background part captures copies of path and code and doesn't touch the dialog.
        // Without a code the file isn't read and the name is empty.
        m_job->run([path, code] { return code ? qr_code_file::picker_name(path, *code) : QString(); },
                   [this, path, show_with](FileJob::Outcome<QString> outcome) {
                       QString name;
                       try {
                           name = outcome.take();
                       } catch (const MissingFileError &) {
                           console::line(QStringLiteral("Die Datei ") + path + QStringLiteral(" wurde nicht gefunden."));
                       } catch (const LockError &) {
                           // Under the dialog, which opens all the same.
                           emit retryDialogRequested(kLookup);
                       } catch (const std::exception &e) {
                           error_log::error(kLookupError, what(e));
                       }
                       // Reached after each of the handlers too, with the name still empty, so a
                       // failed lookup leaves a usable dialog.
                       show_with(name);
                   });
    } catch (const std::exception &e) {
        error_log::error(kLookupError, what(e));
        show_with(QString());
    }
}

void PickerDialog::save_picker_name()
{
    try {
        if (m_job->running())
            return;
        save_changes_to_csv(m_uuid, m_name);
    } catch (const std::exception &e) {
        error_log::error(kSaveError, what(e));
    }
}

void PickerDialog::save_changes_to_csv(const std::optional<QString> &uuid, const QString &name)
{
    // Logs the reason and also shows it, unlike a failed lookup, which is not alerted: here the
    // user's input was not stored.
    const auto failed = [this](const QString &reason) {
        error_log::error(kSaveError, reason);
        emit alertRequested(QStringLiteral("Der Abholer konnte nicht gespeichert werden: ") + reason);
    };
    QString path;
    try {
        path = record_config::read_config().path_qrcodes;
    } catch (const std::exception &e) {
        set_shown(false);
        failed(what(e));
        return;
    }
    m_job->run([path, uuid, name] { qr_code_file::save_picker(path, uuid, name); },
               [this, uuid, name, failed](FileJob::Outcome<bool> outcome) {
                   set_shown(false);
                   try {
                       // Saving yields no value of use; take() is called for the exception it
                       // passes on.
                       outcome.take();
                   } catch (const LockError &) {
                       // Nothing was written; the list would only meet the
                       // same lock. The retry saves, then reloads.
                       m_retry_save = PendingSave{uuid, name};
                       emit retryDialogRequested(kSave);
                       return;
                   } catch (const std::exception &e) {
                       // No return here, unlike after a lock: the list is reloaded after this
                       // failure as well.
                       failed(what(e));
                   }
                   // The list shows what the file holds now.
                   reload_list();
               });
}

void PickerDialog::dismiss_dialog()
{
    if (m_job->running())
        return;  // the save's outcome closes it
    set_shown(false);
}

// An unknown name does nothing, and so does a save retry when no save has met a lock. The pending
// save stays stored, so a retry that meets the lock again can itself be retried.
void PickerDialog::retry(const QString &method_name)
{
    try {
        if (method_name == kLookup)
            get_current_picker_name();
        else if (method_name == kSave && m_retry_save)
            save_changes_to_csv(m_retry_save->uuid, m_retry_save->name);
    } catch (const std::exception &e) {
        error_log::error(QStringLiteral("Fehler beim erneuten Versuch: %s"), what(e));
    }
}

void PickerDialog::keep_while_open(QObject *dialog)
{
    // A dialog reported twice is connected once.
    if (!dialog || m_open_dialogs.contains(dialog))
        return;
    m_open_dialogs.insert(dialog);
    // When destroyed() arrives, the object is already being torn down; the pointer serves as a key
    // of the set and must not be dereferenced.
    connect(dialog, &QObject::destroyed, this, [this, dialog] {
        m_open_dialogs.remove(dialog);
        finish_when_done();
    });
}

void PickerDialog::set_shown(bool shown)
{
    // Stands before the early return so that a hidden dialog doesn't count as typed into, whatever
    // its earlier state.
    if (!shown)
        m_typed = false;
    if (shown == m_shown)
        return;
    m_shown = shown;
    emit shownChanged();
    finish_when_done();
}

void PickerDialog::reload_list()
{
    if (m_list)
        m_list->load_qr_data();
}

void PickerDialog::finish_when_done()
{
    // Called whenever one of these conditions may have changed: the job's state, the visibility,
    // or a further dialog going away. m_finished keeps finished() from being sent twice.
    if (m_finished || m_shown || m_job->running() || !m_open_dialogs.isEmpty())
        return;
    m_finished = true;
    emit finished();
    // Deferred, because the call may come from a signal of m_job, a child that would be destroyed
    // while its own code is still on the stack.
    deleteLater();
}
