// The record screen's manual status refresh against the stand-in: what it
// writes to the QR code file, its console lines and error dialogs, a lookup
// that times out, and a row appended meanwhile.

#include "status_refresh_fixture.h"

// Most cases are rows of one table: refresh_data() gives the token, the config, the file and the
// service's answers along with the expected file, dialogs, console lines and lookups, and
// refresh() puts them in place, runs once and compares. The table separates two kinds of trouble:
// a lookup that fails costs only its own row, while an answer or a setting that the refresh cannot
// use ends it with the file untouched. Two further tests need a lookup that is held open, one
// until the request times out and one until the service is stopped.
class TestStatusRefreshRows : public QObject, public StatusRefreshFixture {
    Q_OBJECT

private slots:
    void initTestCase() { StatusRefreshFixture::initTestCase(); }
    void init() { StatusRefreshFixture::init(); }
    void cleanup() { StatusRefreshFixture::cleanup(); }
    void refresh_data();
    void refresh();
    void timed_out_lookup_is_a_failed_row();
    void row_appended_meanwhile_survives();
};

void TestStatusRefreshRows::refresh_data()
{
    // Each row below gives its values in the order of these columns, and refresh() fetches them by
    // name.
    QTest::addColumn<QByteArray>("token");     // null: token.txt as signed in; "-": none
    QTest::addColumn<bool>("user");            // config.ini with [USER]
    QTest::addColumn<QByteArray>("file");      // null: there is none
    QTest::addColumn<QStringList>("used");     // marked used on the service
    QTest::addColumn<Replies>("replies");
    QTest::addColumn<QByteArray>("expected");  // null: still none
    QTest::addColumn<QList<QStringList>>("dialogs");  // the error dialogs, each by its lines
    QTest::addColumn<QStringList>("console");
    QTest::addColumn<QStringList>("asked");

    const QByteArray abc = kHeader + row(kA) + row(kB) + row(kC, "2024-07-30T09:00:00.000Z", "verwendet");
    const QStringList all{kA, kB, kC};
    // Two start and two end lines for a run that goes through. In general_console the error line
    // takes the place of one end line.
    const QStringList ok_console{kStart, kStart, kDone, kDone};
    const QStringList general_console{kStart, kStart, kGeneral, kDone};
    const QList<QStringList> general{{kGeneral}};
    // Left null on purpose: refresh() then keeps the token.txt of the sign-in. QByteArray("")
    // would overwrite it with an empty file.
    const QByteArray signed_in;

    // "{A}" stands for the date that the service gives A, filled in by with_server_dates(). C is
    // not marked used on the service, yet its row keeps "verwendet" and its date: the refresh does
    // not take a status back.
    QTest::newRow("a used code takes the server's updatedAt and Status, others stay")
            << signed_in << true << abc << QStringList{kA} << Replies{}
            << kHeader + row(kA, "{A}", "verwendet") + row(kB) + row(kC, "2024-07-30T09:00:00.000Z", "verwendet")
            << QList<QStringList>{} << ok_console << all;
    // The status is compared without regard to case but written as it came, so "VerWendet" lands
    // in the file. B's "abgelaufen" changes nothing, not even the date that came with it.
    QTest::newRow("Status as the server spells it; other states change nothing")
            << signed_in << true << abc << QStringList{}
            << Replies{{kA, {200, attributes(R"("Status":"VerWendet","updatedAt":"2024-08-01T10:00:00.000Z")")}},
                       {kB, {200, attributes(R"("Status":"abgelaufen","updatedAt":"2024-08-02T10:00:00.000Z")")}},
                       {kC, {200, attributes(R"("Status":"gültig")")}}}
            << kHeader + row(kA, "2024-08-01T10:00:00.000Z", "VerWendet") + row(kB)
                       + row(kC, "2024-07-30T09:00:00.000Z", "verwendet")
            << QList<QStringList>{} << ok_console << all;
    // The last argument of row() is its line end. The rewrite puts out every row afresh, so A's
    // line end changes too, though its status does not.
    QTest::newRow("LF line ends come back as CR LF, blank lines dropped")
            << signed_in << true
            << QByteArray("UUID;Besitzer;Ausgestellt;UseDate;Status;Abholer\n") + row(kA, kNoDate, "gültig", "\n")
                       + "\n" + row(kB, kNoDate, "gültig", "\n")
            << QStringList{kB} << Replies{} << kHeader + row(kA) + row(kB, "{B}", "verwendet")
            << QList<QStringList>{} << ok_console << QStringList{kA, kB};
    // Three ways to fail: kD, for which no answer is set up, a page that is not JSON despite its
    // 200, and a 500. The run goes on after each of them, so all four codes are asked and A is
    // still updated.
    QTest::newRow("three failed lookups in one dialog, the other rows refreshed")
            << signed_in << true << kHeader + row(kD) + row(kA) + row(kB) + row(kC) << QStringList{kA}
            << Replies{{kB, {200, "<html><body>Wartung</body></html>"}}, {kC, {500, R"({"error":"intern"})"}}}
            << kHeader + row(kD) + row(kA, "{A}", "verwendet") + row(kB) + row(kC)
            << QList<QStringList>{{failed(kD), failed(kB), failed(kC)}}
            << QStringList{kStart, kStart, failed(kD), failed(kB), failed(kC), kDone, kDone}
            << QStringList{kD, kA, kB, kC};
    // The lookup itself worked but cannot be used, and that stops the run at B: C is not asked,
    // and its mark on the service has no effect.
    QTest::newRow("an answer without Status ends the refresh, nothing written")
            << signed_in << true << abc << QStringList{kC} << Replies{{kB, {200, attributes(R"("updatedAt":"x")")}}}
            << abc << general << general_console << QStringList{kA, kB};
    // A was answered as used before B ended the run, yet its row stays as it was: the file is
    // written only after all the lookups.
    QTest::newRow("verwendet without updatedAt ends the refresh, nothing written")
            << signed_in << true << abc << QStringList{kA} << Replies{{kB, {200, attributes(R"("Status":"verwendet")")}}}
            << abc << general << general_console << QStringList{kA, kB};
    QTest::newRow("an answer without data ends the refresh")
            << signed_in << true << abc << QStringList{kA} << Replies{{kA, {200, "{}"}}} << abc << general
            << general_console << QStringList{kA};
    // The bad answer comes with the last code, so all three are asked and A's update is still
    // dropped.
    QTest::newRow("an answer that is no object ends the refresh")
            << signed_in << true << abc << QStringList{kA} << Replies{{kC, {200, "[1]"}}} << abc << general
            << general_console << all;
    // No rows to look up count as an error here, with the same dialog as a missing file.
    QTest::newRow("header only") << signed_in << true << kHeader << QStringList{kA} << Replies{} << kHeader
                                 << general << general_console << QStringList{};
    QTest::newRow("an empty file") << signed_in << true << QByteArray("") << QStringList{kA} << Replies{}
                                   << QByteArray("") << general << general_console << QStringList{};
    // Null both as the file and as expected: there is none before, and the refresh must not create
    // one.
    QTest::newRow("no file") << signed_in << true << QByteArray() << QStringList{kA} << Replies{} << QByteArray()
                             << general << general_console << QStringList{};
    QTest::newRow("no token.txt") << QByteArray("-") << true << abc << QStringList{kA} << Replies{} << abc
                                  << general << general_console << QStringList{};
    // Unlike a missing token.txt, an empty one brings only a console line and no dialog. A token
    // of blanks is taken the same way.
    QTest::newRow("an empty token") << QByteArray("") << true << abc << QStringList{kA} << Replies{} << abc
                                    << QList<QStringList>{} << QStringList{kStart, kStart, kNoToken, kDone}
                                    << QStringList{};
    QTest::newRow("a token of blanks") << QByteArray(" \r\n") << true << abc << QStringList{kA} << Replies{}
                                       << abc << QList<QStringList>{}
                                       << QStringList{kStart, kStart, kNoToken, kDone} << QStringList{};
    QTest::newRow("config.ini without [USER]") << signed_in << false << abc << QStringList{kA} << Replies{} << abc
                                               << general << general_console << QStringList{};
}

