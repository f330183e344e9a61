// The QR list on real files: the owner's rows as a checked list model, a
// lock held by another process, files it cannot show, and the ticks.

#include "core/file_job.h"
#include "core/locked_file.h"
#include "record/qr_recycle_view.h"
#include "support/config_ini.h"
#include "support/lock_holder_process.h"
#include "support/log_watch.h"
#include "support/qr_list_codes.h"
#include "support/sample_resident.h"
#include "support/scratch_dir.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

using namespace std::chrono_literals;
using Rows = QList<csv::Row>;

namespace {

// A second resident, whose rows must stay out of Anna's list.
const QString kBen = "8a1d2c3b-4e5f-4a6b-8c7d-9e0f1a2b3c4d";
const QByteArray kConfig = config_ini("http://127.0.0.1:9", "db.csv", "qr.csv", "[USER]\n");
const QByteArray kHeader = "UUID;Besitzer;Ausgestellt;UseDate;Status;Abholer\r\n";

// Builds one row of the six columns in kHeader. Nothing is quoted, so the arguments must be free
// of ';' and quotes. An empty owner gives "c3;;2024-…", a field that is there but empty.
QByteArray line(const QString &code, const QString &owner, const QString &picker = "Anwohner persönlich")
{
    return (code + ';' + owner + ";2024-07-29T08:15:30.123Z;kein Aktualisierungsdatum;gültig;" + picker + "\r\n")
            .toUtf8();
}

}  // namespace

class TestQrRecycleView : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void shows_the_owners_codes();
    void files_it_cannot_show_data();
    void files_it_cannot_show();
    void lock_held_elsewhere_keeps_the_rows_and_retry_reloads();
    void ticks_belong_to_the_codes();

private:
    std::unique_ptr<ScratchDir> m_dir;
};

void TestQrRecycleView::initTestCase()
{
    LogWatch::instance();
    // The lock test runs into this wait twice on purpose; a short one keeps it quick.
    LockedFile::set_lock_wait(200ms);
}

void TestQrRecycleView::init()
{
    m_dir = std::make_unique<ScratchDir>();
    // Has to be there before a test builds its list, since the load takes the path of the QR file
    // from it.
    write_bytes(m_dir->file("config.ini"), kConfig);
    LogWatch::instance().mark();
}

void TestQrRecycleView::cleanup()
{
    QVERIFY(FileJob::wait_for_all());  // none outlives its folder
    m_dir.reset();
}

void TestQrRecycleView::shows_the_owners_codes()
{
    write_bytes(m_dir->file("qr.csv"), kHeader + line("c1", kAnna) + line("c2", kBen) + line("c3", "")
                                               + line("c4", kAnna, "Peter Schneider"));
    // Without an owner nothing may match. The row c3 is the trap: its owner field is empty, and a
    // missing owner treated as an empty string would show it.
    QRRecycleView list(std::nullopt);
    // Watches the model for the whole test and reports a breach of the item model rules, such as
    // rows that change without the matching signals, as a test failure.
    QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QVERIFY(FileJob::wait_for_all());
    QCOMPARE(list.rowCount(), 0);  // no owner, not even the empty owner field

    list.set_owner_uuid(kAnna);
    QVERIFY(!list.loaded());  // nothing read for her yet
    QSignalSpy reveal(&list, &QRRecycleView::rowRevealRequested);
    list.load_qr_data_showing("c4");  // as after her new code's append
    QVERIFY(FileJob::wait_for_all());
    QVERIFY(list.loaded());
    QCOMPARE(codes_of(list), (QStringList{"c1", "c4"}));  // order of issue, the newer below
    QCOMPARE(reveal.size(), 1);
    // c4 is the fourth row of the file but the second of Anna's, so the row to reveal is 1:
    // counted in the list, not in the file.
    QCOMPARE(reveal[0][0].toInt(), 1);
    QCOMPARE(list.index(0).data(QRRecycleView::TextRole).toString(),
             "c1, " + kAnna + ", 2024-07-29T08:15:30.123Z, kein Aktualisierungsdatum, gültig, Anwohner persönlich");
    // Index 5 is the last of the six fields, Abholer.
    QCOMPARE(list.index(1).data(QRRecycleView::FieldsRole).toStringList().value(5), QString("Peter Schneider"));

    list.set_owner_uuid(kBen);
    list.load_qr_data();
    QVERIFY(FileJob::wait_for_all());
    QCOMPARE(codes_of(list), QStringList{"c2"});
    QCOMPARE(reveal.size(), 1);  // only the load that was asked to
    QCOMPARE(list.original_data(), list.table());
    QCOMPARE(LogWatch::instance().records(), QStringList());
}

