#pragma once
// What this process writes to standard output while a capture lives.

#include <QByteArray>
#include <QTemporaryFile>
#include <cstdio>

#ifdef Q_OS_WIN
#include <io.h>
#define dup _dup
#define dup2 _dup2
#define fileno _fileno
#define close _close
#else
#include <unistd.h>
#endif

class ConsoleCapture {
public:
    ConsoleCapture()
    {
        m_file.open();
        std::fflush(stdout);
        m_saved = dup(fileno(stdout));
        dup2(m_file.handle(), fileno(stdout));
    }
    ~ConsoleCapture() { stop(); }

    // The lines written so far; the capture ends.
    QByteArray text()
    {
        stop();
        m_file.seek(0);
        return m_file.readAll();
    }

private:
    void stop()
    {
        if (m_saved < 0)
            return;
        std::fflush(stdout);
        dup2(m_saved, fileno(stdout));
        close(m_saved);
        m_saved = -1;
    }

    QTemporaryFile m_file;
    int m_saved = -1;
};
