#pragma once
// Widening a QR code file of the old five-column layout by the picker column
// "Abholer". The file is treated as lines, never parsed into fields.

#include <QByteArray>

namespace qrcodes_widening {

// The file's bytes after widening: when the header line holds exactly four
// ";", it gains ";Abholer" and every later line with exactly four ";" gains
// an empty last field; each changed line loses the white space at its ends
// and ends in LF. Every other line keeps its bytes. Throws FileError for an
// empty file (no header) or text that is not UTF-8.
QByteArray widen(const QByteArray &content);

}  // namespace qrcodes_widening
