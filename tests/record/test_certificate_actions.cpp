// The three actions of "PDF Optionen" without a window, against real files,
// real PDFs (read back with pdftotext) and a temporary folder with blanks in
// its path: open, save and print, and the failed action that keeps the dialog.

#include "certificate_actions_fixture.h"

// Opens a PdfOptionsDialog through the fixture, calls its methods directly, waits for the
// background job and then compares what was built, opened, reported and logged. Printing and
// mailing need one call, while saving takes two steps: save_pdf() builds the file and emits
// saveDialogRequested, then save_to() moves it or cancel_save() drops the request.
// FileJob::wait_for_all() has to stand between starting a job and checking its result. m_opened
// collects what was to be opened, and m_open_works sets whether opening succeeds.
class TestCertificateActions : public QObject, public CertificateActionsFixture {
    Q_OBJECT

private slots:
    // Qt Test finds these three by name among the test object's slots, so the fixture's plain
    // methods are forwarded; without the forwarders they would not be run.
    void initTestCase() { CertificateActionsFixture::initTestCase(); }
    void init() { CertificateActionsFixture::init(); }
    void cleanup() { CertificateActionsFixture::cleanup(); }
    void action_opens_the_built_file_data();
    void action_opens_the_built_file();
    void save_moves_the_file_data();
    void save_moves_the_file();
    void save_cancelled_keeps_the_file();
    void save_that_cannot_be_written();
    void print_then_save_builds_twice();
    void failed_action_keeps_the_dialog_data();
    void failed_action_keeps_the_dialog();
};

void TestCertificateActions::action_opens_the_built_file_data()
{
    QTest::addColumn<QByteArray>("action");
    QTest::addColumn<QString>("prefix");  // before the file's path
    QTest::addColumn<QString>("layout");
    // The prefix is joined to the path as it stands: an empty one expects the bare path, the mail
    // row expects "mailto:?attach=" followed directly by the path.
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
    // Ticked in reverse on purpose: the codes are expected below as 0, then 2, both on the console
    // and on the pages.
    PdfOptionsDialog *dialog = open_dialog({2, 0});
    QVERIFY(dialog);

    // Has to exist before the action starts, or the line with the codes could be printed
    // uncaptured.
    StdoutCapture console;
    // Called by name because the row chooses the action; a name the dialog does not know makes
    // invokeMethod return false and fails here.
    QVERIFY(QMetaObject::invokeMethod(dialog, action.constData()));
    QVERIFY(dialog->job()->running());  // built in the background
    // Only meaningful before the wait: nothing may be opened while the file is still being built.
    QCOMPARE(m_opened, QStringList());
    QVERIFY(FileJob::wait_for_all());

    // Two codes give one line, a bracketed list with each code in single quotes, so a second build
    // would show up as a second line.
    QCOMPARE(code_lines(console), QStringList{QString("['%1', '%2']").arg(annas_code(0), annas_code(2))});
    // The absolute path as it is: its blanks neither encoded nor quoted.
    QVERIFY(temp_file().contains(' '));
    QVERIFY(QDir::isAbsolutePath(temp_file()));
    QCOMPARE(m_opened, QStringList{prefix + temp_file()});
    QCOMPARE(layout_of(temp_file()), layout);
    QCOMPARE(codes_on_pages(temp_file()), (QStringList{annas_code(0), annas_code(2)}));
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
    // "Anna" becomes "Anna.pdf", while "Anna.PDF" below keeps its name: the suffix is added only
    // where none is there, whatever its case.
    QTest::newRow("file URL without suffix") << true << "Anna" << "Anna.pdf" << false << false;
    QTest::newRow("plain path without suffix") << false << "Anna" << "Anna.pdf" << false << false;
    QTest::newRow("upper-case suffix kept") << false << "Anna.PDF" << "Anna.PDF" << false << false;
    QTest::newRow("existing file replaced") << true << "Anna.pdf" << "Anna.pdf" << true << false;
    QTest::newRow("another drive: copied, then removed") << true << "Anna.pdf" << "Anna.pdf" << false << true;
    QTest::newRow("another drive, existing file replaced") << false << "Anna" << "Anna.pdf" << true << true;
}

