// The stand-in service, spoken to over HTTP on 127.0.0.1 like the dashboard
// and the demo do.

#include "standin/standin_service.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTest>
#include <QUuid>

namespace {

const QByteArray kForm = "application/x-www-form-urlencoded";
const QByteArray kJson = "application/json";

// The finished answer, copied out of the QNetworkReply so that it can outlive it. content_length
// is the header's raw text and stays empty when the header was not sent.
struct Reply {
    int status = 0;
    QByteArray body;
    QByteArray content_type;
    QByteArray content_length;
    // Gives an empty object when the body is not JSON or holds an array, so a wrong answer shows
    // up as a failed comparison further on. The request list of the control interface is an array
    // and has to be parsed by its test.
    QJsonObject json() const { return QJsonDocument::fromJson(body).object(); }
    // The member at keys, one object inside the other.
    QJsonValue at(std::initializer_list<const char *> keys) const
    {
        // A missing member or a step into something that is no object gives an undefined value,
        // whose toString() is empty. So {"data", "attributes", "Status"} on an error answer
        // compares unequal to "gültig" instead of crashing.
        QJsonValue v = json();
        for (const char *key : keys)
            v = v.toObject().value(QLatin1String(key));
        return v;
    }
};

// An answer as a plain socket sees it, for the answers that break HTTP.
struct RawAnswer {
    QByteArray head;      // the status line and headers
    qint64 body_size = 0;
    QByteArray body_start;  // its first bytes, and its last
    QByteArray body_end;
    bool closed = false;  // by the server, before the reading stopped
    qint64 first_byte_ms = -1;  // when the body's first and last bytes came
    qint64 last_byte_ms = -1;
};

// GETs path from 127.0.0.1:port and reads until the server closes or `read_for` has passed.
RawAnswer raw_get(int port, const QByteArray &path, int read_for_ms)
{
    // Without a connection this is returned as it stands: the empty head then fails the caller's
    // checks, and closed stays false.
    RawAnswer a;
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, quint16(port));
    if (!socket.waitForConnected(10000))
        return a;
    // "Connection: close" asks the server to hang up after the answer. On a connection kept open,
    // the loop below would run for the full read_for_ms and report closed as false even for a
    // complete answer.
    socket.write("GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    QElapsedTimer timer;
    timer.start();
    QByteArray pending;
    bool in_body = false;
    constexpr int kKept = 64;
    while (timer.elapsed() < read_for_ms) {
        // The state counts only once nothing is left to read: bytes that came in just before the
        // close still have to be collected, or a cut-off answer would look shorter than it was.
        if (socket.bytesAvailable() == 0 && socket.state() != QAbstractSocket::ConnectedState) {
            a.closed = true;
            break;
        }
        // Waits at most for the time that is left. The lower bound of 1 matters because time
        // passes between the loop's check and this line, and a negative timeout would make
        // waitForReadyRead() wait without end.
        if (socket.bytesAvailable() == 0)
            socket.waitForReadyRead(int(std::max<qint64>(1, read_for_ms - timer.elapsed())));
        QByteArray data = socket.readAll();
        if (data.isEmpty())
            continue;
        // The head may arrive in several pieces, so they are gathered until the blank line shows
        // up. What follows its four bytes in the same piece is already body: from "...\r\n\r\nab"
        // the head keeps the part before the blank line and data becomes "ab".
        if (!in_body) {
            pending += data;
            const qsizetype end = pending.indexOf("\r\n\r\n");
            if (end < 0)
                continue;
            a.head = pending.left(end);
            data = pending.mid(end + 4);
            in_body = true;
        }
        // A piece can end exactly with the blank line. It must not set the body's times, as
        // first_byte_ms stays -1 until a real body byte has come.
        if (data.isEmpty())
            continue;
        // Times are taken per piece read, not per byte. A body that arrives in one piece has equal
        // first and last times, and that is how a drip is told from an ordinary answer.
        if (a.first_byte_ms < 0)
            a.first_byte_ms = timer.elapsed();
        a.last_byte_ms = timer.elapsed();
        // Only the first and last 64 bytes are kept, while body_size counts them all, so a 50 MB
        // answer is never held in memory whole. With 60 bytes in body_start and a piece of 1000, 4
        // more go in; body_end keeps the newest 64.
        if (a.body_start.size() < kKept)
            a.body_start += data.left(kKept - a.body_start.size());
        a.body_end = (a.body_end + data).right(kKept);
        a.body_size += data.size();
    }
    return a;
}

// Looks a header up without regard to case; the first match wins. Splitting at '\n' leaves a '\r'
// that trimmed() removes, and a status line without a colon is passed over. An absent header gives
// an empty result, which the tests use to check that one was not sent.
QByteArray header_value(const QByteArray &head, const QByteArray &name)
{
    for (const QByteArray &line : head.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().toLower() == name.toLower())
            return line.mid(colon + 1).trimmed();
    }
    return {};
}

}  // namespace

