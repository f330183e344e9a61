#pragma once
// Requests to the service API and the release server. Each request waits a
// bounded time; running out of time is an outcome of its own. Proxies are
// chosen by URL scheme from the proxy map, an empty entry meaning a direct
// connection whatever the environment names. Certificates are checked as
// the platform does by default.

#include "core/app_config.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>
#include <chrono>
#include <functional>

class QNetworkAccessManager;

struct HttpRequest {
    QByteArray method = "GET";
    QUrl url;
    QByteArray content_type;  // empty: no Content-Type header
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;

    static HttpRequest get(const QString &url);
    // Form-encoded (UTF-8) fields in the given order.
    static HttpRequest post_form(const QString &url, const QList<QPair<QString, QString>> &fields);
    // `json` as the body, sent as application/json.
    static HttpRequest post_json(const QString &url, const QByteArray &json);
};

struct HttpResponse {
    enum class Outcome {
        Answered,  // a status and a body came back (any status)
        TimedOut,  // the bounded wait ran out
        Failed,    // no answer: connection, name, certificate, proxy, too large
    };
    Outcome outcome = Outcome::Failed;
    int status = 0;
    QByteArray body;
    QString error_text;  // why there is no answer

    bool answered() const { return outcome == Outcome::Answered; }
};

class HttpClient : public QObject {
    Q_OBJECT
public:
    // How long a request may take in all.
    static constexpr std::chrono::milliseconds kRequestWait{15000};
    // Larger answers are cut off as a failure; no answer of the service is
    // anywhere near this.
    static constexpr qint64 kMaxBodyBytes = 8 * 1024 * 1024;

    // No proxies at all: every request goes directly.
    explicit HttpClient(QObject *parent = nullptr);
    explicit HttpClient(const app_config::ProxyMap &proxies,
                        std::chrono::milliseconds wait = kRequestWait, QObject *parent = nullptr);
    ~HttpClient() override;

    using Done = std::function<void(const HttpResponse &)>;

    // Sends without blocking; `done` runs on this object's thread when the
    // answer is in, the wait has run out or the request failed. Nothing runs
    // when the client is destroyed first.
    void send(const HttpRequest &request, Done done);

    // Sends and waits in a local event loop; for threads without a window.
    HttpResponse send_and_wait(const HttpRequest &request);

    std::chrono::milliseconds wait() const { return m_wait; }

private:
    QNetworkAccessManager *m_manager;
    std::chrono::milliseconds m_wait;
};
