#include "record/certificate.h"

#include "core/write_all.h"
#include "record/qr_image.h"
#include "record/record_module.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryFile>

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

namespace certificate {

namespace {

const QString kOutputName = QStringLiteral("bescheinigung.pdf");

QString from_std(const char *text) { return QString::fromLocal8Bit(text); }

// A path as the user knows it.
QString shown(const QString &path) { return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()); }

// The value stored under `key`, as it is; throws when the record has no such
// column.
QString field(const Record &record, const QString &key)
{
    for (const auto &pair : record) {
        if (pair.first == key)
            return pair.second;
    }
    throw Error(QStringLiteral("Im Datensatz fehlt das Feld „%1“; die Bescheinigung kann nicht erstellt werden.")
                        .arg(key));
}

// Writes the QR image of `code` to `path` as a 1-bit PNG, replacing a file
// there; the image, one bit per pixel as Qt stores it in the PDF unchanged.
QImage write_qr_png(const QString &code, const QString &path)
{
    const QImage image = qr_image::image(code, qr_image::Level::M, 10, 4);
    if (image.isNull())
        throw Error(QStringLiteral("Der QR-Code „%1“ lässt sich nicht als QR-Bild darstellen.").arg(code));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw Error(QStringLiteral("Das QR-Bild %1 kann nicht geschrieben werden: %2")
                            .arg(shown(path), file.errorString()));
    const QString failed = write_all(file, qr_image::encode_png(image));
    if (!failed.isEmpty())
        throw Error(QStringLiteral("Das QR-Bild %1 kann nicht geschrieben werden: %2").arg(shown(path), failed));
    return image;
}

struct Overlay {
    QString salutation, name, street, city, staff, date, code, valid_until;
    QImage qr;
};

// Draws one overlay page; Qt counts from the top, PDF from the bottom.
void draw_overlay(QPainter &painter, Layout layout, const Overlay &overlay)
{
    const auto text = [&](Item item, const QString &value) {
        const Point at = position(layout, item);
        painter.drawText(QPointF(at.x, kPageHeight - at.y), value);
    };
    text(Item::Salutation, overlay.salutation);
    text(Item::Name, overlay.name);
    text(Item::Street, overlay.street);
    text(Item::City, overlay.city);
    text(Item::Staff, overlay.staff);
    text(Item::Date, overlay.date);
    text(Item::Code, overlay.code);
    const Point image = position(layout, Item::QrImage);
    painter.drawImage(QRectF(image.x, kPageHeight - image.y - kQrSide, kQrSide, kQrSide), overlay.qr);
    text(Item::ValidUntil, overlay.valid_until);
}

// A template as read for one page: qpdf parses the bytes in place.
struct Template {
    QByteArray bytes;
    std::unique_ptr<QPDF> pdf;
};

// Reads the template afresh (whole, then parsed from memory: qpdf's own file
// reading seeks for every object).
void read_template(const QString &path, Template &into)
{
    const auto unreadable = [&](const QString &reason) {
        return Error(QStringLiteral("Die Vorlage %1 kann nicht gelesen werden: %2").arg(shown(path), reason));
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw unreadable(file.errorString());
    into.bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw unreadable(file.errorString());
    into.pdf = std::make_unique<QPDF>();
    // What went wrong reaches the user in the error; nothing on stderr.
    into.pdf->setSuppressWarnings(true);
    try {
        into.pdf->processMemoryFile(QFile::encodeName(path).constData(), into.bytes.constData(),
                                    size_t(into.bytes.size()));
    } catch (const std::exception &e) {
        throw unreadable(from_std(e.what()));
    }
}

// Lays `overlay_page` over page 0 of `base`, a template just read, and adds
// the result to `output`.
void add_page(QPDF &output, QPDF &base, const QString &template_file, QPDFPageObjectHelper overlay_page)
{
    QPDFPageDocumentHelper base_pages(base);
    // Boxes and resources a page takes from the page tree become its own.
    base_pages.pushInheritedAttributesToPage();
    const std::vector<QPDFPageObjectHelper> pages = base_pages.getAllPages();
    if (pages.empty())
        throw Error(QStringLiteral("Die Vorlage %1 hat keine Seite.").arg(shown(template_file)));
    // A copy: the same page object added again would carry every earlier
    // page's overlay.
    QPDFPageDocumentHelper(output).addPage(QPDFPageObjectHelper(pages.front()).shallowCopyPage(), false);
    QPDFPageObjectHelper merged(output.getAllPages().back());
    QPDFObjectHandle dict = merged.getObjectHandle();

    // The overlays share their fonts: copied from one document, they stay
    // shared in the output.
    QPDFObjectHandle form = output.copyForeignObject(overlay_page.getFormXObjectForPage());
    QPDFObjectHandle resources = dict.getKey("/Resources");
    resources = resources.isDictionary() ? resources.shallowCopy() : QPDFObjectHandle::newDictionary();
    QPDFObjectHandle xobjects = resources.getKey("/XObject");
    xobjects = xobjects.isDictionary() ? xobjects.shallowCopy() : QPDFObjectHandle::newDictionary();
    resources.replaceKey("/XObject", xobjects);
    dict.replaceKey("/Resources", resources);
    int suffix = 0;
    const std::string name = resources.getUniqueResourceName("/Fx", suffix);
    xobjects.replaceKey(name, form);

    // The template's content in q ... Q, as it may leave its graphics state
    // changed (Qt's leaves its flip to top-down coordinates open); then the
    // overlay unscaled at the lower-left corner of the template's MediaBox.
    const QPDFObjectHandle::Rectangle box = merged.getMediaBox().getArrayAsRectangle();
    const QByteArray place = "\nQ\nq 1 0 0 1 " + QByteArray::number(std::min(box.llx, box.urx), 'f', 3) + ' '
                             + QByteArray::number(std::min(box.lly, box.ury), 'f', 3) + " cm "
                             + QByteArray::fromStdString(name) + " Do Q\n";
    merged.addPageContents(QPDFObjectHandle::newStream(&output, "q\n"), true);
    merged.addPageContents(QPDFObjectHandle::newStream(&output, place.toStdString()), false);
}

// Writes `bytes` to a neighbour of `target` and renames it over `target`, so
// that `target` is either the former file or the whole new one.
void replace_file(const QString &target, QByteArrayView bytes)
{
    QTemporaryFile part(target + QStringLiteral(".XXXXXX.part"));
    if (!part.open())
        throw Error(QStringLiteral("Die Bescheinigung kann nicht im Ordner %1 geschrieben werden: %2")
                            .arg(shown(QFileInfo(target).path()), part.errorString()));
    const QString failed = write_all(part, bytes);
    if (!failed.isEmpty())
        throw Error(QStringLiteral("Die Bescheinigung %1 kann nicht geschrieben werden: %2")
                            .arg(shown(part.fileName()), failed));
    part.close();
    // As a file made anew, not the temporary file's owner-only access.
    part.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                        | QFileDevice::ReadOther);
    std::error_code error;
    std::filesystem::rename(std::filesystem::path(part.fileName().toStdU16String()),
                            std::filesystem::path(target.toStdU16String()), error);
    if (error)
        throw Error(QStringLiteral("Die Bescheinigung %1 kann nicht ersetzt werden; ist sie noch in einem anderen "
                                   "Programm geöffnet? (%2)")
                            .arg(shown(target), from_std(error.message().c_str())));
    part.setAutoRemove(false);
}

}  // namespace