void TestQrRecycleView::files_it_cannot_show_data()
{
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<QByteArray>("file");  // "-": no file
    QTest::addColumn<QStringList>("codes");
    QTest::addColumn<QString>("log");

    const QString prefix = "ERROR - Fehler beim Lesen/Schreiben der qrcodes.csv: ";
    QTest::newRow("missing") << kConfig << QByteArray("-") << QStringList{}
                             << prefix + "qr.csv: Die Datei wurde nicht gefunden.";
    QTest::newRow("no header") << kConfig << QByteArray() << QStringList{} << prefix + "qr.csv: Die Datei hat keine Kopfzeile.";
    // The byte FC is "ü" in Latin-1 but cannot occur in UTF-8, so the whole file is refused and
    // not just this row.
    QTest::newRow("not UTF-8") << kConfig << kHeader + "c1;" + kAnna.toUtf8() + ";M\xfcller\r\n" << QStringList{}
                               << prefix + "qr.csv: Die Datei ist nicht im Format UTF-8 gespeichert. Bitte in der "
                                           "Tabellenkalkulation als „CSV UTF-8“ speichern.";
    // "c0" ends before the owner field and is counted; the blank line after c1 is not, hence "1
    // Zeile(n)". Unlike the other cases, the readable row still shows.
    QTest::newRow("rows without owner field pass")
            << kConfig << kHeader + "c0\r\n" + line("c1", kAnna) + "\r\n" << QStringList{"c1"}
            << prefix + "qr.csv: 1 Zeile(n) ohne Besitzer-Feld übergangen";
    // Without [DATABASE] there is no path, so the load fails before it gets to a file.
    QTest::newRow("no path in config.ini")
            << QByteArray("[API]\nurl = x\n\n[PROXY]\nhttp = \nhttps = \n\n[USER]\n") << QByteArray("-")
            << QStringList{} << prefix + "Abschnitt [DATABASE] fehlt in config.ini";
}

void TestQrRecycleView::files_it_cannot_show()
{
    QFETCH(QByteArray, config);
    QFETCH(QByteArray, file);
    QFETCH(QStringList, codes);
    QFETCH(QString, log);

    // Fills the list first. Only then does an empty list after the second load prove that the old
    // rows were dropped.
    write_bytes(m_dir->file("qr.csv"), kHeader + line("old", kAnna));
    QRRecycleView list(kAnna);
    QVERIFY(FileJob::wait_for_all());
    QCOMPARE(codes_of(list), QStringList{"old"});

    write_bytes(m_dir->file("config.ini"), config);
    if (file == "-")
        QFile::remove(m_dir->file("qr.csv"));
    else
        write_bytes(m_dir->file("qr.csv"), file);
    // Marked again so that the one record compared below belongs to the load under test.
    LogWatch::instance().mark();
    QSignalSpy dialog(&list, &QRRecycleView::retryDialogRequested);
    list.load_qr_data();
    QVERIFY(FileJob::wait_for_all());
    QCOMPARE(codes_of(list), codes);
    // An empty list of a file that could not be read says nothing of the owner.
    QCOMPARE(list.loaded(), !codes.isEmpty());
    QCOMPARE(LogWatch::instance().records(), QStringList{log});
    // The retry dialog is kept for locks; trying again would not mend these files, so they go to
    // the log alone.
    QCOMPARE(dialog.size(), 0);
}

