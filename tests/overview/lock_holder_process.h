#pragma once
// Another workstation holding the database file's lock: a lock_holder
// process that holds a shared or exclusive lock until released.

#include <QProcess>
#include <QString>
#include <QTest>

class LockHolderProcess {
public:
    LockHolderProcess(const QString &path, bool exclusive)
    {
        m_process.start(QStringLiteral(LOCK_HOLDER),
                        {path, exclusive ? QStringLiteral("exclusive") : QStringLiteral("shared"),
                         QStringLiteral("20000")});
    }
    ~LockHolderProcess() { release(); }

    // True once the lock is held.
    bool locked()
    {
        while (!m_process.canReadLine() && m_process.waitForReadyRead(20000)) {
        }
        return m_process.readLine().trimmed() == "locked";
    }

    void release()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.write("release\n");
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(20000))
            m_process.kill();
    }

private:
    QProcess m_process;
};
