#pragma once
// An answer body read as JSON. QJsonDocument takes only an object or an array
// at the top, but a lone number, text, true, false or null is JSON as well,
// and such an answer is a wrong answer, not an unreadable one.

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <optional>

namespace json_answer {

struct Answer {
    bool is_json = false;
    // Why the body is no JSON; empty when it is.
    QString error_text;
    // The top-level object; none when the JSON is anything else.
    std::optional<QJsonObject> object;
};

Answer read(const QByteArray &body);

}  // namespace json_answer
