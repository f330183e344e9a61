#pragma once
// A signed-in session on the stand-in: its token, the status lookups it was
// asked, and the server's own view of a code (the attributes it answers for
// it).

#include "core/http_client.h"
#include "service/qr_status.h"
#include "standin/standin_service.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace standin_session {

inline QString url(const standin::Service &service) { return QString::fromStdString(service.base_url()); }

// The jwt of a fresh sign-in; empty when the sign-in failed.
inline QString sign_in(const standin::Service &service, const QString &user, const QString &password)
{
    HttpClient client;
    const HttpResponse answer = client.send_and_wait(HttpRequest::post_form(
            url(service) + QStringLiteral("/api/auth/local"),
            {{QStringLiteral("identifier"), user}, {QStringLiteral("password"), password}}));
    return QJsonDocument::fromJson(answer.body).object().value(QStringLiteral("jwt")).toString();
}

// Starts the stand-in with the user anna and signs her in: her jwt, empty
// when the stand-in did not start or the sign-in failed.
inline QString start_with_anna(standin::Service &service)
{
    if (service.start() <= 0)
        return QString();
    service.add_user({"anna", "geheim", "Anna", "Muster", "030 1234"});
    return sign_in(service, QStringLiteral("anna"), QStringLiteral("geheim"));
}

// The codes of the status lookups the stand-in was asked, in order.
inline QStringList looked_up_codes(const standin::Service &service)
{
    const std::string prefix = "/api/qr-codes/find-by-qrcode/";
    QStringList codes;
    for (const standin::Request &r : service.requests()) {
        if (r.method == "GET" && r.path.compare(0, prefix.size(), prefix) == 0)
            codes.append(QString::fromStdString(r.path.substr(prefix.size())));
    }
    return codes;
}

// The code's attributes as the stand-in answers them now; empty when it
// does not know the code.
inline QJsonObject attributes(const standin::Service &service, const QString &token, const QString &code)
{
    HttpClient client;
    const HttpResponse answer = client.send_and_wait(qr_status::lookup_request(url(service), code, token));
    return QJsonDocument::fromJson(answer.body).object().value(QStringLiteral("data")).toObject()
            .value(QStringLiteral("attributes")).toObject();
}

inline QString updated_at(const standin::Service &service, const QString &token, const QString &code)
{
    return attributes(service, token, code).value(QStringLiteral("updatedAt")).toString();
}

}  // namespace standin_session
