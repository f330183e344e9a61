/*
 * Appends timestamped error records to one file, which is opened anew for each record. The path is
 * set once and guarded, like the writing, by a single mutex; setup() has to come before the first
 * error() that is to be kept.
 */
#include "core/error_log.h"

#include "core/text_file.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QStringEncoder>

namespace error_log {

namespace {

QMutex &log_mutex()
{
    static QMutex mutex;
    return mutex;
}

// Absolute, so that the log stays where it was set up.
QString &log_path()
{
    static QString path;
    return path;
}

}  // namespace

bool create_if_missing(const QString &path)
{
    QFile file(path);
    if (file.exists())
        return true;
    // Append keeps the content should another process create the file after the check above;
    // WriteOnly alone would truncate it.
    return file.open(QIODevice::WriteOnly | QIODevice::Append);
}

void setup(const QString &path)
{
    QMutexLocker lock(&log_mutex());
    if (log_path().isEmpty())
        log_path() = QDir::current().absoluteFilePath(path);
}

void error(const QString &message)
{
    QMutexLocker lock(&log_mutex());
    if (log_path().isEmpty())
        return;
    const QString record = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                           + QLatin1String(" - ERROR - ") + message;
    QString out = record + u'\n';
    // Line breaks inside the message are converted along with the closing one.
    if (text_file::platform_line_end() != QLatin1String("\n"))
        out.replace(u'\n', text_file::platform_line_end());
    QStringEncoder encode(QStringConverter::System);
    QFile file(log_path());
    if (file.open(QIODevice::WriteOnly | QIODevice::Append))
        file.write(encode(out));
}

void error(const QString &message, const QString &error_text)
{
    // Takes no lock here: the mutex is not recursive, and the one-argument error() locks it.
    error(QString(message).replace(QLatin1String("%s"), error_text));
}

void error(const QString &message, const std::exception &failure)
{
    error(message, QString::fromUtf8(failure.what()));
}

void warning(const QString &) {}
void info(const QString &) {}

}  // namespace error_log