void TestStatusRefreshRows::refresh()
{
    QFETCH(QByteArray, token);
    QFETCH(bool, user);
    QFETCH(QByteArray, file);
    QFETCH(QStringList, used);
    QFETCH(Replies, replies);
    QFETCH(QByteArray, expected);
    QFETCH(QList<QStringList>, dialogs);
    QFETCH(QStringList, console);
    QFETCH(QStringList, asked);

    // "-" is tested first, because it is not null either and would otherwise be written as a
    // token.
    if (token == "-")
        QVERIFY(QFile::remove(m_dir->file("token.txt")));
    else if (!token.isNull())
        write_bytes(m_dir->file("token.txt"), token);
    if (!user)
        write_bytes(m_dir->file("config.ini"), config_for(standin_session::url(*m_service), false));
    if (!file.isNull())
        write_bytes(qr_file(), file);
    for (const QString &code : used)
        QVERIFY(m_service->mark_used(code.toStdString()));
    script(replies);
    // Only after the codes are marked used, as the dates come from the service. A null value has
    // to stay null here, since the check for a missing file below relies on it.
    expected = with_server_dates(expected);

    StatusRefresh refresh;
    Watch watch(refresh);
    StdoutCapture out;
    run(refresh, watch);
    const QStringList lines = out.lines();
    // run() is a helper, so a check that fails in it does not leave this test by itself.
    if (QTest::currentTestFailed())
        return;

    QVERIFY2(matches(lines, console), qPrintable(lines.join('\n')));
    QVERIFY2(dialog_matches(watch.dialog_texts(), dialogs), qPrintable(watch.dialog_texts().join("\n--\n")));
    QCOMPARE(watch.locked.size(), 0);
    QCOMPARE(watch.finished.size(), 1);
    if (expected.isNull())
        QVERIFY(!QFile::exists(qr_file()));
    else
        QCOMPARE(read_bytes(qr_file()), expected);
    // this-> is needed: the fetched column `asked` hides the fixture's method of that name.
    QCOMPARE(this->asked(), asked);
}

