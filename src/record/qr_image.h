#pragma once
// QR images of a text: black modules on white, as PNG bytes in memory.

#include <QByteArray>
#include <QImage>
#include <QString>

namespace qr_image {

enum class Level { L, M };

// The text encoded (UTF-8) at exactly `level`, in the smallest version that
// holds it, `module_px` pixels per module and a quiet zone of `quiet_zone`
// modules. Empty when the text fits no version.
QByteArray png(const QString &text, Level level = Level::L, int module_px = 10, int quiet_zone = 4);

// The same image one bit per pixel, black at colour index 0 and white at 1
// (Qt's PDF writer stores exactly that as a 1-bit grey image, anything else
// as 24-bit colour); null when the text fits no version.
QImage image(const QString &text, Level level = Level::L, int module_px = 10, int quiet_zone = 4);

// `image` as PNG bytes (png() encodes 8-bit grey).
QByteArray encode_png(const QImage &image);

}  // namespace qr_image
