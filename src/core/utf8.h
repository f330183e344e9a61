#pragma once
// The data files' text encoding: strict UTF-8. A byte-order mark at the start
// is neither added nor removed; it stays in the text (as part of the first
// header name), so that a rewrite gives it back as it was.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <optional>

// Whether `bytes` is UTF-8 without overlong forms, surrogates or code points
// above U+10FFFF.
bool is_utf8(QByteArrayView bytes);

// The text of `bytes`; none when they are not UTF-8 in the sense above.
std::optional<QString> decode_utf8(QByteArrayView bytes);

QByteArray encode_utf8(QStringView text);
