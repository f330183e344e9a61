// How the overview copes with a large register: 100,000 resident rows by
// default, or as many as the first argument says (and as many QR codes for
// the statistics), each step timed once on a real file. A step that runs as
// a background file job is timed until its outcome has been applied; the
// rewrites include their journal and every flush to the disk, so the files
// lie in a temporary folder on the disk (TMPDIR chooses another).

#include "bench_support.h"
#include "core/file_job.h"
#include "data/database_file.h"
#include "overview/rv.h"
#include "overview/statistik_screen.h"
#include "support/config_ini.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

namespace {

int kRows = 100'000;
QByteArray g_size;  // "100k", "1m": the row count in the figure names

void figure(const char *name, const std::function<void()> &step)
{
    QElapsedTimer timer;
    timer.start();
    step();
    std::printf("figure: %s_%s_ms = %lld ms\n", name, g_size.constData(), static_cast<long long>(timer.elapsed()));
    std::fflush(stdout);
}

// Applies the outcome of every file job asked for; ends the benchmark when
// one does not come.
void wait_for_jobs()
{
    if (!FileJob::wait_for_all()) {
        std::fprintf(stderr, "a file job did not finish\n");
        std::exit(1);
    }
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc > 1)
        kRows = std::max(1, std::atoi(argv[1]));
    g_size = kRows % 1'000'000 == 0 ? QByteArray::number(kRows / 1'000'000) + "m"
                                    : QByteArray::number(kRows / 1000) + "k";
    QTemporaryDir work;
    if (!work.isValid()) {
        std::fprintf(stderr, "no temporary folder: %s\n", qPrintable(work.errorString()));
        return 1;
    }
    warn_unless_on_disk(work.path());
    QDir::setCurrent(work.path());

    QByteArray db = "UUID;Anrede;Vorname;Nachname;Strasse;Hausnummer;Ort;Postleitzahl\r\n";
    QByteArray qr = "UUID;Besitzer;Ausgestellt;UseDate;Status;Abholer\r\n";
    db.reserve(80 * kRows);
    qr.reserve(150 * kRows);
    for (int i = 0; i < kRows; ++i) {
        const QByteArray n = QByteArray::number(i);
        db += "5f0c" + n + ";Frau;Anna;M\xc3\xbcller" + n + ";Hauptstra\xc3\x9f" "e;"
              + (i % 10 == 0 ? QByteArray("\"12;14\"") : n) + ";Quorndel;04711\r\n";
        qr += "c0de" + n + ";5f0c" + n + ";2024-01-01T10:00:00.000Z;"
              + (i % 3 == 0 ? QByteArray("kein Aktualisierungsdatum")
                            : "2024-" + QByteArray::number(1 + i % 12).rightJustified(2, '0') + "-15T10:00:00.123Z")
              + ";verwendet;Anwohner pers\xc3\xb6nlich\r\n";
    }
    write_file("datenbank.csv", db);
    write_file("qrcodes.csv", qr);
    write_file("config.ini", config_ini("http://127.0.0.1:1", "datenbank.csv"));

    std::unique_ptr<RV> rv;
    figure("register_load", [&] {
        rv = std::make_unique<RV>();
        wait_for_jobs();
    });
    if (rv->rowCount() != kRows) {
        std::fprintf(stderr, "the register did not load whole\n");
        return 1;
    }
    figure("register_filter", [&] { rv->set_search_text(2, "m"); });
    figure("register_filter_umlaut", [&] { rv->set_search_text(2, "m\u00fc"); });
    figure("register_filter_no_match", [&] { rv->set_search_text(2, "m\u00fcx"); });
    figure("register_filter_cleared", [&] { rv->set_search_text(2, ""); });
    figure("register_update_table", [&] { rv->update_table(); });

    QStringList edited = rv->original_data().row(kRows / 2);
    edited[2] = "Annette";
    RV::SaveResult saved;
    figure("register_edit_save", [&] {
        rv->save_to_csv(edited, rv->job(), [&](RV::SaveResult result) { saved = result; });
        wait_for_jobs();
    });
    if (!saved.saved()
        || database_file::value_of(database_file::find_record("datenbank.csv", edited[0]), "Vorname").toString()
                   != "Annette") {
        std::fprintf(stderr, "the edit was not saved: %s\n", qPrintable(saved.error_text));
        return 1;
    }

    // The record screen's save of one resident's seven fields.
    const QString resident = rv->original_data().field(kRows / 4, 0).toString();
    const database_file::Updates details = {
            {"Anrede", "Herr"},        {"Vorname", "Bernd"},   {"Nachname", "Schr\u00f6der"},
            {"Strasse", "Ringweg"},    {"Hausnummer", "7a"},   {"Ort", "Quorndel"},
            {"Postleitzahl", "04712"},
    };
    figure("details_save", [&] { database_file::save_details("datenbank.csv", resident, details); });
    if (QFile::exists("datenbank.csv.journal")) {
        std::fprintf(stderr, "a rewrite left its journal behind\n");
        return 1;
    }
    const database_file::Record record = database_file::find_record("datenbank.csv", resident);
    for (const auto &[name, value] : details) {
        if (database_file::value_of(record, name).toString() != value) {
            std::fprintf(stderr, "the details save did not write %s\n", qPrintable(name));
            return 1;
        }
    }
    figure("register_add_append", [&] {
        database_file::append("datenbank.csv", {"n-1", "Frau", "Eva", "Koch", "Ring", "5", "Quorndel", "00000"});
    });
    // The newest resident stands last in the file: the search reads it all.
    figure("register_hand_over_last_row", [&] { database_file::find_record("datenbank.csv", "n-1"); });

    std::unique_ptr<StatistikScreen> statistics;
    figure("statistik_count", [&] {
        statistics = std::make_unique<StatistikScreen>();
        wait_for_jobs();
    });
    if (statistics->table()->rows().last().second != kRows - (kRows + 2) / 3) {
        std::fprintf(stderr, "the statistics did not count every used code\n");
        return 1;
    }
    return 0;
}
