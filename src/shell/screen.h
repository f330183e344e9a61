#pragma once
// A named screen of the screen manager: the C++ side holds its state and
// rules, its view (a QML file) draws it.

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

class Screen : public QObject {
    Q_OBJECT
    // Anonymous: QtQuick has a "Screen" of its own.
    QML_ANONYMOUS
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(QUrl view READ view CONSTANT)

public:
    Screen(const QString &name, const QUrl &view, QObject *parent = nullptr);

    QString name() const { return m_name; }
    QUrl view() const { return m_view; }

    // Called by the screen manager each time this screen becomes the shown one.
    virtual void on_enter() {}

    // The QML file `file` of the program's QML module, e.g.
    // "main/LoginScreenView.qml".
    static QUrl module_view(const QString &file);

private:
    QString m_name;
    QUrl m_view;
};
