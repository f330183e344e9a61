#pragma once
// Icons by name, drawn with the icon font embedded in the program.

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class Icons : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString family READ family CONSTANT)

public:
    explicit Icons(QObject *parent = nullptr);

    // The font family to draw glyph() with.
    QString family() const;
    // The character of the named icon; empty for an unknown name.
    Q_INVOKABLE QString glyph(const QString &name) const;

    // Registers the embedded font once; returns its family.
    static QString load_font();
};
