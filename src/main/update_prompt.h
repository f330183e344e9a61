/*
 * Gives QML an object to bind to but not to create; C++ makes and opens it. accept() only emits
 * accepted() and leaves the flag alone, so closing the prompt is up to the receiver.
 */
#pragma once
// The update prompt: offers the newer version; "UPDATE" starts the updater.

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class UpdatePrompt : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened by the update check")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString text READ text CONSTANT)
    Q_PROPERTY(bool is_open READ is_open NOTIFY isOpenChanged)

public:
    explicit UpdatePrompt(const QString &version, QObject *parent = nullptr);

    QString title() const { return QStringLiteral("Update verfügbar"); }
    QString text() const;
    QString version() const { return m_version; }
    bool is_open() const { return m_open; }

    void open();
    // "ABBRECHEN"
    Q_INVOKABLE void dismiss();
    // "UPDATE"
    Q_INVOKABLE void accept() { emit accepted(); }

signals:
    void isOpenChanged();
    void accepted();

private:
    // Never changed after construction, which lets text be a CONSTANT property.
    QString m_version;
    bool m_open = false;
};
