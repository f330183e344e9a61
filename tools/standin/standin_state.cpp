#include "standin/standin_state.h"

#include <QByteArray>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <ctime>

namespace standin {

namespace {

std::string upper(std::string s)
{
    // The cast to unsigned char matters: toupper is undefined for negative values, which a plain
    // char can hold for non-ASCII bytes.
    for (char &c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// This alphabet has no dot, so the dots joining a token's three parts stay unambiguous.
std::string base64url(const QByteArray &bytes)
{
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)
        .toStdString();
}

}  // namespace

std::string utc_now()
{
    using namespace std::chrono;
    // Seconds and milliseconds both come from this one reading, so they cannot straddle a second's
    // change.
    const auto now = system_clock::now();
    const auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    const std::time_t secs = system_clock::to_time_t(now);
    std::tm tm{};
    // gmtime_r fills the local tm, not a shared static one, so threads may call this at once.
    // Years count from 1900 and months from 0: tm_year 124 and tm_mon 2 print as 2024-03.
    gmtime_r(&secs, &tm);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                  static_cast<int>(ms));
    return text;
}

void State::add_user(const User &user)
{
    std::lock_guard<std::mutex> lock(mutex_);
    const int id = static_cast<int>(users_.size()) + 1;
    users_.push_back({id, user});
}

std::optional<State::SignIn> State::sign_in(const std::string &identifier,
                                            const std::string &password)
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (const UserRecord &record : users_) {
        const User &u = record.user;
        const bool named = identifier == u.username || identifier == u.username + "@example.invalid";
        if (named && password == u.password)
            return SignIn{record, new_token(record.id)};
    }
    return std::nullopt;
}

// Shaped like the service's JWT (header.payload.signature), with a random
// signature so that every sign-in gets a token of its own.
std::string State::new_token(int user_id)
{
    // iat is in whole seconds; exp lands 30 * 24 * 3600 = 2592000 seconds later, which is 30 days.
    const auto iat = std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    const std::string payload = "{\"id\":" + std::to_string(user_id) + ",\"iat\":" +
                                std::to_string(iat) + ",\"exp\":" +
                                std::to_string(iat + 30 * 24 * 3600) + "}";
    QByteArray signature;
    // Four 8-byte draws give 32 bytes, the length of an HS256 signature, or 43 characters once
    // encoded.
    for (int i = 0; i < 4; ++i) {
        const std::uint64_t r = random_();
        signature.append(reinterpret_cast<const char *>(&r), sizeof r);
    }
    const std::string token = base64url(QByteArray("{\"alg\":\"HS256\",\"typ\":\"JWT\"}")) + "." +
                              base64url(QByteArray::fromStdString(payload)) + "." +
                              base64url(signature);
    tokens_.insert(token);
    return token;
}

bool State::token_known(const std::string &token) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return tokens_.count(token) > 0;
}

// The duplicate check and the append share one lock, so of two simultaneous requests for the same
// code only one succeeds.
std::optional<QrCode> State::create_code(const std::string &code, const std::string &status)
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (const QrCode &c : codes_) {
        if (c.code == code)
            return std::nullopt;
    }
    const std::string now = utc_now();
    QrCode c{static_cast<int>(codes_.size()) + 1, code, status, now, now, now};
    codes_.push_back(c);
    return c;
}

std::optional<QrCode> State::find_code(const std::string &code) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (const QrCode &c : codes_) {
        if (c.code == code)
            return c;
    }
    return std::nullopt;
}

bool State::mark_used(const std::string &code)
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (QrCode &c : codes_) {
        if (c.code == code) {
            c.status = "verwendet";
            c.updated_at = utc_now();
            return true;
        }
    }
    return false;
}

void State::set_release(const std::string &tag)
{
    std::lock_guard<std::mutex> lock(mutex_);
    release_ = tag;
}

std::string State::release() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return release_;
}

void State::script(const std::string &method, const std::string &path, const Answer &answer)
{
    std::lock_guard<std::mutex> lock(mutex_);
    const std::string m = upper(method);
    auto same = [&](const Script &s) { return s.method == m && s.path == path; };
    // Dropping the earlier entry keeps at most one script per method and path, so the newest
    // answer replaces the old one.
    scripts_.erase(std::remove_if(scripts_.begin(), scripts_.end(), same), scripts_.end());
    scripts_.push_back({m, path, answer});
}

void State::clear_scripts()
{
    std::lock_guard<std::mutex> lock(mutex_);
    scripts_.clear();
}

std::optional<Answer> State::find_script(const std::string &method, const std::string &path) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    const std::string m = upper(method);
    const Script *best = nullptr;
    std::size_t best_length = 0;
    for (const Script &s : scripts_) {
        if (s.method != m)
            continue;
        if (s.path == path)
            return s.answer;
        if (!s.path.empty() && s.path.back() == '*') {
            const std::size_t n = s.path.size() - 1;
            // A lone "*" has n = 0 and matches any path; without the !best test it could never be
            // chosen, as 0 > 0 is false.
            if (path.compare(0, n, s.path, 0, n) == 0 && (!best || n > best_length)) {
                best = &s;
                best_length = n;
            }
        }
    }
    if (best)
        return best->answer;
    return std::nullopt;
}

void State::record(Request request)
{
    std::lock_guard<std::mutex> lock(mutex_);
    requests_.push_back(std::move(request));
}

std::vector<Request> State::requests() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

void State::clear_requests()
{
    std::lock_guard<std::mutex> lock(mutex_);
    requests_.clear();
}

}  // namespace standin
