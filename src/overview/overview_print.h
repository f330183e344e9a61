#pragma once
// How the overview's console lines show a list or a record.

#include "data/database_file.h"

#include <QString>
#include <QStringList>

namespace overview_print {

// ['a', 'b']
QString list(const QStringList &items);
// {'UUID': 'x', 'Anrede': 'Frau'}; a null value shows as None.
QString mapping(const database_file::Record &record);
// A record given by its column names and values, shown like mapping(); a
// column the values lack shows as None.
QString record(const QStringList &names, const QStringList &values);

}  // namespace overview_print
