// The stand-in service's scripted answers: as scripted, hostile ones that
// drip, hold or cut off, a chunked one, and the stops that end delayed,
// held and dripping answers.

#include "standin_fixture.h"

class TestStandinScripted : public QObject, public StandinFixture {
    Q_OBJECT

private slots:
    void initTestCase() { StandinFixture::initTestCase(); }
    void init() { StandinFixture::init(); }

    void scripted_answers()
    {
        standin::Answer busy;
        busy.status = 503;
        busy.body = "kurz warten";
        busy.content_type = "text/plain; charset=utf-8";
        busy.delay_ms = 400;
        service.script("POST", "/api/auth/local", busy);

        QElapsedTimer timer;
        timer.start();
        Reply r = call("POST", url("/api/auth/local"), "identifier=demo&password=demo", kForm);
        QVERIFY(timer.elapsed() >= 200);  // loosely: not before the delay
        QCOMPARE(r.status, 503);
        QCOMPARE(r.body, QByteArray("kurz warten"));
        QCOMPARE(r.content_type, QByteArray("text/plain; charset=utf-8"));

        // A prefix script answers every path below it, without a token.
        standin::Answer found;
        found.body = R"({"data":{"id":7}})";
        service.script("get", "/api/qr-codes/*", found);
        for (const QString path : {"/api/qr-codes/find-by-qrcode/abc", "/api/qr-codes/other"}) {
            r = call("GET", url(path));
            QCOMPARE(r.status, 200);
            QCOMPARE(r.body, QByteArray(found.body.c_str()));
            QCOMPARE(r.content_type, QByteArray("application/json"));
        }
        QCOMPARE(call("POST", url("/api/qr-codes"), "{}", kJson).status, 401);  // other method

        service.clear_scripts();
        QCOMPARE(call("GET", url("/api/qr-codes/find-by-qrcode/abc")).status, 401);
        QCOMPARE(call("POST", url("/api/auth/local"), "identifier=demo&password=demo", kForm).status, 200);
    }
    // The hostile answers, scripted through the control route.
    void hostile_answers_data()
    {
        QTest::addColumn<QByteArray>("script");  // the members beside method and path
        QTest::addColumn<int>("read_for_ms");
        QTest::addColumn<QByteArray>("length");  // the Content-Length announced
        QTest::addColumn<qint64>("size");        // body bytes received
        QTest::addColumn<QByteArray>("start");   // their first bytes
        QTest::addColumn<QByteArray>("end");     // their last bytes
        QTest::addColumn<bool>("closed");        // by the server, within read_for_ms
        QTest::addColumn<int>("spread_ms");      // first to last body byte, at least

        QTest::newRow("drip") << QByteArray(R"("body":"abcdef","drip_ms":80)") << 30000 << QByteArray("6")
                              << qint64(6) << QByteArray("abcdef") << QByteArray("abcdef") << true
                              << 5 * 80 / 2;  // loosely: five pauses between six bytes
        QTest::newRow("close mid-answer")
            << QByteArray(R"("body":"0123456789","close_after":4)") << 30000 << QByteArray("10") << qint64(4)
            << QByteArray("0123") << QByteArray("0123") << true << 0;
        QTest::newRow("close before the body")
            << QByteArray(R"("body":"0123456789","close_after":0)") << 30000 << QByteArray("10") << qint64(0)
            << QByteArray() << QByteArray() << true << 0;
        QTest::newRow("never close") << QByteArray(R"("body":"0123456789","hold_after":3)") << 800
                                     << QByteArray("10") << qint64(3) << QByteArray("012") << QByteArray("012")
                                     << false << 0;
        QTest::newRow("drip, then close")
            << QByteArray(R"("body":"0123456789","drip_ms":50,"close_after":3)") << 30000 << QByteArray("10")
            << qint64(3) << QByteArray("012") << QByteArray("012") << true << 2 * 50 / 2;
        QTest::newRow("50 MB") << QByteArray(R"("body":"ab","body_bytes":52428800)") << 120000
                               << QByteArray("52428800") << qint64(52428800) << QByteArray("abababab")
                               << QByteArray("abababab") << true << 0;
        QTest::newRow("50 MB of x") << QByteArray(R"("body_bytes":52428800,"content_type":"text/plain")") << 120000
                                    << QByteArray("52428800") << qint64(52428800) << QByteArray("xxxx")
                                    << QByteArray("xxxx") << true << 0;
    }

