// The QR status worker on a thread of its own against the stand-in: what a
// pass writes to the QR code file and the log, and the worker without a token.

#include "status_worker_fixture.h"

class TestStatusWorkerPass : public QObject, public StatusWorkerFixture {
    Q_OBJECT

private slots:
    // Qt Test finds these three by name among the slots of this class. The fixture is no QObject,
    // so its functions of the same names have to be called through from here.
    void initTestCase() { StatusWorkerFixture::initTestCase(); }
    void init() { StatusWorkerFixture::init(); }
    void cleanup() { StatusWorkerFixture::cleanup(); }
    void pass_data();
    void pass();
    void without_token_data();
    void without_token();
};

void TestStatusWorkerPass::pass_data()
{
    QTest::addColumn<QByteArray>("file");  // null: there is none
    QTest::addColumn<QStringList>("used");  // marked used on the service
    QTest::addColumn<Scripts>("scripts");
    QTest::addColumn<bool>("locked");       // by another process, all through the pass
    QTest::addColumn<QByteArray>("expected");  // null: still none
    QTest::addColumn<QStringList>("log");
    QTest::addColumn<QStringList>("asked");

    // C starts with a UseDate of its own, so a pass that wrongly cleared or replaced the date of
    // an untouched row would show.
    const QByteArray abc = kHeader + row(kA) + row(kB) + row(kC, "2024-07-30T09:00:00.000Z");
    QTest::newRow("used code takes the server's updatedAt and Status")
            << abc << QStringList{kA} << Scripts{} << false
            << kHeader + row(kA, "{A}", "verwendet") + row(kB) + row(kC, "2024-07-30T09:00:00.000Z")
            << QStringList{} << QStringList{kA, kB, kC};
    // The match ignores case but needs the whole word: "Verwendet" is written as spelled, while
    // "VERWENDETX" leaves B's row alone, its updatedAt included.
    QTest::newRow("Status as the server spells it")
            << abc << QStringList{}
            << Scripts{{kA, attributes(R"("Status":"Verwendet","updatedAt":"2024-08-01T10:00:00.000Z")")},
                       {kB, attributes(R"("Status":"VERWENDETX","updatedAt":"2024-08-01T10:00:00.000Z")")}}
            << false
            << kHeader + row(kA, "2024-08-01T10:00:00.000Z", "Verwendet") + row(kB)
                       + row(kC, "2024-07-30T09:00:00.000Z")
            << QStringList{} << QStringList{kA, kB, kC};
    // Only the Status column changes: A keeps the text for no date, C keeps its 2024-07-30.
    QTest::newRow("verwendet without updatedAt keeps the UseDate")
            << abc << QStringList{}
            << Scripts{{kA, attributes(R"("Status":"VERWENDET")")}, {kC, attributes(R"("Status":"verwendet")")}}
            << false
            << kHeader + row(kA, kNoDate, "VERWENDET") + row(kB) + row(kC, "2024-07-30T09:00:00.000Z", "verwendet")
            << QStringList{} << QStringList{kA, kB, kC};
    // Neither answer is logged as an error, and C after them is still refreshed, its old date
    // replaced by the server's.
    QTest::newRow("an answer without data or attributes changes nothing")
            << abc << QStringList{kC} << Scripts{{kA, "{}"}, {kB, R"({"data":{"id":7}})"}} << false
            << kHeader + row(kA) + row(kB) + row(kC, "{C}", "verwendet") << QStringList{}
            << QStringList{kA, kB, kC};
    // D is not among the codes init() adds, and B answers 200 with a body that is not JSON. Both
    // give the same message, in the order of the rows.
    QTest::newRow("failed lookups are logged, the other rows still refreshed")
            << kHeader + row(kD) + row(kA) + row(kB) + row(kC) << QStringList{kA, kC}
            << Scripts{{kB, "<html><body>Wartung</body></html>"}} << false
            << kHeader + row(kD) + row(kA, "{A}", "verwendet") + row(kB) + row(kC, "{C}", "verwendet")
            << QStringList{"ERROR - Fehler beim Abrufen der aktualisierten Daten für " + kD + ": …",
                           "ERROR - Fehler beim Abrufen der aktualisierten Daten für " + kB + ": …"}
            << QStringList{kD, kA, kB, kC};
    // These bodies are valid JSON of the wrong shape, a string as data and a bare number, and get
    // another message than a failed lookup.
    QTest::newRow("an unusable answer is a general error of its row")
            << abc << QStringList{kA} << Scripts{{kB, R"({"data":"x"})"}, {kC, "123"}} << false
            << kHeader + row(kA, "{A}", "verwendet") + row(kB) + row(kC, "2024-07-30T09:00:00.000Z")
            << QStringList{"ERROR - Allgemeiner Fehler bei der Verarbeitung der Zeile " + kB + ": …",
                           "ERROR - Allgemeiner Fehler bei der Verarbeitung der Zeile " + kC + ": …"}
            << QStringList{kA, kB, kC};
    // The empty code is never looked up, so only A and B are asked. The expected record has no "…"
    // at its end and is compared in full.
    QTest::newRow("a row without UUID is logged and kept")
            << kHeader + row(kA) + row("") + row(kB) << QStringList{kA, kB} << Scripts{} << false
            << kHeader + row(kA, "{A}", "verwendet") + row("") + row(kB, "{B}", "verwendet")
            << QStringList{"ERROR - Keine UUID in der Zeile: {'UUID': '', 'Besitzer': '" + kOwner
                           + "', 'Ausgestellt': '2024-07-29T08:15:30.123Z', 'UseDate': 'kein Aktualisierungsdatum', "
                             "'Status': 'gültig', 'Abholer': 'Anwohner persönlich'}"}
            << QStringList{kA, kB};
    // A file without rows is reported like a missing one and is left as it was.
    QTest::newRow("header only") << kHeader << QStringList{kA} << Scripts{} << false << kHeader
                                 << QStringList{kFileError} << QStringList{};
    // The null QByteArray makes pass() write no file and check that the worker did not create one.
    QTest::newRow("no file") << QByteArray() << QStringList{kA} << Scripts{} << false << QByteArray()
                             << QStringList{kFileError} << QStringList{};
    // The lock stops the pass before its first lookup, hence no codes asked. initTestCase()
    // shortens the wait for a lock to 300 ms.
    QTest::newRow("locked by another process") << abc << QStringList{kA} << Scripts{} << true << abc
                                               << QStringList{kFileError} << QStringList{};
}

