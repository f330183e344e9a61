#pragma once
// The add dialog: the seven values of a new resident, checked for being
// filled, saved under a new resident UUID at the end of the database file,
// and shown in the list as its search texts select (at the top while they
// are empty). AddEntryPopupView.qml draws it; the
// alert and the file-locked dialog are its messages.

#include "core/file_job.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

class RV;

class AddEntryPopup : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the overview screen")
    Q_PROPERTY(QStringList columns READ columns CONSTANT)
    // The fields' texts, in the order of the columns.
    Q_PROPERTY(QStringList texts READ texts NOTIFY textsChanged)
    // True once a field's text was changed: from then on a click outside no
    // longer closes the dialog, so typed input is not thrown away.
    Q_PROPERTY(bool modified READ modified NOTIFY modifiedChanged)
    // The save as a background file job: the dialog stays while it runs.
    Q_PROPERTY(FileJob *job READ job CONSTANT)

public:
    AddEntryPopup(RV *rv, QObject *parent = nullptr);

    QStringList columns() const;
    QStringList texts() const { return m_texts; }
    bool modified() const { return m_modified; }
    FileJob *job() const { return m_job; }
    Q_INVOKABLE void set_text(int column, const QString &text);
    // The row of the last save attempt: its UUID and the seven texts.
    QStringList new_entry() const { return m_new_entry; }

    // True when every field holds more than white space; else the alert for
    // the first empty one.
    Q_INVOKABLE bool validate_fields();
    Q_INVOKABLE void show_alert_dialog(const QString &message);
    // "Speichern": checks, appends the row in the background, then shows the
    // list as its search texts select and closes. Nothing while a save runs.
    Q_INVOKABLE void save_entry();
    Q_INVOKABLE void show_retry_dialog();
    // "Erneut versuchen": saves again, with a new UUID.
    Q_INVOKABLE void retry_save_entry();
    // "Abbrechen", Escape, or a click outside while nothing was typed:
    // closes without saving.
    Q_INVOKABLE void dismiss_dialog();

    // A version-4 UUID as the file stores it.
    static QString new_uuid();

signals:
    void textsChanged();
    void modifiedChanged();
    void alertRequested(const QString &message);
    void retryDialogRequested();
    // The dialog is done; the object goes away with the next event round.
    void closeRequested();

private:
    void close();

    QPointer<RV> m_rv;
    FileJob *m_job;
    QStringList m_texts;
    QStringList m_new_entry;
    bool m_modified = false;
    bool m_closed = false;
};
