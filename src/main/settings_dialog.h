#pragma once
// The settings dialog: the service's address, the two proxies and the two
// data file paths of config.ini, edited before signing in. It keeps a
// snapshot of the whole file, taken when it is built, and saving writes that
// snapshot back with the five values replaced.

#include "core/config_file.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class SettingsDialog : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened by the application")
    Q_PROPERTY(QString api_url MEMBER m_api_url NOTIFY fieldsChanged)
    Q_PROPERTY(QString http_proxy MEMBER m_http_proxy NOTIFY fieldsChanged)
    Q_PROPERTY(QString https_proxy MEMBER m_https_proxy NOTIFY fieldsChanged)
    Q_PROPERTY(QString path_database MEMBER m_path_database NOTIFY fieldsChanged)
    Q_PROPERTY(QString path_qrcodes MEMBER m_path_qrcodes NOTIFY fieldsChanged)
    Q_PROPERTY(bool is_open READ is_open NOTIFY isOpenChanged)

public:
    // Reads config.ini into the snapshot and the five fields. Throws
    // ConfigError or FileError when the file cannot be read or lacks one of
    // the five keys.
    explicit SettingsDialog(QObject *parent = nullptr);

    // "Speichern": writes the snapshot with the five texts as typed, closes
    // and signals `saved`. A failure is logged and leaves the dialog open.
    Q_INVOKABLE void save_settings();
    // "Abbrechen": closes without writing.
    Q_INVOKABLE void dismiss();

    bool is_open() const { return m_open; }
    void open();
    const IniFile &config() const { return m_config; }

signals:
    void fieldsChanged();
    void isOpenChanged();
    void saved();

private:
    void set_open(bool open);

    IniFile m_config;
    QString m_api_url;
    QString m_http_proxy;
    QString m_https_proxy;
    QString m_path_database;
    QString m_path_qrcodes;
    bool m_open = false;
};
