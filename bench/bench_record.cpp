// How fast one resident's QR list opens in a large QR code file: 500,000
// rows, ten of them the resident's, spread over the file; read under the
// lock, parsed, filtered, the list model ready (the load's background job
// applied). Then the same for 40,000 rows whose lines end in a lone CR, as
// an old Mac editor leaves them. Each prints the median of five.

#include "bench_support.h"
#include "core/file_job.h"
#include "record/qr_recycle_view.h"
#include "support/config_ini.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QUuid>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

const QString kOwner = QStringLiteral("3f2b8c1e-5a4d-4e7b-9c2a-1d6e8f0a2b34");

// Applies the outcome of every file job asked for; whether all came.
bool wait_for_jobs()
{
    if (FileJob::wait_for_all())
        return true;
    std::fprintf(stderr, "a file job did not finish\n");
    return false;
}

// A QR code file of `rows` rows after the header, each line ended by
// `line_end`; every `owner_every`-th row, from row 7 on, is the owner's.
QByteArray qr_code_file(int rows, int owner_every, const QByteArray &line_end)
{
    QByteArray text = "UUID;Besitzer;Ausgestellt;UseDate;Status;Abholer" + line_end;
    text.reserve(qsizetype(rows) * 170);
    for (int i = 0; i < rows; ++i) {
        const QByteArray code = QUuid::createUuid().toByteArray(QUuid::WithoutBraces);
        const QByteArray resident =
                i % owner_every == 7 ? kOwner.toUtf8() : QUuid::createUuid().toByteArray(QUuid::WithoutBraces);
        text += code + ';' + resident + ";2024-07-29T08:15:30.123Z;"
                + (i % 3 == 0 ? "2024-08-01T10:00:00.000Z;verwendet;" : "kein Aktualisierungsdatum;g\xc3\xbcltig;")
                + (i % 10 == 0 ? "\"M\xc3\xbcller; Hans\"" : "Anwohner pers\xc3\xb6nlich") + line_end;
    }
    return text;
}

// Writes `text` as the QR code file and times five loads of the owner's
// list; the median, or -1 when a load did not show the owner's 10 codes.
qint64 median_load(QRRecycleView &list, const QByteArray &text)
{
    write_file(QStringLiteral("qrcodes.csv"), text);

    std::vector<qint64> runs;
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer timer;
        timer.start();
        list.load_qr_data();
        if (!wait_for_jobs())
            return -1;
        runs.push_back(timer.elapsed());
        if (list.rowCount() != 10) {
            std::fprintf(stderr, "expected the resident's 10 codes, got %d\n", list.rowCount());
            return -1;
        }
    }
    std::sort(runs.begin(), runs.end());
    return runs[runs.size() / 2];
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);

    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "no temporary folder: %s\n", qPrintable(dir.errorString()));
        return 1;
    }
    warn_unless_on_disk(dir.path());
    QDir::setCurrent(dir.path());
    write_file(QStringLiteral("config.ini"), config_ini("http://127.0.0.1:9", "db.csv", "qrcodes.csv", "[USER]\n"));

    // The list's own first load, without an owner, is not timed.
    QRRecycleView list(std::nullopt);
    if (!wait_for_jobs())
        return 1;
    list.set_owner_uuid(kOwner);

    const qint64 large = median_load(list, qr_code_file(500'000, 50'000, "\r\n"));
    if (large < 0)
        return 1;
    std::printf("figure: qr_list_load_500k_ms = %lld ms\n", static_cast<long long>(large));
    std::fflush(stdout);

    const qint64 lone_cr = median_load(list, qr_code_file(40'000, 4'000, "\r"));
    if (lone_cr < 0)
        return 1;
    std::printf("figure: qr_list_load_lone_cr_40k_ms = %lld ms\n", static_cast<long long>(lone_cr));
    return 0;
}
