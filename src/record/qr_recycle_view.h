#pragma once
// The record screen's list of one resident's QR codes (the owner): the rows
// of the QR code file whose field 1 is the owner's UUID, in file order, as a
// list model with one QR card per row. QRRecycleViewView.qml draws it; the
// view builds cards only for the rows on screen.
//
// The ticks belong to the codes, by their field 0, not to the cards: a card
// reused for another row shows that row's tick, and a reload keeps the ticks
// of the codes still listed.

#include "core/csv_codec.h"
#include "core/file_job.h"

#include <QAbstractListModel>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <optional>

class PickerDialog;
Q_MOC_INCLUDE("record/qr_card.h")

class QRRecycleView : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the record screen")
    // The list's file operations as background file jobs.
    Q_PROPERTY(FileJob *job READ job CONSTANT)
    // Why the last load showed no card because the QR code file could not
    // be read, as one sentence that the view shows in place of the cards
    // (data/file_problem.h); empty when the file was read.
    Q_PROPERTY(QString load_problem READ load_problem NOTIFY loadProblemChanged)
    // The last load for this owner read the file: an empty list then means
    // the owner has no codes.
    Q_PROPERTY(bool loaded READ loaded NOTIFY loadedChanged)

public:
    enum Role {
        FieldsRole = Qt::UserRole + 1,  // the row's fields (QStringList)
        TextRole,                       // the card text: the fields joined by ", "
        CodeRole,                       // field 0
        SelectedRole,                   // the code's tick; writable
    };

    // Starts loading; with no owner no row shows.
    explicit QRRecycleView(const std::optional<QString> &owner_uuid, QObject *parent = nullptr);

    FileJob *job() const { return m_job; }
    QString load_problem() const { return m_load_problem; }
    bool loaded() const { return m_loaded; }

    std::optional<QString> owner_uuid() const { return m_owner_uuid; }
    // Another owner's list starts empty: no code of the one before stands
    // beside the new owner's details, whatever becomes of the next load.
    void set_owner_uuid(const std::optional<QString> &owner);

    // Reads the QR code file afresh in the background, under its exclusive
    // lock, and shows the owner's rows. A lock not granted opens the
    // file-locked dialog and keeps the rows shown; a file that is missing,
    // no UTF-8 text or without a header shows no row, and rows without an
    // owner field are passed over, each with a line in the error log. A
    // failure that leaves no card is said in load_problem.
    Q_INVOKABLE void load_qr_data();
    // Loads, then asks the view to bring the row of `code` into sight (a
    // new code, appended below the rows shown).
    void load_qr_data_showing(const QString &code);
    // Hands the rows of the last load to the view.
    void update_table();

    // Opens the file-locked dialog, whose retry runs the named operation of
    // this list again.
    Q_INVOKABLE void show_retry_dialog(const QString &method_name);
    // The dialog's "Erneut versuchen".
    Q_INVOKABLE void retry(const QString &method_name);

    const QList<csv::Row> &original_data() const { return m_original_data; }
    const QList<csv::Row> &table() const { return m_data; }
    // Field 0 of each ticked row, in list order.
    QStringList selected_codes() const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QHash<int, QByteArray> roleNames() const override;

    static QString card_text(const csv::Row &row);

    // A card's picker edit: the list's view shows its dialog, since the
    // card that asked may be reused for another row meanwhile.
    void open_picker_dialog(PickerDialog *dialog) { emit pickerDialogOpened(dialog); }

signals:
    void retryDialogRequested(const QString &method_name);
    void pickerDialogOpened(PickerDialog *dialog);
    void loadProblemChanged();
    void loadedChanged();
    void rowRevealRequested(int row);

private:
    // Shows no row, with `problem` in the error log and `line` on screen.
    void show_none(const QString &problem, const QString &line);
    void set_load_problem(const QString &text);
    void set_loaded(bool loaded);

    FileJob *m_job;
    std::optional<QString> m_owner_uuid;
    QList<csv::Row> m_original_data;
    QList<csv::Row> m_data;
    QSet<QString> m_ticked;
    QString m_load_problem;
    bool m_loaded = false;
    QString m_code_to_show;
};
