// The sign-in answer on arbitrary bytes and HTTP statuses (see
// fuzz::answer for the input's form). Properties:
// - read() gives an answer or throws sign_in_answer::UnusableAnswer, and so
//   does staff_names() for a signed-in answer; nothing else escapes;
// - any status but 200 is Refused, whatever the body;
// - the same input reads the same way twice;
// - a signed-in answer written again as {"jwt": ..., "user": {...}} reads
//   back to the same token and names.

#include "fuzz_support.h"

#include "main/sign_in_answer.h"

namespace {

using sign_in_answer::Kind;

struct Reading {
    bool unusable = false;
    Kind kind = Kind::Refused;
    std::optional<QString> token;
    bool names_unusable = false;
    sign_in_answer::StaffNames names;

    bool operator==(const Reading &o) const
    {
        return unusable == o.unusable && kind == o.kind && token == o.token && names_unusable == o.names_unusable
               && names.firstname == o.names.firstname && names.lastname == o.names.lastname
               && names.telephone == o.names.telephone;
    }
};

Reading read(int status, const QByteArray &body)
{
    Reading r;
    sign_in_answer::Answer answer;
    try {
        answer = sign_in_answer::read(status, body);
    } catch (const sign_in_answer::UnusableAnswer &) {
        r.unusable = true;
        return r;
    } catch (const std::exception &e) {
        fuzz::unexpected("sign_in_answer::read", e);
    }
    r.kind = answer.kind;
    r.token = answer.token;
    if (answer.kind != Kind::SignedIn) {
        fuzz::expect(!answer.token, "only a signed-in answer has a token");
        return r;
    }
    try {
        r.names = sign_in_answer::staff_names(answer.object);
    } catch (const sign_in_answer::UnusableAnswer &) {
        r.names_unusable = true;
    } catch (const std::exception &e) {
        fuzz::unexpected("sign_in_answer::staff_names", e);
    }
    return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const fuzz::Answer input = fuzz::answer(data, size);
    if (input.outcome != fuzz::Answer::Outcome::Answered)
        return 0;  // never reaches the reading
    const Reading first = read(input.status, input.body);
    fuzz::expect(read(input.status, input.body) == first, "the same answer reads the same way twice");
    if (input.status != 200)
        fuzz::expect(!first.unusable && first.kind == Kind::Refused, "a status other than 200 is refused");
    else
        fuzz::expect(first.unusable || first.kind != Kind::Refused, "status 200 is not refused");

    if (!first.unusable && first.kind == Kind::SignedIn && !first.names_unusable) {
        QByteArray again = "{";
        if (first.token)
            again += "\"jwt\": " + fuzz::json_string(*first.token) + ", ";
        again += "\"user\": {\"firstname\": " + fuzz::json_string(first.names.firstname)
                 + ", \"lastname\": " + fuzz::json_string(first.names.lastname)
                 + ", \"telephone\": " + fuzz::json_string(first.names.telephone) + "}}";
        fuzz::expect(read(200, again) == first, "a signed-in answer written again reads back the same",
                     QString::fromUtf8(again));
    }
    return 0;
}
