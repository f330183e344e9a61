/*
 * Sorts the reply to a sign-in and takes the token and names out of it. read() looks at the status
 * first, then at the JSON form, and keeps the object; staff_names() is a later step over that
 * object. Only JSON of the wrong shape throws: a refusal and a body that is no JSON come back as
 * ordinary kinds.
 */
#include "main/sign_in_answer.h"

#include "main/json_answer.h"

#include <QJsonValue>

namespace sign_in_answer {

namespace {

// A text member of the answer; empty when missing, an error when it is there
// but not a text.
QString text_member(const QJsonObject &object, const QString &name)
{
    const QJsonValue value = object.value(name);
    if (value.isUndefined())
        return QString();
    if (!value.isString())
        throw UnusableAnswer(("Wert von " + name + " ist kein Text").toStdString());
    return value.toString();
}

}  // namespace

Answer read(int status, const QByteArray &body)
{
    Answer answer;
    if (status != 200)
        return answer;
    const json_answer::Answer parsed = json_answer::read(body);
    if (!parsed.is_json) {
        answer.kind = Kind::NotJson;
        return answer;
    }
    if (!parsed.object)
        throw UnusableAnswer("Die Antwort ist kein JSON-Objekt");
    answer.kind = Kind::SignedIn;
    answer.object = *parsed.object;
    // A missing or non-text jwt leaves token unset while kind stays SignedIn, so callers must test
    // both.
    const QJsonValue jwt = answer.object.value(QStringLiteral("jwt"));
    if (jwt.isString())
        answer.token = jwt.toString();
    return answer;
}

StaffNames staff_names(const QJsonObject &answer)
{
    QJsonObject user;
    const QJsonValue user_value = answer.value(QStringLiteral("user"));
    // A JSON null counts as present: "user": null throws, while a missing user gives three empty
    // names.
    if (!user_value.isUndefined()) {
        if (!user_value.isObject())
            throw UnusableAnswer("Wert von user ist kein Objekt");
        user = user_value.toObject();
    }
    StaffNames names;
    names.firstname = text_member(user, QStringLiteral("firstname"));
    names.lastname = text_member(user, QStringLiteral("lastname"));
    names.telephone = text_member(user, QStringLiteral("telephone"));
    return names;
}

}  // namespace sign_in_answer
