#pragma once
// What every fuzz target shares: a failed property stops the run with a
// message (libFuzzer then keeps the input), the input as text or as an HTTP
// answer, and JSON built from values for the answers' round trips.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>

namespace fuzz {

[[noreturn]] inline void fail(const char *property, const QString &detail = QString())
{
    std::fprintf(stderr, "\n*** property failed: %s\n", property);
    if (!detail.isEmpty())
        std::fprintf(stderr, "%s\n", detail.toUtf8().constData());
    std::fflush(stderr);
    std::abort();
}

inline void expect(bool holds, const char *property, const QString &detail = QString())
{
    if (!holds)
        fail(property, detail);
}

// An exception no reader documents: reported with its message.
[[noreturn]] inline void unexpected(const char *where, const std::exception &e)
{
    fail(where, QStringLiteral("unexpected exception: ") + QString::fromUtf8(e.what()));
}

inline QByteArray bytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

// Rows shown one per line, each field quoted with its characters escaped,
// so that a failure shows what differs.
inline QString show(const QList<QStringList> &rows)
{
    QString out;
    for (const QStringList &row : rows) {
        out += QStringLiteral("[");
        for (qsizetype i = 0; i < row.size(); ++i) {
            if (i > 0)
                out += QStringLiteral(", ");
            out += u'"';
            for (const QChar c : row[i]) {
                if (c.unicode() < 0x20 || c.unicode() > 0x7e || c == u'"' || c == u'\\')
                    out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
                else
                    out += c;
            }
            out += u'"';
        }
        out += QStringLiteral("]\n");
    }
    return out;
}

// An answer as the readers get it. The input's first line, when it is a
// number of up to four digits, is the HTTP status and the rest the body;
// "T" or "F" as the first line make a timed-out or failed request. Any
// other input is the body of a 200 answer.
struct Answer {
    enum class Outcome { Answered, TimedOut, Failed };
    Outcome outcome = Outcome::Answered;
    int status = 200;
    QByteArray body;
};

inline Answer answer(const uint8_t *data, size_t size)
{
    Answer a;
    a.body = bytes(data, size);
    const qsizetype line_end = a.body.indexOf('\n');
    if (line_end < 1 || line_end > 4)
        return a;
    const QByteArray first = a.body.left(line_end);
    if (first == "T" || first == "F") {
        a.outcome = first == "T" ? Answer::Outcome::TimedOut : Answer::Outcome::Failed;
        a.status = 0;
        a.body.remove(0, line_end + 1);
        return a;
    }
    for (const char c : first) {
        if (c < '0' || c > '9')
            return a;
    }
    a.status = first.toInt();
    a.body.remove(0, line_end + 1);
    return a;
}

// A JSON string for `text`, every UTF-16 unit outside printable ASCII (and
// the quote and the backslash) as a \u escape, so that any text the reader
// gave back can be written again as it was.
inline QByteArray json_string(const QString &text)
{
    QByteArray out = "\"";
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u > 0x7e || u == u'"' || u == u'\\')
            out += "\\u" + QByteArray::number(uint(u), 16).rightJustified(4, '0');
        else
            out += char(u);
    }
    return out + '"';
}

}  // namespace fuzz
