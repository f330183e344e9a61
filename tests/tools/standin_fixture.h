#pragma once
// What the stand-in service's tests share: the service with its two users,
// spoken to over HTTP on 127.0.0.1 like the dashboard and the demo do, or
// over a plain socket for the raw bytes of an answer.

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

inline const QByteArray kForm = "application/x-www-form-urlencoded";
inline const QByteArray kJson = "application/json";

// A finished answer, copied out of the QNetworkReply. The status stays 0 when no HTTP status came,
// for instance when the connection failed.
struct Reply {
    int status = 0;
    QByteArray body;
    QByteArray content_type;
    QByteArray content_length;
    // Parses the body anew on each call. A body that is not JSON, or is an array, gives an empty
    // object, so a test then fails on its comparison.
    QJsonObject json() const { return QJsonDocument::fromJson(body).object(); }
    // The member at keys, one object inside the other.
    QJsonValue at(std::initializer_list<const char *> keys) const
    {
        // A missing key gives an undefined value, whose toObject() is empty, so the walk runs on
        // to the end and returns undefined.
        QJsonValue v = json();
        for (const char *key : keys)
            v = v.toObject().value(QLatin1String(key));
        return v;
    }
};

// An answer as a plain socket sees it, for the answers that break HTTP.
struct RawAnswer {
    QByteArray head;      // the status line and headers
    // Counts the whole body, while body_start and body_end keep at most 64 bytes each.
    qint64 body_size = 0;
    QByteArray body_start;  // its first bytes, and its last
    QByteArray body_end;
    bool closed = false;  // by the server, before the reading stopped
    // Milliseconds since the request was written; both stay -1 when no body byte came.
    qint64 first_byte_ms = -1;  // when the body's first and last bytes came
    qint64 last_byte_ms = -1;
};

// GETs path from 127.0.0.1:port and reads until the server closes or `read_for` has passed.
inline RawAnswer raw_get(int port, const QByteArray &path, int read_for_ms)
{
    RawAnswer a;
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, quint16(port));
    if (!socket.waitForConnected(10000))
        return a;
    // Asking for the close lets the loop below end with the answer instead of at the deadline.
    socket.write("GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    QElapsedTimer timer;
    timer.start();
    // Holds the bytes until the blank line after the headers has come, as it may be split over two
    // reads.
    QByteArray pending;
    bool in_body = false;
    constexpr int kKept = 64;
    while (timer.elapsed() < read_for_ms) {
        // Bytes can still be buffered after the server has closed, so the end counts only once the
        // buffer is empty.
        if (socket.bytesAvailable() == 0 && socket.state() != QAbstractSocket::ConnectedState) {
            a.closed = true;
            break;
        }
        // At least 1 ms: time runs on after the loop's check, and a wait of -1 would have no
        // limit.
        if (socket.bytesAvailable() == 0)
            socket.waitForReadyRead(int(std::max<qint64>(1, read_for_ms - timer.elapsed())));
        QByteArray data = socket.readAll();
        if (data.isEmpty())
            continue;
        if (!in_body) {
            pending += data;
            const qsizetype end = pending.indexOf("\r\n\r\n");
            if (end < 0)
                continue;
            a.head = pending.left(end);
            data = pending.mid(end + 4);
            in_body = true;
        }
        // The headers may end exactly where this read ended; no body byte has come yet.
        if (data.isEmpty())
            continue;
        if (a.first_byte_ms < 0)
            a.first_byte_ms = timer.elapsed();
        a.last_byte_ms = timer.elapsed();
        // With 60 bytes kept, a block of 10 adds its first 4.
        if (a.body_start.size() < kKept)
            a.body_start += data.left(kKept - a.body_start.size());
        a.body_end = (a.body_end + data).right(kKept);
        a.body_size += data.size();
    }
    return a;
}

inline QByteArray header_value(const QByteArray &head, const QByteArray &name)
{
    // Splitting at the line feed leaves a carriage return on each line, which trimmed() removes.
    // Names match in any case, the first match wins, and an absent header gives an empty value.
    for (const QByteArray &line : head.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().toLower() == name.toLower())
            return line.mid(colon + 1).trimmed();
    }
    return {};
}

// What every test here starts from, and the helpers they share.
struct StandinFixture {
    void initTestCase()
    {
        // Keeps a proxy set up on the machine out of the loopback requests.
        net.setProxy(QNetworkProxy::NoProxy);
        service.add_user({"demo", "demo", "Erika", "Mustermann", "0301234567"});
        service.add_user({"jürgen", "geheim wort", "Jürgen", "Müller", "040987654"});
        QVERIFY(service.start() > 0);
    }

    // Qt Test runs this before each test function and again before each data row.
    void init()
    {
        service.clear_scripts();
        service.clear_requests();
        service.set_latest_release("");
    }

    standin::Service service;
    QNetworkAccessManager net;

    QString url(const QString &path) const
    {
        return QString::fromStdString(service.base_url()) + path;
    }

    // Returns while the request is still running; the reply goes to finish(), which disposes of
    // it.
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

    static Reply finish(QNetworkReply *reply)
    {
        // A reply that is already finished does not signal again, so waiting for it would never
        // end.
        if (!reply->isFinished()) {
            QEventLoop loop;
            QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
            loop.exec();
        }
        Reply r;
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

    // Each call is a real request and so appears among the recorded ones. A refused sign-in gives
    // an empty token.
    QByteArray sign_in_demo()
    {
        const Reply r = call("POST", url("/api/auth/local"), "identifier=demo&password=demo", kForm);
        return r.json().value("jwt").toString().toUtf8();
    }

    static void verify_error(const Reply &r, int status, const QString &name)
    {
        // A failed comparison returns from this function only; the calling test is marked as
        // failed but runs on.
        QCOMPARE(r.status, status);
        QCOMPARE(r.content_type, QByteArray("application/json; charset=utf-8"));
        const QJsonObject o = r.json();
        // Only an explicit JSON null passes; a missing "data" would be undefined, not null.
        QVERIFY(o.value("data").isNull());
        QCOMPARE(o.value("error").toObject().value("status").toInt(), status);
        QCOMPARE(o.value("error").toObject().value("name").toString(), name);
    }
};
