#pragma once
// A single run of a program under ptrace (Linux), killed with SIGKILL right
// after a chosen one of the system calls it makes from the opening of its
// journal until it unlocks the file: so that a kill can hit every step of a
// rewrite, the moment the file stands empty included.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#ifdef Q_OS_LINUX
#include <csignal>
#include <cstddef>
#include <fcntl.h>
#include <iterator>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <utility>
#include <vector>

// Runs `program` with `arguments`, a single rewrite, under ptrace. From its
// opening of the journal to its unlock of the file it counts the system
// calls, and kills it with SIGKILL right after call number `kill_at`
// returned (never for -1). Whether it was killed, and the calls counted.
// Until the journal opens, a seccomp filter stops it at each openat() only,
// so that the start-up runs at full speed.
inline std::pair<bool, int> traced_run(const QString &program, const QStringList &arguments, int kill_at)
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
        const int null = ::open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        sock_filter filter[] = {
                BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
                BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_openat, 0, 1),
                BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_TRACE),
                BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        };
        sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
        ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
            _exit(126);
        raise(SIGSTOP);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFSTOPPED(status))
        return {false, 0};
    ptrace(PTRACE_SETOPTIONS, child, nullptr,
           reinterpret_cast<void *>(long(PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL | PTRACE_O_TRACESECCOMP)));
    const QByteArray mem = "/proc/" + QByteArray::number(child) + "/mem";

    bool counting = false, done = false;
    int calls = 0;
    int forward = 0;
    for (;;) {
        if (ptrace(counting ? PTRACE_SYSCALL : PTRACE_CONT, child, nullptr, reinterpret_cast<void *>(long(forward))) != 0)
            break;
        forward = 0;
        if (waitpid(child, &status, 0) != child || WIFEXITED(status) || WIFSIGNALED(status))
            break;
        if (!WIFSTOPPED(status))
            continue;
        const bool seccomp_stop = (status >> 8) == (SIGTRAP | (PTRACE_EVENT_SECCOMP << 8));
        if (!seccomp_stop && WSTOPSIG(status) != (SIGTRAP | 0x80)) {
            // The exec's own trap stays with us; real signals go on.
            forward = WSTOPSIG(status) == SIGTRAP ? 0 : WSTOPSIG(status);
            continue;
        }
        __ptrace_syscall_info info{};
        if (ptrace(PTRACE_GET_SYSCALL_INFO, child, reinterpret_cast<void *>(sizeof info), &info) <= 0)
            break;
        if (info.op == PTRACE_SYSCALL_INFO_SECCOMP && !counting && !done) {
            char name[4096] = {};
            const int fd = ::open(mem.constData(), O_RDONLY);
            const ssize_t got = fd >= 0 ? pread(fd, name, sizeof name - 1, off_t(info.seccomp.args[1])) : -1;
            if (fd >= 0)
                ::close(fd);
            counting = got > 0 && QByteArray(name).endsWith(".journal");
        } else if (info.op == PTRACE_SYSCALL_INFO_ENTRY && counting && info.entry.nr == SYS_fcntl) {
            counting = false;  // the unlock: the rewrite is over
            done = true;
        } else if (info.op == PTRACE_SYSCALL_INFO_EXIT && counting && calls++ == kill_at) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return {true, calls};
        }
    }
    return {false, calls};
}
#endif
