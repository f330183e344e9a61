#pragma once
// The record screen's manual status refresh ("QR-Code aktualisieren"): one
// pass of the status refresh rule over the QR code file, strictly read, its
// requests one after the other without blocking the window, its file work
// as background file jobs. Skipped while the QR status worker runs a pass.
// The failed codes of one refresh are told together in one error dialog.

#include "core/file_job.h"
#include "data/qr_code_file.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

class HttpClient;

class StatusRefresh : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the record screen")
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    // Codes asked so far, of all the codes the refresh asks for.
    Q_PROPERTY(int done READ done NOTIFY progressChanged)
    Q_PROPERTY(int total READ total NOTIFY progressChanged)
    Q_PROPERTY(FileJob *job READ job CONSTANT)

public:
    explicit StatusRefresh(QObject *parent = nullptr);

    bool busy() const { return m_busy; }
    int done() const { return m_done; }
    int total() const { return m_total; }
    FileJob *job() const { return m_job; }

    // The button: skips while a worker pass runs, else refreshes; either way
    // finished() comes at the end (the list reloads). Nothing while a
    // refresh runs.
    void refresh_qr_status();

signals:
    void busyChanged();
    void progressChanged();
    // "Fehler" with this text.
    void errorDialogRequested(const QString &text);
    // Another workstation held the file past the wait.
    void lockedDialogRequested();
    void finished();

private:
    void manual_update_qrcodes();
    void ask(const QString &url, const QString &token, const QString &path, const qr_code_file::StatusRows &rows);
    void rewrite(const QString &path);
    // The codes whose lookup failed, in one dialog.
    void tell_failed_rows();
    // Ends the refresh after a failure of the whole of it; the failed codes
    // are told in the same dialog.
    void fail(const QString &error_text);
    void end();
    void set_progress(int done, int total);

    FileJob *m_job;
    QPointer<HttpClient> m_http;
    qr_code_file::StatusChanges m_changes;
    QStringList m_failed_rows;
    bool m_busy = false;
    int m_done = 0;
    int m_total = 0;
};
