#pragma once
// One row of the QR list: an issued code with its tick, its QR image, the
// code text and the row's further fields (the owner UUID never shows).
// QRCardView.qml draws it.

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <optional>

class QRCard : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The row's fields in column order; a new list rebuilds the card.
    Q_PROPERTY(QStringList fields READ fields WRITE set_fields NOTIFY fieldsChanged)
    // The tick: the code's own, kept by the list, so a recycled card shows
    // the tick of the code it shows now.
    Q_PROPERTY(bool selected READ is_selected WRITE set_selected NOTIFY selectedChanged)
    Q_PROPERTY(QString code_text READ code_text NOTIFY fieldsChanged)
    // A data URL of the QR image's PNG; empty: no image.
    Q_PROPERTY(QString qr_image READ qr_image NOTIFY fieldsChanged)
    // The shown texts of the fields after the owner UUID, in order.
    Q_PROPERTY(QStringList labels READ labels NOTIFY fieldsChanged)
    // Check box, image (when there is one), code label, labels, pencil button.
    Q_PROPERTY(int child_count READ child_count NOTIFY fieldsChanged)
    // The code text and the labels as the card lays them out (see wrapped()).
    Q_PROPERTY(QString wrapped_code READ wrapped_code NOTIFY fieldsChanged)
    Q_PROPERTY(QStringList wrapped_labels READ wrapped_labels NOTIFY fieldsChanged)

public:
    explicit QRCard(QObject *parent = nullptr);

    QStringList fields() const { return m_fields; }
    void set_fields(const QStringList &fields);

    bool is_selected() const { return m_selected; }
    void set_selected(bool on);

    // The code text (field 0, trimmed) when it is a UUID in its text form
    // (32 hexadecimal digits, hyphens allowed); none otherwise.
    std::optional<QString> get_uuid() const;

    QString code_text() const { return m_code; }
    QByteArray qr_png() const { return m_png; }
    QString qr_image() const;
    QStringList labels() const { return m_labels; }
    int child_count() const { return m_child_count; }
    QString wrapped_code() const { return wrapped(m_code); }
    QStringList wrapped_labels() const;

    // An item as the card shows it: trimmed, and a server timestamp
    // ("%Y-%m-%dT%H:%M:%S.%fZ") as "Datum: %Y-%m-%d Uhrzeit: %H:%M:%S" in the
    // time written (UTC). A timestamp-like item that does not parse is shown
    // as it stands, with a console line.
    static QString display_item(const QString &item);

    // A shown text with its line breaks steered for a narrow card, the
    // characters otherwise the same: a UUID may break after each of its
    // hyphens (a zero-width space there, since Unicode line breaking allows
    // no break between a hyphen and a digit), and "Datum:" and "Uhrzeit:"
    // stay on the line of their value (no-break spaces), so a date wraps
    // only between its date and its time.
    static QString wrapped(const QString &shown);

signals:
    void fieldsChanged();
    void selectedChanged();

private:
    void rebuild();

    bool m_built = false;
    QStringList m_fields;
    bool m_selected = false;
    QString m_code;
    QByteArray m_png;
    QStringList m_labels;
    int m_child_count = 0;
};
