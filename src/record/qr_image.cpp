#include "record/qr_image.h"

#include <QBuffer>
#include <QImage>

#include <qrcodegen.hpp>

#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

namespace qr_image {

QByteArray png(const QString &text, Level level, int module_px, int quiet_zone)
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
        return QByteArray();
    }

    const int modules = code->getSize();
    const int side = (modules + 2 * quiet_zone) * module_px;
    QImage image(side, side, QImage::Format_Grayscale8);
    image.fill(255);
    for (int y = 0; y < modules; ++y) {
        for (int px_row = 0; px_row < module_px; ++px_row) {
            uchar *line = image.scanLine((y + quiet_zone) * module_px + px_row);
            for (int x = 0; x < modules; ++x) {
                if (code->getModule(x, y))
                    std::memset(line + (x + quiet_zone) * module_px, 0, size_t(module_px));
            }
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

}  // namespace qr_image
