// The release server's answer on arbitrary bytes and HTTP statuses (see
// fuzz::answer for the input's form). Properties:
// - read() gives an answer and throws nothing;
// - any status but 200 is NotOffered, whatever the body, and 200 never is;
// - an answer that is not Offered says why (a text), one NotOffered nothing;
// - the same input reads the same way twice;
// - an Offered tag written again as {"tag_name": ...} reads back the same.

#include "fuzz_support.h"

#include "main/release_answer.h"

namespace {

using release_answer::Kind;

release_answer::Answer read(int status, const QByteArray &body)
{
    try {
        return release_answer::read(status, body);
    } catch (const std::exception &e) {
        fuzz::unexpected("release_answer::read", e);
    }
}

bool same(const release_answer::Answer &a, const release_answer::Answer &b)
{
    return a.kind == b.kind && a.text == b.text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const fuzz::Answer input = fuzz::answer(data, size);
    if (input.outcome != fuzz::Answer::Outcome::Answered)
        return 0;  // never reaches the reading
    const release_answer::Answer first = read(input.status, input.body);
    fuzz::expect(same(read(input.status, input.body), first), "the same answer reads the same way twice");
    fuzz::expect((first.kind == Kind::NotOffered) == (input.status != 200),
                 "exactly a status other than 200 offers nothing");
    if (first.kind == Kind::NotOffered)
        fuzz::expect(first.text.isEmpty(), "an answer that offers nothing says nothing");
    if (first.kind == Kind::NotJson || first.kind == Kind::Unusable)
        fuzz::expect(!first.text.isEmpty(), "an unusable answer says why");

    if (first.kind == Kind::Offered) {
        const QByteArray again = "{\"name\": \"x\", \"tag_name\": " + fuzz::json_string(first.text) + "}";
        fuzz::expect(same(read(200, again), first), "an offered tag written again reads back the same",
                     QString::fromUtf8(again));
    }
    return 0;
}
