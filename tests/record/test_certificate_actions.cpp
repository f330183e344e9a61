// "PDF erstellen" and "PDF Optionen" without a window: the check for a
// ticked code, the values taken at opening, and the three actions against
// real files, real PDFs (read back with pdftotext) and a temporary folder
// with blanks in its path; the shell call replaced through its hook.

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

namespace {

// The umlauts in both names show whether config.ini is read as UTF-8: the tests compare these
// names with the dialog's values and look for them in the PDF text.
const QByteArray kUser = "[USER]\nfirstname = Börge\nlastname = Öztürk\n";
const QByteArray kConfigStart = config_ini("http://127.0.0.1:9", "db.csv", "qr.csv");
// The column order fixes the positions in a record: UUID is 0, Anrede 1, Vorname 2.
const QByteArray kHeader = "UUID;Anrede;Vorname;Nachname;Strasse;Hausnummer;Ort;Postleitzahl\r\n";
const QString kNoCode = "Bitte wählen Sie mindestens einen QR-Code aus.";

// Pads n with zeros to twelve digits, so code(2) ends in 000000000002. The result has the
// 8-4-4-4-12 form, 36 characters long, that the pattern in code_lines() expects.
QString code(int n) { return QStringLiteral("0b9e4a2c-7d1f-4e3a-8b6c-%1").arg(n, 12, 10, QChar('0')); }

QByteArray codes_of_anna()
{
    QByteArray out = "UUID;Besitzer;Ausgestellt;UseDate;Status;Abholer\r\n";
    // Three rows with one owner, code(0) to code(2) from top to bottom. The tests rely on a code's
    // number being its row in the list, and show() on the count of three.
    for (int n = 0; n < 3; ++n)
        out += (code(n) + ';' + kAnna + ";2024-07-29T08:15:30.123Z;kein Aktualisierungsdatum;gültig;Ede\r\n").toUtf8();
    return out;
}

// Searches the PATH; an empty result means that the tool is not installed.
bool have(const char *tool) { return !QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty(); }

// The PDF's text, its pages split at the form feeds pdftotext writes.
QStringList pages(const QString &pdf)
{
    QProcess process;
    // The last "-" sends the text to standard output instead of a file beside the PDF. The
    // arguments go as a list without a shell, so the blanks in the path need no quoting.
    process.start("pdftotext", {"-layout", pdf, "-"});
    // A tool that can't start, takes longer than 60 seconds or ends with an error gives an empty
    // list. Callers then see no pages, which layout_of() reports as "no certificate".
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return {};
    QStringList out = QString::fromUtf8(process.readAllStandardOutput()).split('\f');
    // A form feed ends each page, so two pages split into three parts, the last one blank. Without
    // this step codes_on_pages() would return an extra empty entry and the page counts would not
    // match.
    if (!out.isEmpty() && out.last().trimmed().isEmpty())
        out.removeLast();
    return out;
}

// The template the certificate was built on, by a text only that one has.
QString layout_of(const QString &pdf)
{
    const QString text = pages(pdf).join('\f');
    if (text.contains("Ausgabestelle für QR-Codes"))
        return "letterhead";
    if (text.contains("Empfänger/in"))
        return "print";
    return "no certificate";
}

// The code each page carries, page by page.
QStringList codes_on_pages(const QString &pdf)
{
    // One entry for each page: empty if the page carries none of the three codes, "a+b" if it
    // carries two. A comparison with {code(0), code(2)} therefore proves three things at once: two
    // pages, one code on each, and their order.
    QStringList out;
    for (const QString &page : pages(pdf)) {
        QStringList found;
        for (int n = 0; n < 3; ++n) {
            if (page.contains(code(n)))
                found.append(code(n));
        }
        out.append(found.join('+'));
    }
    return out;
}

// The console lines that list codes, as "['<code>', '<code>']".
QStringList code_lines(StdoutCapture &capture)
{
    // Anchored at both ends, so a line counts only if it is nothing but the list. Other console
    // output during a build drops out and can't disturb the comparisons.
    static const QRegularExpression codes("^\\['[0-9a-f-]{36}'(, '[0-9a-f-]{36}')*\\]$");
    return capture.lines().filter(codes);
}

}  // namespace

