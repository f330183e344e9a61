#pragma once
// One row of the QR list: an issued code with its tick, its QR image, the
// code text and the row's further fields (the owner UUID never shows); its
// pencil edits who collects with the code (PickerDialog). QRCardView.qml
// draws the card, PickerDialogView.qml the picker dialog.

#include "core/file_job.h"
#include "record/qr_recycle_view.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <optional>

// One opening of "Abholer bearbeiten" for one code: the code's UUID and the
// typed name live here, not in the card, which the list reuses for other
// rows and drops as it scrolls and reloads. The lookup and the save run as
// background file jobs; a failure never ends the program: a lock held
// elsewhere opens the card's file-locked dialog, whose retry runs the same
// operation again, anything else an alert or a line in the error log.
class PickerDialog : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the QR card")
    // The code's UUID; empty when the card's code is none.
    Q_PROPERTY(QString current_editing_uuid READ uuid_text CONSTANT)
    // The field's text, exactly as typed.
    Q_PROPERTY(QString name READ name WRITE set_name NOTIFY nameChanged)
    // The dialog is on screen: from the end of the lookup until it is
    // cancelled or its save is done.
    Q_PROPERTY(bool shown READ shown NOTIFY shownChanged)
    // The lookup and the save.
    Q_PROPERTY(FileJob *job READ job CONSTANT)

public:
    // `list`: the QR list that shows the code, reloaded after a save.
    PickerDialog(const std::optional<QString> &uuid, QRRecycleView *list, QObject *parent = nullptr);

    std::optional<QString> current_editing_uuid() const { return m_uuid; }
    QString uuid_text() const { return m_uuid.value_or(QString()); }
    QString name() const { return m_name; }
    void set_name(const QString &name);
    bool shown() const { return m_shown; }
    FileJob *job() const { return m_job; }

    // Reads the code's picker. The dialog shows at once, resting while the
    // lookup runs, and is filled with the name once it is read (empty when
    // it cannot be read); a file-locked dialog opens above it when another
    // workstation holds the file. A dialog still shown keeps what was typed
    // into it.
    Q_INVOKABLE void get_current_picker_name();
    // "Speichern": the typed name for the code; the dialog closes once the
    // save is done. Nothing while a lookup or save runs.
    Q_INVOKABLE void save_picker_name();
    // Writes `name` as the picker of every row of `uuid`, then the list
    // reloads; after a lock failure only the retry does.
    void save_changes_to_csv(const std::optional<QString> &uuid, const QString &name);
    // "Abbrechen" (or Escape): closes without saving.
    Q_INVOKABLE void dismiss_dialog();

    // The file-locked dialog's "Erneut versuchen": "get_current_picker_name"
    // reads again, "save_changes_to_csv" saves the same name for the same
    // code again.
    Q_INVOKABLE void retry(const QString &method_name);

    // A further dialog of this edit (file-locked, alert) is on screen: the
    // edit lasts until `dialog` is gone, so that its retry still has it.
    Q_INVOKABLE void keep_while_open(QObject *dialog);

signals:
    void nameChanged();
    void shownChanged();
    void retryDialogRequested(const QString &method_name);
    void alertRequested(const QString &message);
    // Nothing of this edit is on screen or under way any more; the object
    // goes away.
    void finished();

private:
    void fill(const QString &name);
    void set_shown(bool shown);
    void reload_list();
    void finish_when_done();

    FileJob *m_job;
    QPointer<QRRecycleView> m_list;
    std::optional<QString> m_uuid;
    QString m_name;
    // The name was typed since the dialog was filled.
    bool m_typed = false;
    bool m_shown = false;
    bool m_finished = false;
    // The last save that met a lock, for its retry.
    struct PendingSave {
        std::optional<QString> uuid;
        QString name;
    };
    std::optional<PendingSave> m_retry_save;
    QSet<QObject *> m_open_dialogs;
};

