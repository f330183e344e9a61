#include "standin/standin_service.h"

#include "standin/standin_routes.h"
#include "standin/standin_state.h"

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include <sys/socket.h>

namespace standin {

namespace {

// Enough workers that a delayed answer never holds up the others.
constexpr std::size_t kWorkers = 16;

}  // namespace

struct Service::Impl {
    State state;
    std::atomic<bool> stopping{false};
    std::mutex lifecycle;  // start() and stop()
    std::unique_ptr<httplib::Server> server;
    std::thread thread;
    std::atomic<int> port{-1};
    bool keep_alive = false;
};

Service::Service() : d(std::make_unique<Impl>()) {}

Service::~Service() { stop(); }

void Service::set_keep_alive(bool on) { d->keep_alive = on; }

int Service::start(int port)
{
    std::lock_guard<std::mutex> lock(d->lifecycle);
    if (d->server)
        return d->port;
    auto server = std::make_unique<httplib::Server>();
    server->new_task_queue = [] { return new httplib::ThreadPool(kWorkers); };
    // One request per connection unless asked otherwise: an idle kept-alive
    // connection would hold a worker, and with it stop(), for the whole
    // keep-alive timeout.
    server->set_keep_alive_max_count(d->keep_alive ? 100000 : 1);
    server->set_keep_alive_timeout(1);
    // Headers and body go out as separate writes: without this a kept-alive
    // connection waits for the client's delayed acknowledgement each time.
    server->set_tcp_nodelay(true);
    // httplib's default also sets SO_REUSEPORT, which would let a second
    // stand-in share a port that is in use instead of failing.
    server->set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    install_routes(*server, d->state, d->stopping);

    const std::string host = "127.0.0.1";
    int bound = -1;
    if (port == 0)
        bound = server->bind_to_any_port(host);
    else if (server->bind_to_port(host, port))
        bound = port;
    if (bound <= 0)
        return -1;

    d->stopping = false;
    httplib::Server *raw = server.get();
    auto ended = std::make_shared<std::atomic<bool>>(false);
    d->thread = std::thread([raw, ended] {
        raw->listen_after_bind();
        *ended = true;
    });
    // httplib's stop() does nothing until the listening loop runs.
    while (!raw->is_running() && !*ended)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    d->server = std::move(server);
    d->port = bound;
    return bound;
}

void Service::stop()
{
    std::lock_guard<std::mutex> lock(d->lifecycle);
    if (!d->server)
        return;
    d->stopping = true;
    d->server->stop();
    d->thread.join();  // the listening loop ends after its workers have
    d->server.reset();
    d->port = -1;
    d->stopping = false;
}

int Service::port() const { return d->port; }

std::string Service::base_url() const { return "http://127.0.0.1:" + std::to_string(d->port); }

void Service::add_user(const User &user) { d->state.add_user(user); }

void Service::set_latest_release(const std::string &tag) { d->state.set_release(tag); }

void Service::script(const std::string &method, const std::string &path, const Answer &answer)
{
    d->state.script(method, path, answer);
}

void Service::clear_scripts() { d->state.clear_scripts(); }

std::vector<Request> Service::requests() const { return d->state.requests(); }

void Service::clear_requests() { d->state.clear_requests(); }

bool Service::add_code(const std::string &qr_code) { return d->state.create_code(qr_code, "g\xc3\xbcltig").has_value(); }
bool Service::mark_used(const std::string &qr_code) { return d->state.mark_used(qr_code); }

}  // namespace standin