QString template_path(Layout layout)
{
    return QStringLiteral("./res/templates/")
           + (layout == Layout::Letterhead ? QStringLiteral("pdf_mit_kopfbogen.pdf")
                                           : QStringLiteral("pdf_ohne_kopfbogen.pdf"));
}

QString build_certificate_pdf(Layout layout, const QStringList &uuids, const Record &record,
                              const QString &first_name, const QString &last_name, const QDate &date)
{
    if (uuids.isEmpty())
        throw Error(QStringLiteral("Für die Bescheinigung ist kein QR-Code ausgewählt."));
    const QString template_file = template_path(layout);
    if (!QFileInfo(template_file).isFile())
        throw Error(QStringLiteral("Die Vorlage %1 fehlt; die Bescheinigung kann nicht erstellt werden.")
                            .arg(shown(template_file)));
    const QString family = record_module::font_family(QStringLiteral("Expletus_Sans"));
    if (family.isEmpty())
        throw Error(QStringLiteral("Die Schriftart Expletus Sans ist nicht geladen; die Bescheinigung kann nicht "
                                   "erstellt werden."));
    QFont font(family);
    font.setPointSizeF(kTextPt);

    const QDir temp(QDir::tempPath());
    try {
        // Every overlay a page of one document, so that the face is
        // embedded once.
        QByteArray overlay_pdf;
        {
            QBuffer buffer(&overlay_pdf);
            buffer.open(QIODevice::WriteOnly);
            QPdfWriter writer(&buffer);
            writer.setPageSize(QPageSize(QPageSize::Letter));
            writer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
            writer.setResolution(72);
            QPainter painter;
            if (!painter.begin(&writer))
                throw Error(QStringLiteral("Die Seiten der Bescheinigung können nicht gezeichnet werden."));
            // Without it Qt stores the QR image as a lossy JPEG.
            painter.setRenderHint(QPainter::LosslessImageRendering);
            for (qsizetype i = 0; i < uuids.size(); ++i) {
                const QString &code = uuids[i];
                Overlay overlay;
                overlay.qr = write_qr_png(code, temp.filePath(QStringLiteral("qr_%1.png").arg(i)));
                overlay.salutation = field(record, QStringLiteral("Anrede"));
                overlay.name =
                        field(record, QStringLiteral("Vorname")) + u' ' + field(record, QStringLiteral("Nachname"));
                overlay.street =
                        field(record, QStringLiteral("Strasse")) + u' ' + field(record, QStringLiteral("Hausnummer"));
                overlay.city =
                        field(record, QStringLiteral("Postleitzahl")) + u' ' + field(record, QStringLiteral("Ort"));
                overlay.staff = first_name + u' ' + last_name;
                overlay.date = date.toString(QStringLiteral("dd.MM.yyyy"));
                overlay.code = code;
                overlay.valid_until = QStringLiteral("31.12.") + QString::number(date.year());
                if (i > 0 && !writer.newPage())
                    throw Error(QStringLiteral("Die Seiten der Bescheinigung können nicht gezeichnet werden."));
                painter.setFont(font);
                painter.setPen(Qt::black);
                draw_overlay(painter, layout, overlay);
            }
            if (!painter.end())
                throw Error(QStringLiteral("Die Seiten der Bescheinigung können nicht gezeichnet werden."));
        }

        QPDF overlays;
        overlays.processMemoryFile("overlay", overlay_pdf.constData(), size_t(overlay_pdf.size()));
        const std::vector<QPDFPageObjectHelper> overlay_pages = QPDFPageDocumentHelper(overlays).getAllPages();
        if (overlay_pages.size() != size_t(uuids.size()))
            throw Error(QStringLiteral("Die Seiten der Bescheinigung können nicht gezeichnet werden."));

        // The documents the output copies from live until it is written:
        // qpdf copies their stream data only then. Each page reads the
        // template afresh.
        QPDF output;
        output.emptyPDF();
        std::vector<Template> templates(overlay_pages.size());
        for (size_t i = 0; i < overlay_pages.size(); ++i) {
            read_template(template_file, templates[i]);
            add_page(output, *templates[i].pdf, template_file, overlay_pages[i]);
        }

        QPDFWriter writer(output);
        // The newest PDF version a part uses (the templates' soft masks want
        // 1.4), not that of the empty document the pages went into.
        writer.setMinimumPDFVersion(overlays.getVersionAsPDFVersion());
        for (const Template &read : templates)
            writer.setMinimumPDFVersion(read.pdf->getVersionAsPDFVersion());
        writer.setOutputMemory();
        writer.write();
        const std::shared_ptr<Buffer> buffer = writer.getBufferSharedPointer();
        replace_file(temp.filePath(kOutputName),
                     QByteArrayView(reinterpret_cast<const char *>(buffer->getBuffer()), qsizetype(buffer->getSize())));
    } catch (const Error &) {
        throw;
    } catch (const std::exception &e) {
        // qpdf's own reasons come in English.
        throw Error(QStringLiteral("Die Bescheinigung kann nicht erstellt werden: %1").arg(from_std(e.what())));
    }
    return temp.filePath(kOutputName);
}

}  // namespace certificate
