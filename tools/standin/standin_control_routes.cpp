// The stand-in's control paths under /_standin/, for the tests and the demo:
// scripting an answer, clearing the scripts and the recorded requests,
// listing those requests, marking a code used, and setting the latest
// release.

#include "standin/standin_route_groups.h"

#include <QJsonArray>
#include <QJsonValue>

#include <cstdint>

namespace standin::routes {

namespace {

// Answers the control paths by matching method and remaining path in one if chain; what matches no
// branch gets the service's 404 error. The router sends these requests here before it records
// anything or looks for a script, so they never show up in the request list and no script can
// override them. Each branch turns JSON into calls on the shared State or back, and State does the
// locking, so an object made for a single request is enough.
class ControlRoutes {
public:
    explicit ControlRoutes(State &state) : state_(state) {}

    void control(const httplib::Request &req, httplib::Response &res)
    {
        // The caller has already checked the prefix; substr would throw on a shorter path.
        // "/_standin/mark-used/abc" leaves "mark-used/abc".
        const std::string what = req.path.substr(kControl.size());
        const QJsonObject ok{{"ok", true}};
        if (req.method == "POST" && what == "script") {
            control_script(req, res);
        } else if (req.method == "POST" && what == "clear") {
            // Users, issued codes and the release stay as they are. The two calls lock separately,
            // so another request can come in between them.
            state_.clear_scripts();
            state_.clear_requests();
            send(res, 200, ok);
        } else if (req.method == "GET" && what == "requests") {
            QJsonArray list;
            for (const Request &r : state_.requests()) {
                QJsonObject headers;
                for (const auto &[name, value] : r.headers)
                    headers.insert(q(name), q(value));
                list.append(QJsonObject{{"method", q(r.method)},
                                        {"path", q(r.path)},
                                        {"content_type", q(r.content_type)},
                                        {"body", q(r.body)},
                                        {"headers", headers}});
            }
            res.status = 200;
            // Written out here because send() takes only an object, and this answer is an array.
            res.set_content(compact(QJsonDocument(list)), kJson);
        } else if (req.method == "POST" && starts_with(what, "mark-used/")) {
            // Everything after the first slash is the code, further slashes included.
            if (state_.mark_used(what.substr(std::string("mark-used/").size())))
                send(res, 200, ok);
            else
                send_not_found(res);
        } else if (req.method == "POST" && what == "release") {
            const auto body = json_object(req.body);
            // A missing tag_name reads as undefined and passes like null; both then set an empty
            // tag. A number or an object gets the 400.
            const QJsonValue tag = body ? body->value("tag_name") : QJsonValue();
            if (!body || !(tag.isString() || tag.isNull() || tag.isUndefined())) {
                send(res, 400, QJsonObject{{"error", "expected {\"tag_name\": TAG}"}});
                return;
            }
            state_.set_release(tag.toString().toStdString());
            send(res, 200, ok);
        } else {
            send_not_found(res);
        }
    }

private:
    // {"method","path","status","body","content_type","delay_ms","drip_ms",
    // "hold_after","close_after","body_bytes","chunked"} as in Answer; body may also be
    // any JSON value, which is then sent as compact JSON.
    void control_script(const httplib::Request &req, httplib::Response &res)
    {
        const auto o = json_object(req.body);
        if (!o || !o->value("method").isString() || !o->value("path").isString()) {
            send(res, 400, QJsonObject{{"error", "method and path are required strings"}});
            return;
        }
        Answer answer;
        // The defaults of Answer are the fallbacks: a field that is missing or of another type
        // keeps its default, so {"status": "500"} still answers 200.
        answer.status = o->value("status").toInt(answer.status);
        answer.delay_ms = o->value("delay_ms").toInt(answer.delay_ms);
        answer.drip_ms = o->value("drip_ms").toInt(answer.drip_ms);
        // JSON numbers are doubles: exact for any length a test would ask for.
        answer.hold_after = static_cast<std::int64_t>(o->value("hold_after").toDouble(double(answer.hold_after)));
        answer.close_after = static_cast<std::int64_t>(o->value("close_after").toDouble(double(answer.close_after)));
        answer.body_bytes = static_cast<std::int64_t>(o->value("body_bytes").toDouble(double(answer.body_bytes)));
        answer.chunked = o->value("chunked").toBool(answer.chunked);
        answer.content_type =
            o->value("content_type").toString(q(answer.content_type)).toStdString();
        const QJsonValue body = o->value("body");
        if (body.isString())
            answer.body = body.toString().toStdString();
        else if (body.isObject())
            answer.body = compact(QJsonDocument(body.toObject()));
        else if (body.isArray())
            answer.body = compact(QJsonDocument(body.toArray()));
        // Without a body the scripted route would send a plain answer and ignore these settings,
        // so the script is refused instead. {"drip_ms": 50} alone fails; with "body_bytes": 10 it
        // passes, and the body becomes ten times "x".
        if (answer.hostile() && answer.body.empty() && answer.body_bytes <= 0) {
            send(res, 400, QJsonObject{{"error", "drip_ms, hold_after, close_after and chunked need a body"}});
            return;
        }
        state_.script(o->value("method").toString().toStdString(),
                      o->value("path").toString().toStdString(), answer);
        send(res, 200, QJsonObject{{"ok", true}});
    }

    // Not owned; it must outlive the call.
    State &state_;
};

}  // namespace

void answer_control(State &state, const httplib::Request &req, httplib::Response &res)
{
    ControlRoutes(state).control(req, res);
}

}  // namespace standin::routes
