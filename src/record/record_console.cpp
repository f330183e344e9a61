/*
 * Builds the quoted console forms by nesting: the form for rows calls the one for a list, which
 * calls the one for a single text, where all escaping happens.
 */
#include "record/record_console.h"

namespace record_console {

QString repr(const QString &text)
{
    // Double quotes are used only when the text holds a single quote and no double one: it's
    // becomes "it's", while a text with both kinds stays in single quotes and has its single
    // quotes escaped.
    const QChar quote = text.contains(u'\'') && !text.contains(u'"') ? u'"' : u'\'';
    QString out;
    out.reserve(text.size() + 2);
    out += quote;
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'\n': out += QLatin1String("\\n"); break;
        case u'\r': out += QLatin1String("\\r"); break;
        case u'\t': out += QLatin1String("\\t"); break;
        case u'\\': out += QLatin1String("\\\\"); break;
        default:
            if (c == quote)
                out += u'\\';
            out += c;
        }
    }
    out += quote;
    return out;
}

QString repr(const QStringList &items)
{
    QString out = QStringLiteral("[");
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (i > 0)
            out += QLatin1String(", ");
        out += repr(items[i]);
    }
    return out + u']';
}

QString repr(const QList<QStringList> &rows)
{
    QString out = QStringLiteral("[");
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (i > 0)
            out += QLatin1String(", ");
        out += repr(rows[i]);
    }
    return out + u']';
}

}  // namespace record_console
