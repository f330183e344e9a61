#include "record/qr_image.h"

#include <QBuffer>
#include <QImage>

#include <qrcodegen.hpp>

#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

namespace qr_image {

QImage image(const QString &text, Level level, int module_px, int quiet_zone)
{
    using qrcodegen::QrCode;
    using qrcodegen::QrSegment;

    const QByteArray utf8 = text.toUtf8();
    const QrCode::Ecc ecc = level == Level::L ? QrCode::Ecc::LOW : QrCode::Ecc::MEDIUM;
    std::optional<QrCode> code;
    try {
        // The most compact mode for the whole text (byte mode when it holds
        // a NUL, which makeSegments would stop at).
        const std::vector<QrSegment> segments =
                utf8.contains('\0') ? std::vector<QrSegment>{QrSegment::makeBytes(
                                               std::vector<std::uint8_t>(utf8.begin(), utf8.end()))}
                                     : QrSegment::makeSegments(utf8.constData());
        // Not encodeText: it would raise the level whenever the version
        // leaves room for it.
        code = QrCode::encodeSegments(segments, ecc, QrCode::MIN_VERSION, QrCode::MAX_VERSION, -1, false);
    } catch (const qrcodegen::data_too_long &) {
        return QImage();
    }

    const int modules = code->getSize();
    const int side = (modules + 2 * quiet_zone) * module_px;
    QImage image(side, side, QImage::Format_Mono);
    image.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    image.fill(1);
    for (int y = 0; y < modules; ++y) {
        // One pixel row per module row, copied to the module's height.
        const int top = (y + quiet_zone) * module_px;
        uchar *first = image.scanLine(top);
        for (int x = 0; x < modules; ++x) {
            if (!code->getModule(x, y))
                continue;
            for (int px = (x + quiet_zone) * module_px, end = px + module_px; px < end; ++px)
                first[px >> 3] &= uchar(~(0x80 >> (px & 7)));
        }
        for (int row = 1; row < module_px; ++row)
            std::memcpy(image.scanLine(top + row), first, size_t(image.bytesPerLine()));
    }
    return image;
}

QByteArray encode_png(const QImage &image)
{
    if (image.isNull())
        return QByteArray();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QByteArray png(const QString &text, Level level, int module_px, int quiet_zone)
{
    return encode_png(image(text, level, module_px, quiet_zone).convertToFormat(QImage::Format_Grayscale8));
}

}  // namespace qr_image
