// Four workstations at once on one register and one QR code file, as real
// processes with real locks: each mixes every writer and reader at random,
// and in the end every row it appended is there once, every row it changed
// holds the last value it wrote, and nothing else changed
// (support/data_stress.h). The large run is bench/bench_stress.

#include "support/data_stress.h"
#include "support/scratch_dir.h"

#include <QtTest>

class TestStress : public QObject {
    Q_OBJECT

private slots:
    void many_processes_at_once();
};

void TestStress::many_processes_at_once()
{
    ScratchDir dir;
    data_stress::Setup setup;
    setup.procs = 4;
    setup.ops = 50;
    setup.foreign_residents = 400;
    setup.foreign_codes = 600;
    setup.seed = QRandomGenerator::global()->generate();

    const data_stress::Outcome out = data_stress::run(QStringLiteral(TEST_BIN_DIR "/data_file_tool"), dir.path(), setup);
    qInfo("seed %u: %d operations in %lld ms, %d lock timeouts, %d skipped", setup.seed, out.total_ops(), out.wall_ms,
          out.timeouts(), out.skipped());
    QVERIFY2(out.clean(), qPrintable(QStringLiteral("seed %1:\n").arg(setup.seed) + out.summary()));
    QCOMPARE(out.logs.size(), setup.procs);
    QCOMPARE(out.total_ops() + out.skipped(), setup.procs * setup.ops);
    // Each writer and reader ran, or the run proves less than it says.
    for (int op = 0; op < data_stress::kOps; ++op)
        QVERIFY2(out.total(op) > 0, data_stress::op_name(op));

    // And the check finds what it is there to find: a row gone, one twice,
    // an older value, a cut-off row and a journal beside the file.
    using data_stress::Kind;
    const QString db = dir.file("datenbank.csv");
    CsvTable table = CsvTable::parse(QString::fromUtf8(read_bytes(db)));
    QList<QStringList> rows = data_stress::table_rows(table, 0);
    const auto at = [&](const QString &uuid) {
        return std::find_if(rows.begin(), rows.end(), [&](const QStringList &row) { return row[0] == uuid; });
    };
    rows.erase(at(data_stress::uuid(Kind::OwnResident, 1, 0)));
    rows.append(rows[1]);
    (*at(data_stress::uuid(Kind::OwnResident, 0, 0)))[2] = "p0-s9999";
    rows.append({data_stress::uuid(Kind::ForeignResident, 0, 3).left(12)});
    QString text;
    for (const QStringList &row : rows)
        CsvTable::encode_row(text, row);
    write_bytes(db, text.toUtf8());
    write_bytes(journal::path_for(db), "dashboard-journal 1 0 0\n");

    data_stress::Outcome again;
    again.setup = out.setup;
    again.logs = out.logs;
    data_stress::check_files(db, dir.file("qrcodes.csv"), again);
    QCOMPARE(again.rows.lost, 1);
    QCOMPARE(again.rows.doubled, 1);
    QCOMPARE(again.rows.stale, 1);
    QCOMPARE(again.rows.torn, 1);
    QVERIFY2(again.faults.join(' ').contains("journal"), qPrintable(again.faults.join(' ')));
}

QTEST_GUILESS_MAIN(TestStress)
#include "test_stress.moc"
