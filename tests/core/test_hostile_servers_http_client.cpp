// The HTTP client against a server that misbehaves: each request fails with
// a text of its own within its bounded wait, a huge answer is never held
// whole, and an answer cut off is never taken whole.

#include "hostile_servers_fixture.h"

class TestHostileServersHttpClient : public QObject, public HostileServersFixture {
    Q_OBJECT

private slots:
    void initTestCase() { HostileServersFixture::initTestCase(); }
    void init() { HostileServersFixture::init(); }
    void cleanup() { HostileServersFixture::cleanup(); }
    void http_client_data() { add_behaviour_rows(); }
    void http_client();
    void huge_answer_is_never_held_whole_data();
    void huge_answer_is_never_held_whole();
    void cut_off_answer_is_never_taken_whole();
};

void TestHostileServersHttpClient::http_client()
{
    QFETCH(Hostile, kind);

    m_service->script("GET", "/api/x", hostile_answer(kind, R"({"data":{"id":1}})", kWait));
    HttpClient client(app_config::ProxyMap{}, kWait);
    QElapsedTimer timer;
    timer.start();
    const HttpResponse r = client.send_and_wait(HttpRequest::get(url() + "/api/x"));
    verify_in_time(timer, kWait);

    const bool by_the_wait = kind == Hostile::Drip || kind == Hostile::NeverClose;
    QCOMPARE(r.outcome, by_the_wait ? HttpResponse::Outcome::TimedOut : HttpResponse::Outcome::Failed);
    verify_failure_text(r.error_text, QString(), kind, kWait);
    QCOMPARE(r.status, 0);
    QVERIFY(r.body.isEmpty());
    if (by_the_wait)
        QVERIFY(timer.elapsed() >= kWait.count() / 2);  // loosely: not before the wait
    QCOMPARE(m_service->requests().size(), size_t(1));

    // The same client asks on.
    m_service->clear_scripts();
    const HttpResponse next = client.send_and_wait(HttpRequest::get(url() + "/api/x"));
    QVERIFY(next.answered());
    QCOMPARE(next.status, 404);
}

void TestHostileServersHttpClient::huge_answer_is_never_held_whole_data()
{
    QTest::addColumn<Hostile>("kind");
    QTest::newRow("50 MB") << Hostile::Huge;
    QTest::newRow("50 MB, chunked") << Hostile::HugeChunked;
}

void TestHostileServersHttpClient::huge_answer_is_never_held_whole()
{
    QFETCH(Hostile, kind);
#ifdef DASHBOARD_ASAN
    QSKIP("AddressSanitizer keeps freed memory aside, so the peak says nothing of the client");
#endif
    const qint64 before_kb = memory_kb("VmRSS");
    if (before_kb < 0 || !reset_peak_memory())
        QSKIP("this system does not tell a process's peak memory");
    m_service->script("GET", "/api/x", hostile_answer(kind, "{}", kWait));
    HttpClient client(app_config::ProxyMap{}, kWait);
    const HttpResponse r = client.send_and_wait(HttpRequest::get(url() + "/api/x"));
    const qint64 peak_kb = memory_kb("VmHWM");
    QCOMPARE(r.error_text, kTooLarge);
    qInfo("memory at the peak: %lld KB more than before", peak_kb - before_kb);
    // The limit and Qt's buffers, far from the 50 MB sent.
    QVERIFY2(peak_kb - before_kb < 32 * 1024, qPrintable(QString::number(peak_kb - before_kb)));
}

// A close a moment after the last byte: Qt now and then ends such a reply
// without an error, as if it were whole, so many tries.
void TestHostileServersHttpClient::cut_off_answer_is_never_taken_whole()
{
    m_service->script("GET", "/api/x", hostile_answer(Hostile::CutOffLate, R"({"data":{"id":1}})", kWait));
    HttpClient client(app_config::ProxyMap{}, kWait);
    for (int i = 0; i < 100; ++i) {
        const HttpResponse r = client.send_and_wait(HttpRequest::get(url() + "/api/x"));
        QVERIFY2(r.outcome == HttpResponse::Outcome::Failed,
                 qPrintable(QString("try %1: %2 bytes taken as the answer").arg(i).arg(r.body.size())));
        verify_failure_text(r.error_text, QString(), Hostile::CutOffLate, kWait);
    }
}

QTEST_MAIN(TestHostileServersHttpClient)
#include "test_hostile_servers_http_client.moc"
