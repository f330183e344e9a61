#pragma once
// A stand-in HTTP proxy on 127.0.0.1: it records the request line of each
// connection and answers every request itself with a fixed reply, so a test
// can tell whether a request went through a proxy.

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QTcpServer>
#include <QTcpSocket>

class FakeProxy : public QObject {
public:
    explicit FakeProxy(QByteArray reply_body = "{\"via\":\"proxy\"}") : m_body(std::move(reply_body))
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    const QByteArray data = socket->readAll();
                    m_request_lines.append(data.left(data.indexOf("\r\n")));
                    if (data.startsWith("CONNECT")) {
                        socket->write("HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n");
                    } else {
                        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                                      + QByteArray::number(m_body.size()) + "\r\nConnection: close\r\n\r\n"
                                      + m_body);
                    }
                    socket->disconnectFromHost();
                });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }
    // "POST http://host/path HTTP/1.1", "CONNECT host:443 HTTP/1.1", ...
    QList<QByteArray> request_lines() const { return m_request_lines; }

private:
    QTcpServer m_server;
    QByteArray m_body;
    QList<QByteArray> m_request_lines;
};