// The tests share one running service and one network manager, and Qt Test runs them in the order
// they are declared. init() resets scripts, recorded requests and the release tag before each; the
// users added in initTestCase() serve all of them. A test that stops the service has to start it
// again for those after it.
class TestStandin : public QObject {
    Q_OBJECT

private:
    standin::Service service;
    QNetworkAccessManager net;

    QString url(const QString &path) const
    {
        // The address is asked for on each call and not stored, so that requests after a stop()
        // and start() go to wherever the service listens then.
        return QString::fromStdString(service.base_url()) + path;
    }

    // Starts a request and returns at once; the caller passes the reply to finish(), which also
    // frees it. An empty content type or token leaves that header out, which is how the tests send
    // requests without a sign-in.
    QNetworkReply *send(const QByteArray &method, const QString &url, const QByteArray &body,
                        const QByteArray &content_type, const QByteArray &token)
    {
        QNetworkRequest request{QUrl(url)};
        if (!content_type.isEmpty())
            request.setHeader(QNetworkRequest::ContentTypeHeader, content_type);
        if (!token.isEmpty())
            request.setRawHeader("Authorization", "Bearer " + token);
        return net.sendCustomRequest(request, method, body);
    }

    // Waits for the reply, copies what the tests need and disposes of it; the pointer must not be
    // used afterwards. There is no time limit here.
    static Reply finish(QNetworkReply *reply)
    {
        // A reply that is already finished sends no further signal, and the loop would then never
        // end. This can happen with replies that were left pending while a test did something
        // else.
        if (!reply->isFinished()) {
            QEventLoop loop;
            QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
            loop.exec();
        }
        Reply r;
        // Without an HTTP answer the attribute is not set and the status becomes 0, so a failed
        // connection shows up in the status comparison. Network errors are not looked at
        // separately, since answers such as 401 or 404 are expected here.
        r.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        r.body = reply->readAll();
        r.content_type = reply->rawHeader("Content-Type");
        r.content_length = reply->rawHeader("Content-Length");
        reply->deleteLater();
        return r;
    }

    Reply call(const QByteArray &method, const QString &url, const QByteArray &body = {},
               const QByteArray &content_type = {}, const QByteArray &token = {})
    {
        return finish(send(method, url, body, content_type, token));
    }

    // Signs in anew on each call and returns the token, or an empty one if that failed; send()
    // then leaves the Authorization header out. The sign-in is itself a request that the service
    // records, which matters to tests that compare the request list.
    QByteArray sign_in_demo()
    {
        const Reply r = call("POST", url("/api/auth/local"), "identifier=demo&password=demo", kForm);
        return r.json().value("jwt").toString().toUtf8();
    }

