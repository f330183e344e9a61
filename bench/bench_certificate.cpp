// How long the certificate PDF takes for one QR code and for 50, in process,
// with the templates and faces of the built res/: each page's QR image
// written, its overlay drawn, the template read afresh and merged, the whole
// document written and put in place. Each prints the median of seven builds,
// in the letterhead layout.

#include "bench_support.h"
#include "record/certificate.h"
#include "record/record_module.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QUuid>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

const certificate::Record kResident = {
        {"UUID", "3f2b8c1e-5a4d-4e7b-9c2a-1d6e8f0a2b34"}, {"Anrede", "Frau"}, {"Vorname", "Anna"},
        {"Nachname", "Schneider"}, {"Strasse", "Lindenweg"}, {"Hausnummer", "12"},
        {"Postleitzahl", "04711"}, {"Ort", "Quorndel"}};

// The median of seven builds of `pages` pages in milliseconds; -1 when one
// failed.
double median_build(int pages)
{
    QStringList codes;
    for (int i = 0; i < pages; ++i)
        codes.append(QUuid::createUuid().toString(QUuid::WithoutBraces));
    std::vector<double> runs;
    for (int run = 0; run < 7; ++run) {
        QElapsedTimer timer;
        timer.start();
        try {
            certificate::build_certificate_pdf(certificate::Layout::Letterhead, codes, kResident, "Börge", "Öztürk",
                                               QDate(2024, 3, 5));
        } catch (const certificate::Error &e) {
            std::fprintf(stderr, "the build failed: %s\n", qPrintable(e.text()));
            return -1;
        }
        runs.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(runs.begin(), runs.end());
    return runs[runs.size() / 2];
}

}  // namespace

int main(int argc, char **argv)
{
    use_offscreen_without_display();
    QGuiApplication app(argc, argv);

    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "no temporary folder: %s\n", qPrintable(dir.errorString()));
        return 1;
    }
    QDir::setCurrent(dir.path());
    QFile::link(QStringLiteral(DASHBOARD_RES_DIR), QStringLiteral("res"));
    // The build writes into the temporary folder: this one's.
    QDir().mkdir(QStringLiteral("tmp"));
    qputenv("TMPDIR", QFile::encodeName(dir.filePath(QStringLiteral("tmp"))));
    warn_unless_on_disk(QDir::tempPath());
    try {
        record_module::load();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }

    const double one = median_build(1);
    const double fifty = median_build(50);
    if (one < 0 || fifty < 0)
        return 1;
    std::printf("figure: certificate_1_page_ms = %.1f ms\n", one);
    std::printf("figure: certificate_50_pages_ms = %.1f ms\n", fifty);
    return 0;
}