class TestCertificateActions : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void nothing_ticked_reads_nothing_data();
    void nothing_ticked_reads_nothing();
    void failed_opening_data();
    void failed_opening();
    void dialog_takes_the_ticked_codes_in_list_order();
    void action_opens_the_built_file_data();
    void action_opens_the_built_file();
    void save_moves_the_file_data();
    void save_moves_the_file();
    void save_cancelled_keeps_the_file();
    void save_that_cannot_be_written();
    void print_then_save_builds_twice();
    void values_are_taken_at_opening();
    void failed_action_keeps_the_dialog_data();
    void failed_action_keeps_the_dialog();

private:
    void show(const database_file::Record &record = anna());
    // Ticks the codes with these numbers and presses "PDF erstellen"; the
    // dialog that opened, if one did.
    PdfOptionsDialog *open_dialog(const QList<int> &ticked = {0});
    // Worked out anew at each call, because init() points TMPDIR to another folder for each test.
    QString temp_file() const { return QDir(QDir::tempPath()).filePath("bescheinigung.pdf"); }

    // Declared before m_temp, whose folder lies inside this one, so that the inner folder is
    // removed first on destruction too.
    std::unique_ptr<ScratchDir> m_dir;
    std::unique_ptr<QTemporaryDir> m_temp;
    // Not deleted here: init() hands the screen to the shared manager, and cleanup() drops the
    // pointer once the manager has been cleared.
    DatensatzScreen *m_screen = nullptr;
    std::unique_ptr<QSignalSpy> m_alerts;
    std::unique_ptr<QSignalSpy> m_errors;
    QStringList m_opened;      // what the shell was given
    bool m_open_works = true;  // what the shell answers
};

void TestCertificateActions::initTestCase()
{
    LogWatch::instance();
    // Keeps the wait for a locked file short, so that a test meeting a lock does not stall the
    // run.
    LockedFile::set_lock_wait(200ms);
    // A folder for this function alone. The resources are linked before load() runs, once for the
    // whole class; init() links them again in the folder of each test.
    ScratchDir dir;
    dir.link_res();
    record_module::load();  // the certificate's face
}

void TestCertificateActions::init()
{
    // Without the tool nothing could be read back from the PDFs, so the tests are skipped rather
    // than failed.
    if (!have("pdftotext"))
        QSKIP("pdftotext is not installed");
    m_dir = std::make_unique<ScratchDir>();
    m_dir->link_res();
    // The files are in place before the screen is built, since building and adding it already
    // starts to load codes.
    write_bytes(m_dir->file("config.ini"), kConfigStart + kUser);
    write_bytes(m_dir->file("db.csv"), kHeader + kAnnaRow);
    write_bytes(m_dir->file("qr.csv"), codes_of_anna());
    // The build's temporary folder, apart from the user's, with blanks.
    m_temp = std::make_unique<QTemporaryDir>(m_dir->file("tmp mit Leerzeichen-XXXXXX"));
    QVERIFY(m_temp->isValid());
    // Qt takes its temporary path from TMPDIR on Unix. If the check below fails, init() stops and
    // the test does not run, so no build writes to the user's own temporary folder.
    qputenv("TMPDIR", QFile::encodeName(m_temp->path()));
    QCOMPARE(QDir::tempPath(), QDir(m_temp->path()).canonicalPath());

    m_opened.clear();
    m_open_works = true;
    // The answer is read when the shell call comes, not when the hook is set. A test can therefore
    // change m_open_works after init(), as failed_action_keeps_the_dialog() does.
    set_shell_open_hook([this](const QString &file_or_url) {
        m_opened.append(file_or_url);
        return m_open_works;
    });
    m_screen = new DatensatzScreen();
    SharedScreenManager::instance()->add_screen(m_screen);
    m_alerts = std::make_unique<QSignalSpy>(m_screen, &DatensatzScreen::alertRequested);
    m_errors = std::make_unique<QSignalSpy>(m_screen, &DatensatzScreen::errorDialogRequested);
    // The loads started by building the screen have to end before the log is marked; otherwise
    // their records could turn up in a test that expects an empty log.
    QVERIFY(FileJob::wait_for_all());
    LogWatch::instance().mark();
}

