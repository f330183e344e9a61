// How the stand-in tells where a request's body ends, spoken to over a plain
// socket with the exact bytes a client sends: a request with neither
// Content-Length nor Transfer-Encoding has no body (RFC 9112, 6.3), as
// `curl -X POST <url>` sends it for the README's mark-used command; one with
// either is read whole; and on a kept-alive connection a body-less request
// leaves the next one to itself.

#include "standin/standin_service.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QTcpSocket>
#include <QTest>

namespace {

constexpr int kWaitMs = 20000;

struct Answer {
    int status = 0;
    QByteArray head;  // the status line and headers
    QByteArray body;
    QJsonObject json() const { return QJsonDocument::fromJson(body).object(); }
};

// The whole answers in `bytes`, one after the other, each as long as its
// Content-Length says.
QList<Answer> split_answers(QByteArray bytes)
{
    QList<Answer> answers;
    for (;;) {
        const qsizetype end = bytes.indexOf("\r\n\r\n");
        if (!bytes.startsWith("HTTP/1.1 ") || end < 0)
            return answers;
        Answer a;
        a.head = bytes.left(end);
        a.status = bytes.mid(9, 3).toInt();
        qsizetype length = 0;
        for (const QByteArray &line : a.head.split('\n')) {
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toLongLong();
        }
        if (bytes.size() < end + 4 + length)
            return answers;  // the rest is still to come
        a.body = bytes.mid(end + 4, length);
        answers.append(a);
        bytes = bytes.mid(end + 4 + length);
    }
}

// Sends `request` as it is to 127.0.0.1:port and reads until the server
// closes the connection (or kWaitMs have passed): the answers it sent.
QList<Answer> exchange(int port, const QByteArray &request)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, quint16(port));
    if (!socket.waitForConnected(kWaitMs))
        return {};
    socket.write(request);
    QByteArray bytes;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < kWaitMs) {
        if (socket.bytesAvailable() == 0 && socket.state() != QAbstractSocket::ConnectedState)
            break;
        if (socket.bytesAvailable() == 0)
            socket.waitForReadyRead(int(kWaitMs - timer.elapsed()));
        bytes += socket.readAll();
    }
    return split_answers(bytes);
}

// Sends each of `requests` on one connection to 127.0.0.1:port in turn,
// once the answer to the one before has come whole: the answers that came.
QList<Answer> one_by_one(int port, const QList<QByteArray> &requests)
{
    QList<Answer> answers;
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, quint16(port));
    if (!socket.waitForConnected(kWaitMs))
        return answers;
    for (const QByteArray &request : requests) {
        socket.write(request);
        QByteArray bytes;
        QElapsedTimer timer;
        timer.start();
        QList<Answer> whole;
        while (timer.elapsed() < kWaitMs && socket.state() == QAbstractSocket::ConnectedState) {
            if (socket.bytesAvailable() == 0)
                socket.waitForReadyRead(int(kWaitMs - timer.elapsed()));
            bytes += socket.readAll();
            whole = split_answers(bytes);
            if (!whole.isEmpty())
                break;
        }
        if (whole.isEmpty())
            return answers;
        answers.append(whole[0]);
    }
    return answers;
}

// What curl 7.88 (Debian 12's) sends for `curl -X POST <url>`.
QByteArray as_curl_posts(int port, const QByteArray &path)
{
    return "POST " + path + " HTTP/1.1\r\n"
           "Host: 127.0.0.1:" + QByteArray::number(port) + "\r\n"
           "User-Agent: curl/7.88.1\r\n"
           "Accept: */*\r\n"
           "\r\n";
}

}  // namespace

class TestStandinRequestBodies : public QObject {
    Q_OBJECT

private:
    standin::Service service;

