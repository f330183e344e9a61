/*
 * Checks the process log: an existing file is kept, errors are appended with a time stamp, lower
 * levels are dropped, and the first setup decides the file. The cases share one directory and one
 * log, so they rely on the order of their declaration: the comparison of the full content has to
 * run before the case that appends another record.
 */
#include "core/error_log.h"
#include "support/scratch_dir.h"

#include <QRegularExpression>
#include <QTest>

// The log is set up once per process, so this file's cases share one log.
class TestErrorLog : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void create_keeps_an_existing_log();
    void records_are_appended_in_the_log_format();
    void only_the_first_setup_counts();
    void cleanupTestCase() { delete m_dir; }

private:
    ScratchDir *m_dir = nullptr;
};

void TestErrorLog::initTestCase()
{
    // On the heap because the log's directory must outlive this slot; cleanupTestCase deletes it.
    m_dir = new ScratchDir;
    write_bytes(m_dir->file("log.txt"), "earlier line\n");
    QVERIFY(error_log::create_if_missing());
    error_log::error("not yet set up");  // goes nowhere
    error_log::setup();
}

void TestErrorLog::create_keeps_an_existing_log()
{
    QVERIFY(error_log::create_if_missing());
    QCOMPARE(read_bytes(m_dir->file("log.txt")), QByteArray("earlier line\n"));

    // create_if_missing takes no path and follows the newer directory, where it makes an empty
    // log.
    ScratchDir other;
    QVERIFY(error_log::create_if_missing());
    QVERIFY(QFile::exists(other.file("log.txt")));
    QCOMPARE(QFileInfo(other.file("log.txt")).size(), 0);
}

void TestErrorLog::records_are_appended_in_the_log_format()
{
    error_log::error("Fehler beim Speichern der Einstellungen: %s", "Zugriff verweigert");
    error_log::warning("below error");
    error_log::info("below error");
    error_log::error("Antwort:\n<html>\n</html>");

    const QString text = QString::fromUtf8(read_bytes(m_dir->file("log.txt")));
    // Anchored at both ends, so a trace of the early error, the warning or the info would fail the
    // match.
    const QRegularExpression record(
        "^earlier line\n"
        "\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d - ERROR - Fehler beim Speichern der Einstellungen: Zugriff verweigert\n"
        "\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d - ERROR - Antwort:\n<html>\n</html>\n$");
    QVERIFY2(record.match(text).hasMatch(), qPrintable(text));
}

void TestErrorLog::only_the_first_setup_counts()
{
    ScratchDir other;
    error_log::setup("other.txt");
    error_log::error("still the first log");
    QVERIFY(!QFile::exists(other.file("other.txt")));
    QVERIFY(read_bytes(m_dir->file("log.txt")).endsWith("ERROR - still the first log\n"));
}

QTEST_GUILESS_MAIN(TestErrorLog)
#include "test_error_log.moc"
