/*
 * Holds the details grid's rows, each with a field name, the shown value and the typed text.
 * set_entries() sets both texts to the same value, setData() changes only the typed one, and
 * typed_entries() hands the typed texts back for every row, changed or not.
 */
#include "record/resident_details_model.h"

void ResidentDetailsModel::set_entries(const Entries &entries)
{
    // The same fields again (a switch of mode, a save): changed in place,
    // so the grid keeps its rows and the keyboard focus.
    bool same_names = entries.size() == m_rows.size();
    // Names are compared position by position, so the same fields in another order count as
    // different and lead to a reset.
    for (qsizetype i = 0; same_names && i < entries.size(); ++i)
        same_names = entries[i].first == m_rows[i].name;
    if (same_names) {
        for (qsizetype i = 0; i < entries.size(); ++i)
            m_rows[i] = Row{entries[i].first, entries[i].second, entries[i].second};
        // An empty model has no last row to name in the signal. The name and label roles are left
        // out because the names were just found equal.
        if (!m_rows.isEmpty())
            emit dataChanged(index(0), index(int(m_rows.size()) - 1), {ValueRole, TypedRole});
        return;
    }
    // Different fields need a full reset, which makes views drop their rows and any index they
    // held.
    beginResetModel();
    m_rows.clear();
    for (const auto &[name, value] : entries)
        m_rows.append(Row{name, value, value});
    endResetModel();
}

ResidentDetailsModel::Entries ResidentDetailsModel::typed_entries() const
{
    Entries out;
    for (const Row &row : m_rows)
        out.append({row.name, row.typed});
    return out;
}

int ResidentDetailsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ResidentDetailsModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return QVariant();
    const Row &row = m_rows.at(index.row());
    switch (role) {
    case NameRole: return row.name;
    case Qt::DisplayRole:
    case LabelRole: return row.name + u':';
    case ValueRole: return row.value;
    case TypedRole: return row.typed;
    default: return QVariant();
    }
}

bool ResidentDetailsModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != TypedRole
        || !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return false;
    Row &row = m_rows[index.row()];
    const QString text = value.toString();
    // Only a real change emits the signal, so a field writing back the text it was just given
    // causes no further update. The shown value stays untouched.
    if (text != row.typed) {
        row.typed = text;
        emit dataChanged(index, index, {TypedRole});
    }
    return true;
}

Qt::ItemFlags ResidentDetailsModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsEditable;
}

QHash<int, QByteArray> ResidentDetailsModel::roleNames() const
{
    return {{NameRole, "name"}, {LabelRole, "label"}, {ValueRole, "value"}, {TypedRole, "typed"}};
}
