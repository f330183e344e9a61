#include "main/json_answer.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace json_answer {

Answer read(const QByteArray &body)
{
    Answer answer;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error == QJsonParseError::NoError) {
        answer.is_json = true;
        if (document.isObject())
            answer.object = document.object();
        return answer;
    }
    // A lone value is JSON exactly when it is the one element of an array
    // put around it ("1,2" gives two, an empty body none).
    QJsonParseError wrapped_error;
    const QJsonDocument wrapped = QJsonDocument::fromJson("[" + body + "]", &wrapped_error);
    if (wrapped_error.error == QJsonParseError::NoError && wrapped.array().size() == 1) {
        answer.is_json = true;
        return answer;
    }
    answer.error_text = error.errorString();
    return answer;
}

}  // namespace json_answer
