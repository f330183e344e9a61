#pragma once
// QR images of a text: black modules on white, as PNG bytes in memory.

#include <QByteArray>
#include <QString>

namespace qr_image {

enum class Level { L, M };

// The text encoded (UTF-8) at exactly `level`, in the smallest version that
// holds it, `module_px` pixels per module and a quiet zone of `quiet_zone`
// modules. Empty when the text fits no version.
QByteArray png(const QString &text, Level level = Level::L, int module_px = 10, int quiet_zone = 4);

}  // namespace qr_image
