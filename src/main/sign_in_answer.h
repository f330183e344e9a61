#pragma once
// What the service's answer to a sign-in says, read without touching any
// file or screen: refused, unreadable, or signed in with a token and the
// staff member's names.

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <optional>
#include <stdexcept>

namespace sign_in_answer {

// The answer is JSON, but not of the form a sign-in answer has.
class UnusableAnswer : public std::runtime_error {
public:
    explicit UnusableAnswer(const std::string &reason) : std::runtime_error(reason) {}
};

enum class Kind {
    Refused,   // an HTTP status other than 200
    NotJson,   // status 200, but the body is no JSON
    SignedIn,  // status 200 and a JSON object
};

struct Answer {
    Kind kind = Kind::Refused;
    // SignedIn: the jwt member when it is a text.
    std::optional<QString> token;
    // SignedIn: the whole answer, for staff_names().
    QJsonObject object;
};

// Reads an answer that came back with `status`. Throws UnusableAnswer when
// the body is JSON but no object.
Answer read(int status, const QByteArray &body);

struct StaffNames {
    QString firstname;
    QString lastname;
    QString telephone;
};

// The user member's names, each empty when missing (as is a missing user).
// Throws UnusableAnswer when user is not an object or a name not a text.
StaffNames staff_names(const QJsonObject &answer);

}  // namespace sign_in_answer