// Saves in two steps, first the build in the temporary folder, then the move to the answered name,
// and checks both places after each.
void TestCertificateActions::save_moves_the_file()
{
    QFETCH(bool, url);
    QFETCH(QString, typed);
    QFETCH(QString, saved);
    QFETCH(bool, existing);
    QFETCH(bool, other_drive);

    // Declared outside the block so that the folder lasts until the final checks; it is removed on
    // every way out, a skip or a failed check included.
    std::unique_ptr<QTemporaryDir> drive;
    QString folder = m_dir->file("Ziel Ordner");
    if (other_drive) {
        // A memory file system: a rename from the temporary folder is refused.
        drive = std::make_unique<QTemporaryDir>("/dev/shm/zertifikat-XXXXXX");
        // Equal device numbers would mean one file system, where a plain rename works and the row
        // would not reach the copying; it is skipped then, as it is where /dev/shm cannot be used.
        struct stat here = {}, there = {};
        if (!drive->isValid() || ::stat(QFile::encodeName(drive->path()), &there) != 0
            || ::stat(QFile::encodeName(m_temp->path()), &here) != 0 || here.st_dev == there.st_dev)
            QSKIP("no second file system to save to");
        folder = drive->path();
    }
    QVERIFY(QDir().mkpath(folder));
    // The target carries the name expected in the end, the answer further down the name as typed:
    // "Anna" is sent, "Anna.pdf" is looked for.
    const QString target = QDir(folder).filePath(saved);
    if (existing)
        write_bytes(target, "an older certificate");

    show();
    PdfOptionsDialog *dialog = open_dialog();
    QVERIFY(dialog);
    // Connected before save_pdf(), since a spy records only the signals emitted after its
    // creation.
    QSignalSpy asked(dialog, &PdfOptionsDialog::saveDialogRequested);
    dialog->save_pdf();
    QVERIFY(FileJob::wait_for_all());
    QCOMPARE(asked.size(), 1);
    QCOMPARE(m_opened, QStringList());
    // The finished file stays in the temporary folder until the answer comes.
    QVERIFY(QFile::exists(temp_file()));

    const QString chosen = QDir(folder).filePath(typed);
    dialog->save_to(url ? QUrl::fromLocalFile(chosen).toString() : chosen);
    QVERIFY(FileJob::wait_for_all());

    QCOMPARE(m_alerts->size(), 0);
    QVERIFY(!QFile::exists(temp_file()));
    // The list must match exactly: with "Anna" typed, a bare "Anna" left beside "Anna.pdf" fails
    // the test.
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{saved});
    // The older content does not begin with "%PDF-", so this also proves the replacement.
    QVERIFY(read_bytes(target).startsWith("%PDF-"));
    QCOMPARE(layout_of(target), QString("letterhead"));
    QCOMPARE(codes_on_pages(target), QStringList{annas_code(0)});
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
    // Read before the cancelling, to compare the content afterwards and not just the file's
    // existence.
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
    // The name already ends in .pdf, so it is used unchanged and meets the folder made above.
    dialog->save_to(m_dir->file("Anna.pdf"));
    QVERIFY(FileJob::wait_for_all());

    QCOMPARE(m_alerts->size(), 1);
    const QString alert = m_alerts->at(0).at(0).toString();
    // Only the start is compared; the cause after the last colon is left open.
    QVERIFY2(alert.startsWith(QString("Fehler beim Erstellen der PDF: Die Bescheinigung kann nicht unter %1 "
                                      "gespeichert werden: ")
                                      .arg(m_dir->file("Anna.pdf"))),
             qPrintable(alert));
    // A failed move must not cost the user the certificate: the built file is still there, and the
    // folder in its way is untouched.
    QVERIFY(QFile::exists(temp_file()));
    QVERIFY(QFileInfo(m_dir->file("Anna.pdf/inside")).isDir());
    QCOMPARE(QDir(m_dir->file("Anna.pdf")).entryList(QDir::Files), QStringList());
    QVERIFY(!dialog->job()->running());
}

// Printing uses the plain template and saving the letterhead, so the printed file cannot be reused
// for saving.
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

    dialog->save_pdf();
    QVERIFY(FileJob::wait_for_all());
    dialog->save_to(m_dir->file("Anna.pdf"));
    QVERIFY(FileJob::wait_for_all());
    // The capture spans both actions: two equal lines for code 1 stand for two builds.
    QCOMPARE(code_lines(console), QStringList(2, QString("['%1']").arg(annas_code(1))));
    QCOMPARE(layout_of(m_dir->file("Anna.pdf")), QString("letterhead"));
    QCOMPARE(m_opened.size(), 1);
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
    // The %1 stays in the text because Qt Test calls this function before init(); the test puts in
    // temp_file() later.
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
    // An empty key name is meant to match nothing, which leaves the record whole for the rows
    // where only the opening fails.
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
    // The alerts add up over the rounds, 1 after the first and 2 after the second, so each failure
    // is reported exactly once.
    for (int round = 1; round <= 2; ++round) {
        QVERIFY(QMetaObject::invokeMethod(dialog, action.constData()));
        QVERIFY(FileJob::wait_for_all());
        QCOMPARE(m_alerts->size(), round);
        QCOMPARE(m_alerts->last().at(0).toString(), alert);
        QVERIFY(!dialog->job()->running());
    }
    // Matters for the save row: a build that failed must not ask for a file name.
    QCOMPARE(asked.size(), 0);
    QCOMPARE(m_errors->size(), 0);
    // Refused attempts are recorded too: two rounds without a viewer give 2 entries, while a
    // missing "Ort" stops the action before opening and gives 0.
    QCOMPARE(m_opened.size(), open_works ? 0 : 2);
    // Only the rows for printing expect a log record, one per round; mail and save failures show
    // the alert alone.
    QCOMPARE(LogWatch::instance().records(),
             logged ? QStringList(2, "ERROR - Fehler beim Erstellen und Drucken der PDF: " + reason)
                    : QStringList());
}

QTEST_MAIN(TestCertificateActions)
#include "test_certificate_actions.moc"
