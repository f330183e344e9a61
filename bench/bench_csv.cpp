// How fast a large register reads and writes: a million resident rows of
// eight short fields, a few of them quoted.

#include "core/csv_codec.h"

#include <QElapsedTimer>
#include <cstdio>

int main()
{
    constexpr int kRows = 1'000'000;
    QList<csv::Row> rows;
    rows.reserve(kRows);
    for (int i = 0; i < kRows; ++i) {
        const QString n = QString::number(i);
        rows.append({"5f0c" + n, "Frau", "Anna", "M\u00fcller", "Hauptstra\u00dfe",
                     i % 10 == 0 ? "12;14" : n, "Neustadt", "12345"});
    }

    QElapsedTimer timer;
    timer.start();
    QString text;
    for (const csv::Row &row : std::as_const(rows))
        text += csv::encode_row(row);
    const qint64 encode_ms = timer.elapsed();

    timer.restart();
    const QList<csv::Row> parsed = csv::parse(text);
    const qint64 parse_ms = timer.elapsed();

    if (parsed != rows) {
        std::fprintf(stderr, "the rows did not read back as written\n");
        return 1;
    }
    std::printf("figure: csv_encode_1m_rows_ms = %lld ms\n", static_cast<long long>(encode_ms));
    std::printf("figure: csv_parse_1m_rows_ms = %lld ms\n", static_cast<long long>(parse_ms));
    return 0;
}
