// The QR code creation's answers that write nothing: refused answers,
// answers without a usable creation time, and no connection at all.

#include "qr_code_creation_fixture.h"

// Runs QR code creations that must leave the CSV file untouched and checks what the user gets to
// see instead. Qt Test runs each `_data` function first and then its partner once per row. A test
// prepares the file and the answer, attaches `Watch` to a fresh `QrCodeCreation`, lets `create()`
// run it, and then compares alerts, signals and file bytes. Files, token and scripted answers have
// to be in place before `create()`.
class TestQrCodeCreationAnswer : public QObject, public QrCodeCreationFixture {
    Q_OBJECT

private slots:
    // Qt Test calls only private slots declared in the test class itself, so the fixture's
    // functions need these forwarders.
    void initTestCase() { QrCodeCreationFixture::initTestCase(); }
    void init() { QrCodeCreationFixture::init(); }
    void cleanup() { QrCodeCreationFixture::cleanup(); }
    void refused_answer_writes_nothing_data();
    void refused_answer_writes_nothing();
    void unusable_answer_names_the_code_data();
    void unusable_answer_names_the_code();
    void no_connection();
};

void TestQrCodeCreationAnswer::refused_answer_writes_nothing_data()
{
    QTest::addColumn<int>("status");        // 0: none scripted, the stand-in refuses an unknown token
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("before");  // null: no file

    // The body would be usable with a 200, so this row shows that the status alone decides the
    // refusal.
    QTest::newRow("201 even with a createdAt") << 201 << created_body(kCreatedAt) << kHeader;
    QTest::newRow("202 with an empty body") << 202 << QByteArray() << kHeader + kAnnasCode;
    QTest::newRow("400 of the service")
            << 400 << QByteArray(R"({"data":null,"error":{"status":400,"name":"ValidationError"}})") << QByteArray();
    QTest::newRow("500 as HTML") << 500 << QByteArray("<html><body>Wartung</body></html>") << kHeader;
    QTest::newRow("401 for a token the service does not know") << 0 << QByteArray() << kHeader;
}

void TestQrCodeCreationAnswer::refused_answer_writes_nothing()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, before);

    // Null and empty differ here: a null `before` leaves the file absent, and the end of the test
    // then requires that it was not created.
    if (!before.isNull())
        write_bytes(qr_file(), before);
    if (status)
        m_service->script("POST", kCreatePath.toStdString(),
                          {status, body.toStdString(), body.startsWith('<') ? "text/html" : "application/json", 0});
    else
        token_file::write(QString("ungültig"));
    QrCodeCreation creation;
    Watch watch(creation);
    StdoutCapture console;
    create(creation, true, QString());
    const QStringList lines = console.lines();
    // A failed QCOMPARE inside a helper leaves only that helper, so the test has to stop here
    // itself.
    if (QTest::currentTestFailed())
        return;

    // Counted before the branch below posts a request of its own.
    QCOMPARE(creation_requests().size(), 1);
    if (!status) {
        // What the stand-in answered the unknown token.
        HttpClient client;
        HttpRequest again = HttpRequest::post_json(standin_session::url(*m_service) + kCreatePath,
                                                   QrCodeCreation::request_body(sent_code()));
        again.headers.append({QByteArray("Authorization"), QByteArray("Bearer ungültig")});
        const HttpResponse answer = client.send_and_wait(again);
        QCOMPARE(answer.status, 401);
        body = answer.body;
    }
    const QString text = QString::fromUtf8(body);
    // The 202 row has an empty body and so expects "Fehler: " with nothing after it; the HTML row
    // expects its markup unchanged.
    QCOMPARE(lines, QStringList{"Fehler: " + text});
    QCOMPARE(watch.alert_texts(), QStringList{"Fehler beim Senden an die API: " + text});
    QCOMPARE(watch.added.size(), 0);
    // Two notifications and an idle object at the end: a refusal must release the busy state too.
    QCOMPARE(watch.busy.size(), 2);
    QVERIFY(!creation.busy());
    if (before.isNull())
        QVERIFY(!QFile::exists(qr_file()));
    else
        QCOMPARE(read_bytes(qr_file()), before);
}

