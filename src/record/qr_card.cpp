#include "record/qr_card.h"

#include "core/console.h"
#include "data/qr_code_file.h"
#include "record/qr_image.h"

#include <QDate>
#include <QRegularExpression>
#include <QTime>

namespace {

// The server's form; single-digit month, day, hour, minute and second are
// read as well, a fraction of one to six digits is required and dropped.
const QRegularExpression &server_timestamp()
{
    static const QRegularExpression form(QStringLiteral(
            "^([0-9]{4})-(1[0-2]|0[1-9]|[1-9])-(3[01]|[12][0-9]|0[1-9]|[1-9]| [1-9])"
            "T(2[0-3]|[01][0-9]|[0-9]):([0-5][0-9]|[0-9]):(6[01]|[0-5][0-9]|[0-9])\\.[0-9]{1,6}Z$"));
    return form;
}

std::optional<QString> as_date_and_time(const QString &text)
{
    const QRegularExpressionMatch m = server_timestamp().match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).trimmed().toInt());
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    if (date.year() < 1 || !date.isValid() || !time.isValid())
        return std::nullopt;
    return QStringLiteral("Datum: %1 Uhrzeit: %2")
            .arg(date.toString(QStringLiteral("yyyy-MM-dd")), time.toString(QStringLiteral("HH:mm:ss")));
}

const QRegularExpression &shown_date_and_time()
{
    static const QRegularExpression form(QStringLiteral("^Datum: (\\S+) Uhrzeit: (\\S+)$"));
    return form;
}

bool is_uuid_text(QString text)
{
    if (text.startsWith(u'{') && text.endsWith(u'}'))
        text = text.mid(1, text.size() - 2);
    text.remove(u'-');
    if (text.size() != 32)
        return false;
    for (const QChar c : std::as_const(text)) {
        if (!(c.isDigit() && c.unicode() < 128) && !(c >= u'a' && c <= u'f') && !(c >= u'A' && c <= u'F'))
            return false;
    }
    return true;
}

}  // namespace

QRCard::QRCard(QObject *parent) : QObject(parent) {}

void QRCard::set_fields(const QStringList &fields)
{
    if (m_built && fields == m_fields)
        return;
    m_fields = fields;
    m_built = true;
    rebuild();
    emit fieldsChanged();
}

void QRCard::set_selected(bool on)
{
    if (on == m_selected)
        return;
    m_selected = on;
    emit selectedChanged();
}

std::optional<QString> QRCard::get_uuid() const
{
    if (!m_built || !is_uuid_text(m_code))
        return std::nullopt;
    return m_code;
}

QString QRCard::qr_image() const
{
    if (m_png.isEmpty())
        return QString();
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(m_png.toBase64());
}

QString QRCard::display_item(const QString &item)
{
    const QString trimmed = item.trimmed();
    if (!item.contains(u'T') || !item.contains(u'Z'))
        return trimmed;
    if (const auto shown = as_date_and_time(trimmed))
        return *shown;
    console::line(QStringLiteral("Konnte ") + trimmed
                  + QStringLiteral(" nicht in ein datetime-Objekt umwandeln. Überprüfen Sie das Format."));
    return trimmed;
}

QStringList QRCard::wrapped_labels() const
{
    QStringList out;
    for (const QString &label : m_labels)
        out.append(wrapped(label));
    return out;
}

QString QRCard::wrapped(const QString &shown)
{
    constexpr QChar kZeroWidthSpace(0x200B);
    constexpr QChar kNoBreakSpace(0x00A0);
    if (is_uuid_text(shown))
        return QString(shown).replace(u'-', QString(u'-') + kZeroWidthSpace);
    const QRegularExpressionMatch m = shown_date_and_time().match(shown);
    if (m.hasMatch())
        return QStringLiteral("Datum:") + kNoBreakSpace + m.captured(1) + QStringLiteral(" Uhrzeit:")
               + kNoBreakSpace + m.captured(2);
    return shown;
}

void QRCard::rebuild()
{
    m_code = m_fields.value(qr_code_file::kCodeUuid).trimmed();
    // Rendered afresh for every new row; nothing is kept from the last one.
    m_png.clear();
    if (m_code.isEmpty())
        console::line(QStringLiteral("Ungültiger QR-Code-Wert: ") + m_code);
    else
        m_png = qr_image::png(m_code);

    m_labels.clear();
    for (qsizetype i = qr_code_file::kOwnerUuid + 1; i < m_fields.size(); ++i)
        m_labels.append(display_item(m_fields[i]));

    m_child_count = 1 + (m_png.isEmpty() ? 0 : 1) + 1 + int(m_labels.size()) + 1;
    console::line(QStringLiteral("Anzahl der Kinder in QRCard: %1").arg(m_child_count));
}
