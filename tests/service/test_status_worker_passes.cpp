// The QR status worker from one pass to the next: the updating flag, a moved
// update time, the next pass reading the file path afresh, and a row another
// writer appends while a pass waits for an answer.

#include "status_worker_fixture.h"

class TestStatusWorkerPasses : public QObject, public StatusWorkerFixture {
    Q_OBJECT

private slots:
    void initTestCase() { StatusWorkerFixture::initTestCase(); }
    void init() { StatusWorkerFixture::init(); }
    void cleanup() { StatusWorkerFixture::cleanup(); }
    void updating_only_while_a_pass_runs();
    void moved_updated_at_is_taken_at_the_next_pass();
    void next_pass_reads_the_file_path_afresh_and_keeps_address_and_token();
    void row_appended_during_a_pass_survives();
};

void TestStatusWorkerPasses::updating_only_while_a_pass_runs()
{
    // B's answer is held back until the stand-in stops.
    write_bytes(qr_file(), kHeader + row(kA) + row(kB));
    QVERIFY(m_service->mark_used(kA.toStdString()));
    const QByteArray expected = with_server_dates(kHeader + row(kA, "{A}", "verwendet") + row(kB));
    m_service->script("GET", find_path(kB),
                      {200, attributes(R"("Status":"verwendet","updatedAt":"x")").toStdString(), "application/json",
                       600000});
    QVERIFY(!service::is_updating());

    start_worker(kOnce, 1);
    // Once B has been asked, A's answer is in and the pass is stuck on B, which makes the two
    // checks below independent of timing.
    QTRY_COMPARE_WITH_TIMEOUT(asked(), QStringList({kA, kB}), 20000);
    QVERIFY(service::is_updating());
    QCOMPARE(m_passes.load(), 0);

    // Stopping breaks off the held-back answer: B's lookup fails, its row stays as it was and one
    // error is logged, but A's update is still written.
    m_service->stop();
    QVERIFY(worker_ended());
    QCOMPARE(m_passes.load(), 1);
    QVERIFY(!service::is_updating());
    QCOMPARE(read_bytes(qr_file()), expected);
    compare_log({"ERROR - Fehler beim Abrufen der aktualisierten Daten für " + kB + ": …"});
}

void TestStatusWorkerPasses::moved_updated_at_is_taken_at_the_next_pass()
{
    write_bytes(qr_file(), kHeader + row(kA) + row(kB));
    QVERIFY(m_service->mark_used(kA.toStdString()));
    const QByteArray first = with_server_dates(kHeader + row(kA, "{A}", "verwendet") + row(kB));
    QByteArray after_first;
    // Capturing by reference works because worker_ended() joins the thread before the test reads
    // after_first or leaves the function.
    start_worker(kShort, 2, [&](int pass) {
        if (pass != 1)
            return;
        after_first = read_bytes(qr_file());
        // Used again a little later: its updatedAt moves on.
        QThread::msleep(5);
        // The result goes unchecked, as a test macro must not fail on this thread.
        m_service->mark_used(kA.toStdString());
    });
    QVERIFY(worker_ended());
    // A is looked up again although its row already says "verwendet"; without that the later date
    // would never arrive.
    QCOMPARE(asked(), QStringList({kA, kB, kA, kB}));

    QCOMPARE(after_first, first);
    // The same text as for the first pass, but {A} now yields the later updatedAt. The next check
    // makes sure the two really differ.
    const QByteArray second = with_server_dates(kHeader + row(kA, "{A}", "verwendet") + row(kB));
    QVERIFY(second != first);
    QCOMPARE(read_bytes(qr_file()), second);
    compare_log({});
}

void TestStatusWorkerPasses::next_pass_reads_the_file_path_afresh_and_keeps_address_and_token()
{
    const QString old_file = m_dir->file("alt.csv");
    const QString new_file = m_dir->file("neu.csv");
    const QString url = standin_session::url(*m_service);
    write_bytes(m_dir->file("config.ini"), config_for(url, "alt.csv"));
    write_bytes(old_file, kHeader + row(kA) + row(kB));
    // The rows stand in another order than in alt.csv, so the order of the lookups tells which
    // file a pass has read.
    write_bytes(new_file, kHeader + row(kB) + row(kA) + row(kC));
    QVERIFY(m_service->mark_used(kA.toStdString()));

    QByteArray old_after_first;
    start_worker(kShort, 2, [&](int pass) {
        if (pass != 1)
            return;
        old_after_first = read_bytes(old_file);
        // A new file, and an address and token the worker must not take up.
        put(m_dir->file("config.ini"), config_for("http://127.0.0.1:1", "neu.csv"));
        put(m_dir->file("token.txt"), "ungültig");
        // B becomes used only after the first pass. It must show up in neu.csv, while alt.csv
        // keeps it as "gültig".
        m_service->mark_used(kB.toStdString());
    });
    QVERIFY(worker_ended());

    const QStringList codes = asked();
    const QByteArray expected_old = with_server_dates(kHeader + row(kA, "{A}", "verwendet") + row(kB));
    const QByteArray expected_new =
            with_server_dates(kHeader + row(kB, "{B}", "verwendet") + row(kA, "{A}", "verwendet") + row(kC));
    QCOMPARE(old_after_first, expected_old);
    QCOMPARE(read_bytes(old_file), expected_old);
    QCOMPARE(read_bytes(new_file), expected_new);
    QCOMPARE(codes, QStringList({kA, kB, kB, kA, kC}));
    compare_log({});
}

void TestStatusWorkerPasses::row_appended_during_a_pass_survives()
{
    write_bytes(qr_file(), kHeader + row(kA) + row(kB));
    QVERIFY(m_service->mark_used(kA.toStdString()));
    const QByteArray expected = with_server_dates(kHeader + row(kA, "{A}", "verwendet") + row(kB) + row(kC));
    // B's row stays the same whether this answer arrives or fails, so the only changes expected
    // are A's update and the new row.
    m_service->script("GET", find_path(kB),
                      {200, attributes(R"("Status":"gültig")").toStdString(), "application/json", 600000});

    start_worker(kOnce, 1);
    // The pass has read the file and waits for B's answer.
    QTRY_COMPARE_WITH_TIMEOUT(asked(), QStringList({kA, kB}), 20000);
    // C is appended after the pass has read the file. If the worker wrote back just the rows it
    // had read, C would be lost.
    qr_code_file::append_code(qr_file(), {kC, kOwner, "2024-07-29T08:15:30.123Z", kNoDate, "gültig",
                                          "Anwohner persönlich"});
    m_service->stop();
    QVERIFY(worker_ended());

    QCOMPARE(m_passes.load(), 1);
    QCOMPARE(read_bytes(qr_file()), expected);
}

QTEST_GUILESS_MAIN(TestStatusWorkerPasses)
#include "test_status_worker_passes.moc"