void TestQrRecycleView::lock_held_elsewhere_keeps_the_rows_and_retry_reloads()
{
    write_bytes(m_dir->file("qr.csv"), kHeader + line("c1", kAnna));
    QRRecycleView list(kAnna);
    QVERIFY(FileJob::wait_for_all());
    QSignalSpy dialog(&list, &QRRecycleView::retryDialogRequested);

    {
        // Lives in a block of its own: at the closing brace the other process ends and the lock is
        // free.
        LockHolderProcess other(m_dir->file("qr.csv"));
        QVERIFY(other.locked());
        list.load_qr_data();
        QVERIFY(FileJob::wait_for_all());
        QCOMPARE(dialog.size(), 1);
        // The signal names the action that was blocked, and the same name goes back into retry()
        // to repeat it.
        QCOMPARE(dialog[0][0].toString(), QString("load_qr_data"));
        QCOMPARE(codes_of(list), QStringList{"c1"});

        list.retry("load_qr_data");  // still held: a further dialog
        QVERIFY(FileJob::wait_for_all());
        QCOMPARE(dialog.size(), 2);
        QCOMPARE(codes_of(list), QStringList{"c1"});
    }
    // Adds c2 so that the reload can be seen; with the old content, rows merely kept would look
    // the same.
    write_bytes(m_dir->file("qr.csv"), kHeader + line("c1", kAnna) + line("c2", kAnna));
    list.retry("load_qr_data");
    QVERIFY(FileJob::wait_for_all());
    // Still two dialogs: the retry that got through asks for none. The lock leaves no log record
    // either.
    QCOMPARE(dialog.size(), 2);
    QCOMPARE(codes_of(list), (QStringList{"c1", "c2"}));
    QCOMPARE(LogWatch::instance().records(), QStringList());
}

void TestQrRecycleView::ticks_belong_to_the_codes()
{
    write_bytes(m_dir->file("qr.csv"), kHeader + line("c1", kAnna) + line("c2", kAnna) + line("c3", kAnna));
    QRRecycleView list(kAnna);
    QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QVERIFY(FileJob::wait_for_all());
    // Ticks row 2 before row 0, so that tick order (c3, c1) and list order (c1, c3) differ.
    QVERIFY(list.setData(list.index(2), true, QRRecycleView::SelectedRole));
    QVERIFY(list.setData(list.index(0), true, QRRecycleView::SelectedRole));
    QCOMPARE(list.selected_codes(), (QStringList{"c1", "c3"}));  // list order, not tick order

    // Another workstation's picker save; the ticks stay with their codes.
    write_bytes(m_dir->file("qr.csv"), kHeader + line("c2", kAnna, "Ede") + line("c3", kAnna) + line("c4", kAnna));
    list.load_qr_data();
    QVERIFY(FileJob::wait_for_all());
    QCOMPARE(list.selected_codes(), QStringList{"c3"});
    QVERIFY(list.index(1).data(QRRecycleView::SelectedRole).toBool());
    QVERIFY(!list.index(2).data(QRRecycleView::SelectedRole).toBool());

    // Ben has no row in this file, so his list is empty. Loading it clears the ticks, and c3 comes
    // back unticked when Anna is shown again.
    list.set_owner_uuid(kBen);
    list.load_qr_data();
    QVERIFY(FileJob::wait_for_all());
    QCOMPARE(list.rowCount(), 0);
    list.set_owner_uuid(kAnna);
    list.load_qr_data();
    QVERIFY(FileJob::wait_for_all());
    QCOMPARE(codes_of(list), (QStringList{"c2", "c3", "c4"}));
    QCOMPARE(list.selected_codes(), QStringList());  // another resident shown in between
}

// The model needs an event loop but no window, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestQrRecycleView)
#include "test_qr_recycle_view.moc"
