// The stand-in's one server: every request is recorded and answered by its
// route group, a scripted answer before the service API, the control paths
// apart from both.

#include "standin/standin_routes.h"

#include "standin/standin_route_groups.h"
#include "standin/standin_state.h"

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <memory>

namespace standin {

namespace {

using namespace routes;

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
        // Header names are the same in any case, so they are stored in lower case and can be
        // looked up in one spelling.
        std::string lower = name;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        // Repeated headers are joined: values "a" and "b" under one name become "a, b". A new slot
        // starts empty and takes the first value alone.
        std::string &slot = r.headers[lower];
        slot = slot.empty() ? value : slot + ", " + value;
    }
    return r;
}

class Routes {
public:
    Routes(State &state, const std::atomic<bool> &stopping) : state_(state), stopping_(stopping) {}

    void handle(const httplib::Request &req, httplib::Response &res)
    {
        if (starts_with(req.path, kControl)) {
            answer_control(state_, req, res);
            return;
        }
        state_.record(recorded(req));
        if (const auto answer = state_.find_script(req.method, req.path))
            answer_scripted(*answer, stopping_, res);
        else
            answer_api(state_, req, res);
    }

private:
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