void TestCertificateActions::cleanup()
{
    QVERIFY(FileJob::wait_for_all());  // none outlives its folder
    m_alerts.reset();
    m_errors.reset();
    // The order matters: the spies go before the screen they watch, the screen before the folders
    // it works in, and TMPDIR is unset before the folder it names is removed.
    SharedScreenManager::instance()->clear();
    m_screen = nullptr;
    // The hook holds a pointer to this object and must not stay installed after the test.
    set_shell_open_hook({});
    qunsetenv("TMPDIR");
    m_temp.reset();
    m_dir.reset();
}

void TestCertificateActions::show(const database_file::Record &record)
{
    m_screen->update_details(record);
    QVERIFY(FileJob::wait_for_all());
    // A failed check in a helper leaves only the helper; the test function goes on, but is still
    // counted as failed. The record shown must carry Anna's UUID, or the three rows don't come.
    QCOMPARE(m_screen->qr_rv()->rowCount(), 3);
}

PdfOptionsDialog *TestCertificateActions::open_dialog(const QList<int> &ticked)
{
    QRRecycleView *list = m_screen->qr_rv();
    // Sets the role that stands for the tick in the list; the numbers are rows, which equal the
    // code numbers.
    for (int row : ticked)
        list->setData(list->index(row), true, QRRecycleView::SelectedRole);
    // Stays null if the signal does not come, which is how the callers learn that no dialog
    // opened. It also turns null should the dialog be deleted before the return.
    QPointer<PdfOptionsDialog> opened;
    const auto connection = connect(m_screen->certificate(), &CertificateActions::optionsOpened, this,
                                    [&opened](PdfOptionsDialog *dialog) { opened = dialog; });
    // As the button calls it.
    QMetaObject::invokeMethod(m_screen, "generate_pdf");
    // The lambda refers to a local variable, so the connection has to end before this function
    // does.
    disconnect(connection);
    return opened;
}

void TestCertificateActions::nothing_ticked_reads_nothing_data()
{
    QTest::addColumn<QByteArray>("config");  // none: no config.ini
    QTest::newRow("config.ini without [USER]") << kConfigStart;
    // A null array stands for "no file at all", told apart with isNull() from a file with
    // contents.
    QTest::newRow("no config.ini") << QByteArray();
}

void TestCertificateActions::nothing_ticked_reads_nothing()
{
    QFETCH(QByteArray, config);
    // The codes are loaded while config.ini is still complete. It is changed afterwards, so that
    // only the button press meets the altered file.
    show();
    QFile::remove(m_dir->file("config.ini"));
    if (!config.isNull())
        write_bytes(m_dir->file("config.ini"), config);

    // Both configurations would be unfit for opening the dialog. That the message about the codes
    // comes alone, without alert or log record, shows that the tick is checked before config.ini
    // is read.
    QVERIFY(!open_dialog({}));
    QCOMPARE(m_errors->size(), 1);
    QCOMPARE(m_errors->at(0).at(0).toString(), kNoCode);
    QCOMPARE(m_alerts->size(), 0);
    QCOMPARE(LogWatch::instance().records(), QStringList());
    // Not even the defaults written.
    QCOMPARE(QFile::exists(m_dir->file("config.ini")), !config.isNull());
    if (!config.isNull())
        QCOMPARE(read_bytes(m_dir->file("config.ini")), config);
    QVERIFY(!QFile::exists(temp_file()));
}

void TestCertificateActions::failed_opening_data()
{
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<QString>("reason");  // a part of the error text
    QTest::newRow("no [USER]") << kConfigStart << "Abschnitt [USER] fehlt in config.ini";
    // replace() works in place, hence the copy of the constant. The line must match exactly: if
    // nothing were replaced, the dialog would open and the test would fail.
    QTest::newRow("no path_qrcodes")
            << QByteArray(kConfigStart).replace("path_qrcodes = qr.csv\n", "") + kUser << "path_qrcodes";
}

