/*
 * Sorts the release server's answer into a kind by a chain of checks, each returning at the first
 * failure: status, JSON, object, then tag_name.
 */
#include "main/release_answer.h"

#include "main/json_answer.h"

#include <QJsonValue>

namespace release_answer {

Answer read(int status, const QByteArray &body)
{
    Answer answer;
    if (status != 200)
        return answer;
    const json_answer::Answer parsed = json_answer::read(body);
    if (!parsed.is_json) {
        answer.kind = Kind::NotJson;
        answer.text = parsed.error_text;
        return answer;
    }
    // Holds for both failures below: [1] is no object, and {"tag_name": 5} has no text.
    answer.kind = Kind::Unusable;
    if (!parsed.object) {
        answer.text = QStringLiteral("Die Antwort ist kein JSON-Objekt");
        return answer;
    }
    const QJsonValue tag = parsed.object->value(QStringLiteral("tag_name"));
    if (!tag.isString()) {
        answer.text = QStringLiteral("Die Antwort enthält keinen Text tag_name");
        return answer;
    }
    answer.kind = Kind::Offered;
    answer.text = tag.toString();
    return answer;
}

}  // namespace release_answer
