#pragma once
// What the stand-in knows: its users and the tokens it issued, the QR codes,
// the latest release, the scripted answers and the requests it received.
// Every member locks, so the server's worker threads can share one State.

#include "standin/standin_service.h"

#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace standin {

struct UserRecord {
    int id = 0;
    User user;
};

struct QrCode {
    int id = 0;
    std::string code;
    std::string status;
    std::string created_at;
    std::string updated_at;
    std::string published_at;
};

// The current UTC time as "YYYY-MM-DDTHH:MM:SS.mmmZ".
std::string utc_now();

class State {
public:
    void add_user(const User &user);

    // The user whose username or e-mail address is identifier and whose
    // password matches, with a fresh token; nothing otherwise.
    struct SignIn {
        UserRecord user;
        std::string token;
    };
    std::optional<SignIn> sign_in(const std::string &identifier, const std::string &password);
    bool token_known(const std::string &token) const;

    // Stores a new code; nothing when the code is already there.
    std::optional<QrCode> create_code(const std::string &code, const std::string &status);
    std::optional<QrCode> find_code(const std::string &code) const;
    bool mark_used(const std::string &code);

    void set_release(const std::string &tag);
    std::string release() const;

    void script(const std::string &method, const std::string &path, const Answer &answer);
    void clear_scripts();
    // The scripted answer for method and path: an exact path first, else the
    // longest matching prefix script ("/api/*").
    std::optional<Answer> find_script(const std::string &method, const std::string &path) const;

    void record(Request request);
    std::vector<Request> requests() const;
    void clear_requests();

private:
    std::string new_token(int user_id);

    struct Script {
        std::string method;
        std::string path;
        Answer answer;
    };

    mutable std::mutex mutex_;
    std::vector<UserRecord> users_;
    std::set<std::string> tokens_;
    std::vector<QrCode> codes_;
    std::string release_;
    std::vector<Script> scripts_;
    std::vector<Request> requests_;
    std::mt19937_64 random_{std::random_device{}()};
};

}  // namespace standin
