#include "core/write_all.h"

QString write_all(QFileDevice &file, QByteArrayView bytes)
{
    qint64 done = 0;
    while (done < bytes.size()) {
        const qint64 written = file.write(bytes.data() + done, bytes.size() - done);
        if (written <= 0) {
            // The system's own reason when it gave one (Qt keeps "Unknown
            // error" for a write that went in only partly).
            const bool told = written < 0 && file.error() != QFileDevice::NoError;
            return QStringLiteral("nur %1 von %2 Bytes geschrieben, der Datenträger ist vielleicht voll%3")
                    .arg(done)
                    .arg(bytes.size())
                    .arg(told ? QStringLiteral(": ") + file.errorString() : QString());
        }
        done += written;
    }
    if (!file.flush())
        return file.errorString();
    return QString();
}