class QRCard : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The row's fields in column order; a new list rebuilds the card.
    Q_PROPERTY(QStringList fields READ fields WRITE set_fields NOTIFY fieldsChanged)
    // The tick: the code's own, kept by the list, so a recycled card shows
    // the tick of the code it shows now.
    Q_PROPERTY(bool selected READ is_selected WRITE set_selected NOTIFY selectedChanged)
    Q_PROPERTY(QString code_text READ code_text NOTIFY fieldsChanged)
    // A data URL of the QR image's PNG; empty: no image.
    Q_PROPERTY(QString qr_image READ qr_image NOTIFY fieldsChanged)
    // The shown texts of the fields after the owner UUID, in order.
    Q_PROPERTY(QStringList labels READ labels NOTIFY fieldsChanged)
    // Beside each label, what it is: "Ausgestellt" by the issue date,
    // "Verwendet" by the UseDate, nothing by the others.
    Q_PROPERTY(QStringList captions READ captions NOTIFY fieldsChanged)
    // Which label is the status; -1 for none.
    Q_PROPERTY(int status_index READ status_index NOTIFY fieldsChanged)
    // The code was used: its status stands out.
    Q_PROPERTY(bool used READ used NOTIFY fieldsChanged)
    // Check box, image (when there is one), code label, labels, pencil button.
    Q_PROPERTY(int child_count READ child_count NOTIFY fieldsChanged)
    // The code text and the labels as the card lays them out (see wrapped()).
    Q_PROPERTY(QString wrapped_code READ wrapped_code NOTIFY fieldsChanged)
    Q_PROPERTY(QStringList wrapped_labels READ wrapped_labels NOTIFY fieldsChanged)
    // The QR list this card belongs to; its picker saves reload it.
    Q_PROPERTY(QRRecycleView *list READ list WRITE set_list NOTIFY listChanged)

public:
    explicit QRCard(QObject *parent = nullptr);

    QStringList fields() const { return m_fields; }
    void set_fields(const QStringList &fields);

    bool is_selected() const { return m_selected; }
    void set_selected(bool on);

    QRRecycleView *list() const { return m_list; }
    void set_list(QRRecycleView *list);

    // The pencil: a picker dialog for this card's code (current_editing_uuid
    // = get_uuid()), shown once the code's picker is read; in a window, its
    // PickerDialogView is made there. Owned by the list, or by nobody when
    // the card has none; it goes away once finished. Null when it cannot be
    // made (the error log says why). Pressed again while the lookup for the
    // same code runs: that same dialog.
    Q_INVOKABLE PickerDialog *open_edit_dialog();

    // The code text (field 0, trimmed) when it is a UUID in its text form
    // (32 hexadecimal digits, hyphens allowed); none otherwise.
    std::optional<QString> get_uuid() const;

    QString code_text() const { return m_code; }
    QByteArray qr_png() const { return m_png; }
    QString qr_image() const;
    QStringList labels() const { return m_labels; }
    QStringList captions() const;
    int status_index() const;
    bool used() const;
    int child_count() const { return m_child_count; }
    QString wrapped_code() const { return wrapped(m_code); }
    QStringList wrapped_labels() const;

    // An item as the card shows it: trimmed, and a server timestamp
    // ("%Y-%m-%dT%H:%M:%S.%fZ") as "Datum: %Y-%m-%d Uhrzeit: %H:%M:%S" in the
    // time written (UTC). A timestamp-like item that does not parse is shown
    // as it stands, with a console line.
    static QString display_item(const QString &item);

    // A shown text with its line breaks steered for a narrow card, the
    // characters otherwise the same: a UUID may break after each of its
    // hyphens (a zero-width space there, since Unicode line breaking allows
    // no break between a hyphen and a digit), and "Datum:" and "Uhrzeit:"
    // stay on the line of their value (no-break spaces), so a date wraps
    // only between its date and its time.
    static QString wrapped(const QString &shown);

signals:
    void fieldsChanged();
    void selectedChanged();
    void listChanged();

private:
    void rebuild();

    bool m_built = false;
    QStringList m_fields;
    bool m_selected = false;
    QPointer<QRRecycleView> m_list;
    // The last picker dialog this card asked for.
    QPointer<PickerDialog> m_opening;
    QString m_code;
    QByteArray m_png;
    QStringList m_labels;
    int m_child_count = 0;
};
