#pragma once
// The edit dialog: a resident's seven stored values; its save writes them,
// the resident UUID first and unchanged and any further fields of the row as
// they were, into the database file and then into the list. A failed write keeps the dialog open and says so (the
// file-locked dialog, or an alert). EditEntryPopupView.qml draws it.

#include "core/file_job.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

class RV;

class EditEntryPopup : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the resident list")
    Q_PROPERTY(QStringList columns READ columns CONSTANT)
    Q_PROPERTY(QStringList texts READ texts NOTIFY textsChanged)
    // True once a field's text was changed: from then on a click outside no
    // longer closes the dialog, so typed input is not thrown away.
    Q_PROPERTY(bool modified READ modified NOTIFY modifiedChanged)
    // The save as a background file job: the dialog stays while it runs.
    Q_PROPERTY(FileJob *job READ job CONSTANT)

public:
    // `card_data`: the stored row, the UUID first.
    EditEntryPopup(RV *rv, const QStringList &card_data, QObject *parent = nullptr);

    QStringList columns() const;
    QStringList card_data() const { return m_card_data; }
    QString uuid() const { return m_card_data.value(0); }
    QStringList texts() const { return m_texts; }
    bool modified() const { return m_modified; }
    FileJob *job() const { return m_job; }
    Q_INVOKABLE void set_text(int column, const QString &text);

    // "Speichern" (and the file-locked dialog's retry); its outcome comes
    // once the file is written. Nothing while a save runs.
    Q_INVOKABLE void save_entry();
    // "Abbrechen", Escape, or a click outside while nothing was typed:
    // closes without saving.
    Q_INVOKABLE void dismiss_dialog();

signals:
    void textsChanged();
    void modifiedChanged();
    void alertRequested(const QString &message);
    void retryDialogRequested();
    void closeRequested();

private:
    void close();

    QPointer<RV> m_rv;
    FileJob *m_job;
    QStringList m_card_data;
    QStringList m_texts;
    bool m_modified = false;
    bool m_closed = false;
};
