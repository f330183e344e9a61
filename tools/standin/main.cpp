// standin [--port N] [--release TAG] [--no-demo-user] [--codes FILE]
// Runs the stand-in service on 127.0.0.1 until SIGINT or SIGTERM, for the
// demo and for trying the dashboard without the real service. --codes
// issues the codes of a QR code file (its first column) at start, so that
// their status can be asked for; mark one used with
//   curl -X POST <url>/_standin/mark-used/<code>

#include "standin/standin_service.h"

#include <csignal>
#include <fstream>
#include <cstdlib>
#include <iostream>
#include <string>

#include <pthread.h>

namespace {

int usage()
{
    std::cerr << "usage: standin [--port N] [--release TAG] [--no-demo-user] [--codes FILE]\n";
    return 2;
}

}  // namespace

int main(int argc, char **argv)
{
    int port = 0;
    std::string release;
    std::string codes_file;
    bool demo_user = true;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--port" && i + 1 < argc) {
            char *end = nullptr;
            const long n = std::strtol(argv[++i], &end, 10);
            if (*end != '\0' || n < 0 || n > 65535)
                return usage();
            port = static_cast<int>(n);
        } else if (arg == "--release" && i + 1 < argc) {
            release = argv[++i];
        } else if (arg == "--no-demo-user") {
            demo_user = false;
        } else if (arg == "--codes" && i + 1 < argc) {
            codes_file = argv[++i];
        } else {
            return usage();
        }
    }

    // Blocked before the server starts its threads, so that only sigwait()
    // below receives them.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    standin::Service service;
    if (demo_user)
        service.add_user({"demo", "demo", "Erika", "Mustermann", "0301234567"});
    if (!release.empty())
        service.set_latest_release(release);
    if (!codes_file.empty()) {
        std::ifstream codes(codes_file);
        if (!codes) {
            std::cerr << "standin: cannot read " << codes_file << "\n";
            return 1;
        }
        std::string line;
        std::getline(codes, line);  // the header
        while (std::getline(codes, line)) {
            const std::string code = line.substr(0, line.find(';'));
            if (!code.empty() && code != "\r")
                service.add_code(code);
        }
    }
    if (service.start(port) < 0) {
        std::cerr << "standin: cannot listen on 127.0.0.1:" << port << "\n";
        return 1;
    }
    std::cout << "Stand-in service on " << service.base_url() << std::endl;

    int received = 0;
    sigwait(&signals, &received);
    service.stop();
    return 0;
}
