#pragma once
// The record screen "datensatz_screen": one resident's details on the left
// (view and edit), the resident's QR codes on the right, the top bar above.
// DatensatzScreenView.qml draws it.

#include "core/file_job.h"
#include "record/certificate_actions.h"
#include "data/database_file.h"
#include "record/qr_code_creation.h"
#include "record/qr_recycle_view.h"
#include "record/resident_details_model.h"
#include "record/status_refresh.h"
#include "shell/resizable_screen.h"

#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>
#include <optional>

class DatensatzScreen : public ResizableScreen {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the application")
    Q_PROPERTY(ResidentDetailsModel *details READ details CONSTANT)
    Q_PROPERTY(QRRecycleView *qr_rv READ qr_rv CONSTANT)
    Q_PROPERTY(bool edit_mode READ edit_mode NOTIFY editModeChanged)
    Q_PROPERTY(QString title READ title NOTIFY titleChanged)
    // The details save as a background file job.
    Q_PROPERTY(FileJob *job READ job CONSTANT)
    // "QR-Code erstellen": its request and append.
    Q_PROPERTY(QrCodeCreation *creation READ creation CONSTANT)
    // "QR-Code aktualisieren".
    Q_PROPERTY(StatusRefresh *refresh READ refresh CONSTANT)
    // "PDF erstellen": its dialog "PDF Optionen" opens from here.
    Q_PROPERTY(CertificateActions *certificate READ certificate CONSTANT)

public:
    // Column name and value, in the database file's column order.
    using Details = QList<QPair<QString, QString>>;

    explicit DatensatzScreen(QObject *parent = nullptr);

    void on_enter() override;

    // "zur Übersicht": the overview slides in from the left; the switches
    // after it slide the other way again. The record stays as it is.
    Q_INVOKABLE void go_back();
    // The shown resident's UUID; none before the first handover.
    std::optional<QString> get_selected_owner_uuid() const { return m_selected_owner_uuid; }
    // A modal "Fehlende Daten" dialog with `message`, closed only by "OK".
    Q_INVOKABLE void show_alert_dialog(const QString &message);

    // The overview's handover: one resident's row, column name to value in
    // the order of the register's header.
    Q_INVOKABLE void update_details(const database_file::Record &details);
    Q_INVOKABLE void update_details_grid(bool edit_mode = false);
    // "Datensatz bearbeiten", "Abbrechen", "Speichern".
    Q_INVOKABLE void edit_data();
    Q_INVOKABLE void cancel_edit();
    // Writes the typed values in the background; nothing while a save runs.
    Q_INVOKABLE void save_details();

    // "QR-Code erstellen": a new "Optionen auswählen" dialog, whose
    // "Erstellen" issues a code for the shown resident.
    Q_INVOKABLE void create_qr_code_dialog();
    // "QR-Code aktualisieren": the manual status refresh, then the QR list
    // reloads.
    Q_INVOKABLE void refresh_qr_status();
    // "PDF erstellen": the certificate of the ticked codes for the shown
    // record, by "PDF Optionen".
    Q_INVOKABLE void generate_pdf();

    // The shown record with saved edits merged in; none before the first
    // handover.
    std::optional<Details> details_dict() const { return m_details_dict; }

    ResidentDetailsModel *details() const { return m_details; }
    QRRecycleView *qr_rv() const { return m_qr_rv; }
    bool edit_mode() const { return m_edit_mode; }
    QString title() const { return m_title; }
    FileJob *job() const { return m_job; }
    QrCodeCreation *creation() const { return m_creation; }
    StatusRefresh *refresh() const { return m_refresh; }
    CertificateActions *certificate() const { return m_certificate; }

signals:
    void alertRequested(const QString &message);
    // A "Fehler" dialog with this text.
    void errorDialogRequested(const QString &text);
    void creationDialogOpened(QrCodeCreationDialog *dialog);
    void editModeChanged();
    void titleChanged();

private:
    void set_edit_mode(bool on);

    std::optional<QString> m_selected_owner_uuid;
    std::optional<Details> m_details_dict;
    ResidentDetailsModel *m_details;
    QRRecycleView *m_qr_rv;
    FileJob *m_job;
    QrCodeCreation *m_creation;
    QPointer<QrCodeCreationDialog> m_creation_dialog;
    StatusRefresh *m_refresh;
    CertificateActions *m_certificate;
    bool m_edit_mode = false;
    QString m_title;
};
