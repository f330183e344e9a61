/*
 * Builds one-line texts for the console by quoting each item, joining the parts with ", " and
 * adding the brackets; empty input gives just the brackets.
 */
#include "overview/overview_print.h"

namespace overview_print {

namespace {

QString quoted(const QString &text) { return u'\'' + text + u'\''; }

}  // namespace

QString list(const QStringList &items)
{
    QStringList parts;
    parts.reserve(items.size());
    for (const QString &item : items)
        parts.append(quoted(item));
    return u'[' + parts.join(QStringLiteral(", ")) + u']';
}

QString mapping(const database_file::Record &record)
{
    QStringList parts;
    for (const auto &[name, value] : record)
        parts.append(quoted(name) + QStringLiteral(": ")
                     + (value.isNull() ? QStringLiteral("None") : quoted(value.toString())));
    return u'{' + parts.join(QStringLiteral(", ")) + u'}';
}

QString record(const QStringList &names, const QStringList &values)
{
    QStringList parts;
    parts.reserve(names.size());
    // Pairs by position and follows the names: UUID and Anrede with the single value x give
    // {'UUID': 'x', 'Anrede': None}. Values beyond the last name are left out.
    for (qsizetype i = 0; i < names.size(); ++i)
        parts.append(quoted(names[i]) + QStringLiteral(": ")
                     + (i < values.size() ? quoted(values[i]) : QStringLiteral("None")));
    return u'{' + parts.join(QStringLiteral(", ")) + u'}';
}

}  // namespace overview_print
