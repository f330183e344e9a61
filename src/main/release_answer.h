#pragma once
// What the release server's answer for the latest release says, read
// without logging or opening anything.

#include <QByteArray>
#include <QString>

namespace release_answer {

enum class Kind {
    NotOffered,  // an HTTP status other than 200: nothing to say
    NotJson,     // status 200, but the body is no JSON
    Unusable,    // JSON, but no object or no text tag_name
    Offered,
};

struct Answer {
    Kind kind = Kind::NotOffered;
    // Offered: the release's tag_name as it came; NotJson, Unusable: why.
    QString text;
};

// Reads an answer that came back with `status`; never throws.
Answer read(int status, const QByteArray &body);

}  // namespace release_answer
