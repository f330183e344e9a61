#pragma once
// What the service's answer to a QR code creation says, read without
// touching the QR code file: refused, unreadable, without a creation date,
// or created at a given time.

#include <QByteArray>
#include <QString>

namespace creation_answer {

enum class Kind {
    Refused,         // an HTTP status other than 200
    Unreadable,      // not a JSON object, or data or attributes there but no object
    NoCreationDate,  // attributes.createdAt missing, not a text, or empty
    Created,
};

struct Answer {
    Kind kind = Kind::Refused;
    QString created_at;  // Created: the server's createdAt, as received
};

// Reads an answer that came back with `status`; never throws.
Answer read(int status, const QByteArray &body);

}  // namespace creation_answer
