// The certificate PDF's failures: a failed build and a bad template keep the
// former file, a file that cannot be replaced, and the build off the main
// thread.

#include "certificate_fixture.h"

// Makes certificate::build_certificate_pdf() fail at different stages and checks the text of the
// certificate::Error as well as what is left in the temporary folder. The tests on data and
// templates first put a known text in place of bescheinigung.pdf and expect it back unchanged,
// which shows that the former file is given up only for a complete new one. The last test runs a
// successful build on a worker thread.
class TestCertificateFailures : public QObject, public CertificateFixture {
    Q_OBJECT

private slots:
    void initTestCase() { CertificateFixture::initTestCase(); }
    void init() { CertificateFixture::init(); }
    void cleanup() { CertificateFixture::cleanup(); }
    void failed_build_keeps_the_former_file_data();
    void failed_build_keeps_the_former_file();
    void bad_template_fails_data();
    void bad_template_fails();
    void file_that_cannot_be_replaced();
    void builds_off_the_main_thread();
};

void TestCertificateFailures::failed_build_keeps_the_former_file_data()
{
    QTest::addColumn<QString>("missing");  // the record's key left out
    QTest::addColumn<QStringList>("codes");
    QTest::addColumn<QString>("reason");
    // One row per required field, each with two valid codes, so the missing field is the only
    // cause of failure.
    for (const char *key : {"Anrede", "Vorname", "Nachname", "Strasse", "Hausnummer", "Postleitzahl", "Ort"})
        QTest::addRow("no %s", key) << key << QStringList{kCode1, kCode2}
                                    << QString("Im Datensatz fehlt das Feld „%1“").arg(key);
    // A QR code holds at most 2953 bytes, so 3000 characters cannot fit. The first code is valid,
    // which makes the build fail on its second page, with work already done.
    QTest::newRow("second code too long for a QR image")
            << "" << QStringList{kCode1, QString(3000, 'x')} << "lässt sich nicht als QR-Bild darstellen";
}

void TestCertificateFailures::failed_build_keeps_the_former_file()
{
    QFETCH(QString, missing);
    QFETCH(QStringList, codes);
    QFETCH(QString, reason);
    const QDir temp(QDir::tempPath());
    // Plain text no build could produce, so any write to the file would show in the comparison
    // below.
    write_bytes(temp.filePath("bescheinigung.pdf"), "the former certificate");
    certificate::Record record = resident();
    record.removeIf([&](const auto &pair) { return pair.first == missing; });

    try {
        certificate::build_certificate_pdf(Layout::Print, codes, record, "Börge", "Öztürk", kDate);
        // Reached only if nothing was thrown; without it a build that succeeds would pass
        // unnoticed up to the file check.
        QFAIL("the build did not fail");
    } catch (const certificate::Error &e) {
        QVERIFY2(e.text().contains(reason), qPrintable(e.text()));
    }
    QCOMPARE(read_bytes(temp.filePath("bescheinigung.pdf")), QByteArray("the former certificate"));
    // The first page's image came before its overlay.
    QVERIFY(same_qr(temp.filePath("qr_0.png"), kCode1));
    // The unfinished file has to be cleared away after the failure as well.
    QCOMPARE(temp.entryList(QDir::Files).filter(".part"), QStringList());
}

void TestCertificateFailures::bad_template_fails_data()
{
    QTest::addColumn<Layout>("layout");
    QTest::addColumn<QByteArray>("content");  // none: no file
    QTest::addColumn<QString>("reason");
    // The %1 is filled in by the test, as the folder is known only there. A null content means
    // that no template is written.
    QTest::newRow("print template missing") << Layout::Print << QByteArray()
                                            << "Die Vorlage %1/res/templates/pdf_ohne_kopfbogen.pdf fehlt";
    QTest::newRow("letterhead template missing") << Layout::Letterhead << QByteArray()
                                                 << "Die Vorlage %1/res/templates/pdf_mit_kopfbogen.pdf fehlt";
    QTest::newRow("template no PDF")
            << Layout::Print << QByteArray("no PDF at all\n")
            << "Die Vorlage %1/res/templates/pdf_ohne_kopfbogen.pdf kann nicht gelesen werden: ";
}

void TestCertificateFailures::bad_template_fails()
{
    QFETCH(Layout, layout);
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);
    QDir().mkpath(m_dir->file("own/res/templates"));
    // mid(6) cuts the first six characters of the template's path; what remains must be the part
    // below res/, such as templates/pdf_ohne_kopfbogen.pdf, to land in the own folder.
    if (!content.isNull())
        write_bytes(m_dir->file("own/res/") + certificate::template_path(layout).mid(6), content);
    // The templates are looked up under the working directory, so this switch makes the build see
    // the own res/ in place of the built one.
    QDir::setCurrent(m_dir->file("own"));
    write_bytes(QDir(QDir::tempPath()).filePath("bescheinigung.pdf"), "the former certificate");
    try {
        certificate::build_certificate_pdf(layout, {kCode1}, resident(), "Börge", "Öztürk", kDate);
        QFAIL("the build did not fail");
    } catch (const certificate::Error &e) {
        // currentPath() rather than m_dir's path, since the two can be spelled differently where a
        // link leads to the folder.
        QVERIFY2(e.text().startsWith(reason.arg(QDir::currentPath())), qPrintable(e.text()));
    }
    QCOMPARE(read_bytes(QDir(QDir::tempPath()).filePath("bescheinigung.pdf")), QByteArray("the former certificate"));
}

void TestCertificateFailures::file_that_cannot_be_replaced()
{
    // A folder in the file's place: the rename fails, as for a file another
    // program holds open on Windows.
    const QDir temp(QDir::tempPath());
    // The inner folder keeps the outer one from being empty, so it cannot simply be removed to
    // make room.
    QVERIFY(temp.mkpath("bescheinigung.pdf/inside"));
    try {
        certificate::build_certificate_pdf(Layout::Print, {kCode1}, resident(), "Börge", "Öztürk", kDate);
        QFAIL("the build did not fail");
    } catch (const certificate::Error &e) {
        QVERIFY2(e.text().startsWith(QString("Die Bescheinigung %1 kann nicht ersetzt werden; ist sie noch in einem "
                                             "anderen Programm geöffnet?")
                                             .arg(temp.filePath("bescheinigung.pdf"))),
                 qPrintable(e.text()));
    }
    QVERIFY(QFileInfo(temp.filePath("bescheinigung.pdf/inside")).isDir());
    // An exact list: the code's image stays, but no partial PDF does.
    QCOMPARE(temp.entryList(QDir::Files), QStringList{"qr_0.png"});
}

void TestCertificateFailures::builds_off_the_main_thread()
{
    // No widget and no QML: a worker thread builds it as the main one does.
    QString pdf;
    // The thread writes into the local string by reference. That holds because wait() returns only
    // after the thread has ended, and nothing reads the string before.
    std::unique_ptr<QThread> worker(QThread::create([&] { pdf = build(Layout::Letterhead, {kCode2}); }));
    worker->start();
    QVERIFY(worker->wait());
    QVERIFY(!pdf.isEmpty());
    // The letterhead's texts sit 3 pt lower than the plain template's: the code at 433 - 3 = 430,
    // the name at 673 - 3 = 670.
    QCOMPARE(line_from(words(pdf, 1), 350, 430), kCode2);
    QCOMPARE(line_from(words(pdf, 1), 80, 670), QString("Jürgen-Änne Müßig"));
}

QTEST_MAIN(TestCertificateFailures)
#include "test_certificate_failures.moc"
