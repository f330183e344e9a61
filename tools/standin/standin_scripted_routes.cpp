// The stand-in's scripted answers: the status, body and content type a test
// scripted for a request, after its delay, and the hostile ones that drip,
// hold, cut off or chunk their body.

#include "standin/standin_route_groups.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <thread>

namespace standin::routes {

namespace {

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

class ScriptedRoutes {
public:
    explicit ScriptedRoutes(const std::atomic<bool> &stopping) : stopping_(stopping) {}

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

private:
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

    const std::atomic<bool> &stopping_;
};

}  // namespace

void answer_scripted(const Answer &answer, const std::atomic<bool> &stopping, httplib::Response &res)
{
    ScriptedRoutes(stopping).scripted(answer, res);
}

}  // namespace standin::routes
