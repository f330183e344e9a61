#pragma once
// Writing bytes whole, with a reason that says what happened when they did
// not all go in.

#include <QByteArrayView>
#include <QFileDevice>
#include <QString>

// Writes every byte of `bytes` at the file's position; empty when all went in.
// A write cut short (a full disk, a quota, a size limit) says how many bytes
// went in of how many, never only "Unknown error".
QString write_all(QFileDevice &file, QByteArrayView bytes);
