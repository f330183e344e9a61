#pragma once
// Printed forms for the record module's console diagnostics: texts quoted,
// lists in brackets, as "['a', 'b']".

#include <QList>
#include <QString>
#include <QStringList>

namespace record_console {

QString repr(const QString &text);
QString repr(const QStringList &items);
QString repr(const QList<QStringList> &rows);

}  // namespace record_console