void TestStatusRefreshRows::timed_out_lookup_is_a_failed_row()
{
    // Held longer than a request may take.
    const int held = int(HttpClient::kRequestWait.count()) + 30000;
    // Two rows, so that B shows the run going on after A's lookup has timed out.
    write_bytes(qr_file(), kHeader + row(kA) + row(kB));
    QVERIFY(m_service->mark_used(kB.toStdString()));
    const QByteArray expected = with_server_dates(kHeader + row(kA) + row(kB, "{B}", "verwendet"));
    // The held answer would mark A used if it were taken. A's row staying as it was shows that an
    // answer after the time limit counts for nothing.
    script({{kA, {200, attributes(R"("Status":"verwendet","updatedAt":"x")"), held}}});

    StatusRefresh refresh;
    Watch watch(refresh);
    StdoutCapture out;
    run(refresh, watch);
    const QStringList lines = out.lines();
    if (QTest::currentTestFailed())
        return;

    // Both end lines appear, as in a run without trouble: a timeout is reported but does not end
    // the refresh.
    QVERIFY2(matches(lines, {kStart, kStart, failed(kA), kDone, kDone}), qPrintable(lines.join('\n')));
    QVERIFY2(dialog_matches(watch.dialog_texts(), {{failed(kA)}}), qPrintable(watch.dialog_texts().join('\n')));
    QCOMPARE(read_bytes(qr_file()), expected);
    QCOMPARE(asked(), (QStringList{kA, kB}));
}

void TestStatusRefreshRows::row_appended_meanwhile_survives()
{
    write_bytes(qr_file(), kHeader + row(kA) + row(kB));
    QVERIFY(m_service->mark_used(kA.toStdString()));
    // A updated, B as it was because its lookup fails, and C's new row kept as appended.
    const QByteArray expected = with_server_dates(kHeader + row(kA, "{A}", "verwendet") + row(kB) + row(kC));
    // Holds the run between its read and its rewrite, long enough for the row to be appended.
    script({{kB, {200, attributes(R"("Status":"verwendet","updatedAt":"x")"), 600000}}});

    StatusRefresh refresh;
    Watch watch(refresh);
    refresh.refresh_qr_status();
    // The refresh has read the file and waits for B's answer.
    QTRY_COMPARE_WITH_TIMEOUT(asked(), (QStringList{kA, kB}), 20000);
    // The values have to match row(kC) field by field, as the file is compared byte by byte below.
    qr_code_file::append_code(qr_file(), {kC, kOwner, "2024-07-29T08:15:30.123Z", kNoDate, "gültig",
                                          "Anwohner persönlich"});
    m_service->stop();  // B fails now
    QTRY_COMPARE_WITH_TIMEOUT(watch.finished.size(), 1, 60000);
    QVERIFY(FileJob::wait_for_all());

    // Had the refresh written back the rows it read at the start, C would be missing; it has to
    // apply A's change to the file as it stands at the rewrite.
    QCOMPARE(read_bytes(qr_file()), expected);
    QVERIFY2(dialog_matches(watch.dialog_texts(), {{failed(kB)}}), qPrintable(watch.dialog_texts().join('\n')));
}

QTEST_MAIN(TestStatusRefreshRows)
#include "test_status_refresh_rows.moc"
