#pragma once
// config.ini as the settings dialog writes it, for the tests' working folders.

#include <QByteArray>
#include <QString>

// The service at `url`, no proxies, the two data files, and after them
// `rest` (a [USER] section, say).
inline QByteArray config_ini(const QString &url, const QString &database = QStringLiteral("db.csv"),
                             const QString &qrcodes = QStringLiteral("qrcodes.csv"), const QByteArray &rest = {})
{
    return "[API]\nurl = " + url.toUtf8() + "\n\n[PROXY]\nhttp = \nhttps = \n\n[DATABASE]\npath_database = "
           + database.toUtf8() + "\npath_qrcodes = " + qrcodes.toUtf8() + "\n\n" + rest;
}