void TestCertificateActions::failed_opening()
{
    QFETCH(QByteArray, config);
    QFETCH(QString, reason);
    show();
    write_bytes(m_dir->file("config.ini"), config);

    // One code is ticked, so the check for a tick passes and the failure comes from reading the
    // values.
    QVERIFY(!open_dialog({1}));
    QCOMPARE(m_alerts->size(), 1);
    const QString alert = m_alerts->at(0).at(0).toString();
    QVERIFY2(alert.startsWith("Fehler beim Generieren des PDF: ") && alert.contains(reason), qPrintable(alert));
    // The log carries the same text as the alert, behind its level.
    QCOMPARE(LogWatch::instance().records(), QStringList{"ERROR - " + alert});
    QCOMPARE(m_errors->size(), 0);
}

void TestCertificateActions::dialog_takes_the_ticked_codes_in_list_order()
{
    show();
    // Ticked bottom first; the list's order counts.
    PdfOptionsDialog *dialog = open_dialog({2, 0});
    QVERIFY(dialog);
    QCOMPARE(dialog->values().codes, (QStringList{code(0), code(2)}));
    QCOMPARE(dialog->values().first_name, QString("Börge"));
    QCOMPARE(dialog->values().last_name, QString("Öztürk"));
    QCOMPARE(dialog->values().date, QDate::currentDate());
    // The dialog holds the record that the screen shows, compared field by field in its order.
    QCOMPARE(dialog->values().record, m_screen->details_dict().value());
    QCOMPARE(m_errors->size(), 0);
    QCOMPARE(m_alerts->size(), 0);

    // A missing name is empty.
    write_bytes(m_dir->file("config.ini"), kConfigStart + "[USER]\nlastname = Öztürk\n");
    dialog = open_dialog();
    QVERIFY(dialog);
    QCOMPARE(dialog->values().first_name, QString());
    QCOMPARE(dialog->values().last_name, QString("Öztürk"));
}

void TestCertificateActions::action_opens_the_built_file_data()
{
    QTest::addColumn<QByteArray>("action");
    QTest::addColumn<QString>("prefix");  // before the file's path
    QTest::addColumn<QString>("layout");
    QTest::newRow("Drucken: the file, on the plain template") << QByteArray("print_pdf") << "" << "print";
    QTest::newRow("E-Mail senden: a mail link, on the letterhead")
            << QByteArray("email_pdf") << "mailto:?attach=" << "letterhead";
}

void TestCertificateActions::action_opens_the_built_file()
{
    QFETCH(QByteArray, action);
    QFETCH(QString, prefix);
    QFETCH(QString, layout);
    show();
    PdfOptionsDialog *dialog = open_dialog({2, 0});
    QVERIFY(dialog);

    // Capturing starts after the opening, so the lines belong to the action alone.
    StdoutCapture console;
    QVERIFY(QMetaObject::invokeMethod(dialog, action.constData()));
    // The call returns while the build still runs. The shell must not have been asked yet, because
    // the file is handed over once the job has finished.
    QVERIFY(dialog->job()->running());  // built in the background
    QCOMPARE(m_opened, QStringList());
    QVERIFY(FileJob::wait_for_all());

    QCOMPARE(code_lines(console), QStringList{QString("['%1', '%2']").arg(code(0), code(2))});
    // The absolute path as it is: its blanks neither encoded nor quoted.
    QVERIFY(temp_file().contains(' '));
    QVERIFY(QDir::isAbsolutePath(temp_file()));
    QCOMPARE(m_opened, QStringList{prefix + temp_file()});
    QCOMPARE(layout_of(temp_file()), layout);
    // One page for each ticked code, in list order although row 2 was ticked first.
    QCOMPARE(codes_on_pages(temp_file()), (QStringList{code(0), code(2)}));
    QCOMPARE(m_alerts->size(), 0);
    QVERIFY(!dialog->job()->running());
}

