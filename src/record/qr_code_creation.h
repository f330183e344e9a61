#pragma once
// The QR code creation: "Optionen auswählen" (who collects with the new
// code), the request that registers the code on the service, and the append
// of its row to the QR code file. The request runs without blocking; while
// it runs `busy` is true. QrCodeCreationDialogView.qml draws the dialog.

#include "core/file_job.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <optional>

class HttpClient;
struct HttpResponse;

// The dialog's state and its checks; made anew for every opening.
class QrCodeCreationDialog : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the record screen")
    // "Anwohner persönlich" and "Alternativer Abholer": one group, at most
    // one active.
    Q_PROPERTY(bool option1 READ option1 NOTIFY optionsChanged)
    Q_PROPERTY(bool option2 READ option2 NOTIFY optionsChanged)
    // The alternative picker's name; kept while the field is disabled.
    Q_PROPERTY(QString name READ name WRITE set_name NOTIFY nameChanged)
    Q_PROPERTY(bool name_enabled READ name_enabled NOTIFY optionsChanged)

public:
    explicit QrCodeCreationDialog(QObject *parent = nullptr);

    bool option1() const { return m_option1; }
    bool option2() const { return m_option2; }
    QString name() const { return m_name; }
    void set_name(const QString &name);
    bool name_enabled() const { return m_option2; }

    // A click on option 1 or 2: activates it (deactivating the other), or
    // deactivates it when it was active.
    Q_INVOKABLE void toggle(int option);

    // "Erstellen": the two checks (an alert and the dialog stays open), then
    // the dialog closes and created() carries the choice.
    Q_INVOKABLE void handle_qr_code_creation();

signals:
    void optionsChanged();
    void nameChanged();
    void alertRequested(const QString &message);
    void created(bool option1_selected, bool option2_selected, const QString &alternative_picker_name);
    void closeRequested();

private:
    bool m_option1 = false;
    bool m_option2 = false;
    QString m_name;
};

// The request and the append, for the record screen.
class QrCodeCreation : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the record screen")
    // From the request until the row is in (or the creation failed).
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(FileJob *job READ job CONSTANT)

public:
    explicit QrCodeCreation(QObject *parent = nullptr);

    bool busy() const { return m_busy; }
    FileJob *job() const { return m_job; }

    // The new code's row once the server accepted it, for the file-locked
    // dialog's retry; empty when none waits.
    QStringList pending_row() const { return m_pending_row; }

    // The body of the creation request, byte for byte: {"data": {"QRCode":
    // "<uuid>", "Status": "g\u00fcltig"}}, every character outside ASCII as a
    // lower-case \u escape.
    static QByteArray request_body(const QString &qr_code_uuid);

    // Registers a new code for `owner` on the service and appends its row,
    // once a check of the QR code file (in the background) found that the
    // row can be stored there (not UTF-8, a folder: an alert says why and no
    // request is sent; another workstation's lock: the append meets it).
    // Nothing while a creation runs.
    void create_qr_code(bool option1_selected, bool option2_selected, const QString &alternative_picker_name,
                        const std::optional<QString> &owner);

    // The file-locked dialog's answers after a failed append: append the
    // same row again, or give up (an alert names the code that now exists
    // on the service only).
    Q_INVOKABLE void retry_append();
    Q_INVOKABLE void cancel_append();

signals:
    void busyChanged();
    void alertRequested(const QString &message);
    // The append met another workstation's lock.
    void lockedDialogRequested();
    // The row of `code` is in the file: the list reloads and shows it. An
    // empty code: none was added, the list shows the file as it is.
    void codeAdded(const QString &code);

private:
    void answered(const QString &qr_code_uuid, const QString &owner, const QString &picker,
                  const HttpResponse &response);
    void append(const QString &path, const QStringList &row);
    void set_busy(bool busy);

    FileJob *m_job;
    QPointer<HttpClient> m_http;
    QString m_path;
    QStringList m_pending_row;
    bool m_busy = false;
};