void TestStatusWorkerPass::pass()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, used);
    QFETCH(Scripts, scripts);
    QFETCH(bool, locked);
    QFETCH(QByteArray, expected);
    QFETCH(QStringList, log);
    QFETCH(QStringList, asked);

    if (!file.isNull())
        write_bytes(qr_file(), file);
    for (const QString &code : used)
        QVERIFY(m_service->mark_used(code.toStdString()));
    for (auto it = scripts.cbegin(); it != scripts.cend(); ++it) {
        const bool html = it.value().startsWith('<');
        m_service->script("GET", find_path(it.key()),
                          {200, it.value().toStdString(), html ? "text/html" : "application/json", 0});
    }
    // The codes must be marked used before this, since marking moves updatedAt and the
    // placeholders take the value of this moment. A null array has to stay null here, as the check
    // for a missing file below goes by it.
    expected = with_server_dates(expected);
    std::unique_ptr<LockHolderProcess> holder;
    // The lock is confirmed before the worker starts and given up only after its thread has ended,
    // so it covers the whole pass.
    if (locked) {
        holder = std::make_unique<LockHolderProcess>(qr_file());
        QVERIFY(holder->locked());
    }

    start_worker(kOnce, 1);
    QVERIFY(worker_ended());
    holder.reset();

    // The finished pass is counted even when the file could not be read, so this holds for the
    // error rows too.
    QCOMPARE(m_passes.load(), 1);
    QVERIFY(!service::is_updating());
    if (expected.isNull())
        QVERIFY(!QFile::exists(qr_file()));
    else
        QCOMPARE(read_bytes(qr_file()), expected);
    compare_log(log);
    // The fetched column hides the fixture's method of the same name, hence the this->.
    QCOMPARE(this->asked(), asked);
}

void TestStatusWorkerPass::without_token_data()
{
    QTest::addColumn<QByteArray>("token");  // null: no token.txt
    QTest::addColumn<QStringList>("log");
    QTest::newRow("no token.txt") << QByteArray() << QStringList{"ERROR - Token-Datei nicht gefunden."};
    // QByteArray("") is empty but not null, so without_token() writes an empty file here instead
    // of removing it.
    QTest::newRow("empty token.txt") << QByteArray("") << QStringList{};
    QTest::newRow("blanks only") << QByteArray(" \r\n") << QStringList{};
}

// Takes away or overwrites the token init() wrote. The worker then has to end by itself, with one
// line on the console and no pass, whichever way the token is lacking.
void TestStatusWorkerPass::without_token()
{
    QFETCH(QByteArray, token);
    QFETCH(QStringList, log);

    if (token.isNull())
        QVERIFY(QFile::remove(m_dir->file("token.txt")));
    else
        write_bytes(m_dir->file("token.txt"), token);
    const QByteArray file = kHeader + row(kA);
    write_bytes(qr_file(), file);
    // With A used on the service, a pass that ran all the same would change the row and be
    // noticed.
    QVERIFY(m_service->mark_used(kA.toStdString()));

    // The capture has to begin before the worker starts, or its line could be missed.
    StdoutCapture console;
    start_worker(kOnce, 1);
    QVERIFY(worker_ended());
    QCOMPARE(console.lines(), QStringList{kNoToken});

    // Only the worker's ended signal sets this flag; a thread that quit after a pass would leave
    // it false.
    QVERIFY(m_ended);
    QCOMPARE(m_passes.load(), 0);
    QVERIFY(!service::is_updating());
    QVERIFY(m_service->requests().empty());
    QCOMPARE(read_bytes(qr_file()), file);
    compare_log(log);
}

QTEST_GUILESS_MAIN(TestStatusWorkerPass)
#include "test_status_worker_pass.moc"