void TestCertificateActions::save_moves_the_file_data()
{
    QTest::addColumn<bool>("url");         // the answer a "file:" URL, else a plain path
    QTest::addColumn<QString>("typed");    // the name in the answer
    QTest::addColumn<QString>("saved");    // the file that comes of it
    QTest::addColumn<bool>("existing");    // a file there before
    QTest::addColumn<bool>("other_drive");
    QTest::newRow("file URL") << true << "Bescheinigung Anna.pdf" << "Bescheinigung Anna.pdf" << false << false;
    QTest::newRow("plain path") << false << "Bescheinigung Anna.pdf" << "Bescheinigung Anna.pdf" << false << false;
    QTest::newRow("file URL without suffix") << true << "Anna" << "Anna.pdf" << false << false;
    QTest::newRow("plain path without suffix") << false << "Anna" << "Anna.pdf" << false << false;
    QTest::newRow("upper-case suffix kept") << false << "Anna.PDF" << "Anna.PDF" << false << false;
    QTest::newRow("existing file replaced") << true << "Anna.pdf" << "Anna.pdf" << true << false;
    // A move within one file system is a rename; across two it has to be a copy followed by a
    // removal. These two rows exercise that second way, with and without a file in the target's
    // place.
    QTest::newRow("another drive: copied, then removed") << true << "Anna.pdf" << "Anna.pdf" << false << true;
    QTest::newRow("another drive, existing file replaced") << false << "Anna" << "Anna.pdf" << true << true;
}

void TestCertificateActions::save_moves_the_file()
{
    QFETCH(bool, url);
    QFETCH(QString, typed);
    QFETCH(QString, saved);
    QFETCH(bool, existing);
    QFETCH(bool, other_drive);

    std::unique_ptr<QTemporaryDir> drive;
    QString folder = m_dir->file("Ziel Ordner");
    if (other_drive) {
        // A memory file system: a rename from the temporary folder is refused.
        drive = std::make_unique<QTemporaryDir>("/dev/shm/zertifikat-XXXXXX");
        // The device numbers tell whether the two folders lie on different file systems. If they
        // are equal, a rename would succeed and the copying would go untested, so the row is
        // skipped. The numbers are compared only after both stat calls have succeeded.
        struct stat here = {}, there = {};
        if (!drive->isValid() || ::stat(QFile::encodeName(drive->path()), &there) != 0
            || ::stat(QFile::encodeName(m_temp->path()), &here) != 0 || here.st_dev == there.st_dev)
            QSKIP("no second file system to save to");
        folder = drive->path();
    }
    QVERIFY(QDir().mkpath(folder));
    const QString target = QDir(folder).filePath(saved);
    // This text does not begin with "%PDF-", so the check of the first bytes below proves that the
    // old file was replaced.
    if (existing)
        write_bytes(target, "an older certificate");

    show();
    PdfOptionsDialog *dialog = open_dialog();
    QVERIFY(dialog);
    QSignalSpy asked(dialog, &PdfOptionsDialog::saveDialogRequested);
    // Saving has two steps: save_pdf() builds the file and then asks for a name, and save_to()
    // moves it there. Until the answer comes, the certificate stays in the temporary folder.
    dialog->save_pdf();
    QVERIFY(FileJob::wait_for_all());
    QCOMPARE(asked.size(), 1);
    QCOMPARE(m_opened, QStringList());
    QVERIFY(QFile::exists(temp_file()));

    // Made from the typed name, while target is made from the expected one: for "Anna" the answer
    // ends in "Anna" and the file in "Anna.pdf".
    const QString chosen = QDir(folder).filePath(typed);
    dialog->save_to(url ? QUrl::fromLocalFile(chosen).toString() : chosen);
    QVERIFY(FileJob::wait_for_all());

    QCOMPARE(m_alerts->size(), 0);
    QVERIFY(!QFile::exists(temp_file()));
    // The folder holds exactly this one file, so neither a copy without the suffix nor a
    // half-written leftover stays behind.
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{saved});
    QVERIFY(read_bytes(target).startsWith("%PDF-"));
    QCOMPARE(layout_of(target), QString("letterhead"));
    QCOMPARE(codes_on_pages(target), QStringList{code(0)});
}

