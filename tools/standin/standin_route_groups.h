#pragma once
// The route groups behind install_routes and what they share: the scripted
// answers (standin_scripted_routes.cpp), the service API with the release
// server (standin_api_routes.cpp) and the control paths under /_standin/
// (standin_control_routes.cpp), each answering in JSON as the service does.

#include "standin/standin_state.h"

#include <httplib.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <atomic>
#include <optional>
#include <string>

namespace standin::routes {

inline const char *const kJson = "application/json; charset=utf-8";
inline const std::string kControl = "/_standin/";

inline bool starts_with(const std::string &s, const std::string &prefix)
{
    return s.compare(0, prefix.size(), prefix) == 0;
}

inline QString q(const std::string &utf8) { return QString::fromStdString(utf8); }

inline std::string compact(const QJsonDocument &doc) { return doc.toJson(QJsonDocument::Compact).toStdString(); }

inline void send(httplib::Response &res, int status, const QJsonObject &body)
{
    res.status = status;
    res.set_content(compact(QJsonDocument(body)), kJson);
}

inline void send_error(httplib::Response &res, int status, const char *name, const std::string &message)
{
    const QJsonObject error{{"status", status},
                            {"name", name},
                            {"message", q(message)},
                            {"details", QJsonObject()}};
    send(res, status, QJsonObject{{"data", QJsonValue::Null}, {"error", error}});
}

inline void send_not_found(httplib::Response &res) { send_error(res, 404, "NotFoundError", "Not Found"); }

inline std::optional<QJsonObject> json_object(const std::string &body)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(body), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return doc.object();
}

// The answer scripted for a request, after its delay; hostile ones drip,
// hold or cut off their body. Ends early once stopping is set.
void answer_scripted(const Answer &answer, const std::atomic<bool> &stopping, httplib::Response &res);

// The service API (sign-in, QR code creation and look-up) and the release
// server's latest release.
void answer_api(State &state, const httplib::Request &req, httplib::Response &res);

// The control paths under /_standin/: scripting answers, clearing, the
// recorded requests, marking a code used, and the latest release.
void answer_control(State &state, const httplib::Request &req, httplib::Response &res);

}  // namespace standin::routes
