#pragma once
// Collects what this process writes to standard output (the console lines)
// while it lives, by pointing descriptor 1 at a temporary file.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryFile>
#include <cstdio>

#include <unistd.h>

class StdoutCapture {
public:
    StdoutCapture()
    {
        std::fflush(stdout);
        m_file.open();
        m_saved = ::dup(1);
        ::dup2(m_file.handle(), 1);
    }
    ~StdoutCapture() { stop(); }

    // The lines written so far; stops the capture.
    QStringList lines()
    {
        stop();
        QFile f(m_file.fileName());
        f.open(QIODevice::ReadOnly);
        QString text = QString::fromLocal8Bit(f.readAll());
        if (text.endsWith(u'\n'))
            text.chop(1);
        return text.isEmpty() ? QStringList() : text.split(u'\n');
    }

private:
    void stop()
    {
        if (m_saved < 0)
            return;
        std::fflush(stdout);
        ::dup2(m_saved, 1);
        ::close(m_saved);
        m_saved = -1;
    }

    QTemporaryFile m_file;
    int m_saved = -1;
};
