#pragma once
// Sets the error log up once, in a folder of its own, and reads the records
// written since a given moment, without their time stamps.

#include "core/error_log.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>

class LogWatch {
public:
    static LogWatch &instance()
    {
        static LogWatch watch;
        return watch;
    }

    // Forget what is in the log so far.
    void mark() { m_offset = QFileInfo(path()).size(); }

    // "ERROR - message" of each record since mark(), a record's further
    // lines joined to it with "\n".
    QStringList records() const
    {
        QFile f(path());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        f.seek(m_offset);
        const QString text = QString::fromUtf8(f.readAll());
        static const QRegularExpression stamp("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d - ",
                                              QRegularExpression::MultilineOption);
        QStringList out;
        qsizetype from = -1;
        auto it = stamp.globalMatch(text);
        while (it.hasNext()) {
            const auto m = it.next();
            if (from >= 0)
                out.append(text.mid(from, m.capturedStart() - from).chopped(1));
            from = m.capturedEnd();
        }
        if (from >= 0)
            out.append(text.mid(from).chopped(1));
        return out;
    }

    QString path() const { return m_dir.filePath(QStringLiteral("log.txt")); }

private:
    LogWatch() { error_log::setup(path()); }
    QTemporaryDir m_dir;
    qint64 m_offset = 0;
};
