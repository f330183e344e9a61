#pragma once
// The status refresh rule, shared by the QR status worker and the record
// screen's manual refresh: the QR status request for one code, and what its
// answer means for the code's row. The server marks a used code
// "verwendet" (in any letter case); the row then takes the answer's
// updatedAt as its UseDate and the answer's Status as received.

#include "core/http_client.h"
#include "data/qr_code_file.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <stdexcept>

namespace qr_status {

// GET url + "/api/qr-codes/find-by-qrcode/" + code, with the bearer token.
HttpRequest lookup_request(const QString &url, const QString &code, const QString &token);

// The request failed: no answer, the wait ran out, an HTTP status from 400
// to 599, or a body that is not JSON.
class RequestFailed : public std::runtime_error {
public:
    explicit RequestFailed(const QString &reason);
    QString text() const { return QString::fromUtf8(what()); }
};

// The answer is JSON, but not of a form the reading can use.
class UnusableAnswer : public std::runtime_error {
public:
    explicit UnusableAnswer(const QString &reason);
    QString text() const { return QString::fromUtf8(what()); }
};

enum class Reading {
    // The worker: a missing data or attributes counts as empty, a missing
    // Status as an empty text; a used code without updatedAt keeps its
    // UseDate. Only values of the wrong kind are unusable.
    Lenient,
    // The manual refresh: data, attributes and Status must be there, and
    // updatedAt too when the code is used.
    Strict,
};

// Whether a status text marks the code used: "verwendet" in any letter
// case, as the server writes it.
inline bool is_used(const QString &status) { return status.compare(QLatin1String("verwendet"), Qt::CaseInsensitive) == 0; }

// The change the answer makes to the code's row; none when the server does
// not report the code used. Throws RequestFailed or UnusableAnswer.
std::optional<qr_code_file::StatusChange> read_answer(const HttpResponse &answer, Reading reading);

// Asks for each code in turn, one request after the other, through `client`
// (whose thread the callbacks run on): `each` with the code's index and its
// answer, then `done`. When `each` gives false, or once the client is gone,
// nothing more is asked and `done` does not run.
void ask_each(HttpClient *client, const QString &url, const QString &token, const QStringList &codes,
              std::function<bool(int index, const HttpResponse &answer)> each, std::function<void()> done);

}  // namespace qr_status
