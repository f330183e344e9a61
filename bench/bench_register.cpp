// How the overview copes with a large register: 100,000 resident rows by
// default, or as many as the first argument says (and as many QR codes for
// the statistics), each step timed once on a real file.

#include "overview/database_file.h"
#include "overview/rv.h"
#include "overview/statistik_screen.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>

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

bool write_file(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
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
    if (!write_file("datenbank.csv", db) || !write_file("qrcodes.csv", qr)
        || !write_file("config.ini", "[API]\nurl = http://127.0.0.1:1\n\n[PROXY]\nhttp = \nhttps = \n\n[DATABASE]\n"
                                     "path_database = datenbank.csv\npath_qrcodes = qrcodes.csv\n\n")) {
        std::fprintf(stderr, "the sample files cannot be written\n");
        return 1;
    }

    std::unique_ptr<RV> rv;
    figure("register_load", [&] { rv = std::make_unique<RV>(); });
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
    figure("register_edit_save", [&] { rv->save_to_csv(edited); });
    figure("register_add_append", [&] {
        database_file::append("datenbank.csv", {"n-1", "Frau", "Eva", "Koch", "Ring", "5", "Quorndel", "00000"});
    });
    // The newest resident stands last in the file: the search reads it all.
    figure("register_hand_over_last_row", [&] { database_file::find_record("datenbank.csv", "n-1"); });

    std::unique_ptr<StatistikScreen> statistics;
    figure("statistik_count", [&] { statistics = std::make_unique<StatistikScreen>(); });
    if (statistics->table()->rows().last().second != kRows - (kRows + 2) / 3) {
        std::fprintf(stderr, "the statistics did not count every used code\n");
        return 1;
    }
    return 0;
}