void TestCertificateActions::save_cancelled_keeps_the_file()
{
    show();
    PdfOptionsDialog *dialog = open_dialog();
    QVERIFY(dialog);
    QSignalSpy asked(dialog, &PdfOptionsDialog::saveDialogRequested);
    dialog->save_pdf();
    QVERIFY(FileJob::wait_for_all());
    QCOMPARE(asked.size(), 1);
    // The bytes are kept to show later that neither the cancelling nor the late answer touched the
    // built file.
    const QByteArray built = read_bytes(temp_file());

    dialog->cancel_save();
    // A late answer finds nothing to move.
    dialog->save_to(QUrl::fromLocalFile(m_dir->file("Anna.pdf")).toString());
    QVERIFY(FileJob::wait_for_all());
    QCOMPARE(read_bytes(temp_file()), built);
    QVERIFY(!QFile::exists(m_dir->file("Anna.pdf")));
    QCOMPARE(m_alerts->size(), 0);
    QCOMPARE(m_errors->size(), 0);
    QCOMPARE(LogWatch::instance().records(), QStringList());
}

void TestCertificateActions::save_that_cannot_be_written()
{
    // A folder in the chosen file's place.
    QVERIFY(QDir().mkpath(m_dir->file("Anna.pdf/inside")));
    show();
    PdfOptionsDialog *dialog = open_dialog();
    QVERIFY(dialog);
    dialog->save_pdf();
    QVERIFY(FileJob::wait_for_all());
    dialog->save_to(m_dir->file("Anna.pdf"));
    QVERIFY(FileJob::wait_for_all());

    QCOMPARE(m_alerts->size(), 1);
    const QString alert = m_alerts->at(0).at(0).toString();
    // Compared up to the last colon only; the cause that follows is left open.
    QVERIFY2(alert.startsWith(QString("Fehler beim Erstellen der PDF: Die Bescheinigung kann nicht unter %1 "
                                      "gespeichert werden: ")
                                      .arg(m_dir->file("Anna.pdf"))),
             qPrintable(alert));
    // A failed save leaves the built certificate in the temporary folder, and the job is free for
    // another try.
    QVERIFY(QFile::exists(temp_file()));
    QVERIFY(QFileInfo(m_dir->file("Anna.pdf/inside")).isDir());
    QCOMPARE(QDir(m_dir->file("Anna.pdf")).entryList(QDir::Files), QStringList());
    QVERIFY(!dialog->job()->running());
}

void TestCertificateActions::print_then_save_builds_twice()
{
    show();
    PdfOptionsDialog *dialog = open_dialog({1});
    QVERIFY(dialog);
    StdoutCapture console;
    dialog->print_pdf();
    QVERIFY(FileJob::wait_for_all());
    QCOMPARE(m_opened, QStringList{temp_file()});
    QCOMPARE(layout_of(temp_file()), QString("print"));

    // The file left by printing uses the plain template. Saving needs the letterhead, so it must
    // build again instead of moving that file.
    dialog->save_pdf();
    QVERIFY(FileJob::wait_for_all());
    dialog->save_to(m_dir->file("Anna.pdf"));
    QVERIFY(FileJob::wait_for_all());
    // One line for each build, hence the same line twice.
    QCOMPARE(code_lines(console), QStringList(2, QString("['%1']").arg(code(1))));
    QCOMPARE(layout_of(m_dir->file("Anna.pdf")), QString("letterhead"));
    QCOMPARE(m_opened.size(), 1);
    QCOMPARE(m_alerts->size(), 0);
}

