/*
 * Points the descriptor behind stdout at a temporary file and keeps a copy of the old one, which
 * stop() puts back.
 */
#pragma once
// What this process writes to standard output while a capture lives.

#include <QByteArray>
#include <QTemporaryFile>
#include <cstdio>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

class ConsoleCapture {
public:
    ConsoleCapture()
    {
        m_file.open();
        // Text buffered before the capture would otherwise end up in the file.
        std::fflush(stdout);
        m_saved = duplicate(out_fd());
        redirect(m_file.handle(), out_fd());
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
#ifdef Q_OS_WIN
    static int out_fd() { return _fileno(stdout); }
    static int duplicate(int fd) { return _dup(fd); }
    static void redirect(int from, int to) { _dup2(from, to); }
    static void close_fd(int fd) { _close(fd); }
#else
    static int out_fd() { return fileno(stdout); }
    static int duplicate(int fd) { return dup(fd); }
    static void redirect(int from, int to) { dup2(from, to); }
    static void close_fd(int fd) { close(fd); }
#endif

    void stop()
    {
        if (m_saved < 0)
            return;
        // Buffered text must reach the file before the descriptor is switched back.
        std::fflush(stdout);
        redirect(m_saved, out_fd());
        close_fd(m_saved);
        m_saved = -1;
    }

    QTemporaryFile m_file;
    // Negative means nothing is redirected, so the destructor can call stop() again after text().
    int m_saved = -1;
};
