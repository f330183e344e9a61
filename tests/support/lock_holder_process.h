#pragma once
// Another process holding a whole-file lock: runs lock_holder (its path in
// LOCK_HOLDER) on a file until release() or destruction.

#include <QProcess>
#include <QString>
#include <QStringList>

class LockHolderProcess {
public:
    // Long enough for a busy machine to start a process.
    static constexpr int kAnswerMs = 20000;

    LockHolderProcess(const QString &path, const QString &mode = QStringLiteral("exclusive"))
    {
        m_process.start(QStringLiteral(LOCK_HOLDER), {path, mode, QString::number(kAnswerMs)});
    }
    ~LockHolderProcess() { release(); }

    // True once the other process holds the lock.
    bool locked()
    {
        while (!m_process.canReadLine() && m_process.waitForReadyRead(kAnswerMs)) {
        }
        return QString::fromUtf8(m_process.readLine()).trimmed() == QLatin1String("locked");
    }

    void release()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.write("release\n");
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(kAnswerMs))
            m_process.kill();
    }

private:
    QProcess m_process;
};
