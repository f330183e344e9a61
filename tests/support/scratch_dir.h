#pragma once
// A fresh, empty working folder for one test: the program's relative paths
// (config.ini, log.txt, token.txt, res/) resolve inside it.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class ScratchDir {
public:
    ScratchDir() : m_previous(QDir::currentPath())
    {
        QVERIFY2(m_dir.isValid(), "no temporary folder");
        QDir::setCurrent(m_dir.path());
    }
    ~ScratchDir() { QDir::setCurrent(m_previous); }

    QString path() const { return m_dir.path(); }
    QString file(const QString &name) const { return m_dir.filePath(name); }

    // Links the built res/ folder into this one.
    void link_res() const { QFile::link(QStringLiteral(DASHBOARD_RES_DIR), m_dir.filePath(QStringLiteral("res"))); }

private:
    QString m_previous;
    QTemporaryDir m_dir;
};

inline QByteArray read_bytes(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

inline void write_bytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}
