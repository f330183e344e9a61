#pragma once
// What the "PDF erstellen" and "PDF Optionen" tests share: the record
// screen without a window, its codes ticked, the dialog opened, a temporary
// folder with blanks in its path, and the shell call replaced through its hook.

#include "core/file_job.h"
#include "core/locked_file.h"
#include "data/database_file.h"
#include "record/certificate_actions.h"
#include "record/datensatz_screen.h"
#include "record/record_module.h"
#include "record/shell_open.h"
#include "shell/shared_screen_manager.h"
#include "support/config_ini.h"
#include "support/log_watch.h"
#include "support/sample_resident.h"
#include "support/scratch_dir.h"
#include "support/stdout_capture.h"

#include <QGuiApplication>
#include <QPointer>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QtTest>

#include <sys/stat.h>

using namespace std::chrono_literals;

inline const QByteArray kUser = "[USER]\nfirstname = Börge\nlastname = Öztürk\n";
inline const QByteArray kConfigStart = config_ini("http://127.0.0.1:9", "db.csv", "qr.csv");
inline const QString kNoCode = "Bitte wählen Sie mindestens einen QR-Code aus.";

inline QByteArray codes_of_anna()
{
    QByteArray out = "UUID;Besitzer;Ausgestellt;UseDate;Status;Abholer\r\n";
    for (int n = 0; n < 3; ++n)
        out += (annas_code(n) + ';' + kAnna + ";2024-07-29T08:15:30.123Z;kein Aktualisierungsdatum;gültig;Ede\r\n").toUtf8();
    return out;
}

inline bool have(const char *tool) { return !QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty(); }

// The PDF's text, its pages split at the form feeds pdftotext writes.
inline QStringList pages(const QString &pdf)
{
    QProcess process;
    process.start("pdftotext", {"-layout", pdf, "-"});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return {};
    QStringList out = QString::fromUtf8(process.readAllStandardOutput()).split('\f');
    if (!out.isEmpty() && out.last().trimmed().isEmpty())
        out.removeLast();
    return out;
}

// The template the certificate was built on, by a text only that one has.
inline QString layout_of(const QString &pdf)
{
    const QString text = pages(pdf).join('\f');
    if (text.contains("Ausgabestelle für QR-Codes"))
        return "letterhead";
    if (text.contains("Empfänger/in"))
        return "print";
    return "no certificate";
}

// The code each page carries, page by page.
inline QStringList codes_on_pages(const QString &pdf)
{
    QStringList out;
    for (const QString &page : pages(pdf)) {
        QStringList found;
        for (int n = 0; n < 3; ++n) {
            if (page.contains(annas_code(n)))
                found.append(annas_code(n));
        }
        out.append(found.join('+'));
    }
    return out;
}

// The console lines that list codes, as "['<code>', '<code>']".
inline QStringList code_lines(StdoutCapture &capture)
{
    static const QRegularExpression codes("^\\['[0-9a-f-]{36}'(, '[0-9a-f-]{36}')*\\]$");
    return capture.lines().filter(codes);
}

// What every test here starts from, and the helpers they share.
struct CertificateActionsFixture {
    void initTestCase();
    void init();
    void cleanup();

    void show(const database_file::Record &record = anna());
    // Ticks the codes with these numbers and presses "PDF erstellen"; the
    // dialog that opened, if one did.
    PdfOptionsDialog *open_dialog(const QList<int> &ticked = {0});
    QString temp_file() const { return QDir(QDir::tempPath()).filePath("bescheinigung.pdf"); }

    std::unique_ptr<ScratchDir> m_dir;
    std::unique_ptr<QTemporaryDir> m_temp;
    DatensatzScreen *m_screen = nullptr;
    std::unique_ptr<QSignalSpy> m_alerts;
    std::unique_ptr<QSignalSpy> m_errors;
    QStringList m_opened;      // what the shell was given
    bool m_open_works = true;  // what the shell answers
};

inline void CertificateActionsFixture::initTestCase()
{
    LogWatch::instance();
    LockedFile::set_lock_wait(200ms);
    ScratchDir dir;
    dir.link_res();
    record_module::load();  // the certificate's face
}

inline void CertificateActionsFixture::init()
{
    if (!have("pdftotext"))
        QSKIP("pdftotext is not installed");
    m_dir = std::make_unique<ScratchDir>();
    m_dir->link_res();
    write_bytes(m_dir->file("config.ini"), kConfigStart + kUser);
    write_bytes(m_dir->file("db.csv"), kRegisterHeader + kAnnaRow);
    write_bytes(m_dir->file("qr.csv"), codes_of_anna());
    // The build's temporary folder, apart from the user's, with blanks.
    m_temp = std::make_unique<QTemporaryDir>(m_dir->file("tmp mit Leerzeichen-XXXXXX"));
    QVERIFY(m_temp->isValid());
    qputenv("TMPDIR", QFile::encodeName(m_temp->path()));
    QCOMPARE(QDir::tempPath(), QDir(m_temp->path()).canonicalPath());

    m_opened.clear();
    m_open_works = true;
    set_shell_open_hook([this](const QString &file_or_url) {
        m_opened.append(file_or_url);
        return m_open_works;
    });
    m_screen = new DatensatzScreen();
    SharedScreenManager::instance()->add_screen(m_screen);
    m_alerts = std::make_unique<QSignalSpy>(m_screen, &DatensatzScreen::alertRequested);
    m_errors = std::make_unique<QSignalSpy>(m_screen, &DatensatzScreen::errorDialogRequested);
    QVERIFY(FileJob::wait_for_all());
    LogWatch::instance().mark();
}

inline void CertificateActionsFixture::cleanup()
{
    QVERIFY(FileJob::wait_for_all());  // none outlives its folder
    m_alerts.reset();
    m_errors.reset();
    SharedScreenManager::instance()->clear();
    m_screen = nullptr;
    set_shell_open_hook({});
    qunsetenv("TMPDIR");
    m_temp.reset();
    m_dir.reset();
}

inline void CertificateActionsFixture::show(const database_file::Record &record)
{
    m_screen->update_details(record);
    QVERIFY(FileJob::wait_for_all());
    QCOMPARE(m_screen->qr_rv()->rowCount(), 3);
}

inline PdfOptionsDialog *CertificateActionsFixture::open_dialog(const QList<int> &ticked)
{
    QRRecycleView *list = m_screen->qr_rv();
    for (int row : ticked)
        list->setData(list->index(row), true, QRRecycleView::SelectedRole);
    QPointer<PdfOptionsDialog> opened;
    const auto connection = QObject::connect(m_screen->certificate(), &CertificateActions::optionsOpened,
                                             [&opened](PdfOptionsDialog *dialog) { opened = dialog; });
    // As the button calls it.
    QMetaObject::invokeMethod(m_screen, "generate_pdf");
    QObject::disconnect(connection);
    return opened;
}
