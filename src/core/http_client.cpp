/*
 * Sends HTTP requests through Qt's network manager and reports how each ended to a callback,
 * later, from the event loop. The static builders fill an HttpRequest; send() checks its address,
 * starts it and ties a timer, size checks and a finish handler to the reply. These share one small
 * state object: the timer and the size checks set a flag and abort, and the finish handler alone
 * turns flags, status and body into the response. send_and_wait() wraps the same path in a local
 * event loop.
 */
#include "core/http_client.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QUrlQuery>
#include <memory>

namespace {

// What Qt may read ahead of the body taken so far.
constexpr qint64 kReadBufferBytes = 256 * 1024;

QNetworkProxy proxy_from_text(const QString &text)
{
    if (text.trimmed().isEmpty())
        return QNetworkProxy(QNetworkProxy::NoProxy);
    QUrl url = QUrl::fromUserInput(text.trimmed());
    if (!text.contains(QLatin1String("://")))
        url = QUrl(QStringLiteral("http://") + text.trimmed());
    const bool socks = url.scheme().startsWith(QLatin1String("socks"));
    return QNetworkProxy(socks ? QNetworkProxy::Socks5Proxy : QNetworkProxy::HttpProxy, url.host(),
                         quint16(url.port(socks ? 1080 : 80)), url.userName(), url.password());
}

// Picks the proxy by the request's URL scheme; never the environment's.
class SchemeProxyFactory : public QNetworkProxyFactory {
public:
    explicit SchemeProxyFactory(const app_config::ProxyMap &proxies)
        : m_http(proxy_from_text(proxies.http)), m_https(proxy_from_text(proxies.https))
    {
    }

    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery &query) override
    {
        const QString scheme = query.url().scheme().toLower();
        if (scheme == QLatin1String("https"))
            return {m_https};
        if (scheme == QLatin1String("http"))
            return {m_http};
        return {QNetworkProxy(QNetworkProxy::NoProxy)};
    }

private:
    QNetworkProxy m_http;
    QNetworkProxy m_https;
};

QByteArray form_encode(const QString &text)
{
    // Spaces are spared from percent-encoding and then turned into '+'. A '+' in the text is
    // already %2B by then, so the two stay distinct: "a b+c" gives "a+b%2Bc".
    return QUrl::toPercentEncoding(text, QByteArrayLiteral(" ")).replace(' ', '+');
}

}  // namespace

HttpRequest HttpRequest::get(const QString &url)
{
    HttpRequest r;
    r.url = QUrl(url);
    return r;
}

HttpRequest HttpRequest::post_form(const QString &url, const QList<QPair<QString, QString>> &fields)
{
    HttpRequest r;
    r.method = "POST";
    r.url = QUrl(url);
    r.content_type = "application/x-www-form-urlencoded";
    for (const auto &[name, value] : fields) {
        // Works as the separator test even for an empty first field, since that still adds "=" to
        // the body.
        if (!r.body.isEmpty())
            r.body += '&';
        r.body += form_encode(name) + '=' + form_encode(value);
    }
    return r;
}

HttpRequest HttpRequest::post_json(const QString &url, const QByteArray &json)
{
    HttpRequest r;
    r.method = "POST";
    r.url = QUrl(url);
    r.content_type = "application/json";
    r.body = json;
    return r;
}

HttpClient::HttpClient(QObject *parent) : HttpClient(app_config::ProxyMap{}, kRequestWait, parent) {}

HttpClient::HttpClient(const app_config::ProxyMap &proxies, std::chrono::milliseconds wait,
                       QObject *parent)
    : QObject(parent), m_manager(new QNetworkAccessManager(this)), m_wait(wait)
{
    // The manager takes ownership of the factory and asks it for a proxy per request.
    m_manager->setProxyFactory(new SchemeProxyFactory(proxies));
}

HttpClient::~HttpClient() = default;