void TestQrCodeCreationAnswer::unusable_answer_names_the_code_data()
{
    QTest::addColumn<QByteArray>("body");

    // Each row breaks the path data, attributes, createdAt at a different point. Some still hold a
    // valid value in the wrong place, such as inside an array, which must not be picked up.
    QTest::newRow("no createdAt") << QByteArray(R"({"data":{"id":12,"attributes":{"QRCode":"x","Status":"g"}}})");
    QTest::newRow("an empty createdAt") << created_body("");
    QTest::newRow("createdAt a number") << QByteArray(R"({"data":{"attributes":{"createdAt":20240902}}})");
    QTest::newRow("no data") << QByteArray(R"({"meta":{}})");
    QTest::newRow("data not an object") << QByteArray(R"({"data":[{"attributes":{"createdAt":"2024"}}]})");
    QTest::newRow("attributes not an object") << QByteArray(R"({"data":{"attributes":"createdAt"}})");
    QTest::newRow("an array") << QByteArray(R"([{"data":{"attributes":{"createdAt":"2024"}}}])");
    QTest::newRow("no JSON") << QByteArray("<html>createdAt</html>");
    QTest::newRow("empty") << QByteArray();
}

void TestQrCodeCreationAnswer::unusable_answer_names_the_code()
{
    QFETCH(QByteArray, body);

    write_bytes(qr_file(), kHeader + kAnnasCode);
    m_service->script("POST", kCreatePath.toStdString(), {200, body.toStdString(), "application/json", 0});
    QrCodeCreation creation;
    Watch watch(creation);
    StdoutCapture console;
    create(creation, true, QString());
    const QStringList lines = console.lines();
    if (QTest::currentTestFailed())
        return;

    const QString code = sent_code();
    // `contains()` is true for an empty string, so without this check the alert test below could
    // pass without naming a code.
    QVERIFY(!code.isEmpty());
    // A 200 counts as sent whatever the body holds, so both success lines are expected even for
    // HTML or an empty body.
    QCOMPARE(lines, (QStringList{"Erfolgreich an die API gesendet.", "Erfolgreich: " + QString::fromUtf8(body)}));
    const QStringList alerts = watch.alert_texts();
    QCOMPARE(alerts.size(), 1);
    QVERIFY2(alerts[0].contains(code), qPrintable(alerts[0]));
    QCOMPARE(watch.added.size(), 0);
    QCOMPARE(watch.locked.size(), 0);
    QVERIFY(!creation.busy());
    // No half-finished row may stay behind once the creation time is missing.
    QVERIFY(creation.pending_row().isEmpty());
    QCOMPARE(read_bytes(qr_file()), kHeader + kAnnasCode);
}

void TestQrCodeCreationAnswer::no_connection()
{
    // Replaces the configuration before the creation exists, pointing it at a loopback port where
    // nothing listens.
    write_bytes(m_dir->file("config.ini"), config_for("http://127.0.0.1:" + QString::number(closed_port())));
    write_bytes(qr_file(), kHeader);
    QrCodeCreation creation;
    Watch watch(creation);
    create(creation, false, "Ede");
    if (QTest::currentTestFailed())
        return;

    const QStringList alerts = watch.alert_texts();
    QCOMPARE(alerts.size(), 1);
    const QString prefix = "Fehler beim Senden an die API: ";
    // The error text after the prefix depends on Qt and the platform, so the test asks only that
    // there is some.
    QVERIFY2(alerts[0].startsWith(prefix) && alerts[0].size() > prefix.size(), qPrintable(alerts[0]));
    QCOMPARE(watch.added.size(), 0);
    QCOMPARE(watch.busy.size(), 2);
    QCOMPARE(read_bytes(qr_file()), kHeader);
}

// With Q_OBJECT in a .cpp file, moc's output has to be included here, after the class definition.
QTEST_MAIN(TestQrCodeCreationAnswer)
#include "test_qr_code_creation_answer.moc"