    // Checks the common error form: "data" present and null, and "error" repeating the HTTP status
    // beside its name. A missing "data" fails too, as an undefined value is not null. A failed
    // check leaves only this helper, so the calling test runs on, though it counts as failed.
    static void verify_error(const Reply &r, int status, const QString &name)
    {
        QCOMPARE(r.status, status);
        QCOMPARE(r.content_type, QByteArray("application/json; charset=utf-8"));
        const QJsonObject o = r.json();
        QVERIFY(o.value("data").isNull());
        QCOMPARE(o.value("error").toObject().value("status").toInt(), status);
        QCOMPARE(o.value("error").toObject().value("name").toString(), name);
    }

private slots:
    void initTestCase()
    {
        net.setProxy(QNetworkProxy::NoProxy);
        service.add_user({"demo", "demo", "Erika", "Mustermann", "0301234567"});
        // The umlaut in the name and the blank in the password are there for the form decoding
        // that the sign-in rows check.
        service.add_user({"jürgen", "geheim wort", "Jürgen", "Müller", "040987654"});
        QVERIFY(service.start() > 0);
    }

    void port_in_use()
    {
        // A second service on the port of the running one has to report -1 and keep no port. The
        // first one goes on serving the tests that follow.
        standin::Service other;
        QCOMPARE(other.start(service.port()), -1);
        QCOMPARE(other.port(), -1);
    }

    void init()
    {
        // Qt Test calls this before each test and each data row. records_requests() relies on it
        // when it expects exactly one request, and latest_release() when it first expects no
        // release at all.
        service.clear_scripts();
        service.clear_requests();
        service.set_latest_release("");
    }

    void sign_in_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("content_type");
        QTest::addColumn<QString>("username");  // empty: refused

