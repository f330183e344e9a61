/*
 * Serves a list of pairs to QML as a flat, read-only model that is replaced as a whole by
 * set_rows.
 */
#include "overview/month_table.h"

MonthTable::MonthTable(QObject *parent) : QAbstractListModel(parent) {}

void MonthTable::set_rows(const Rows &rows)
{
    // The rows may change only between these two calls, since views drop their old indexes on the
    // reset.
    beginResetModel();
    m_rows = rows;
    endResetModel();
}

int MonthTable::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

QVariant MonthTable::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const auto &row = m_rows[index.row()];
    switch (role) {
    case MonthRole:
    case Qt::DisplayRole:
        return row.first;
    case CountRole:
        return row.second;
    default:
        return {};
    }
}

// These names replace the default ones, so a QML delegate reads "month" and "count".
QHash<int, QByteArray> MonthTable::roleNames() const { return {{MonthRole, "month"}, {CountRole, "count"}}; }