void HttpClient::send(const HttpRequest &request, Done done)
{
    if (!request.url.isValid() || request.url.scheme().isEmpty() || request.url.host().isEmpty()) {
        HttpResponse response;
        response.error_text = QStringLiteral("Ungültige Adresse: %1").arg(request.url.toString());
        // Deferred so that `done` runs after send() has returned, as it does for a real request.
        // Called directly, it would quit the loop in send_and_wait() before exec() starts, and
        // that loop would then wait on.
        QTimer::singleShot(0, this, [done, response] { done(response); });
        return;
    }

    QNetworkRequest net(request.url);
    if (!request.content_type.isEmpty())
        net.setHeader(QNetworkRequest::ContentTypeHeader, request.content_type);
    for (const auto &[name, value] : request.headers)
        net.setRawHeader(name, value);

    QNetworkReply *reply = m_manager->sendCustomRequest(net, request.method, request.body);

    // Held by shared pointer because the handlers below outlive this call.
    struct State {
        bool timed_out = false;
        bool too_large = false;
        QByteArray body;
    };
    auto state = std::make_shared<State>();

    // As a child of the reply the timer goes away with it. It is not restarted when data arrives,
    // so it bounds the whole request, not the pause between reads.
    auto *timer = new QTimer(reply);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, reply, [reply, state] {
        // Set before abort(), which emits finished() at once: the finish handler must already see
        // the flag. The same order holds for too_large.
        state->timed_out = true;
        reply->abort();
    });
    timer->start(m_wait);

    // The body is taken as it comes, through a small read buffer, so that Qt
    // reads no faster than this thread takes: an answer over the limit stops
    // with little more than the limit in memory, however fast it arrives.
    const auto too_large = [reply, state] {
        state->too_large = true;
        reply->abort();
    };
    reply->setReadBufferSize(kReadBufferBytes);
    // An announced length over the limit ends the request before its body is collected; the check
    // in readyRead covers answers that announce none. A body of exactly kMaxBodyBytes passes both.
    connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, state, too_large] {
        const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
        if (!state->too_large && announced.isValid() && announced.toLongLong() > kMaxBodyBytes)
            too_large();
    });
    connect(reply, &QNetworkReply::readyRead, reply, [reply, state, too_large] {
        if (state->too_large)
            return;
        state->body += reply->readAll();
        if (state->body.size() > kMaxBodyBytes)
            too_large();
    });

    // The answer to a HEAD request may announce the length of a body it does not carry, which must
    // not count as cut off.
    const bool head = request.method == "HEAD";
    // With the client as context, `done` is not called once the client is destroyed.
    connect(reply, &QNetworkReply::finished, this, [this, reply, state, done, head] {
        // Deferred, because the reply is still emitting the signal handled here.
        reply->deleteLater();
        HttpResponse response;
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // An HTTP status of any kind is an answer; errors below that range
        // (connection, proxy) cut the answer off.
        const bool answered = status.isValid() && (reply->error() == QNetworkReply::NoError
                                                   || reply->error() >= QNetworkReply::ContentAccessDenied);
        // Qt can end a reply without an error when the server closes the
        // connection between two reads of the body, however much of it the
        // server announced. The Content-Length is there only where Qt did
        // not decode the body, so it compares with what was read.
        const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
        const bool may_have_body = !head && status.toInt() != 204 && status.toInt() != 304;
        // Takes what arrived since the last readyRead; an aborted reply is closed and can no
        // longer be read.
        if (reply->isOpen())
            state->body += reply->readAll();
        // With 1000 bytes announced and 600 read the answer is cut off; without an announced
        // length this cannot be told.
        const bool cut_off = answered && may_have_body && announced.isValid()
                             && state->body.size() < announced.toLongLong();
        // Our own aborts are tested first, since they too leave an error on the reply and would
        // otherwise be reported as a cut-off or a plain network error.
        if (state->timed_out) {
            response.outcome = HttpResponse::Outcome::TimedOut;
            response.error_text = QStringLiteral("Keine Antwort innerhalb von %1 s")
                                      .arg(double(m_wait.count()) / 1000.0);
        } else if (state->too_large) {
            response.error_text = QStringLiteral("Die Antwort des Servers ist größer als %1 Bytes")
                                      .arg(kMaxBodyBytes);
        } else if (cut_off) {
            response.error_text = QStringLiteral("Die Verbindung endete vor dem Ende der Antwort "
                                                 "(%1 von %2 Bytes)")
                                      .arg(state->body.size())
                                      .arg(announced.toLongLong());
        } else if (answered) {
            // Statuses such as 404 or 500 also end up here, so a caller has to look at `status` as
            // well as at the outcome.
            response.outcome = HttpResponse::Outcome::Answered;
            response.status = status.toInt();
            response.body = state->body;
        } else {
            response.error_text = reply->errorString();
        }
        done(response);
    });
}

// Other events of this thread are handled during the wait, so slots and timers can run before this
// returns.
HttpResponse HttpClient::send_and_wait(const HttpRequest &request)
{
    QEventLoop loop;
    HttpResponse result;
    send(request, [&](const HttpResponse &response) {
        result = response;
        loop.quit();
    });
    loop.exec();
    return result;
}