        QTest::newRow("form") << QByteArray("identifier=demo&password=demo") << kForm << "demo";
        // In a form, %C3%BC is the UTF-8 of "ü" and "+" a blank, so these fields must be read as
        // "jürgen" and "geheim wort".
        QTest::newRow("form, umlaut and blank")
            << QByteArray("identifier=j%C3%BCrgen&password=geheim+wort") << kForm << "jürgen";
        QTest::newRow("json") << QByteArray(R"({"identifier":"demo","password":"demo"})") << kJson
                              << "demo";
        // %40 is "@": the service takes the user name with @example.invalid as well, the address
        // sign_in() finds in the user object.
        QTest::newRow("e-mail address")
            << QByteArray("identifier=demo%40example.invalid&password=demo") << kForm << "demo";
        // "geheim" is the beginning of the real password "geheim wort", so a comparison that
        // stopped at the blank would let it through.
        QTest::newRow("wrong password")
            << QByteArray("identifier=j%C3%BCrgen&password=geheim") << kForm << "";
        QTest::newRow("unknown user") << QByteArray("identifier=erika&password=demo") << kForm << "";
        QTest::newRow("no fields") << QByteArray() << kForm << "";
    }

    void sign_in()
    {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, content_type);
        QFETCH(QString, username);

        const Reply r = call("POST", url("/api/auth/local"), body, content_type);
        if (username.isEmpty()) {
            // A wrong password, an unknown user and missing fields get the same status and
            // message, so the answer does not tell which of them it was.
            verify_error(r, 400, "ValidationError");
            QCOMPARE(r.json().value("error").toObject().value("message").toString(),
                     QString("Invalid identifier or password"));
            return;
        }
        QCOMPARE(r.status, 200);
        QCOMPARE(r.content_type, QByteArray("application/json; charset=utf-8"));
        QVERIFY(!r.json().value("jwt").toString().isEmpty());
        const QJsonObject user = r.json().value("user").toObject();
        QVERIFY(user.value("id").toInt() > 0);
        QCOMPARE(user.value("username").toString(), username);
        QCOMPARE(user.value("email").toString(), username + "@example.invalid");
        if (username == "demo") {
            QCOMPARE(user.value("firstname").toString(), QString("Erika"));
            QCOMPARE(user.value("lastname").toString(), QString("Mustermann"));
            QCOMPARE(user.value("telephone").toString(), QString("0301234567"));
        }
    }

    void qr_code_lifecycle()
    {
        const QByteArray token = sign_in_demo();
        QVERIFY(!token.isEmpty());
        QVERIFY(token != sign_in_demo());  // every sign-in gets a token of its own

        // A new UUID for each run of the test, because the first creation must succeed and init()
        // does not remove codes. The same body is sent once more at the end and has to be refused
        // as a duplicate.
        const QString code = QUuid::createUuid().toString(QUuid::WithoutBraces);
        const QByteArray body =
            QJsonDocument(QJsonObject{{"data", QJsonObject{{"QRCode", code}, {"Status", "gültig"}}}})
                .toJson(QJsonDocument::Compact);
        const Reply created = call("POST", url("/api/qr-codes"), body, kJson, token);
        QCOMPARE(created.status, 200);
        const QJsonObject data = created.json().value("data").toObject();
        QVERIFY(data.value("id").toInt() > 0);
        QVERIFY(created.json().value("meta").isObject());
        const QJsonObject attributes = data.value("attributes").toObject();
        QCOMPARE(attributes.value("QRCode").toString(), code);
        QCOMPARE(attributes.value("Status").toString(), QString("gültig"));
        const QRegularExpression stamp(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$)");
        for (const char *key : {"createdAt", "updatedAt", "publishedAt"})
            QVERIFY2(stamp.match(attributes.value(key).toString()).hasMatch(), key);

        const QString lookup = url("/api/qr-codes/find-by-qrcode/" + code);
        Reply found = call("GET", lookup, {}, {}, token);
        QCOMPARE(found.status, 200);
        QCOMPARE(found.json().value("data").toObject().value("id"), data.value("id"));
        QCOMPARE(found.at({"data", "attributes", "Status"}).toString(), QString("gültig"));

        // mark_used() tells whether it knew the code. For a known one the status goes from
        // "gültig" to "verwendet", while createdAt has to stay as it was.
        QVERIFY(service.mark_used(code.toStdString()));
        QVERIFY(!service.mark_used("no-such-code"));
        found = call("GET", lookup, {}, {}, token);
        QCOMPARE(found.at({"data", "attributes", "Status"}).toString(), QString("verwendet"));
        QCOMPARE(found.at({"data", "attributes", "createdAt"}), attributes.value("createdAt"));

        // Sent with a valid token, so that the 404 comes from the unknown code; without one the
        // answer would be 401.
        verify_error(call("GET", url("/api/qr-codes/find-by-qrcode/no-such-code"), {}, {}, token),
                     404, "NotFoundError");
        verify_error(call("POST", url("/api/qr-codes"), body, kJson, token), 400, "ValidationError");
    }

    void refused_qr_requests_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("with_token");
        QTest::addColumn<int>("status");

        // A complete body, so that only the missing token can be the reason for refusing the
        // creation.
        const QByteArray good = R"({"data":{"QRCode":"c0ffee","Status":"gültig"}})";
        QTest::newRow("create without token") << QByteArray("POST") << "/api/qr-codes" << good << false << 401;
        // No test stores c0ffee, and still 401 is expected and not 404: the token is checked
        // before the code is looked up.
        QTest::newRow("lookup without token")
            << QByteArray("GET") << "/api/qr-codes/find-by-qrcode/c0ffee" << QByteArray() << false << 401;
        QTest::newRow("not JSON") << QByteArray("POST") << "/api/qr-codes" << QByteArray("QRCode=x") << true << 400;
        // The code stands at the top level here instead of inside "data". This row and the ones
        // next to it carry a token, so it is the body that gets refused.
        QTest::newRow("no data") << QByteArray("POST") << "/api/qr-codes" << QByteArray(R"({"QRCode":"x"})") << true << 400;
        QTest::newRow("no Status")
            << QByteArray("POST") << "/api/qr-codes" << QByteArray(R"({"data":{"QRCode":"x"}})") << true << 400;
    }

    void refused_qr_requests()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(bool, with_token);
        QFETCH(int, status);

        const Reply r = call(method, url(path), body, kJson, with_token ? sign_in_demo() : QByteArray());
        verify_error(r, status, status == 401 ? "UnauthorizedError" : "ValidationError");
    }

    void latest_release()
    {
        const QString path = url("/api/v1/repos/Dorrant/pellvik_devivorod_varizud/releases/latest");
        // With the empty tag set by init() there is no release. This 404 has only a "message" to
        // compare and not the error form of the other routes, so verify_error() does not fit.
        Reply r = call("GET", path);
        QCOMPARE(r.status, 404);
        QCOMPARE(r.json().value("message").toString(), QString("Not Found"));

        service.set_latest_release("v1.4.0");
        r = call("GET", path);
        QCOMPARE(r.status, 200);
        QCOMPARE(r.json().value("tag_name").toString(), QString("v1.4.0"));
        QCOMPARE(r.json().value("name").toString(), QString("v1.4.0"));
    }

    void scripted_answers()
    {
        standin::Answer busy;
        busy.status = 503;
        busy.body = "kurz warten";
        busy.content_type = "text/plain; charset=utf-8";
        busy.delay_ms = 400;
        // A script comes before the built-in route: the sign-in below is correct and would get
        // 200, but the scripted 503 answers it.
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
        // The method matches in any case, here "get" for GET, and the "*" at the end covers the
        // paths below. Status and content type are left unset, so the loop also checks their
        // defaults, 200 and application/json.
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

        // Six bytes have five pauses of 80 ms, 400 ms in all, of which half is demanded: 200. The
        // body is shorter than the 64 bytes kept, so its start and end are both the whole of it.
        QTest::newRow("drip") << QByteArray(R"("body":"abcdef","drip_ms":80)") << 30000 << QByteArray("6")
                              << qint64(6) << QByteArray("abcdef") << QByteArray("abcdef") << true
                              << 5 * 80 / 2;  // loosely: five pauses between six bytes
        // The length announced stays that of the full body, 10, although only 4 bytes arrive
        // before the close.
        QTest::newRow("close mid-answer")
            << QByteArray(R"("body":"0123456789","close_after":4)") << 30000 << QByteArray("10") << qint64(4)
            << QByteArray("0123") << QByteArray("0123") << true << 0;
        QTest::newRow("close before the body")
            << QByteArray(R"("body":"0123456789","close_after":0)") << 30000 << QByteArray("10") << qint64(0)
            << QByteArray() << QByteArray() << true << 0;
        // Three of ten bytes come and the connection then stays open. This row uses up its whole
        // reading time, hence only 800 ms; the larger limits elsewhere are upper bounds, since the
        // reading ends with the close.
        QTest::newRow("never close") << QByteArray(R"("body":"0123456789","hold_after":3)") << 800
                                     << QByteArray("10") << qint64(3) << QByteArray("012") << QByteArray("012")
                                     << false << 0;
        QTest::newRow("drip, then close")
            << QByteArray(R"("body":"0123456789","drip_ms":50,"close_after":3)") << 30000 << QByteArray("10")
            << qint64(3) << QByteArray("012") << QByteArray("012") << true << 2 * 50 / 2;
        // A body shorter than body_bytes is repeated up to that size. 52428800 is even, so the
        // repeated "ab" ends on a full pair; the next row gives no body and gets "x" throughout.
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

        // Each row gets a path of its own from its name, without the blanks that would break the
        // request line raw_get() writes: "drip, then close" becomes "drip--then-close".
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
        // Rows with 0 skip this. For "close before the body" both times are still -1, as no body
        // byte came.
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
        // The plain socket is used only for the headers, since its body still contains the chunk
        // sizes. The length is checked through the network manager, which takes them out: 33333
        // times "abc" and one more "a" make 100000. One script serves both requests.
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
        // None of these has a body or body_bytes, so each must be refused, even with 0 as its
        // value. The error here is a plain string, unlike the object verify_error() expects.
        for (const char *member :
             {R"("drip_ms":10)", R"("hold_after":0)", R"("close_after":0)", R"("chunked":true)"}) {
            const Reply r = call("POST", url("/_standin/script"),
                                 QByteArray(R"({"method":"GET","path":"/api/x",)") + member + "}", kJson);
            QCOMPARE(r.status, 400);
            QVERIFY(!r.json().value("error").toString().isEmpty());
        }
        QCOMPARE(call("GET", url("/api/x")).status, 404);  // nothing scripted
    }

    void records_requests()
    {
        const QByteArray body = "identifier=j%C3%BCrgen&password=geheim+wort";
        // The query is there to show that the recorded path comes without it, while the body is
        // recorded as sent, still percent-encoded.
        call("POST", url("/api/auth/local?lang=de"), body, kForm);

        const std::vector<standin::Request> requests = service.requests();
        QCOMPARE(requests.size(), std::size_t(1));
        const standin::Request &r = requests.front();
        QCOMPARE(r.method, std::string("POST"));
        QCOMPARE(r.path, std::string("/api/auth/local"));
        QCOMPARE(r.content_type, kForm.toStdString());
        QCOMPARE(QByteArray::fromStdString(r.body), body);
        QCOMPARE(r.headers.at("content-type"), kForm.toStdString());
        QCOMPARE(r.headers.at("content-length"), std::to_string(body.size()));
        for (const auto &header : r.headers)
            QCOMPARE(QString::fromStdString(header.first), QString::fromStdString(header.first).toLower());
    }

    void control_interface()
    {
        // Here the body is a JSON object rather than a string, and it is sent as JSON text.
        Reply r = call("POST", url("/_standin/script"),
                       R"({"method":"GET","path":"/api/hallo","status":418,"body":{"x":"ä"}})", kJson);
        QCOMPARE(r.status, 200);
        r = call("GET", url("/api/hallo"));
        QCOMPARE(r.status, 418);
        QCOMPARE(r.json().value("x").toString(), QString("ä"));

        QCOMPARE(call("POST", url("/_standin/release"), R"({"tag_name":"v2.0.1"})", kJson).status, 200);
        r = call("GET", url("/api/v1/repos/Dorrant/pellvik_devivorod_varizud/releases/latest"));
        QCOMPARE(r.json().value("tag_name").toString(), QString("v2.0.1"));

        const QByteArray token = sign_in_demo();
        call("POST", url("/api/qr-codes"), R"({"data":{"QRCode":"abc-123","Status":"gültig"}})", kJson, token);
        QCOMPARE(call("POST", url("/_standin/mark-used/abc-123")).status, 200);
        QCOMPARE(call("POST", url("/_standin/mark-used/no-such-code")).status, 404);
        r = call("GET", url("/api/qr-codes/find-by-qrcode/abc-123"), {}, {}, token);
        QCOMPARE(r.at({"data", "attributes", "Status"}).toString(), QString("verwendet"));

        r = call("GET", url("/_standin/requests"));
        QCOMPARE(r.status, 200);
        const QJsonArray list = QJsonDocument::fromJson(r.body).array();
        QStringList paths;
        for (const QJsonValue &v : list)
            paths << v["method"].toString() + " " + v["path"].toString();
        // Requests are listed in order of arrival. The calls to the control routes, such as
        // script, release and mark-used, are not among them, and the sign-in made by
        // sign_in_demo() is. The indexes below rest on this order: 2 is the sign-in, 3 the
        // creation.
        QCOMPARE(paths, QStringList({"GET /api/hallo",
                                     "GET /api/v1/repos/Dorrant/pellvik_devivorod_varizud/releases/latest",
                                     "POST /api/auth/local", "POST /api/qr-codes",
                                     "GET /api/qr-codes/find-by-qrcode/abc-123"}));
        QCOMPARE(list.at(2)["body"].toString(), QString("identifier=demo&password=demo"));
        QCOMPARE(list.at(2)["content_type"].toString(), QString(kForm));
        QCOMPARE(list.at(3)["headers"]["authorization"].toString(), "Bearer " + QString(token));

        QCOMPARE(call("POST", url("/_standin/clear")).status, 200);
        // Asked directly and before the next call, because that call would be recorded again. The
        // 404 after it shows that clearing drops the scripts as well.
        QVERIFY(service.requests().empty());
        QCOMPARE(call("GET", url("/api/hallo")).status, 404);
    }

    void the_program()
    {
        QProcess program;
        program.start(STANDIN_PROGRAM, {"--release", "v3.1.0"});
        QVERIFY(program.waitForStarted());
        // Waits for a whole line, as the output may come in pieces. The loop also ends when
        // nothing arrives for 30 s or the program has ended; the line then fails to match.
        while (!program.canReadLine() && program.waitForReadyRead(30000)) {
        }
        const QString line = QString::fromUtf8(program.readLine()).trimmed();
        const QRegularExpressionMatch m =
            QRegularExpression(R"(^Stand-in service on (http://127\.0\.0\.1:\d+)$)").match(line);
        QVERIFY2(m.hasMatch(), qPrintable(line));
        // The port is not known beforehand, so the address comes from the program's own line.
        const QString base = m.captured(1);

        // The test adds no user to this process: the program brings the demo user along by itself.
        Reply r = call("POST", base + "/api/auth/local", "identifier=demo&password=demo", kForm);
        QCOMPARE(r.at({"user", "lastname"}).toString(), QString("Mustermann"));
        r = call("GET", base + "/api/v1/repos/Dorrant/pellvik_devivorod_varizud/releases/latest");
        QCOMPARE(r.json().value("tag_name").toString(), QString("v3.1.0"));

        // On Unix this sends SIGTERM. The program has to catch it and end with code 0; being
        // killed by the signal would count as a crash exit.
        program.terminate();
        QVERIFY(program.waitForFinished(30000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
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
        // The request is recorded when it arrives, not when it is answered, so this shows that the
        // delay has begun. The waiting also runs the event loop that the network manager needs to
        // send it.
        QTRY_VERIFY_WITH_TIMEOUT(!service.requests().empty(), 20000);
        QCOMPARE(call("POST", url("/api/auth/local"), "identifier=demo&password=demo", kForm).status, 200);
        QVERIFY(!pending->isFinished());

        service.stop();
        // The time runs from before the request was sent, so staying below 30 s proves that stop()
        // did not wait for the delayed answer.
        QVERIFY(timer.elapsed() < late.delay_ms);
        QCOMPARE(service.port(), -1);
        const Reply r = finish(pending);
        QVERIFY(r.body != "late");

        QVERIFY(service.start() > 0);  // and it starts again
        // The sign-in succeeding shows that the users outlast a stop and a new start.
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
        // With the four answers pending this makes a fifth connection. At the limit of six it
        // would wait in the network manager's queue behind answers that do not end.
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
            // The head had gone out before the stop, hence 200. The body has to be shorter than
            // announced, for example 3 bytes of 10; a missing length would read as 0 and fail the
            // check too.
            QCOMPARE(r.status, 200);
            QVERIFY2(r.body.size() < r.content_length.toLongLong(), r.body.constData());
        }

        QVERIFY(service.start() > 0);
        QCOMPARE(call("POST", url("/api/auth/local"), "identifier=demo&password=demo", kForm).status, 200);
    }
};

// Runs the tests with a QCoreApplication: the network classes need its event loop, but no display.
QTEST_GUILESS_MAIN(TestStandin)
#include "test_standin.moc"
