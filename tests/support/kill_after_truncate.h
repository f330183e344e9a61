#pragma once
// Runs a program as a child under ptrace and kills it with SIGKILL the
// moment its first ftruncate() returns: for a rewrite, right after the file
// was emptied and before a byte of the new content went in. Linux only.

#include <QString>
#include <QStringList>

#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

// Whether the child got to that point and was killed there.
inline bool kill_after_truncate(const QString &program, const QStringList &arguments)
{
    std::vector<QByteArray> bytes{program.toLocal8Bit()};
    for (const QString &a : arguments)
        bytes.push_back(a.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &b : bytes)
        argv.push_back(b.data());
    argv.push_back(nullptr);

    const pid_t child = fork();
    if (child == 0) {
        ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        raise(SIGSTOP);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFSTOPPED(status))
        return false;
    ptrace(PTRACE_SETOPTIONS, child, nullptr,
           reinterpret_cast<void *>(long(PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL)));

    bool in_truncate = false;
    int forward = 0;
    for (;;) {
        if (ptrace(PTRACE_SYSCALL, child, nullptr, reinterpret_cast<void *>(long(forward))) != 0)
            return false;
        forward = 0;
        if (waitpid(child, &status, 0) != child || WIFEXITED(status) || WIFSIGNALED(status))
            return false;
        if (!WIFSTOPPED(status))
            continue;
        if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
            // The exec's own trap stays with us; real signals go on.
            forward = WSTOPSIG(status) == SIGTRAP ? 0 : WSTOPSIG(status);
            continue;
        }
        __ptrace_syscall_info info{};
        if (ptrace(PTRACE_GET_SYSCALL_INFO, child, reinterpret_cast<void *>(sizeof info), &info) <= 0)
            return false;
        if (info.op == PTRACE_SYSCALL_INFO_ENTRY) {
            in_truncate = info.entry.nr == SYS_ftruncate;
        } else if (info.op == PTRACE_SYSCALL_INFO_EXIT && in_truncate) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return true;
        }
    }
}
#endif
