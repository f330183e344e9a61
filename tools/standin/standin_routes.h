#pragma once
// The stand-in's HTTP answers: the service API, the release server and the
// control paths under /_standin/, all on one server.

#include <atomic>

namespace httplib {
class Server;
}

namespace standin {

class State;

// Routes every request of server to state. A scripted delay ends early once
// stopping is set, so that the server can shut down.
void install_routes(httplib::Server &server, State &state, const std::atomic<bool> &stopping);

}  // namespace standin