    // The code's status as the status lookup tells it, signed in as demo.
    QString status_of(const QByteArray &code)
    {
        const QByteArray form = "identifier=demo&password=demo";
        const QList<Answer> signed_in = exchange(
                service.port(), "POST /api/auth/local HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: "
                                        + QByteArray::number(form.size()) + "\r\n\r\n" + form);
        const QByteArray token = signed_in.value(0).json().value("jwt").toString().toUtf8();
        const QList<Answer> found =
                exchange(service.port(), "GET /api/qr-codes/find-by-qrcode/" + code + " HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                         "Authorization: Bearer " + token + "\r\n\r\n");
        return found.value(0)
                .json()
                .value("data")
                .toObject()
                .value("attributes")
                .toObject()
                .value("Status")
                .toString();
    }

    QString latest_release()
    {
        const QList<Answer> a = exchange(service.port(),
                                         "GET /api/v1/repos/Dorrant/pellvik_devivorod_varizud/releases/latest "
                                         "HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        return a.value(0).json().value("tag_name").toString();
    }

private slots:
    void initTestCase()
    {
        service.add_user({"demo", "demo", "Erika", "Mustermann", "0301234567"});
        QVERIFY(service.start() > 0);
    }

    // The README's command, as curl sends it: the code is used at once.
    void mark_used_as_curl_sends_it()
    {
        const QByteArray code = "0b9e4a2c-7d1f-4e3a-8b6c-5d2e1f0a9b8c";
        QVERIFY(service.add_code(code.toStdString()));
        QCOMPARE(status_of(code), QString("gültig"));

        const QList<Answer> answers = exchange(service.port(), as_curl_posts(service.port(), "/_standin/mark-used/" + code));
        QCOMPARE(answers.size(), 1);
        QVERIFY2(answers[0].status == 200, answers[0].head.constData());
        QCOMPARE(answers[0].json().value("ok").toBool(), true);
        QCOMPARE(status_of(code), QString("verwendet"));

        const QList<Answer> unknown =
                exchange(service.port(), as_curl_posts(service.port(), "/_standin/mark-used/no-such-code"));
        QCOMPARE(unknown.value(0).status, 404);
    }

    // PUT and PATCH without a body reach the routes, too.
    void other_methods_without_a_body_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::newRow("PUT") << QByteArray("PUT");
        QTest::newRow("PATCH") << QByteArray("PATCH");
        QTest::newRow("DELETE") << QByteArray("DELETE");
    }

    void other_methods_without_a_body()
    {
        QFETCH(QByteArray, method);
        const QList<Answer> answers =
                exchange(service.port(), method + " /api/qr-codes/1 HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: */*\r\n\r\n");
        QCOMPARE(answers.value(0).status, 404);
        QCOMPARE(answers.value(0).json().value("error").toObject().value("name").toString(), QString("NotFoundError"));
    }

    // A body announced either way is read whole.
    void announced_bodies_data()
    {
        QTest::addColumn<QByteArray>("framing");  // the headers that announce it, and the body
        QTest::addColumn<QString>("tag");

        QTest::newRow("Content-Length") << QByteArray("Content-Length: 19\r\n\r\n{\"tag_name\":\"v4.0\"}")
                                        << "v4.0";
        QTest::newRow("chunked") << QByteArray("Transfer-Encoding: chunked\r\n\r\n"
                                               "6\r\n{\"tag_\r\n"
                                               "d\r\nname\":\"v4.1\"}\r\n"
                                               "0\r\n\r\n")
                                 << "v4.1";
    }

    void announced_bodies()
    {
        QFETCH(QByteArray, framing);
        QFETCH(QString, tag);
        const QList<Answer> answers = exchange(
                service.port(), "POST /_standin/release HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                "Content-Type: application/json\r\n" + framing);
        QVERIFY2(answers.value(0).status == 200, answers.value(0).body.constData());
        QCOMPARE(latest_release(), tag);
    }

    // On a kept-alive connection, the request after a body-less one is read
    // as a request of its own, not as the first one's body.
    void kept_alive_connection()
    {
        standin::Service kept_alive;
        kept_alive.set_keep_alive(true);
        QVERIFY(kept_alive.start() > 0);
        QVERIFY(kept_alive.add_code("c0ffee"));

        const QList<Answer> answers =
                one_by_one(kept_alive.port(), {as_curl_posts(kept_alive.port(), "/_standin/mark-used/c0ffee"),
                                               as_curl_posts(kept_alive.port(), "/_standin/mark-used/no-such-code"),
                                               "GET /api/qr-codes/1 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"});
        QCOMPARE(answers.size(), 3);
        QCOMPARE(answers[0].status, 200);
        QCOMPARE(answers[0].json().value("ok").toBool(), true);
        QCOMPARE(answers[1].status, 404);
        QCOMPARE(answers[2].status, 404);
        QCOMPARE(answers[2].json().value("error").toObject().value("name").toString(), QString("NotFoundError"));
    }
};

QTEST_GUILESS_MAIN(TestStandinRequestBodies)
#include "test_standin_request_bodies.moc"
