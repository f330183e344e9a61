/*
 * Builds certificate PDFs as background jobs and hands each finished file to the step the user
 * chose: open it, attach it to a mail or save it. The codes and the configured names are checked
 * and read before a dialog exists, and that dialog then works from its own fixed copy of the
 * values. Its actions meet in build(), whose completion callback runs the chosen step or turns an
 * exception into an alert. Saving takes two calls: the first keeps the built path, and the answer
 * to the save dialog uses it up.
 */
#include "record/certificate_actions.h"

#include "core/console.h"
#include "core/error_log.h"
#include "record/record_config.h"
#include "record/record_console.h"
#include "record/shell_open.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUrl>

#include <filesystem>
#include <utility>

using certificate::Layout;

namespace {

// Starts the alert for any failure in the dialog, so also when the file was built but could not be
// opened or moved.
const QString kAlertPrefix = QStringLiteral("Fehler beim Erstellen der PDF: ");

QString shown(const QString &path) { return QDir::toNativeSeparators(path); }

// The built file's absolute path as the system writes it.
QString absolute(const QString &path) { return shown(QFileInfo(path).absoluteFilePath()); }

// The file the save dialog's answer names. Its own default suffix fills in
// ".pdf" only where the dialog is the system's, so it is filled in here too.
QString save_target(const QString &chosen)
{
    QString path = chosen.startsWith(QLatin1String("file:"), Qt::CaseInsensitive) ? QUrl(chosen).toLocalFile()
                                                                                   : chosen;
    // "Meier" becomes "Meier.pdf", while "Meier.txt" keeps its name. Only the text after the last
    // dot counts, so "Meier 2.5" has the suffix "5" and stays too.
    if (QFileInfo(path).suffix().isEmpty())
        path += QLatin1String(".pdf");
    return QFileInfo(path).absoluteFilePath();
}

// Moves `from` to `to`, replacing a file there. Where the system refuses
// the rename (another drive), a copy takes the target's place whole, and
// only then the original goes.
void move_replacing(const QString &from, const QString &to)
{
    // This overload reports a refusal in the error code instead of throwing, so the copy below
    // gets its turn whatever the reason was.
    std::error_code refused;
    std::filesystem::rename(std::filesystem::u8path(from.toStdString()), std::filesystem::u8path(to.toStdString()),
                            refused);
    if (!refused)
        return;

    const auto cannot_save = [&to](const QString &why) {
        // Both texts go in through one arg() call, so a path that itself contains "%2" is not
        // filled in a second time.
        return certificate::Error(
                QStringLiteral("Die Bescheinigung kann nicht unter %1 gespeichert werden: %2").arg(shown(to), why));
    };
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        throw cannot_save(source.errorString());
    // QSaveFile writes to a temporary file and puts it in place on commit(). A throw before that
    // leaves an existing target as it was.
    QSaveFile target(to);
    if (!target.open(QIODevice::WriteOnly))
        throw cannot_save(target.errorString());
    while (!source.atEnd()) {
        // Reads at most 1 MiB at a time: a file of 2.5 MiB takes three rounds. An empty chunk
        // before the end means a read error; without the throw the loop would not end.
        const QByteArray chunk = source.read(1 << 20);
        if (chunk.isEmpty())
            throw cannot_save(source.errorString());
        if (target.write(chunk) != chunk.size())
            throw cannot_save(target.errorString());
    }
    if (!target.commit())
        throw cannot_save(target.errorString());
    source.close();
    source.remove();
}

}  // namespace

PdfOptionsDialog::PdfOptionsDialog(Values values, QObject *parent)
    : QObject(parent), m_job(new FileJob(this)), m_values(std::move(values))
{
}

void PdfOptionsDialog::print_pdf()
{
    build(
            Layout::Print,
            [](const QString &path) {
                const QString file = absolute(path);
                if (!open_with_shell(file))
                    throw certificate::Error(QStringLiteral("Die Bescheinigung %1 kann nicht geöffnet werden.").arg(file));
            },
            QStringLiteral("Fehler beim Erstellen und Drucken der PDF: %s"));
}

void PdfOptionsDialog::email_pdf()
{
    // The empty last argument means that a failure is shown to the user but not written to the
    // error log.
    build(
            Layout::Letterhead,
            [](const QString &path) {
                // Unencoded: the mail programs read the path as it stands.
                if (!open_with_shell(QStringLiteral("mailto:?attach=") + absolute(path)))
                    throw certificate::Error(QStringLiteral("Das E-Mail-Programm kann nicht geöffnet werden."));
            },
            QString());
}

void PdfOptionsDialog::save_pdf()
{
    build(
            Layout::Letterhead,
            [this](const QString &path) {
                m_built = path;
                emit saveDialogRequested();
            },
            QString());
}

void PdfOptionsDialog::save_to(const QString &chosen)
{
    // Taking the path and clearing it in one step means a second answer finds nothing to move. A
    // blank answer also uses it up and so counts as a cancel.
    const QString from = std::exchange(m_built, QString());
    if (from.isEmpty() || chosen.trimmed().isEmpty())
        return;
    const QString to = save_target(chosen);
    m_job->run([from, to] { move_replacing(from, to); },
               [this](FileJob::Outcome<bool> outcome) {
                   try {
                       outcome.take();
                   } catch (const std::exception &e) {
                       failed(e, QString());
                   }
               });
}

void PdfOptionsDialog::cancel_save() { m_built.clear(); }

void PdfOptionsDialog::build(Layout layout, std::function<void(const QString &)> then, const QString &logged)
{
    // One action at a time; the entries wait for it as well.
    if (m_job->running())
        return;
    console::line(record_console::repr(m_values.codes));
    // The job gets its own copies of the layout and the values, so the background work does not
    // reach into the dialog.
    m_job->run(
            [layout, values = m_values] {
                return certificate::build_certificate_pdf(layout, values.codes, values.record, values.first_name,
                                                          values.last_name, values.date);
            },
            [this, then = std::move(then), logged](FileJob::Outcome<QString> outcome) {
                // One try covers both the build's result and the step that follows, which is why
                // the steps may simply throw.
                try {
                    then(outcome.take());
                } catch (const std::exception &e) {
                    failed(e, logged);
                }
            });
}

void PdfOptionsDialog::failed(const std::exception &failure, const QString &logged)
{
    if (!logged.isEmpty())
        error_log::error(logged, failure);
    emit alertRequested(kAlertPrefix + QString::fromUtf8(failure.what()));
}

CertificateActions::CertificateActions(QObject *parent) : QObject(parent) {}

void CertificateActions::generate_pdf(const QStringList &codes, const certificate::Record &record)
{
    if (codes.isEmpty()) {
        emit errorDialogRequested(QStringLiteral("Bitte wählen Sie mindestens einen QR-Code aus."));
        return;
    }
    try {
        const record_config::RecordConfig config = record_config::read_config();
        auto *dialog = new PdfOptionsDialog({codes, record, config.firstname, config.lastname, QDate::currentDate()},
                                            this);
        // Connected before the dialog is announced, so that an alert from its first action already
        // has a receiver. The dialog is a child of this object and otherwise lives until
        // discard().
        connect(dialog, &PdfOptionsDialog::alertRequested, this, &CertificateActions::alertRequested);
        emit optionsOpened(dialog);
    } catch (const std::exception &e) {
        error_log::error(QStringLiteral("Fehler beim Generieren des PDF: %s"), e);
        emit alertRequested(QStringLiteral("Fehler beim Generieren des PDF: ") + QString::fromUtf8(e.what()));
    }
}
