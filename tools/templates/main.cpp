// Draws the two certificate templates: pdf_ohne_kopfbogen.pdf, a plain A4
// page with the labels the certificate's overlay fills in, and
// pdf_mit_kopfbogen.pdf, the same under the service's letterhead. The
// overlay's points count from the page's lower-left corner, so on A4 they
// stand as far from the foot as on any page; the labels here follow them.
//
//   certificate_templates <output folder> <logo.png> <Expletus_Sans folder>

#include "record/certificate.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

#include <cstdio>

using certificate::Item;
using certificate::Layout;
using certificate::position;

namespace {

// A4.
constexpr double kPageHeight = 842;
constexpr double kLeft = 80;
constexpr double kRight = 515;
// Between a label's end and the value the overlay writes after it.
constexpr double kLabelGap = 7;
const QColor kTeal(0x00, 0x96, 0x88);
const QColor kGrey(0x70, 0x70, 0x70);

struct Faces {
    QString regular;
    QString bold;
};

QFont face(const QString &family, double pt, bool bold = false)
{
    QFont font(family);
    font.setPointSizeF(pt);
    font.setBold(bold);
    return font;
}

// Qt counts from the top, the overlay's table from the bottom.
QPointF at(double x, double pdf_y) { return QPointF(x, kPageHeight - pdf_y); }

// `label` so that it ends just before the item's value, on its baseline.
void label_before(QPainter &painter, Layout layout, Item item, const QString &label)
{
    const certificate::Point value = position(layout, item);
    // Measured on the PDF itself, not at the screen's resolution.
    const double width = QFontMetricsF(painter.font(), painter.device()).horizontalAdvance(label);
    painter.drawText(at(value.x - kLabelGap - width, value.y), label);
}

// `label` in small grey type just above the item's value, at its start.
void label_above(QPainter &painter, Layout layout, Item item, const QString &label)
{
    const certificate::Point value = position(layout, item);
    painter.save();
    painter.setPen(kGrey);
    painter.setFont(QFont(painter.font().family(), 7));
    painter.drawText(at(value.x, value.y + 12), label);
    painter.restore();
}

void draw_letterhead(QPainter &painter, const Faces &faces, const QImage &logo)
{
    // The logo 46 pt high at the top left, the service's name beside it, a
    // rule under both, clear of the recipient block below.
    const double top = 40;
    const double side = 46;
    painter.drawImage(QRectF(kLeft, top, side, side), logo);
    painter.setPen(kTeal);
    painter.setFont(face(faces.bold, 20, true));
    painter.drawText(QPointF(kLeft + side + 12, top + 26), QStringLiteral("Devivorod Pellvik"));
    painter.setPen(kGrey);
    painter.setFont(face(faces.regular, 9));
    painter.drawText(QPointF(kLeft + side + 12, top + 41), QStringLiteral("Ausgabestelle für QR-Codes"));
    painter.setPen(QPen(kTeal, 1.2));
    painter.drawLine(QPointF(kLeft, top + side + 6), QPointF(kRight, top + side + 6));
}

void draw_page(QPainter &painter, Layout layout, const Faces &faces, const QImage &logo)
{
    const bool letterhead = layout == Layout::Letterhead;
    if (letterhead)
        draw_letterhead(painter, faces, logo);

    // Over the recipient block: a caption, or the return address under the
    // letterhead.
    const double block_top = position(layout, Item::Salutation).y;
    painter.setPen(kGrey);
    painter.setFont(face(faces.regular, 7));
    painter.drawText(at(kLeft, block_top + 14),
                     letterhead ? QStringLiteral("Devivorod Pellvik · Ausgabestelle für QR-Codes")
                                : QStringLiteral("Empfänger/in"));

    painter.setPen(Qt::black);
    painter.setFont(face(faces.regular, 10));
    // Above the staff member's name, not before it: the street on the same
    // height may run on to the name itself.
    label_above(painter, layout, Item::Staff, QStringLiteral("Sachbearbeiter/in:"));
    painter.setFont(face(faces.regular, 10));
    label_before(painter, layout, Item::Date, QStringLiteral("Datum:"));

    // The heading on the date's line, the text under it.
    const double heading = position(layout, Item::Date).y;
    painter.setFont(face(faces.bold, 20, true));
    painter.drawText(at(kLeft, heading), QStringLiteral("Bescheinigung"));
    painter.setFont(face(faces.regular, 10));
    const QStringList body = {
            QStringLiteral("Hiermit wird bescheinigt, dass der oben genannten Person der folgende"),
            QStringLiteral("QR-Code ausgestellt wurde. Der QR-Code ist persönlich und nicht übertragbar;"),
            QStringLiteral("er wird bei jeder Abholung vorgezeigt."),
    };
    for (int i = 0; i < body.size(); ++i)
        painter.drawText(at(kLeft, heading - 34 - 15 * i), body[i]);

    label_before(painter, layout, Item::Code, QStringLiteral("QR-Code:"));
    label_before(painter, layout, Item::ValidUntil, QStringLiteral("Der QR-Code ist gültig bis"));

    // A line for the signature, right under the validity.
    const double sign = position(layout, Item::ValidUntil).y - 70;
    painter.setPen(QPen(Qt::black, 0.6));
    painter.drawLine(at(340, sign), at(kRight, sign));
    painter.setPen(kGrey);
    painter.setFont(face(faces.regular, 7));
    painter.drawText(at(340, sign - 10), QStringLiteral("Unterschrift, Stempel"));

    // The foot of the page.
    painter.setPen(QPen(letterhead ? kTeal : kGrey, 0.6));
    painter.drawLine(at(kLeft, 62), at(kRight, 62));
    painter.setPen(kGrey);
    painter.drawText(at(kLeft, 50),
                     QStringLiteral("Devivorod Pellvik – Bescheinigung über einen ausgestellten QR-Code"));
}

bool write_template(const QString &path, Layout layout, const Faces &faces, const QImage &logo)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(path), qPrintable(file.errorString()));
        return false;
    }
    {
        QPdfWriter writer(&file);
        writer.setTitle(QStringLiteral("Bescheinigung"));
        writer.setCreator(QStringLiteral("Devivorod Pellvik"));
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
        writer.setResolution(72);
        QPainter painter(&writer);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::LosslessImageRendering);
        draw_page(painter, layout, faces, logo);
    }
    if (!file.commit()) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(path), qPrintable(file.errorString()));
        return false;
    }
    return true;
}