void TestCertificateActions::values_are_taken_at_opening()
{
    show();
    PdfOptionsDialog *dialog = open_dialog();
    QVERIFY(dialog);
    // Changed after the opening: another staff member, another resident.
    write_bytes(m_dir->file("config.ini"), kConfigStart + "[USER]\nfirstname = Xaver\nlastname = Yildiz\n");
    database_file::Record other = anna();
    // Index 2 is Vorname. The UUID stays Anna's, so that show() still finds her three codes.
    other[2].second = "Berta";
    show(other);

    for (const char *action : {"print_pdf", "email_pdf"}) {
        QVERIFY(QMetaObject::invokeMethod(dialog, action));
        QVERIFY(FileJob::wait_for_all());
        // value(0) gives an empty text if the PDF can't be read, so the checks below fail with a
        // message instead of reading past the end of the list.
        const QString text = pages(temp_file()).value(0);
        QVERIFY2(text.contains("Börge Öztürk") && !text.contains("Xaver"), qPrintable(text));
        QVERIFY2(text.contains("Anna Schneider") && !text.contains("Berta"), qPrintable(text));
        QVERIFY2(text.contains(dialog->values().date.toString("dd.MM.yyyy")), qPrintable(text));
    }
    QCOMPARE(m_opened.size(), 2);
    QCOMPARE(m_alerts->size(), 0);
}

void TestCertificateActions::failed_action_keeps_the_dialog_data()
{
    QTest::addColumn<QByteArray>("action");
    QTest::addColumn<QString>("missing");  // the record's key left out
    QTest::addColumn<bool>("open_works");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<bool>("logged");
    const QString no_city = "Im Datensatz fehlt das Feld „Ort“; die Bescheinigung kann nicht erstellt werden.";
    QTest::newRow("Drucken, no Ort") << QByteArray("print_pdf") << "Ort" << true << no_city << true;
    QTest::newRow("E-Mail senden, no Ort") << QByteArray("email_pdf") << "Ort" << true << no_city << false;
    QTest::newRow("Speichern, no Ort") << QByteArray("save_pdf") << "Ort" << true << no_city << false;
    // The path stays a placeholder here: a data function runs before init(), when TMPDIR does not
    // yet name the test's folder.
    QTest::newRow("Drucken, no viewer") << QByteArray("print_pdf") << "" << false
                                        << "Die Bescheinigung %1 kann nicht geöffnet werden." << true;
    QTest::newRow("E-Mail senden, no mail program") << QByteArray("email_pdf") << "" << false
                                                    << "Das E-Mail-Programm kann nicht geöffnet werden." << false;
}

void TestCertificateActions::failed_action_keeps_the_dialog()
{
    QFETCH(QByteArray, action);
    QFETCH(QString, missing);
    QFETCH(bool, open_works);
    QFETCH(QString, reason);
    QFETCH(bool, logged);
    database_file::Record record = anna();
    // The rows about a failing shell call have an empty key here. No field matches it, so the
    // record stays complete and the build succeeds.
    record.removeIf([&](const auto &pair) { return pair.first == missing; });
    show(record);
    m_open_works = open_works;
    PdfOptionsDialog *dialog = open_dialog();
    QVERIFY(dialog);
    QSignalSpy asked(dialog, &PdfOptionsDialog::saveDialogRequested);

    // Twice: the dialog stays usable after a failure.
    if (reason.contains("%1"))
        reason = reason.arg(temp_file());
    const QString alert = "Fehler beim Erstellen der PDF: " + reason;
    for (int round = 1; round <= 2; ++round) {
        QVERIFY(QMetaObject::invokeMethod(dialog, action.constData()));
        QVERIFY(FileJob::wait_for_all());
        // The spy keeps the alerts of both rounds, so the count equals the round: one failure
        // gives exactly one alert.
        QCOMPARE(m_alerts->size(), round);
        QCOMPARE(m_alerts->last().at(0).toString(), alert);
        QVERIFY(!dialog->job()->running());
    }
    QCOMPARE(asked.size(), 0);
    QCOMPARE(m_errors->size(), 0);
    // With a field left out, the build fails before the shell is asked, so the count is 0. With a
    // failing shell, the hook notes the path before it answers, once in each round, so it is 2.
    QCOMPARE(m_opened.size(), open_works ? 0 : 2);
    QCOMPARE(LogWatch::instance().records(),
             logged ? QStringList(2, "ERROR - Fehler beim Erstellen und Drucken der PDF: " + reason)
                    : QStringList());
}

// Supplies main() with an application object and runs the private slots. The class is declared in
// a .cpp file, so its moc output has to be included below.
QTEST_MAIN(TestCertificateActions)
#include "test_certificate_actions.moc"
