#pragma once
// One row of the resident list: the resident's values in equal columns, each
// under its search field. A left press selects it, a right press selects it
// and opens the row menu next to it, and a double click hands the resident,
// read afresh from the database file, to the record screen and shows that
// screen; another workstation's lock held past the bounded wait is logged and
// said in the window's snackbar. CardView.qml draws it.

#include "data/database_file.h"
#include "overview/rv.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QtQml/qqmlregistration.h>



class Card : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(RV *rv READ rv WRITE set_rv NOTIFY rvChanged)
    // Position of the row in the list as shown.
    Q_PROPERTY(int index READ index WRITE set_index NOTIFY indexChanged)
    // The row's fields, the resident UUID first.
    Q_PROPERTY(QStringList fields READ fields WRITE set_fields NOTIFY fieldsChanged)
    // What the seven columns show: fields 1 to 7, trimmed; empty where the
    // row has none.
    Q_PROPERTY(QStringList labels READ labels NOTIFY labelsChanged)
    Q_PROPERTY(bool is_selected READ is_selected NOTIFY isSelectedChanged)
    Q_PROPERTY(QColor bg_color READ bg_color NOTIFY bgColorChanged)

public:
    explicit Card(QObject *parent = nullptr);

    RV *rv() const { return m_rv; }
    void set_rv(RV *rv);
    int index() const { return m_index; }
    void set_index(int index);
    QStringList fields() const { return m_fields; }
    void set_fields(const QStringList &fields);
    QStringList labels() const { return m_labels; }
    bool is_selected() const { return m_selected; }
    QColor bg_color() const { return m_bg; }

    // The resident UUID of this row: field 0, trimmed.
    Q_INVOKABLE QString get_selected_data_uuid() const;

    // A press on the row: `button` "left", "right" or another name; a double
    // click first hands the resident over.
    Q_INVOKABLE void on_touch_down(const QString &button, bool is_double_tap);
    // The same for a Qt mouse button.
    Q_INVOKABLE void mouse_press(int qt_button, bool is_double_click);

signals:
    void rvChanged();
    void indexChanged();
    void fieldsChanged();
    void labelsChanged();
    void isSelectedChanged();
    void bgColorChanged();
    // The row menu is to open next to this row.
    void menuRequested();

private:
    void on_text();
    void on_is_selected();
    void refresh_selection();
    // The double click: reads the resident's record afresh in the
    // background, then hands it to the record screen and shows that.
    void hand_over();
    static void show_record(const database_file::Record &details);

    QPointer<RV> m_rv;
    int m_index = 0;
    QStringList m_fields;
    QStringList m_labels;
    bool m_selected = false;
    QColor m_bg = QColor::fromRgbF(1, 1, 1, 1);
    QMetaObject::Connection m_selection_watch;
    QMetaObject::Connection m_reset_watch;
};
