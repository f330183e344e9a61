#pragma once
// A program run as another workstation's user, one who may not write what the
// test's own user may. Run by root, the program runs as uid and gid 65534
// ("nobody"), for whom only the rights of "others" count; run by anyone else,
// it runs as that same user, and the test keeps it out with the rights of the
// files and folders alone.
//
// The other user must reach the program and the files it works on wherever
// the checkout lies, and a checkout's parent is often closed to others (a home
// folder of mode 0700). So the program is copied into a folder of its own
// below the system's temporary folder, mode 0755, and runs from there; the
// files it works on lie below that temporary folder, too (ScratchDir), and
// reachable() says whether they can be reached. The project's libraries are
// linked in statically, and the system's are found without the build tree.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

#ifdef Q_OS_UNIX
#include <grp.h>
#include <unistd.h>
#endif

class OtherUser {
public:
    // A process's end, or why it did not come.
    struct Run {
        bool finished = false;  // started and exited by itself, not crashed, in time
        int exit_code = -1;
        QByteArray out;
        QByteArray err;
        QString trouble;  // why not finished, in the process's own words

        // For a failed check: what the process said.
        QString summary() const
        {
            return QStringLiteral("%1exit code %2\nstdout:\n%3\nstderr:\n%4")
                    .arg(trouble.isEmpty() ? QString() : trouble + QStringLiteral("; "))
                    .arg(exit_code)
                    .arg(QString::fromUtf8(out), QString::fromUtf8(err));
        }
    };

    static constexpr int kWaitMs = 30000;
    static constexpr int kOtherId = 65534;

    // True where the program runs as another user than the test's.
    static bool switches_user()
    {
#ifdef Q_OS_UNIX
        return geteuid() == 0;
#else
        return false;
#endif
    }

    // Copies `program` into a folder the other user may enter.
    explicit OtherUser(const QString &program)
        : m_folder(std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/other-user-XXXXXX")))
    {
        if (!m_folder->isValid()) {
            m_problem = QStringLiteral("no folder for the program: %1").arg(m_folder->errorString());
            return;
        }
        const QFileDevice::Permissions open_to_all = QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                     | QFileDevice::ExeOwner | QFileDevice::ReadGroup
                                                     | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                                     | QFileDevice::ExeOther;
        m_program = m_folder->filePath(QFileInfo(program).fileName());
        QFile source(program);
        if (!QFile::setPermissions(m_folder->path(), open_to_all))
            m_problem = QStringLiteral("%1 cannot be opened to others").arg(m_folder->path());
        else if (!source.copy(m_program))
            m_problem = QStringLiteral("%1 cannot be copied to %2: %3").arg(program, m_program, source.errorString());
        else if (!QFile::setPermissions(m_program, open_to_all))
            m_problem = QStringLiteral("%1 cannot be made runnable by others").arg(m_program);
        else
            m_problem = reachable(m_folder->path());
    }

    // Empty when the program is ready to run, else what stands in the way.
    QString problem() const { return m_problem; }

    // Empty when the other user may enter `folder` and every folder above
    // it; else a sentence naming the first one closed to it.
    static QString reachable(const QString &folder)
    {
        if (!switches_user())
            return {};
        QString path = QFileInfo(folder).canonicalFilePath();
        if (path.isEmpty())
            return QStringLiteral("%1 does not exist").arg(folder);
        for (;;) {
            if (!QFileInfo(path).permission(QFileDevice::ExeOther))
                return QStringLiteral("uid %1 may not enter %2 (on the way to %3); set TMPDIR to a folder that "
                                      "everyone may enter")
                        .arg(kOtherId)
                        .arg(path, folder);
            if (QFileInfo(path).isRoot())
                return {};
            path = QFileInfo(path).absolutePath();
        }
    }

    // Runs the program with `arguments` in `working_folder` and waits for its
    // end; a process that has not ended after kWaitMs is killed.
    Run run(const QStringList &arguments, const QString &working_folder) const
    {
        Run run;
        if (!m_problem.isEmpty()) {
            run.trouble = m_problem;
            return run;
        }
        QProcess process;
        process.setWorkingDirectory(working_folder);
#ifdef Q_OS_UNIX
        if (switches_user()) {
            process.setChildProcessModifier([] {
                if (setgroups(0, nullptr) != 0 || setgid(gid_t(kOtherId)) != 0 || setuid(uid_t(kOtherId)) != 0) {
                    static const char message[] = "other_user: cannot change to uid 65534\n";
                    [[maybe_unused]] const auto written = ::write(STDERR_FILENO, message, sizeof message - 1);
                    _exit(125);
                }
            });
        }
#endif
        process.start(m_program, arguments);
        if (!process.waitForStarted(kWaitMs)) {
            run.trouble = QStringLiteral("%1 did not start: %2").arg(m_program, process.errorString());
        } else if (!process.waitForFinished(kWaitMs)) {
            run.trouble = QStringLiteral("%1 did not end within %2 ms: %3")
                                  .arg(m_program)
                                  .arg(kWaitMs)
                                  .arg(process.errorString());
            process.kill();
            process.waitForFinished(kWaitMs);
        } else if (process.exitStatus() != QProcess::NormalExit) {
            run.trouble = QStringLiteral("%1 crashed: %2").arg(m_program, process.errorString());
        } else {
            run.finished = true;
        }
        run.exit_code = process.exitCode();
        run.out = process.readAllStandardOutput();
        run.err = process.readAllStandardError();
        return run;
    }

private:
    std::unique_ptr<QTemporaryDir> m_folder;
    QString m_program;
    QString m_problem;
};
