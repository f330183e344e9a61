#include "service/qr_status.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>

#include <memory>

namespace qr_status {

RequestFailed::RequestFailed(const QString &reason) : std::runtime_error(reason.toStdString()) {}
UnusableAnswer::UnusableAnswer(const QString &reason) : std::runtime_error(reason.toStdString()) {}

HttpRequest lookup_request(const QString &url, const QString &code, const QString &token)
{
    HttpRequest request = HttpRequest::get(url + QStringLiteral("/api/qr-codes/find-by-qrcode/") + code);
    request.headers.append({"Authorization", QByteArray("Bearer ") + token.toUtf8()});
    return request;
}

namespace {

// The member `key` of `object` as an object: an empty one when it is missing
// and the reading allows that.
QJsonObject member_object(const QJsonObject &object, const QString &key, Reading reading)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() && reading == Reading::Lenient)
        return QJsonObject();
    if (!value.isObject())
        throw UnusableAnswer(value.isUndefined()
                                     ? QStringLiteral("Die Antwort enthält kein \"%1\".").arg(key)
                                     : QStringLiteral("\"%1\" in der Antwort ist kein Objekt.").arg(key));
    return value.toObject();
}

// The text member `key`; none when it is missing and the reading allows
// that.
std::optional<QString> member_text(const QJsonObject &object, const QString &key, Reading reading)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined()) {
        if (reading == Reading::Lenient)
            return std::nullopt;
        throw UnusableAnswer(QStringLiteral("Die Antwort enthält kein \"%1\".").arg(key));
    }
    if (!value.isString())
        throw UnusableAnswer(QStringLiteral("\"%1\" in der Antwort ist kein Text.").arg(key));
    return value.toString();
}

}  // namespace

std::optional<qr_code_file::StatusChange> read_answer(const HttpResponse &answer, Reading reading)
{
    if (!answer.answered())
        throw RequestFailed(answer.error_text);
    if (answer.status >= 400 && answer.status <= 599)
        throw RequestFailed(QStringLiteral("HTTP %1: %2").arg(answer.status).arg(QString::fromUtf8(answer.body)));
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(answer.body, &error);
    if (error.error != QJsonParseError::NoError) {
        // Qt reads only objects and arrays at the top: a lone number or null
        // is JSON all the same, just not of a usable form.
        QJsonParseError as_item{};
        QJsonDocument::fromJson("[" + answer.body + "]", &as_item);
        if (answer.body.trimmed().isEmpty() || as_item.error != QJsonParseError::NoError)
            throw RequestFailed(QStringLiteral("Die Antwort ist kein JSON: %1").arg(error.errorString()));
    }
    if (!document.isObject())
        throw UnusableAnswer(QStringLiteral("Die Antwort ist kein JSON-Objekt."));

    const QJsonObject attributes =
            member_object(member_object(document.object(), QStringLiteral("data"), reading),
                          QStringLiteral("attributes"), reading);
    const QString status = member_text(attributes, QStringLiteral("Status"), reading).value_or(QString());
    if (!is_used(status))
        return std::nullopt;
    return qr_code_file::StatusChange{member_text(attributes, QStringLiteral("updatedAt"), reading), status};
}

void ask_each(HttpClient *client, const QString &url, const QString &token, const QStringList &codes,
              std::function<bool(int, const HttpResponse &)> each, std::function<void()> done)
{
    struct Round {
        QPointer<HttpClient> client;
        QString url, token;
        QStringList codes;
        std::function<bool(int, const HttpResponse &)> each;
        std::function<void()> done;
        int next = 0;
    };
    auto round = std::make_shared<Round>(Round{client, url, token, codes, std::move(each), std::move(done)});
    // The pending request's callback holds the next step; nothing else does,
    // so all goes when the round ends or the client drops the callback.
    auto ask = std::make_shared<std::function<void()>>();
    *ask = [round, weak = std::weak_ptr<std::function<void()>>(ask)] {
        if (!round->client)
            return;
        if (round->next >= round->codes.size()) {
            round->done();
            return;
        }
        const int index = round->next++;
        round->client->send(lookup_request(round->url, round->codes[index], round->token),
                            [round, self = weak.lock(), index](const HttpResponse &answer) {
                                if (round->each(index, answer))
                                    (*self)();
                            });
    };
    (*ask)();
}

}  // namespace qr_status