    void hostile_answers()
    {
        QFETCH(QByteArray, script);
        QFETCH(int, read_for_ms);
        QFETCH(QByteArray, length);
        QFETCH(qint64, size);
        QFETCH(QByteArray, start);
        QFETCH(QByteArray, end);
        QFETCH(bool, closed);
        QFETCH(int, spread_ms);

        const QByteArray path = "/api/hostile/" + QByteArray(QTest::currentDataTag()).replace(' ', '-').replace(',', '-');
        QCOMPARE(call("POST", url("/_standin/script"),
                      R"({"method":"GET","path":")" + path + R"(","status":201,)" + script + "}", kJson)
                     .status,
                 200);
        const RawAnswer a = raw_get(service.port(), path, read_for_ms);
        QVERIFY2(a.head.startsWith("HTTP/1.1 201 "), a.head.constData());
        QCOMPARE(header_value(a.head, "Content-Length"), length);
        // Sent as made: never compressed, never chunked.
        QCOMPARE(header_value(a.head, "Transfer-Encoding"), QByteArray());
        QCOMPARE(header_value(a.head, "Content-Encoding"), QByteArray());
        QCOMPARE(a.body_size, size);
        QVERIFY(a.body_start.startsWith(start));
        QVERIFY(a.body_end.endsWith(end));
        QCOMPARE(a.closed, closed);
        if (spread_ms > 0)
            QVERIFY2(a.last_byte_ms - a.first_byte_ms >= spread_ms, qPrintable(QString::number(a.last_byte_ms - a.first_byte_ms)));
        // The stand-in answers the next request as ever.
        QCOMPARE(call("POST", url("/api/auth/local"), "identifier=demo&password=demo", kForm).status, 200);
    }
    // A chunked answer announces no length; a client still gets it whole.
    void chunked_answer()
    {
        QCOMPARE(call("POST", url("/_standin/script"),
                      R"({"method":"GET","path":"/api/chunked","body":"abc","body_bytes":100000,"chunked":true})", kJson)
                     .status,
                 200);
        const RawAnswer raw = raw_get(service.port(), "/api/chunked", 30000);
        QCOMPARE(header_value(raw.head, "Transfer-Encoding"), QByteArray("chunked"));
        QCOMPARE(header_value(raw.head, "Content-Length"), QByteArray());
        const Reply r = call("GET", url("/api/chunked"));
        QCOMPARE(r.status, 200);
        QCOMPARE(r.body.size(), 100000);
        QVERIFY(r.body.startsWith("abcabc"));
    }

    void hostile_answer_needs_a_body()
    {
        for (const char *member :
             {R"("drip_ms":10)", R"("hold_after":0)", R"("close_after":0)", R"("chunked":true)"}) {
            const Reply r = call("POST", url("/_standin/script"),
                                 QByteArray(R"({"method":"GET","path":"/api/x",)") + member + "}", kJson);
            QCOMPARE(r.status, 400);
            QVERIFY(!r.json().value("error").toString().isEmpty());
        }
        QCOMPARE(call("GET", url("/api/x")).status, 404);  // nothing scripted
    }
    // A long delay holds neither the other requests nor stop().
    void stop_during_delay()
    {
        standin::Answer late;
        late.body = "late";
        late.delay_ms = 30000;
        service.script("GET", "/api/slow", late);

        QElapsedTimer timer;
        timer.start();
        QNetworkReply *pending = send("GET", url("/api/slow"), {}, {}, {});
        QTRY_VERIFY_WITH_TIMEOUT(!service.requests().empty(), 20000);
        QCOMPARE(call("POST", url("/api/auth/local"), "identifier=demo&password=demo", kForm).status, 200);
        QVERIFY(!pending->isFinished());

        service.stop();
        QVERIFY(timer.elapsed() < late.delay_ms);
        QCOMPARE(service.port(), -1);
        const Reply r = finish(pending);
        QVERIFY(r.body != "late");

        QVERIFY(service.start() > 0);  // and it starts again
        QCOMPARE(call("POST", url("/api/auth/local"), "identifier=demo&password=demo", kForm).status, 200);
    }
    // Connections held open and answers still dripping end with stop(),
    // which returns as it does otherwise.
    void stop_ends_held_and_dripping_answers()
    {
        standin::Answer held;
        held.body = "0123456789";
        held.hold_after = 3;
        service.script("GET", "/api/held", held);
        standin::Answer drip;
        drip.body = std::string(1000, 'd');
        drip.drip_ms = 100;  // 100 s for the whole body
        service.script("GET", "/api/drip", drip);

        // Fewer than the six connections a QNetworkAccessManager opens to one host.
        QList<QNetworkReply *> pending;
        for (int i = 0; i < 2; ++i) {
            pending << send("GET", url("/api/held"), {}, {}, {});
            pending << send("GET", url("/api/drip"), {}, {}, {});
        }
        QTRY_COMPARE_WITH_TIMEOUT(int(service.requests().size()), 4, 20000);
        QCOMPARE(call("POST", url("/api/auth/local"), "identifier=demo&password=demo", kForm).status, 200);
        for (QNetworkReply *reply : pending)
            QVERIFY(!reply->isFinished());

        QElapsedTimer timer;
        timer.start();
        service.stop();
        QVERIFY(timer.elapsed() < 30000);  // far below the drip's 100 s
        QCOMPARE(service.port(), -1);
        for (QNetworkReply *reply : pending) {
            // Cut off, never whole; whether Qt calls that an error depends on
            // when it sees the close.
            const Reply r = finish(reply);
            QCOMPARE(r.status, 200);
            QVERIFY2(r.body.size() < r.content_length.toLongLong(), r.body.constData());
        }

        QVERIFY(service.start() > 0);
        QCOMPARE(call("POST", url("/api/auth/local"), "identifier=demo&password=demo", kForm).status, 200);
    }
};

QTEST_GUILESS_MAIN(TestStandinScripted)
#include "test_standin_scripted.moc"
