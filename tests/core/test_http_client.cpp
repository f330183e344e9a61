#include "core/http_client.h"
#include "standin/standin_service.h"
#include "support/fake_proxy.h"

#include <QNetworkProxyFactory>
#include <QProcess>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslServer>
#include <QTemporaryDir>
#include <QTcpServer>
#include <QTest>

using namespace std::chrono_literals;

class TestHttpClient : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void form_body_is_utf8_form_encoded();
    void json_body_and_headers_are_sent();
    void any_status_is_an_answer();
    void running_out_of_time_is_its_own_outcome();
    void refused_connection_fails();
    void oversized_answer_fails();
    void certificate_that_fails_the_check_fails();
    void proxy_is_chosen_by_scheme();
    void empty_proxy_entry_goes_direct_whatever_the_environment();

private:
    QString url(const char *path) const { return QString::fromStdString(m_service->base_url()) + path; }
    // Makes a client for this one call, so the proxies and the wait of one test never reach
    // another.
    HttpResponse send(const HttpRequest &request, const app_config::ProxyMap &proxies = {},
                      std::chrono::milliseconds wait = HttpClient::kRequestWait)
    {
        HttpClient client(proxies, wait);
        return client.send_and_wait(request);
    }

    std::unique_ptr<standin::Service> m_service;
};

void TestHttpClient::init()
{
    m_service = std::make_unique<standin::Service>();
    // If this fails, Qt Test skips the test function. A fresh service per test also keeps the
    // exact request counts below right.
    QVERIFY(m_service->start() > 0);
}

void TestHttpClient::cleanup() { m_service.reset(); }

// The password holds the characters that structure a form body. Unescaped, a&b=c+d% would split
// into password=a and a second field b. A space becomes +, so a real plus must go out as %2B, and
// ü as its two UTF-8 bytes, %C3%BC.
void TestHttpClient::form_body_is_utf8_form_encoded()
{
    const HttpResponse r = send(HttpRequest::post_form(
        url("/echo"), {{"identifier", "jürgen müller"}, {"password", "a&b=c+d%"}}));
    QVERIFY(r.answered());
    const auto requests = m_service->requests();
    QCOMPARE(requests.size(), size_t(1));
    QCOMPARE(requests[0].method, std::string("POST"));
    QCOMPARE(requests[0].content_type, std::string("application/x-www-form-urlencoded"));
    QCOMPARE(requests[0].body, std::string("identifier=j%C3%BCrgen+m%C3%BCller&password=a%26b%3Dc%2Bd%25"));
}

// Unlike a form, the JSON body must arrive byte for byte, ü included. The response is ignored;
// only the recorded request counts.
void TestHttpClient::json_body_and_headers_are_sent()
{
    HttpRequest request = HttpRequest::post_json(url("/api/x"), "{\"a\":\"gültig\"}");
    request.headers.append(qMakePair(QByteArray("Authorization"), QByteArray("Bearer abc")));
    send(request);
    const auto r = m_service->requests().at(0);
    QCOMPARE(r.content_type, std::string("application/json"));
    QCOMPARE(r.body, std::string("{\"a\":\"gültig\"}"));
    QCOMPARE(r.headers.at("authorization"), std::string("Bearer abc"));
}

void TestHttpClient::any_status_is_an_answer()
{
    m_service->script("GET", "/missing", {404, "<html>nope</html>", "text/html", 0});
    const HttpResponse r = send(HttpRequest::get(url("/missing")));
    QCOMPARE(r.outcome, HttpResponse::Outcome::Answered);
    QCOMPARE(r.status, 404);
    QCOMPARE(r.body, QByteArray("<html>nope</html>"));
}

void TestHttpClient::running_out_of_time_is_its_own_outcome()
{
    m_service->script("GET", "/slow", {200, "{}", "application/json", 5000});
    const HttpResponse r = send(HttpRequest::get(url("/slow")), {}, 300ms);
    QCOMPARE(r.outcome, HttpResponse::Outcome::TimedOut);
    QVERIFY(!r.error_text.isEmpty());
}