QString add_face(const QString &file)
{
    const int id = QFontDatabase::addApplicationFont(file);
    const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
    if (families.isEmpty()) {
        std::fprintf(stderr, "%s: no font\n", qPrintable(file));
        return QString();
    }
    return families.first();
}

}  // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4) {
        std::fprintf(stderr, "usage: certificate_templates <output folder> <logo.png> <Expletus_Sans folder>\n");
        return 2;
    }
    const QDir out(args[1]);
    const QImage logo(args[2]);
    if (logo.isNull()) {
        std::fprintf(stderr, "%s: no image\n", qPrintable(args[2]));
        return 1;
    }
    const QDir fonts(args[3]);
    const Faces faces{add_face(fonts.filePath(QStringLiteral("ExpletusSans-Regular.ttf"))),
                      add_face(fonts.filePath(QStringLiteral("ExpletusSans-Bold.ttf")))};
    if (faces.regular.isEmpty() || faces.bold.isEmpty())
        return 1;
    if (!QDir().mkpath(out.path())) {
        std::fprintf(stderr, "%s: cannot make the folder\n", qPrintable(out.path()));
        return 1;
    }
    const bool ok = write_template(out.filePath(QStringLiteral("pdf_ohne_kopfbogen.pdf")), Layout::Print, faces, logo)
                    && write_template(out.filePath(QStringLiteral("pdf_mit_kopfbogen.pdf")), Layout::Letterhead,
                                      faces, logo);
    return ok ? 0 : 1;
}
