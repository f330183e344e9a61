// The QR status lookup's answer, in both readings, on arbitrary bytes, HTTP
// statuses and request outcomes (see fuzz::answer for the input's form).
// Properties:
// - read_answer gives a change or none, or throws qr_status::RequestFailed
//   or qr_status::UnusableAnswer; nothing else escapes;
// - a request without an answer and a status from 400 to 599 fail
//   (RequestFailed) in both readings; whether a request failed never depends
//   on the reading;
// - what the strict reading accepts, the lenient one reads the same way;
// - a change is for a Status of "verwendet" in any letter case, and in the
//   strict reading it has a UseDate;
// - the same input reads the same way twice;
// - a strict change written again as {"data": {"attributes": {"Status":
//   ..., "updatedAt": ...}}} reads back the same in both readings.

#include "fuzz_support.h"

#include "service/qr_status.h"

namespace {

using qr_status::Reading;

struct Result {
    enum class Kind { Change, NoChange, RequestFailed, Unusable } kind = Kind::NoChange;
    std::optional<qr_code_file::StatusChange> change;

    bool operator==(const Result &o) const
    {
        if (kind != o.kind || change.has_value() != o.change.has_value())
            return false;
        return !change || (change->use_date == o.change->use_date && change->status == o.change->status);
    }
};

Result read(const HttpResponse &response, Reading reading)
{
    Result r;
    try {
        r.change = qr_status::read_answer(response, reading);
        r.kind = r.change ? Result::Kind::Change : Result::Kind::NoChange;
    } catch (const qr_status::RequestFailed &) {
        r.kind = Result::Kind::RequestFailed;
    } catch (const qr_status::UnusableAnswer &) {
        r.kind = Result::Kind::Unusable;
    } catch (const std::exception &e) {
        fuzz::unexpected("qr_status::read_answer", e);
    }
    return r;
}

HttpResponse answered(int status, const QByteArray &body)
{
    HttpResponse response;
    response.outcome = HttpResponse::Outcome::Answered;
    response.status = status;
    response.body = body;
    return response;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const fuzz::Answer input = fuzz::answer(data, size);
    HttpResponse response = answered(input.status, input.body);
    if (input.outcome != fuzz::Answer::Outcome::Answered) {
        response.outcome = input.outcome == fuzz::Answer::Outcome::TimedOut ? HttpResponse::Outcome::TimedOut
                                                                             : HttpResponse::Outcome::Failed;
        response.error_text = QString::fromUtf8(input.body);
    }

    const Result lenient = read(response, Reading::Lenient);
    const Result strict = read(response, Reading::Strict);
    fuzz::expect(read(response, Reading::Lenient) == lenient && read(response, Reading::Strict) == strict,
                 "the same answer reads the same way twice");
    if (!response.answered() || (response.status >= 400 && response.status <= 599))
        fuzz::expect(lenient.kind == Result::Kind::RequestFailed && strict.kind == Result::Kind::RequestFailed,
                     "no answer and a status from 400 to 599 fail the request");
    fuzz::expect((lenient.kind == Result::Kind::RequestFailed) == (strict.kind == Result::Kind::RequestFailed),
                 "whether the request failed does not depend on the reading");
    if (strict.kind == Result::Kind::Change || strict.kind == Result::Kind::NoChange)
        fuzz::expect(lenient == strict, "what the strict reading accepts, the lenient one reads the same way");
    for (const Result *r : {&lenient, &strict}) {
        if (r->change)
            fuzz::expect(r->change->status.toLower() == QLatin1String("verwendet"),
                         "a change is for a used code", r->change->status);
    }
    if (strict.change)
        fuzz::expect(strict.change->use_date.has_value(), "a strict change has a UseDate");

    if (strict.change) {
        const QByteArray again = "{\"data\": {\"id\": 1, \"attributes\": {\"Status\": "
                                 + fuzz::json_string(strict.change->status) + ", \"updatedAt\": "
                                 + fuzz::json_string(*strict.change->use_date) + "}}}";
        const HttpResponse back = answered(200, again);
        fuzz::expect(read(back, Reading::Strict) == strict && read(back, Reading::Lenient) == strict,
                     "a strict change written again reads back the same", QString::fromUtf8(again));
    }
    return 0;
}
