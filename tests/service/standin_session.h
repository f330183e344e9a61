#pragma once
// A signed-in session on the stand-in: its token, and the server's own view
// of a code (the attributes it answers for it).

#include "core/http_client.h"
#include "service/qr_status.h"
#include "standin/standin_service.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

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
