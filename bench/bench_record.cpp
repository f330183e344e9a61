// How fast one resident's QR list opens in a large QR code file: 500,000
// rows, ten of them the resident's, spread over the file; read under the
// lock, parsed, filtered, the list model ready. Prints the median of five.

#include "record/qr_recycle_view.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QUuid>
#include <algorithm>
#include <cstdio>
#include <vector>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    constexpr int kRows = 500'000;
    const QString owner = QStringLiteral("3f2b8c1e-5a4d-4e7b-9c2a-1d6e8f0a2b34");

    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    QFile config(QStringLiteral("config.ini"));
    config.open(QIODevice::WriteOnly);
    config.write("[API]\nurl = http://127.0.0.1:9\n\n[PROXY]\nhttp = \nhttps = \n\n"
                 "[DATABASE]\npath_database = db.csv\npath_qrcodes = qrcodes.csv\n\n[USER]\n");
    config.close();

    QByteArray text = "UUID;Besitzer;Ausgestellt;UseDate;Status;Abholer\r\n";
    text.reserve(qsizetype(kRows) * 170);
    for (int i = 0; i < kRows; ++i) {
        const QByteArray code = QUuid::createUuid().toByteArray(QUuid::WithoutBraces);
        const QByteArray resident = i % 50'000 == 7 ? owner.toUtf8() : QUuid::createUuid().toByteArray(QUuid::WithoutBraces);
        text += code + ';' + resident + ";2024-07-29T08:15:30.123Z;"
                + (i % 3 == 0 ? "2024-08-01T10:00:00.000Z;verwendet;" : "kein Aktualisierungsdatum;g\xc3\xbcltig;")
                + (i % 10 == 0 ? "\"M\xc3\xbcller; Hans\"" : "Anwohner pers\xc3\xb6nlich") + "\r\n";
    }
    QFile file(QStringLiteral("qrcodes.csv"));
    file.open(QIODevice::WriteOnly);
    file.write(text);
    file.close();

    QRRecycleView list(std::nullopt);
    list.set_owner_uuid(owner);
    std::vector<qint64> runs;
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer timer;
        timer.start();
        list.load_qr_data();
        runs.push_back(timer.elapsed());
        if (list.rowCount() != 10) {
            std::fprintf(stderr, "expected the resident's 10 codes, got %d\n", list.rowCount());
            return 1;
        }
    }
    std::sort(runs.begin(), runs.end());
    std::printf("figure: qr_list_load_500k_ms = %lld ms\n", static_cast<long long>(runs[runs.size() / 2]));
    return 0;
}
