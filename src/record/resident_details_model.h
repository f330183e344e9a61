#pragma once
// The rows of the record screen's details grid: one per field of the shown
// resident (the UUID is never among them), with the text typed into its value
// field while editing.

#include <QAbstractListModel>
#include <QList>
#include <QPair>
#include <QString>
#include <QtQml/qqmlregistration.h>

class ResidentDetailsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Belongs to the record screen")

public:
    using Entries = QList<QPair<QString, QString>>;

    enum Role {
        NameRole = Qt::UserRole + 1,  // the column name
        LabelRole,                    // the column name followed by a colon
        ValueRole,                    // the value as shown
        TypedRole,                    // the value field's text; writable
    };

    using QAbstractListModel::QAbstractListModel;

    // Replaces every row; each value field starts with its value.
    void set_entries(const Entries &entries);
    // Column name and typed text of each row, in order.
    Entries typed_entries() const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    struct Row {
        QString name;
        QString value;
        QString typed;
    };
    QList<Row> m_rows;
};
