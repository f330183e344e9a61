/*
 * Sorts an answer by checks in a fixed order, status, then JSON shape, then creation date, where
 * the first one that fails decides the kind.
 */
#include "record/creation_answer.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

namespace creation_answer {

Answer read(int status, const QByteArray &body)
{
    Answer answer;
    if (status != 200)
        return answer;
    const QJsonDocument document = QJsonDocument::fromJson(body);
    const QJsonValue data = document.object().value(QStringLiteral("data"));
    const QJsonValue attributes = data.toObject().value(QStringLiteral("attributes"));
    // A missing member passes this check: {"data":{}} ends as NoCreationDate, while {"data":[]}
    // and {"data":null} are Unreadable.
    if (!document.isObject() || !(data.isUndefined() || data.isObject())
        || !(attributes.isUndefined() || attributes.isObject())) {
        answer.kind = Kind::Unreadable;
        return answer;
    }
    const QJsonValue created_at = attributes.toObject().value(QStringLiteral("createdAt"));
    if (!created_at.isString() || created_at.toString().isEmpty()) {
        answer.kind = Kind::NoCreationDate;
        return answer;
    }
    answer.kind = Kind::Created;
    answer.created_at = created_at.toString();
    return answer;
}

}  // namespace creation_answer
