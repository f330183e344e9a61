// The data files with a writer killed, as real processes: at any moment of
// its rewrite, of the widening, and right after it emptied the file.
// Whatever happens, the file holds its old content or its new one, never less.

#include "crash_safety_fixture.h"

class TestCrashSafetyKills : public QObject, public CrashSafetyFixture {
    Q_OBJECT

private slots:
    void initTestCase() { CrashSafetyFixture::initTestCase(); }
    void init() { CrashSafetyFixture::init(); }
    void cleanup() { CrashSafetyFixture::cleanup(); }
    void killed_during_rewrites_data();
    void killed_during_rewrites();
    void killed_during_the_widening();
    void killed_right_after_the_file_was_emptied_data();
    void killed_right_after_the_file_was_emptied();
};

void TestCrashSafetyKills::killed_during_rewrites_data()
{
    QTest::addColumn<QString>("loop");
    QTest::newRow("list rewrite after an edit") << "edit-loop";
    QTest::newRow("details save") << "details-loop";
}

// A writer rewriting a 2 MB register without pause, killed at random moments
// of one turn: the next operation finds the one content or the other, to the
// byte. How long a turn takes depends on the machine's load, so it is measured
// for every writer, and the kills go on until some fell into a rewrite.
void TestCrashSafetyKills::killed_during_rewrites()
{
    QFETCH(QString, loop);
    const QByteArray a = register_with("A", 20000), b = register_with("Bernadette", 20000);
    write_bytes(db(), a);

    int torn_seen = 0;  // kills that left a rewrite cut off
    int kills = 0;
    constexpr int kEnoughTorn = 5, kLeastKills = 30, kMostKills = 300;
    for (; kills < kLeastKills || (torn_seen < kEnoughTorn && kills < kMostKills); ++kills) {
        QProcess writer;
        writer.start(tool(), {loop, db(), kUuid});
        QVERIFY(writer.waitForReadyRead(20000));
        QCOMPARE(writer.readLine().trimmed(), QByteArray("ready"));
        QElapsedTimer turn;
        turn.start();
        QVERIFY(writer.canReadLine() || writer.waitForReadyRead(20000));
        QCOMPARE(writer.readLine().trimmed(), QByteArray("turn"));
        const qint64 turn_us = std::max<qint64>(turn.nsecsElapsed() / 1000, 1000);
        QThread::usleep(QRandomGenerator::global()->bounded(quint32(turn_us)));
        writer.kill();
        QVERIFY(writer.waitForFinished(20000));

        const QByteArray after_kill = read_bytes(db());
        if (journal::exists(db()) || (after_kill != a && after_kill != b))
            ++torn_seen;
        try {
            database_file::load(db());  // the next operation
        } catch (const std::exception &e) {
            QFAIL(e.what());
        }
        const QByteArray now = read_bytes(db());
        QVERIFY2(now == a || now == b, qPrintable(QStringLiteral("kill %1: %2 bytes").arg(kills).arg(now.size())));
        QVERIFY(!journal::exists(db()));
    }
    qInfo("%d of %d kills cut a rewrite off", torn_seen, kills);
    QVERIFY2(torn_seen > 0, "no kill fell into a rewrite; the test proves nothing");
}

// The widening at start, killed at random moments of its one run.
void TestCrashSafetyKills::killed_during_the_widening()
{
    const QByteArray old = old_qr_codes(60000);
    const QByteArray widened = qr_code_file::widen(old);

    // How long a whole run takes, start-up included.
    write_bytes(qr(), old);
    QElapsedTimer timer;
    timer.start();
    QProcess first;
    first.start(tool(), {"widen", qr()});
    QVERIFY(first.waitForFinished(20000));
    const qint64 run_ms = std::max<qint64>(timer.elapsed(), 5);
    QCOMPARE(first.readAllStandardOutput().trimmed(), QByteArray("ok"));
    QCOMPARE(read_bytes(qr()), widened);

    int torn_seen = 0;
    constexpr int kKills = 30;
    for (int i = 0; i < kKills; ++i) {
        write_bytes(qr(), old);
        QProcess widening;
        widening.start(tool(), {"widen", qr()});
        QVERIFY(widening.waitForStarted(20000));
        QThread::usleep(QRandomGenerator::global()->bounded(quint32(run_ms * 1000)));
        widening.kill();
        QVERIFY(widening.waitForFinished(20000));

        const QByteArray after_kill = read_bytes(qr());
        if (journal::exists(qr()) || (after_kill != old && after_kill != widened))
            ++torn_seen;
        try {
            qr_code_file::read(qr());  // the next operation
        } catch (const std::exception &e) {
            QFAIL(e.what());
        }
        const QByteArray now = read_bytes(qr());
        QVERIFY2(now == old || now == widened, qPrintable(QStringLiteral("kill %1: %2 bytes").arg(i).arg(now.size())));
        QVERIFY(!journal::exists(qr()));
    }
    qInfo("%d of %d kills cut the widening off", torn_seen, kKills);
}

void TestCrashSafetyKills::killed_right_after_the_file_was_emptied_data()
{
    QTest::addColumn<QStringList>("arguments");  // %1: the file
    QTest::addColumn<bool>("on_register");
    QTest::newRow("list rewrite") << QStringList{"edit", "%1", kUuid, "Bernadette"} << true;
    QTest::newRow("details save") << QStringList{"details", "%1", kUuid, "Bernadette"} << true;
    QTest::newRow("widening") << QStringList{"widen", "%1"} << false;
    QTest::newRow("picker save") << QStringList{"picker", "%1", "c7", "Bernadette"} << false;
    QTest::newRow("status rewrite") << QStringList{"status", "%1", "c7"} << false;
}

void TestCrashSafetyKills::killed_right_after_the_file_was_emptied()
{
#ifdef Q_OS_LINUX
    QFETCH(QStringList, arguments);
    QFETCH(bool, on_register);
    const QString path = on_register ? db() : qr();
    const QByteArray old = on_register ? register_with("A", 200)
                           : arguments[0] == "widen" ? old_qr_codes(200)
                                                     : qr_code_file::widen(old_qr_codes(200));
    write_bytes(path, old);
    arguments.replaceInStrings("%1", path);

    QVERIFY(kill_after_truncate(tool(), arguments));
    QCOMPARE(read_bytes(path), QByteArray());  // killed with the file empty
    QVERIFY(journal::exists(path));

    if (on_register) {
        // A reader under a shared lock reads what the journal keeps.
        QCOMPARE(database_file::value_of(database_file::find_record(path, kUuid), "Vorname").toString(), QString("A"));
        database_file::load(path);
    } else {
        QCOMPARE(qr_code_file::rows_after_header(path).row_count(), 200);
        qr_code_file::read(path);
    }
    QCOMPARE(read_bytes(path), old);
    QVERIFY(!journal::exists(path));
#else
    QSKIP("needs ptrace");
#endif
}

QTEST_GUILESS_MAIN(TestCrashSafetyKills)
#include "test_crash_safety_kills.moc"
