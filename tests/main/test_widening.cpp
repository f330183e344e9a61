/*
 * Runs update_qrcodes_csv_structure() against real files in a scratch folder and compares what is
 * left on disk and what was logged. Each test prepares its folder, marks the log and calls
 * run_widening(), which returns after the background file jobs are done, so the results can be
 * read straight away. The cases cover a widened file, unreadable content, a folder in the file's
 * place, a missing file and a file locked by another process.
 */
#include "core/app_config.h"
#include "main/login_app.h"
#include "core/locked_file.h"
#include "support/log_watch.h"
#include "support/scratch_dir.h"

#include <QProcess>
#include <QTest>

using namespace std::chrono_literals;

class TestWidening : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        LogWatch::instance();
        // The locked-file test has to sit this wait out before the error it expects is logged.
        LockedFile::set_lock_wait(300ms);
    }
    void cleanup() { SharedScreenManager::instance()->clear(); }
    void file_outcomes_data();
    void file_outcomes();
    void missing_file_only_says_so();
    void file_locked_by_another_process_stays_untouched();

private:
    // The app object stays alive until the jobs have finished. A failing QVERIFY in here leaves
    // only this helper: the failure is recorded, but the calling test runs on.
    void run_widening()
    {
        LoginApp app(LoginApp::Options{500ms, "http://127.0.0.1:9"});
        app.update_qrcodes_csv_structure();
        QVERIFY(FileJob::wait_for_all());
    }
};

void TestWidening::file_outcomes_data()
{
    QTest::addColumn<QByteArray>("content");  // null: the path is a folder
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<QString>("log");

    // Both lines hold four semicolons, so both gain a sixth field: the header its name, the row an
    // empty one. The rewritten lines end in LF even though they came with CR LF. An empty log
    // column means that no record may appear.
    QTest::newRow("old file") << QByteArray("UUID;a;b;UseDate;Status\r\n1;2;3;4;5\r\n")
                              << QByteArray("UUID;a;b;UseDate;Status;Abholer\n1;2;3;4;5;\n") << QString();
    QTest::newRow("empty file") << QByteArray("") << QByteArray("")
                                << "ERROR - Fehler beim Aktualisieren der CSV-Struktur: Die Datei ist leer und hat keine Kopfzeile";
    QTest::newRow("not UTF-8") << QByteArray("UUID;a;b;UseDate;Status\n1;2;3;4;g\xfcltig\n")
                               << QByteArray("UUID;a;b;UseDate;Status\n1;2;3;4;g\xfcltig\n")
                               << "ERROR - Fehler beim Aktualisieren der CSV-Struktur: %1: Die Datei ist nicht im Format UTF-8 "
                                  "gespeichert.";
    // A default-constructed QByteArray is null, which makes file_outcomes() create a folder
    // instead of a file and skip the comparison of the bytes afterwards.
    QTest::newRow("a folder") << QByteArray() << QByteArray() << "ERROR - Fehler beim Aktualisieren der CSV-Struktur: ";
}

void TestWidening::file_outcomes()
{
    QFETCH(QByteArray, content);
    QFETCH(QByteArray, expected);
    QFETCH(QString, log);
    ScratchDir dir;
    app_config::write_defaults_if_missing();
    IniFile config = app_config::read();
    config.set("DATABASE", "path_qrcodes", dir.file("qrcodes.csv"));
    app_config::write(config);
    if (content.isNull())
        QVERIFY(QDir(dir.path()).mkdir("qrcodes.csv"));
    else
        write_bytes(dir.file("qrcodes.csv"), content);
    LogWatch::instance().mark();

    run_widening();

    const QStringList records = LogWatch::instance().records();
    if (log.isEmpty()) {
        QCOMPARE(records, QStringList());
    } else {
        QCOMPARE(records.size(), 1);
        // The scratch path is known only at run time, so %1 in the table stands for it. Comparing
        // the start leaves room for a reason that the system words itself.
        QVERIFY2(records[0].startsWith(QString(log).replace("%1", dir.file("qrcodes.csv"))), qPrintable(records[0]));
    }
    if (!content.isNull())
        QCOMPARE(read_bytes(dir.file("qrcodes.csv")), expected);
}

void TestWidening::missing_file_only_says_so()
{
    ScratchDir dir;  // no config.ini either: the widening writes the defaults
    LogWatch::instance().mark();
    run_widening();
    QCOMPARE(LogWatch::instance().records(), QStringList());
    // A missing QR code file is no error for the log, yet the run must leave a config that reads
    // back equal to the defaults.
    QCOMPARE(app_config::read().serialize(), app_config::defaults().serialize());
}

void TestWidening::file_locked_by_another_process_stays_untouched()
{
    ScratchDir dir;
    write_bytes(dir.file("config.ini"), "[API]\nurl = x\n[PROXY]\nhttp = \nhttps = \n[DATABASE]\npath_qrcodes = qrcodes.csv\n");
    const QByteArray old = "UUID;a;b;UseDate;Status\r\n1;2;3;4;5\r\n";
    write_bytes(dir.file("qrcodes.csv"), old);

    QProcess holder;
    holder.start(LOCK_HOLDER, {dir.file("qrcodes.csv"), "exclusive"});
    // The run may start only after the helper has reported its lock; otherwise the widening could
    // reach the file first and succeed.
    QVERIFY(holder.waitForReadyRead(10000));
    QCOMPARE(holder.readLine().trimmed(), QByteArray("locked"));

    LogWatch::instance().mark();
    run_widening();
    QCOMPARE(LogWatch::instance().records(), QStringList{"ERROR - Fehler beim Sperren der Datei."});
    QCOMPARE(read_bytes(dir.file("qrcodes.csv")), old);

    // Closing its input tells the helper to end. Waiting for the process to finish makes sure the
    // lock is gone before the second run, which then widens the file the first run had to leave
    // alone.
    holder.closeWriteChannel();
    QVERIFY(holder.waitForFinished(10000));
    run_widening();
    QCOMPARE(read_bytes(dir.file("qrcodes.csv")), QByteArray("UUID;a;b;UseDate;Status;Abholer\n1;2;3;4;5;\n"));
}

QTEST_MAIN(TestWidening)
#include "test_widening.moc"
