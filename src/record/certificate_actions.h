#pragma once
// "PDF erstellen" on the record screen: the check for a ticked code, the
// dialog "PDF Optionen" and its three actions. Each action builds
// bescheinigung.pdf in the background with its layout, then prints it (the
// viewer opens it), attaches it to a new mail or saves it where the user
// says. PdfOptionsDialogView.qml draws the dialog.

#include "core/file_job.h"
#include "record/certificate.h"

#include <QDate>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <functional>

// One opening of "PDF Optionen", with what it took when it opened: every
// action of it builds from these, whatever changes meanwhile.
class PdfOptionsDialog : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the record screen")
    // A build or a save's move runs: the entries wait for it.
    Q_PROPERTY(FileJob *job READ job CONSTANT)

public:
    struct Values {
        QStringList codes;  // the ticked ones, top to bottom
        certificate::Record record;
        QString first_name;  // the staff member's
        QString last_name;
        QDate date;
    };

    explicit PdfOptionsDialog(Values values, QObject *parent = nullptr);

    FileJob *job() const { return m_job; }
    const Values &values() const { return m_values; }

    // "Drucken": the print layout, opened in the PDF viewer, which prints.
    Q_INVOKABLE void print_pdf();
    // "E-Mail senden": the letterhead, attached to a new mail.
    Q_INVOKABLE void email_pdf();
    // "Speichern": the letterhead, then saveDialogRequested(); the view's
    // file dialog answers with save_to() or cancel_save().
    Q_INVOKABLE void save_pdf();
    // Moves the built file to `chosen`, a "file:" URL or a plain path; a
    // name without a suffix gets ".pdf". A file there is replaced: the file
    // dialog has asked.
    Q_INVOKABLE void save_to(const QString &chosen);
    // The file stays in the temporary folder.
    Q_INVOKABLE void cancel_save();
    // The view has closed: this opening ends.
    Q_INVOKABLE void discard() { deleteLater(); }

signals:
    void alertRequested(const QString &message);
    void saveDialogRequested();

private:
    // Builds with `layout` off the UI thread, then `then` with the file's
    // path here; a failure shows the alert, and `logged` (if any) goes to
    // the error log.
    void build(certificate::Layout layout, std::function<void(const QString &)> then, const QString &logged);
    void failed(const std::exception &failure, const QString &logged);

    FileJob *m_job;
    Values m_values;
    QString m_built;  // waiting for the save dialog's answer
};

// The record screen's part: whether there is anything to certify, and the
// values a new "PDF Optionen" takes.
class CertificateActions : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the record screen")

public:
    explicit CertificateActions(QObject *parent = nullptr);

    // With no code ticked the "Fehler" dialog, nothing read; else the staff
    // member's names from config.ini and today's date, and the dialog opens.
    void generate_pdf(const QStringList &codes, const certificate::Record &record);

signals:
    void errorDialogRequested(const QString &text);
    void alertRequested(const QString &message);
    void optionsOpened(PdfOptionsDialog *dialog);
};
