/*
 * Declares a list model with one role for each half of a pair, so that a QML delegate can read
 * name and count separately.
 */
#pragma once
// The statistics' month table: a month name and its count per row.

#include <QAbstractListModel>
#include <QList>
#include <QPair>
#include <QString>
#include <QtQml/qqmlregistration.h>

class MonthTable : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the statistics screen")

public:
    // Custom roles start above Qt::UserRole (256) to stay clear of Qt's own: MonthRole is 257,
    // CountRole 258.
    enum Role { MonthRole = Qt::UserRole + 1, CountRole };
    using Rows = QList<QPair<QString, int>>;

    explicit MonthTable(QObject *parent = nullptr);

    void set_rows(const Rows &rows);
    Rows rows() const { return m_rows; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    Rows m_rows;
};
