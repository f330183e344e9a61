// The QR code creation's answer on arbitrary bytes and HTTP statuses (see
// fuzz::answer for the input's form). Properties:
// - read() gives an answer and throws nothing;
// - any status but 200 is Refused, whatever the body, and 200 never is;
// - only a Created answer has a creation date, and it is not empty;
// - the same input reads the same way twice;
// - a Created answer written again as {"data": {"attributes": {"createdAt":
//   ...}}} reads back to the same date, and so it does with data and
//   attributes carrying other members.

#include "fuzz_support.h"

#include "record/creation_answer.h"

namespace {

using creation_answer::Kind;

creation_answer::Answer read(int status, const QByteArray &body)
{
    try {
        return creation_answer::read(status, body);
    } catch (const std::exception &e) {
        fuzz::unexpected("creation_answer::read", e);
    }
}

bool same(const creation_answer::Answer &a, const creation_answer::Answer &b)
{
    return a.kind == b.kind && a.created_at == b.created_at;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const fuzz::Answer input = fuzz::answer(data, size);
    if (input.outcome != fuzz::Answer::Outcome::Answered)
        return 0;  // never reaches the reading
    const creation_answer::Answer first = read(input.status, input.body);
    fuzz::expect(same(read(input.status, input.body), first), "the same answer reads the same way twice");
    fuzz::expect((first.kind == Kind::Refused) == (input.status != 200), "exactly a status other than 200 is refused");
    fuzz::expect((first.kind == Kind::Created) == !first.created_at.isEmpty(),
                 "exactly a Created answer has a creation date");

    if (first.kind == Kind::Created) {
        const QByteArray date = fuzz::json_string(first.created_at);
        for (const QByteArray &again :
             {"{\"data\": {\"attributes\": {\"createdAt\": " + date + "}}}",
              "{\"meta\": {}, \"data\": {\"id\": 7, \"attributes\": {\"QRCode\": \"x\", \"createdAt\": " + date
                      + ", \"Status\": null}}}"}) {
            const creation_answer::Answer back = read(200, again);
            fuzz::expect(same(back, first), "a Created answer written again reads back the same",
                         QString::fromUtf8(again));
        }
    }
    return 0;
}