void TestHttpClient::refused_connection_fails()
{
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
    // Port 0 let the system pick a free port. Its number has to be read before close(), after
    // which serverPort() gives 0.
    const quint16 port = probe.serverPort();
    probe.close();  // nothing listens there now
    const HttpResponse r = send(HttpRequest::get(QStringLiteral("http://127.0.0.1:%1/").arg(port)));
    QCOMPARE(r.outcome, HttpResponse::Outcome::Failed);
    QVERIFY(!r.error_text.isEmpty());
}

void TestHttpClient::oversized_answer_fails()
{
    m_service->script("GET", "/big", {200, std::string(HttpClient::kMaxBodyBytes + 1024, 'x'), "text/plain", 0});
    const HttpResponse r = send(HttpRequest::get(url("/big")));
    QCOMPARE(r.outcome, HttpResponse::Outcome::Failed);
    // No shortened body is handed out that a caller could take for the answer.
    QVERIFY(r.body.isEmpty());
}

void TestHttpClient::certificate_that_fails_the_check_fails()
{
    QTemporaryDir dir;
    QProcess openssl;
    openssl.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj",
                              "/CN=127.0.0.1", "-keyout", dir.filePath("key.pem"), "-out",
                              dir.filePath("cert.pem")});
    QVERIFY(openssl.waitForFinished(30000) && openssl.exitCode() == 0);

    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(QSslCertificate::fromPath(dir.filePath("cert.pem")).value(0));
    QFile key(dir.filePath("key.pem"));
    QVERIFY(key.open(QIODevice::ReadOnly));
    tls.setPrivateKey(QSslKey(&key, QSsl::Rsa));
    // The server lives in this thread, so its handshake proceeds only while send_and_wait() lets
    // events be processed.
    QSslServer server;
    server.setSslConfiguration(tls);
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));

    // A self-signed certificate: the default checking refuses it.
    const HttpResponse r = send(HttpRequest::get(QStringLiteral("https://127.0.0.1:%1/").arg(server.serverPort())));
    QCOMPARE(r.outcome, HttpResponse::Outcome::Failed);
    QVERIFY(!r.error_text.isEmpty());
}

void TestHttpClient::proxy_is_chosen_by_scheme()
{
    FakeProxy http_proxy;
    FakeProxy https_proxy;
    const app_config::ProxyMap proxies{http_proxy.url(), https_proxy.url()};

    // No name under .invalid resolves, so this body can only come from the proxy. A plain request
    // gives the proxy the full URL, an https one asks for a tunnel with CONNECT.
    const HttpResponse plain = send(HttpRequest::get("http://service.invalid/api/auth/local"), proxies);
    QCOMPARE(plain.body, QByteArray("{\"via\":\"proxy\"}"));
    QCOMPARE(http_proxy.request_lines(),
             QList<QByteArray>{"GET http://service.invalid/api/auth/local HTTP/1.1"});

    const HttpResponse tls = send(HttpRequest::get("https://service.invalid/api/auth/local"), proxies);
    QCOMPARE(tls.outcome, HttpResponse::Outcome::Failed);  // the proxy refuses the tunnel
    QCOMPARE(https_proxy.request_lines(), QList<QByteArray>{"CONNECT service.invalid:443 HTTP/1.1"});
    // Still one line: the https request did not fall back to the other proxy.
    QCOMPARE(http_proxy.request_lines().size(), 1);
    QVERIFY(m_service->requests().empty());
}

void TestHttpClient::empty_proxy_entry_goes_direct_whatever_the_environment()
{
    FakeProxy env_proxy;
    qputenv("http_proxy", env_proxy.url().toUtf8());
    qputenv("https_proxy", env_proxy.url().toUtf8());
    // With this on, Qt may take proxies from the environment, so a client that left its proxy
    // unset could end up at env_proxy.
    QNetworkProxyFactory::setUseSystemConfiguration(true);

    const HttpResponse r = send(HttpRequest::get(url("/direct")), {QString(), QString()});

    // These settings hold for the whole process. They are undone before the checks, as a failing
    // QVERIFY returns at once and would leave them to later tests.
    QNetworkProxyFactory::setUseSystemConfiguration(false);
    qunsetenv("http_proxy");
    qunsetenv("https_proxy");
    QVERIFY(r.answered());
    QVERIFY(env_proxy.request_lines().isEmpty());
    QCOMPARE(m_service->requests().size(), size_t(1));
}

QTEST_GUILESS_MAIN(TestHttpClient)
#include "test_http_client.moc"
