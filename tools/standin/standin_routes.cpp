#include "standin/standin_routes.h"

#include "standin/standin_state.h"

#include <httplib.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <thread>

namespace standin {

namespace {

const char *const kJson = "application/json; charset=utf-8";
const std::string kControl = "/_standin/";
const std::string kFindByCode = "/api/qr-codes/find-by-qrcode/";
const std::string kLatestRelease = "/api/v1/repos/Dorrant/pellvik_devivorod_varizud/releases/latest";

bool starts_with(const std::string &s, const std::string &prefix)
{
    return s.compare(0, prefix.size(), prefix) == 0;
}

QString q(const std::string &utf8) { return QString::fromStdString(utf8); }

std::string compact(const QJsonDocument &doc) { return doc.toJson(QJsonDocument::Compact).toStdString(); }

void send(httplib::Response &res, int status, const QJsonObject &body)
{
    res.status = status;
    res.set_content(compact(QJsonDocument(body)), kJson);
}

void send_error(httplib::Response &res, int status, const char *name, const std::string &message)
{
    const QJsonObject error{{"status", status},
                            {"name", name},
                            {"message", q(message)},
                            {"details", QJsonObject()}};
    send(res, status, QJsonObject{{"data", QJsonValue::Null}, {"error", error}});
}

void send_not_found(httplib::Response &res) { send_error(res, 404, "NotFoundError", "Not Found"); }

std::optional<QJsonObject> json_object(const std::string &body)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(body), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return doc.object();
}

int hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// application/x-www-form-urlencoded: percent escapes, '+' for a blank.
std::string form_decode(const std::string &s)
{
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const bool escape = s[i] == '%' && i + 2 < s.size();
        const int hi = escape ? hex_digit(s[i + 1]) : -1;
        const int lo = hi >= 0 ? hex_digit(s[i + 2]) : -1;
        if (s[i] == '+') {
            out += ' ';
        } else if (lo >= 0) {
            out += static_cast<char>(hi * 16 + lo);
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

std::map<std::string, std::string> form_fields(const std::string &body)
{
    std::map<std::string, std::string> fields;
    std::size_t start = 0;
    while (start <= body.size()) {
        std::size_t end = body.find('&', start);
        if (end == std::string::npos)
            end = body.size();
        const std::string pair = body.substr(start, end - start);
        const std::size_t eq = pair.find('=');
        if (!pair.empty())
            fields[form_decode(pair.substr(0, eq))] =
                eq == std::string::npos ? std::string() : form_decode(pair.substr(eq + 1));
        start = end + 1;
    }
    return fields;
}

Request recorded(const httplib::Request &req)
{
    Request r;
    r.method = req.method;
    r.path = req.path;
    r.content_type = req.get_header_value("Content-Type");
    r.body = req.body;
    for (const auto &[name, value] : req.headers) {
        // httplib adds the peer's address as pseudo headers; no client sent them.
        if (name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" ||
            name == "LOCAL_PORT")
            continue;
        std::string lower = name;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        std::string &slot = r.headers[lower];
        slot = slot.empty() ? value : slot + ", " + value;
    }
    return r;
}

QJsonObject code_attributes(const QrCode &c, bool with_published)
{
    QJsonObject a{{"QRCode", q(c.code)},
                  {"Status", q(c.status)},
                  {"createdAt", q(c.created_at)},
                  {"updatedAt", q(c.updated_at)}};
    if (with_published)
        a.insert("publishedAt", q(c.published_at));
    return a;
}

QJsonObject code_data(const QrCode &c, bool with_published)
{
    return QJsonObject{{"id", c.id}, {"attributes", code_attributes(c, with_published)}};
}

// Waits ms milliseconds (ms < 0: until the stand-in stops), waking often
// enough that stop() never waits on it; false when the stand-in stops.
bool pause(const std::atomic<bool> &stopping, int ms)
{
    using clock = std::chrono::steady_clock;
    constexpr clock::duration step = std::chrono::milliseconds(20);
    const auto until = clock::now() + std::chrono::milliseconds(ms);
    while (!stopping) {
        const clock::duration left = ms < 0 ? step : until - clock::now();
        if (left <= clock::duration::zero())
            break;
        std::this_thread::sleep_for(std::min(step, left));
    }
    return !stopping;
}

class Routes {
public:
    Routes(State &state, const std::atomic<bool> &stopping) : state_(state), stopping_(stopping) {}

    void handle(const httplib::Request &req, httplib::Response &res)
    {
        if (starts_with(req.path, kControl)) {
            control(req, res);
            return;
        }
        state_.record(recorded(req));
        if (const auto answer = state_.find_script(req.method, req.path))
            scripted(*answer, res);
        else
            api(req, res);
    }

private:
    void scripted(const Answer &answer, httplib::Response &res)
    {
        if (!pause(stopping_, answer.delay_ms)) {
            send_error(res, 503, "ServiceUnavailableError", "The stand-in is shutting down");
            return;
        }
        res.status = answer.status;
        if (answer.hostile() && (answer.body_bytes > 0 || !answer.body.empty()))
            hostile(answer, res);
        else if (answer.content_type.empty())
            res.body = answer.body;
        else
            res.set_content(answer.body, answer.content_type.c_str());
    }

    // The body comes from a provider with a fixed length: httplib then sends
    // it as it is made, uncompressed whatever the client accepts, and a
    // provider that gives up closes the connection there.
    void hostile(const Answer &answer, httplib::Response &res)
    {
        const std::string pattern = answer.body.empty() ? std::string("x") : answer.body;
        const auto length = static_cast<std::size_t>(
            answer.body_bytes > 0 ? answer.body_bytes : static_cast<std::int64_t>(answer.body.size()));
        // Where the body stops short, and whether the connection is then held.
        std::int64_t cut = -1;
        if (answer.hold_after >= 0)
            cut = answer.hold_after;
        if (answer.close_after >= 0 && (cut < 0 || answer.close_after < cut))
            cut = answer.close_after;
        const bool hold = cut >= 0 && cut == answer.hold_after;
        const int drip_ms = answer.drip_ms;
        const std::atomic<bool> &stopping = stopping_;

        // The next piece of the body from `offset` on, at most `left` bytes;
        // none where the body stops (after the hold, when one is asked for).
        const auto next_piece = [pattern, cut, hold, drip_ms, &stopping](
                                        std::size_t offset, std::size_t left) -> std::optional<std::string> {
            // A dripping answer pauses before its close or hold as well.
            if (drip_ms > 0 && offset > 0 && !pause(stopping, drip_ms))
                return std::nullopt;
            if (cut >= 0 && offset >= static_cast<std::size_t>(cut)) {
                if (hold)
                    pause(stopping, -1);
                return std::nullopt;
            }
            if (stopping)
                return std::nullopt;
            std::size_t n = drip_ms > 0 ? 1 : std::min<std::size_t>(left, 64 * 1024);
            if (cut >= 0)
                n = std::min<std::size_t>(n, static_cast<std::size_t>(cut) - offset);
            std::string piece(n, '\0');
            for (std::size_t i = 0; i < n; ++i)
                piece[i] = pattern[(offset + i) % pattern.size()];
            return piece;
        };
        if (!answer.chunked) {
            res.set_content_provider(length, answer.content_type,
                                     [next_piece](std::size_t offset, std::size_t left, httplib::DataSink &sink) {
                                         const auto piece = next_piece(offset, left);
                                         return piece && sink.write(piece->data(), piece->size());
                                     });
        } else {
            // Framed here, over an answer that ends with its connection:
            // httplib's own chunked answers are compressed for a client that
            // accepts it, which takes the stand-in far longer than any wait.
            res.set_header("Transfer-Encoding", "chunked");
            auto sent = std::make_shared<std::size_t>(0);
            res.set_content_provider(
                answer.content_type, [next_piece, length, sent](std::size_t, httplib::DataSink &sink) {
                    if (*sent == length) {
                        constexpr char last[] = "0\r\n\r\n";
                        const bool ok = sink.write(last, sizeof last - 1);
                        sink.done();
                        return ok;
                    }
                    const auto piece = next_piece(*sent, length - *sent);
                    if (!piece)
                        return false;
                    *sent += piece->size();
                    char size_line[24];
                    std::snprintf(size_line, sizeof size_line, "%zx\r\n", piece->size());
                    const std::string framed = size_line + *piece + "\r\n";
                    return sink.write(framed.data(), framed.size());
                });
        }
        if (answer.content_type.empty())
            res.headers.erase("Content-Type");
    }

    bool authorized(const httplib::Request &req) const
    {
        const std::string value = req.get_header_value("Authorization");
        const std::string bearer = "Bearer ";
        return starts_with(value, bearer) && state_.token_known(value.substr(bearer.size()));
    }

    void api(const httplib::Request &req, httplib::Response &res)
    {
        const bool get = req.method == "GET" || req.method == "HEAD";
        if (req.method == "POST" && req.path == "/api/auth/local") {
            sign_in(req, res);
        } else if (req.method == "POST" && req.path == "/api/qr-codes") {
            if (authorized(req))
                create_code(req, res);
            else
                send_error(res, 401, "UnauthorizedError", "Missing or invalid credentials");
        } else if (get && starts_with(req.path, kFindByCode) && req.path.size() > kFindByCode.size() &&
                   req.path.find('/', kFindByCode.size()) == std::string::npos) {
            if (!authorized(req)) {
                send_error(res, 401, "UnauthorizedError", "Missing or invalid credentials");
            } else if (const auto c = state_.find_code(req.path.substr(kFindByCode.size()))) {
                send(res, 200, QJsonObject{{"data", code_data(*c, false)}});
            } else {
                send_not_found(res);
            }
        } else if (get && req.path == kLatestRelease) {
            const std::string tag = state_.release();
            if (tag.empty())
                send(res, 404, QJsonObject{{"message", "Not Found"}});
            else
                send(res, 200, QJsonObject{{"tag_name", q(tag)}, {"name", q(tag)}});
        } else {
            send_not_found(res);
        }
    }

    void sign_in(const httplib::Request &req, httplib::Response &res)
    {
        std::string identifier;
        std::string password;
        if (req.get_header_value("Content-Type").find("json") != std::string::npos) {
            const QJsonObject o = json_object(req.body).value_or(QJsonObject());
            identifier = o.value("identifier").toString().toStdString();
            password = o.value("password").toString().toStdString();
        } else {
            const auto fields = form_fields(req.body);
            identifier = fields.count("identifier") ? fields.at("identifier") : "";
            password = fields.count("password") ? fields.at("password") : "";
        }
        const auto signed_in = identifier.empty() ? std::nullopt : state_.sign_in(identifier, password);
        if (!signed_in) {
            send_error(res, 400, "ValidationError", "Invalid identifier or password");
            return;
        }
        const User &u = signed_in->user.user;
        const QJsonObject user{{"id", signed_in->user.id},
                               {"username", q(u.username)},
                               {"email", q(u.username + "@example.invalid")},
                               {"firstname", q(u.firstname)},
                               {"lastname", q(u.lastname)},
                               {"telephone", q(u.telephone)}};
        send(res, 200, QJsonObject{{"jwt", q(signed_in->token)}, {"user", user}});
    }

    void create_code(const httplib::Request &req, httplib::Response &res)
    {
        const auto body = json_object(req.body);
        if (!body) {
            send_error(res, 400, "ValidationError", "The body is not a JSON object");
            return;
        }
        const QJsonValue data = body->value("data");
        const QJsonValue code = data.toObject().value("QRCode");
        const QJsonValue status = data.toObject().value("Status");
        if (!data.isObject()) {
            send_error(res, 400, "ValidationError", "Missing \"data\" payload in the request body");
        } else if (!code.isString() || code.toString().isEmpty() || !status.isString()) {
            send_error(res, 400, "ValidationError", "QRCode and Status must be strings");
        } else if (const auto c = state_.create_code(code.toString().toStdString(),
                                                     status.toString().toStdString())) {
            send(res, 200, QJsonObject{{"data", code_data(*c, true)}, {"meta", QJsonObject()}});
        } else {
            send_error(res, 400, "ValidationError", "This attribute must be unique");
        }
    }

    void control(const httplib::Request &req, httplib::Response &res)
    {
        const std::string what = req.path.substr(kControl.size());
        const QJsonObject ok{{"ok", true}};
        if (req.method == "POST" && what == "script") {
            control_script(req, res);
        } else if (req.method == "POST" && what == "clear") {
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
            res.set_content(compact(QJsonDocument(list)), kJson);
        } else if (req.method == "POST" && starts_with(what, "mark-used/")) {
            if (state_.mark_used(what.substr(std::string("mark-used/").size())))
                send(res, 200, ok);
            else
                send_not_found(res);
        } else if (req.method == "POST" && what == "release") {
            const auto body = json_object(req.body);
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
        if (answer.hostile() && answer.body.empty() && answer.body_bytes <= 0) {
            send(res, 400, QJsonObject{{"error", "drip_ms, hold_after, close_after and chunked need a body"}});
            return;
        }
        state_.script(o->value("method").toString().toStdString(),
                      o->value("path").toString().toStdString(), answer);
        send(res, 200, QJsonObject{{"ok", true}});
    }

    State &state_;
    const std::atomic<bool> &stopping_;
};

}  // namespace

void install_routes(httplib::Server &server, State &state, const std::atomic<bool> &stopping)
{
    auto routes = std::make_shared<Routes>(state, stopping);
    const httplib::Server::Handler handler = [routes](const httplib::Request &req,
                                                      httplib::Response &res) {
        routes->handle(req, res);
    };
    // A request announces a body with Content-Length or Transfer-Encoding;
    // one with neither has none (RFC 9112, 6.3), as `curl -X POST` sends it.
    // cpp-httplib 0.11 (Debian 12's) reads the body of every POST, PUT and
    // PATCH before the handler, and one without a length until the client
    // closes the connection, which a client waiting for the answer never
    // does: after its read timeout it answers 400. A handler with a content
    // reader runs before that read, so these methods read their body here,
    // and only one that was announced.
    const httplib::Server::HandlerWithContentReader with_body =
        [routes](const httplib::Request &req, httplib::Response &res, const httplib::ContentReader &read) {
            httplib::Request whole = req;
            if (req.has_header("Content-Length") || req.has_header("Transfer-Encoding")) {
                const bool read_whole = read([&whole](const char *data, std::size_t length) {
                    whole.body.append(data, length);
                    return true;
                });
                if (!read_whole) {
                    if (res.status < 400)
                        res.status = 400;  // httplib's own answer to a body cut off
                    return;
                }
            }
            routes->handle(whole, res);
        };
    const std::string any = ".*";
    server.Get(any, handler);
    server.Post(any, with_body);
    server.Put(any, with_body);
    server.Patch(any, with_body);
    server.Delete(any, handler);  // httplib reads no body of a DELETE
    server.Options(any, handler);
}

}  // namespace standin
