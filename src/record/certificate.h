#pragma once
// The certificate PDF "bescheinigung.pdf": one page per QR code, each the
// first page of a template (plain for print, or with the letterhead) with the
// resident's address, the staff member, the date, the code and its QR image
// laid over it. No widget and no QML: it builds off the UI thread as well.

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <stdexcept>

namespace certificate {

// The plain template, or the one with the service's letterhead.
enum class Layout { Print, Letterhead };

// Column name and value, as the record screen keeps them.
using Record = QList<QPair<QString, QString>>;

// Why a certificate could not be built, in German for the user.
class Error : public std::runtime_error {
public:
    explicit Error(const QString &message) : std::runtime_error(message.toUtf8().toStdString()) {}
    QString text() const { return QString::fromUtf8(what()); }
};

// What the overlay writes, and where: the point is a text's baseline start
// or the QR image's lower-left corner, in PDF points from the page's
// lower-left corner. The templates tool lays its labels out by the same table.
enum class Item { Salutation, Name, Street, City, Staff, Date, Code, QrImage, ValidUntil };

struct Point {
    double x;
    double y;
};

constexpr Point position(Layout layout, Item item)
{
    // The letterhead pushes the texts 3 pt down and the image 2 pt up.
    const double text_dy = layout == Layout::Letterhead ? -3 : 0;
    switch (item) {
    case Item::Salutation: return {80, 688 + text_dy};
    case Item::Name: return {80, 673 + text_dy};
    case Item::Street: return {80, 658 + text_dy};
    case Item::City: return {80, 643 + text_dy};
    case Item::Staff: return {425, 656 + text_dy};
    case Item::Date: return {425, 567 + text_dy};
    case Item::Code: return {350, 433 + text_dy};
    case Item::QrImage: return {400, layout == Layout::Letterhead ? 325.0 : 323.0};
    case Item::ValidUntil: return {222, 257 + text_dy};
    }
    return {0, 0};
}

// The overlay page is US letter, 612 x 792 pt; the QR image's side; the
// texts' size.
constexpr double kPageHeight = 792;
constexpr double kQrSide = 100;
constexpr double kTextPt = 10;

// The template file for `layout`, relative to the working folder.
QString template_path(Layout layout);

// Builds the certificate for `uuids` in their order and returns the path of
// bescheinigung.pdf in the temporary folder. Writes the QR image of code i to
// qr_<i>.png there first. `record` needs Anrede, Vorname, Nachname, Strasse,
// Hausnummer, Postleitzahl and Ort; `first_name` and `last_name` are the
// staff member's. The texts use the registered Expletus Sans face
// (record_module::load()). Throws Error; the former bescheinigung.pdf stays
// as it was then.
QString build_certificate_pdf(Layout layout, const QStringList &uuids, const Record &record,
                              const QString &first_name, const QString &last_name, const QDate &date);

}  // namespace certificate
