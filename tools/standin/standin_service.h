#pragma once
// The stand-in for the service API and the release server: a small HTTP
// server on 127.0.0.1 for the demo and the tests. It signs in its users,
// issues QR codes and keeps them in memory, answers status lookups and the
// latest-release request, and can be told to answer a path with a given
// status, body and delay.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace standin {

struct User {
    std::string username;
    std::string password;
    std::string firstname;
    std::string lastname;
    std::string telephone;
};

// A scripted answer, used for every request of its method and path until
// cleared. delay_ms is waited before the answer is sent.
//
// The last five make a hostile server, for the clients' failure handling;
// each needs a body (or body_bytes). Content-Length names the whole body
// (unless chunked), so a client cannot tell from the headers what is coming:
//   drip_ms      the body goes out one byte at a time, this long between bytes
//                (and before a close or hold);
//   hold_after   after this many bytes of the body the connection stays open
//                and silent until the stand-in stops;
//   close_after  after this many bytes of the body the connection closes;
//   body_bytes   the body is this long: `body` (or "x") repeated, made while
//                it is sent, so that 50 MB cost the stand-in no memory;
//   chunked      the body goes out in chunks, with no Content-Length at all.
// A held answer keeps one of the stand-in's workers until stop(), even when
// the client has gone: silence cannot tell that it has.
struct Answer {
    int status = 200;
    std::string body;
    std::string content_type = "application/json";
    int delay_ms = 0;
    int drip_ms = 0;
    std::int64_t hold_after = -1;
    std::int64_t close_after = -1;
    std::int64_t body_bytes = 0;
    bool chunked = false;

    bool hostile() const
    {
        return drip_ms > 0 || hold_after >= 0 || close_after >= 0 || body_bytes > 0 || chunked;
    }
};

// A request as the server received it.
struct Request {
    std::string method;
    std::string path;          // without the query
    std::string content_type;
    std::string body;          // raw bytes as sent
    std::map<std::string, std::string> headers;  // names in lower case
};

class Service {
public:
    Service();
    ~Service();  // stops the server

    // Binds 127.0.0.1:port (0 picks a free port), serves on a thread of its
    // own and returns the port; -1 when the port cannot be bound.
    int start(int port = 0);
    void stop();

    // Before start(): keep connections open for further requests, as a real
    // server does. Off by default, since an idle kept-alive connection holds
    // a worker, and with it stop(), for a second.
    void set_keep_alive(bool on);
    int port() const;
    std::string base_url() const;  // "http://127.0.0.1:<port>"

    void add_user(const User &user);
    void set_latest_release(const std::string &tag);

    void script(const std::string &method, const std::string &path, const Answer &answer);
    void clear_scripts();

    std::vector<Request> requests() const;
    void clear_requests();

    // Issues a code with the status "gültig", as a creation request would;
    // whether it was new.
    bool add_code(const std::string &qr_code);
    // Marks an issued code used ("verwendet"), with a fresh updatedAt.
    bool mark_used(const std::string &qr_code);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace standin
