// The QR status worker on a thread of its own against the stand-in: what a
// pass writes to the QR code file and the log, the worker without a token,
// the updating flag, the next pass, and a row another writer appends while a
// pass waits for an answer.

#include "core/token_file.h"
#include "service/status_worker.h"
#include "standin_session.h"
#include "support/config_ini.h"
#include "support/lock_holder_process.h"
#include "support/scratch_dir.h"
#include "support/log_watch.h"
#include "support/stdout_capture.h"

#include <QThread>
#include <QtTest>

#include <atomic>
#include <functional>
#include <memory>

using namespace std::chrono_literals;
using service::StatusWorker;

namespace {

const QString kA = "3f2b8c1e-5a4d-4e7b-9c2a-1d6e8f0a2b34";
const QString kB = "8a1d2c3b-4e5f-4a6b-8c7d-9e0f1a2b3c4d";
const QString kC = "c7d6e5f4-a3b2-4c1d-9e0f-1a2b3c4d5e6f";
const QString kD = "0b9e8d7c-6f5a-4b3c-9d2e-1f0a9b8c7d6e";  // unknown to the service
const QString kOwner = "9d8c7b6a-5f4e-4d3c-8b2a-1f0e9d8c7b6a";
// The UseDate text of a code that has not been used. It is ordinary column content, so a pass that
// leaves a row alone must leave this text too.
const QString kNoDate = "kein Aktualisierungsdatum";
// The columns in file order, which row() must follow. The results are compared byte for byte, so
// the CRLF counts as much as the text.
const QByteArray kHeader = "UUID;Besitzer;Ausgestellt;UseDate;Status;Abholer\r\n";
const QString kNoToken = "Kein Token vorhanden, kann keine API-Anfragen durchführen.";
// The closing "…" makes compare_log() check only what stands before it, so the tests do not depend
// on the wording of the underlying file error.
const QString kFileError = "ERROR - Fehler beim Lesen/Schreiben der qrcodes.csv: …";
// Long enough that no second pass comes within a test.
constexpr std::chrono::milliseconds kOnce = 1h;
// The pause between passes for the tests that need two of them.
constexpr std::chrono::milliseconds kShort = 300ms;

// One line of the QR code file with its six fields in the order of kHeader. With the defaults it
// is an unused code; a test passes the date and status only for a row that differs from that.
QByteArray row(const QString &code, const QString &use_date = kNoDate, const QString &status = "gültig")
{
    return (code + ';' + kOwner + ";2024-07-29T08:15:30.123Z;" + use_date + ';' + status
            + ";Anwohner persönlich\r\n")
            .toUtf8();
}

// The database path stays the same for all tests; only the service address and the QR code file
// vary.
QByteArray config_for(const QString &url, const QString &qrcodes = "qrcodes.csv")
{
    return config_ini(url, "db.csv", qrcodes);
}

// Scripted answers are registered under this path, so it must match the path the worker requests
// for the code.
std::string find_path(const QString &code) { return ("/api/qr-codes/find-by-qrcode/" + code).toStdString(); }

// Wraps raw JSON members without checking or escaping them: "Status":"gültig" becomes
// {"data":{"id":7,"attributes":{"Status":"gültig"}}}.
QByteArray attributes(const QByteArray &members) { return R"({"data":{"id":7,"attributes":{)" + members + "}}}"; }

// Written from the worker's thread, where no test macro may fail.
void put(const QString &path, const QByteArray &bytes)
{
    // If the file can't be opened, nothing is reported here; the test thread finds out later, when
    // its comparisons don't match. The file is closed on return, so the next pass reads the
    // complete content.
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
}

// The log records since the mark; an expected line ending in "…" is a prefix.
void compare_log(const QStringList &expected)
{
    // The mark is set at the end of init(), so records from the setup don't count. A failed check
    // returns from this function only; the calling test goes on with its next statement.
    const QStringList got = LogWatch::instance().records();
    // Besides catching missing and surplus records, this keeps expected[i] below within range.
    QVERIFY2(got.size() == expected.size(), qPrintable(got.join('\n')));
    for (qsizetype i = 0; i < got.size(); ++i) {
        if (expected[i].endsWith(u'…'))
            QVERIFY2(got[i].startsWith(expected[i].chopped(1)), qPrintable(got[i]));
        else
            QCOMPARE(got[i], expected[i]);
    }
}

using Scripts = QMap<QString, QByteArray>;  // code → body of a 200 answer

}  // namespace

class TestStatusWorker : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void pass_data();
    void pass();
    void without_token_data();
    void without_token();
    void updating_only_while_a_pass_runs();
    void moved_updated_at_is_taken_at_the_next_pass();
    void next_pass_reads_the_file_path_afresh_and_keeps_address_and_token();
    void row_appended_during_a_pass_survives();

private:
    // The worker on a thread of the test, started as the application does;
    // the thread ends after `passes` passes (or when the worker ends), each
    // pass's end first handed to `after_pass` on the worker's thread.
    void start_worker(std::chrono::milliseconds interval, int passes,
                      std::function<void(int pass)> after_pass = {});
    // False after a minute, so a worker that hangs fails the test. Files and variables written by
    // after_pass must be read only after this has returned true, because until then the worker's
    // thread may still be changing them.
    bool worker_ended() { return m_thread->wait(60000); }
    // The codes the stand-in was asked about, in order.
    QStringList asked() const { return standin_session::looked_up_codes(*m_service); }
    // `text` with {A}, {B}, {C} replaced by the stand-in's updatedAt of the code.
    QByteArray with_server_dates(QByteArray text) const;
    QString qr_file() const { return m_dir->file("qrcodes.csv"); }

    std::unique_ptr<ScratchDir> m_dir;
    std::unique_ptr<standin::Service> m_service;
    QString m_token;
    std::unique_ptr<QThread> m_thread;
    // Not owned here: the worker is deleted when its thread finishes, and the pointer dangles from
    // then until cleanup() clears it.
    StatusWorker *m_worker = nullptr;
    // Counted on the worker's thread and also read by the test while a pass is still under way,
    // hence atomic.
    std::atomic<int> m_passes{0};
    std::atomic<bool> m_ended{false};
};

void TestStatusWorker::initTestCase()
{
    LogWatch::instance();
    // Holds for the whole process. It keeps the row with the file locked by another process short,
    // since that lock is not released during the pass.
    LockedFile::set_lock_wait(300ms);
}

void TestStatusWorker::init()
{
    m_dir = std::make_unique<ScratchDir>();
    m_service = std::make_unique<standin::Service>();
    m_token = standin_session::start_with_anna(*m_service);
    QVERIFY(!m_token.isEmpty());
    token_file::write(m_token);
    write_bytes(m_dir->file("config.ini"), config_for(standin_session::url(*m_service)));
    for (const QString &code : {kA, kB, kC})
        QVERIFY(m_service->add_code(code.toStdString()));
    // The sign-in and the setup may have left requests behind; from here on the list holds what
    // the test causes.
    m_service->clear_requests();
    m_passes = 0;
    m_ended = false;
    LogWatch::instance().mark();
}

// Also runs after a failed test, when the worker may be in the middle of a pass or waiting for the
// next one. The thread has to end first, since destroying a running QThread aborts the program,
// and the worker uses the service and the directory until then.
void TestStatusWorker::cleanup()
{
    if (m_thread) {
        // Held-back answers come at once now; a pass under way ends before
        // the thread does, so that the updating flag is down for the next test.
        m_service->stop();
        if (m_thread->isRunning()) {
            QThread *thread = m_thread.get();
            // The check runs on the worker's own thread, so the pass can't end between reading the
            // flag and connecting, which would leave the quit waiting for a signal already sent.
            // Between passes the thread quits at once; during a pass it quits at passFinished.
            QMetaObject::invokeMethod(m_worker, [worker = m_worker, thread] {
                if (!service::is_updating())
                    thread->quit();
                else
                    QObject::connect(worker, &StatusWorker::passFinished, worker, [thread] { thread->quit(); },
                                     Qt::DirectConnection);
            }, Qt::QueuedConnection);
        }
        m_thread->wait();
        m_thread.reset();
        m_worker = nullptr;
    }
    m_service.reset();
    m_dir.reset();
}

// All connections are made before the thread starts, so no signal is missed. With passes = 2, the
// first passFinished gives 1 >= 2 and the thread runs on; the second gives 2 >= 2 and it quits.
void TestStatusWorker::start_worker(std::chrono::milliseconds interval, int passes,
                                    std::function<void(int)> after_pass)
{
    m_thread = std::make_unique<QThread>();
    // Created without a parent, because Qt does not move an object that has one to another thread.
    m_worker = new StatusWorker(interval, 10s);
    m_worker->moveToThread(m_thread.get());
    QThread *thread = m_thread.get();
    // An event loop is no longer needed for this: Qt carries out deferred deletions as the thread
    // finishes.
    connect(thread, &QThread::finished, m_worker, &QObject::deleteLater);
    // The direct connection runs this inside the emit on the worker's thread. So after_pass sees
    // the files as the pass left them and can change them before the next pass begins.
    connect(m_worker, &StatusWorker::passFinished, m_worker, [this, thread, passes, after_pass] {
        const int pass = ++m_passes;
        if (after_pass)
            after_pass(pass);
        if (pass >= passes)
            thread->quit();
    }, Qt::DirectConnection);
    // The way out when the worker gives up without a pass: m_passes stays 0 and the thread still
    // ends, so worker_ended() need not run into its limit.
    connect(m_worker, &StatusWorker::ended, m_worker, [this, thread] {
        m_ended = true;
        thread->quit();
    }, Qt::DirectConnection);
    thread->start();
    // Queued, so that it runs on the worker's thread and not on the caller's. If the event loop
    // isn't running yet, the call waits in its queue.
    QMetaObject::invokeMethod(m_worker, &StatusWorker::update_qrcodes, Qt::QueuedConnection);
}

QByteArray TestStatusWorker::with_server_dates(QByteArray text) const
{
    const QList<QPair<QByteArray, QString>> codes{{"{A}", kA}, {"{B}", kB}, {"{C}", kC}};
    for (const auto &[mark, code] : codes) {
        if (text.contains(mark))
            text.replace(mark, standin_session::updated_at(*m_service, m_token, code).toUtf8());
    }
    // The lookups above must not show up in asked(). This also drops the worker's requests, so a
    // test that needs them after a run reads them before calling this.
    m_service->clear_requests();
    return text;
}

void TestStatusWorker::pass_data()
{
    QTest::addColumn<QByteArray>("file");  // null: there is none
    QTest::addColumn<QStringList>("used");  // marked used on the service
    QTest::addColumn<Scripts>("scripts");
    QTest::addColumn<bool>("locked");       // by another process, all through the pass
    QTest::addColumn<QByteArray>("expected");  // null: still none
    QTest::addColumn<QStringList>("log");
    QTest::addColumn<QStringList>("asked");

    // The common starting point: A and B without a date, C with one, so that a row can show an
    // existing date being kept.
    const QByteArray abc = kHeader + row(kA) + row(kB) + row(kC, "2024-07-30T09:00:00.000Z");
    // Only A was used. B and C are looked up too, but their status is not "verwendet", so they
    // keep their content, including C's date.
    QTest::newRow("used code takes the server's updatedAt and Status")
            << abc << QStringList{kA} << Scripts{} << false
            << kHeader + row(kA, "{A}", "verwendet") + row(kB) + row(kC, "2024-07-30T09:00:00.000Z")
            << QStringList{} << QStringList{kA, kB, kC};
    // Case is ignored in the comparison, but the server's spelling is written: A becomes
    // "Verwendet". "VERWENDETX" is no match, so B keeps its date and status although the answer
    // has an updatedAt.
    QTest::newRow("Status as the server spells it")
            << abc << QStringList{}
            << Scripts{{kA, attributes(R"("Status":"Verwendet","updatedAt":"2024-08-01T10:00:00.000Z")")},
                       {kB, attributes(R"("Status":"VERWENDETX","updatedAt":"2024-08-01T10:00:00.000Z")")}}
            << false
            << kHeader + row(kA, "2024-08-01T10:00:00.000Z", "Verwendet") + row(kB)
                       + row(kC, "2024-07-30T09:00:00.000Z")
            << QStringList{} << QStringList{kA, kB, kC};
    // The two columns are updated independently: C gets the new status and keeps 2024-07-30, A
    // keeps the text for no date.
    QTest::newRow("verwendet without updatedAt keeps the UseDate")
            << abc << QStringList{}
            << Scripts{{kA, attributes(R"("Status":"VERWENDET")")}, {kC, attributes(R"("Status":"verwendet")")}}
            << false
            << kHeader + row(kA, kNoDate, "VERWENDET") + row(kB) + row(kC, "2024-07-30T09:00:00.000Z", "verwendet")
            << QStringList{} << QStringList{kA, kB, kC};
    // Valid JSON objects that lack a part are passed over without a log record. C comes after them
    // and is still refreshed.
    QTest::newRow("an answer without data or attributes changes nothing")
            << abc << QStringList{kC} << Scripts{{kA, "{}"}, {kB, R"({"data":{"id":7}})"}} << false
            << kHeader + row(kA) + row(kB) + row(kC, "{C}", "verwendet") << QStringList{}
            << QStringList{kA, kB, kC};
    // An unknown code and an HTML page both count as failed lookups. They stand before used codes,
    // so the expected dates of A and C show that the pass goes on after each failure.
    QTest::newRow("failed lookups are logged, the other rows still refreshed")
            << kHeader + row(kD) + row(kA) + row(kB) + row(kC) << QStringList{kA, kC}
            << Scripts{{kB, "<html><body>Wartung</body></html>"}} << false
            << kHeader + row(kD) + row(kA, "{A}", "verwendet") + row(kB) + row(kC, "{C}", "verwendet")
            << QStringList{"ERROR - Fehler beim Abrufen der aktualisierten Daten für " + kD + ": …",
                           "ERROR - Fehler beim Abrufen der aktualisierten Daten für " + kB + ": …"}
            << QStringList{kD, kA, kB, kC};
    // These answers are valid JSON of the wrong shape, a string for data and a bare number, and
    // get a different message from a failed lookup.
    QTest::newRow("an unusable answer is a general error of its row")
            << abc << QStringList{kA} << Scripts{{kB, R"({"data":"x"})"}, {kC, "123"}} << false
            << kHeader + row(kA, "{A}", "verwendet") + row(kB) + row(kC, "2024-07-30T09:00:00.000Z")
            << QStringList{"ERROR - Allgemeiner Fehler bei der Verarbeitung der Zeile " + kB + ": …",
                           "ERROR - Allgemeiner Fehler bei der Verarbeitung der Zeile " + kC + ": …"}
            << QStringList{kA, kB, kC};
    QTest::newRow("a row without UUID is logged and kept")
            << kHeader + row(kA) + row("") + row(kB) << QStringList{kA, kB} << Scripts{} << false
            << kHeader + row(kA, "{A}", "verwendet") + row("") + row(kB, "{B}", "verwendet")
            << QStringList{"ERROR - Keine UUID in der Zeile: {'UUID': '', 'Besitzer': '" + kOwner
                           + "', 'Ausgestellt': '2024-07-29T08:15:30.123Z', 'UseDate': 'kein Aktualisierungsdatum', "
                             "'Status': 'gültig', 'Abholer': 'Anwohner persönlich'}"}
            << QStringList{kA, kB};
    // No data rows count as a file error, and no lookup is made.
    QTest::newRow("header only") << kHeader << QStringList{kA} << Scripts{} << false << kHeader
                                 << QStringList{kFileError} << QStringList{};
    QTest::newRow("no file") << QByteArray() << QStringList{kA} << Scripts{} << false << QByteArray()
                             << QStringList{kFileError} << QStringList{};
    // The pass gives up before the first lookup and leaves the file as it was, although A was
    // marked used.
    QTest::newRow("locked by another process") << abc << QStringList{kA} << Scripts{} << true << abc
                                               << QStringList{kFileError} << QStringList{};
}

void TestStatusWorker::pass()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, used);
    QFETCH(Scripts, scripts);
    QFETCH(bool, locked);
    QFETCH(QByteArray, expected);
    QFETCH(QStringList, log);
    QFETCH(QStringList, asked);

    if (!file.isNull())
        write_bytes(qr_file(), file);
    for (const QString &code : used)
        QVERIFY(m_service->mark_used(code.toStdString()));
    for (auto it = scripts.cbegin(); it != scripts.cend(); ++it) {
        const bool html = it.value().startsWith('<');
        // The last value is how long the answer is held back, here not at all.
        m_service->script("GET", find_path(it.key()),
                          {200, it.value().toStdString(), html ? "text/html" : "application/json", 0});
    }
    // After mark_used(), so that the dates are the ones the worker will get, and before the worker
    // starts, because the request list is emptied here.
    expected = with_server_dates(expected);
    std::unique_ptr<LockHolderProcess> holder;
    if (locked) {
        holder = std::make_unique<LockHolderProcess>(qr_file());
        // The pass must not start before the other process has the lock, or it could get to the
        // file first.
        QVERIFY(holder->locked());
    }

    start_worker(kOnce, 1);
    QVERIFY(worker_ended());
    // The lock is given up before the file is read back below.
    holder.reset();

    // A pass that failed on the file still reports its end and lowers the flag.
    QCOMPARE(m_passes.load(), 1);
    QVERIFY(!service::is_updating());
    if (expected.isNull())
        QVERIFY(!QFile::exists(qr_file()));
    else
        QCOMPARE(read_bytes(qr_file()), expected);
    compare_log(log);
    // The local variable from QFETCH hides the method, hence this->.
    QCOMPARE(this->asked(), asked);
}

void TestStatusWorker::without_token_data()
{
    // Null and empty are different cases: QByteArray() is null and removes the file,
    // QByteArray("") is empty but not null and writes a file of no bytes. Only the missing file
    // leaves a log record.
    QTest::addColumn<QByteArray>("token");  // null: no token.txt
    QTest::addColumn<QStringList>("log");
    QTest::newRow("no token.txt") << QByteArray() << QStringList{"ERROR - Token-Datei nicht gefunden."};
    QTest::newRow("empty token.txt") << QByteArray("") << QStringList{};
    QTest::newRow("blanks only") << QByteArray(" \r\n") << QStringList{};
}

void TestStatusWorker::without_token()
{
    QFETCH(QByteArray, token);
    QFETCH(QStringList, log);

    if (token.isNull())
        QVERIFY(QFile::remove(m_dir->file("token.txt")));
    else
        write_bytes(m_dir->file("token.txt"), token);
    const QByteArray file = kHeader + row(kA);
    write_bytes(qr_file(), file);
    // A is marked used so that a pass would change the file; the unchanged bytes below then show
    // that none ran.
    QVERIFY(m_service->mark_used(kA.toStdString()));

    // Set up before the worker starts, so that its message can't come before the capture.
    StdoutCapture console;
    start_worker(kOnce, 1);
    QVERIFY(worker_ended());
    QCOMPARE(console.lines(), QStringList{kNoToken});

    QVERIFY(m_ended);
    QCOMPARE(m_passes.load(), 0);
    QVERIFY(!service::is_updating());
    QVERIFY(m_service->requests().empty());
    QCOMPARE(read_bytes(qr_file()), file);
    compare_log(log);
}

void TestStatusWorker::updating_only_while_a_pass_runs()
{
    // B's answer is held back until the stand-in stops.
    write_bytes(qr_file(), kHeader + row(kA) + row(kB));
    QVERIFY(m_service->mark_used(kA.toStdString()));
    // B's row stays unchanged although its scripted status is "verwendet", because that answer
    // never arrives.
    const QByteArray expected = with_server_dates(kHeader + row(kA, "{A}", "verwendet") + row(kB));
    m_service->script("GET", find_path(kB),
                      {200, attributes(R"("Status":"verwendet","updatedAt":"x")").toStdString(), "application/json",
                       600000});
    QVERIFY(!service::is_updating());

    start_worker(kOnce, 1);
    // Once B is in the list, A has been answered and the worker is waiting for B, so the flag can
    // be checked without a race.
    QTRY_COMPARE_WITH_TIMEOUT(asked(), QStringList({kA, kB}), 20000);
    QVERIFY(service::is_updating());
    QCOMPARE(m_passes.load(), 0);

    // Breaks off B's lookup, which the pass logs as failed before it writes A's result and ends.
    m_service->stop();
    QVERIFY(worker_ended());
    QCOMPARE(m_passes.load(), 1);
    QVERIFY(!service::is_updating());
    QCOMPARE(read_bytes(qr_file()), expected);
    compare_log({"ERROR - Fehler beim Abrufen der aktualisierten Daten für " + kB + ": …"});
}

void TestStatusWorker::moved_updated_at_is_taken_at_the_next_pass()
{
    write_bytes(qr_file(), kHeader + row(kA) + row(kB));
    QVERIFY(m_service->mark_used(kA.toStdString()));
    const QByteArray first = with_server_dates(kHeader + row(kA, "{A}", "verwendet") + row(kB));
    QByteArray after_first;
    // The callback writes to locals of this test, so they are read only after worker_ended().
    start_worker(kShort, 2, [&](int pass) {
        if (pass != 1)
            return;
        after_first = read_bytes(qr_file());
        // Used again a little later: its updatedAt moves on.
        QThread::msleep(5);
        m_service->mark_used(kA.toStdString());
    });
    QVERIFY(worker_ended());
    // Compared before with_server_dates() below empties the list.
    QCOMPARE(asked(), QStringList({kA, kB, kA, kB}));

    QCOMPARE(after_first, first);
    const QByteArray second = with_server_dates(kHeader + row(kA, "{A}", "verwendet") + row(kB));
    // Without a moved date, the comparison that follows would hold even if the second pass did
    // nothing.
    QVERIFY(second != first);
    QCOMPARE(read_bytes(qr_file()), second);
    compare_log({});
}

void TestStatusWorker::next_pass_reads_the_file_path_afresh_and_keeps_address_and_token()
{
    const QString old_file = m_dir->file("alt.csv");
    const QString new_file = m_dir->file("neu.csv");
    const QString url = standin_session::url(*m_service);
    write_bytes(m_dir->file("config.ini"), config_for(url, "alt.csv"));
    write_bytes(old_file, kHeader + row(kA) + row(kB));
    write_bytes(new_file, kHeader + row(kB) + row(kA) + row(kC));
    QVERIFY(m_service->mark_used(kA.toStdString()));

    QByteArray old_after_first;
    start_worker(kShort, 2, [&](int pass) {
        if (pass != 1)
            return;
        old_after_first = read_bytes(old_file);
        // A new file, and an address and token the worker must not take up.
        put(m_dir->file("config.ini"), config_for("http://127.0.0.1:1", "neu.csv"));
        put(m_dir->file("token.txt"), "ungültig");
        m_service->mark_used(kB.toStdString());
    });
    QVERIFY(worker_ended());

    // Kept in a variable because both calls below empty the request list.
    const QStringList codes = asked();
    const QByteArray expected_old = with_server_dates(kHeader + row(kA, "{A}", "verwendet") + row(kB));
    const QByteArray expected_new =
            with_server_dates(kHeader + row(kB, "{B}", "verwendet") + row(kA, "{A}", "verwendet") + row(kC));
    QCOMPARE(old_after_first, expected_old);
    // B was marked used after the first pass, so a second pass over the old file would have
    // changed its row.
    QCOMPARE(read_bytes(old_file), expected_old);
    QCOMPARE(read_bytes(new_file), expected_new);
    // Two lookups from the old file, then three in the row order of the new one.
    QCOMPARE(codes, QStringList({kA, kB, kB, kA, kC}));
    compare_log({});
}

void TestStatusWorker::row_appended_during_a_pass_survives()
{
    write_bytes(qr_file(), kHeader + row(kA) + row(kB));
    QVERIFY(m_service->mark_used(kA.toStdString()));
    // C is expected with its default values at the end, next to A's new date. Writing back just
    // the rows read at the start would lose C.
    const QByteArray expected = with_server_dates(kHeader + row(kA, "{A}", "verwendet") + row(kB) + row(kC));
    m_service->script("GET", find_path(kB),
                      {200, attributes(R"("Status":"gültig")").toStdString(), "application/json", 600000});

    start_worker(kOnce, 1);
    // The pass has read the file and waits for B's answer.
    QTRY_COMPARE_WITH_TIMEOUT(asked(), QStringList({kA, kB}), 20000);
    // Done on the test's thread while the pass waits. The fields are those row(kC) is built from,
    // so the appended line must match it byte for byte.
    qr_code_file::append_code(qr_file(), {kC, kOwner, "2024-07-29T08:15:30.123Z", kNoDate, "gültig",
                                          "Anwohner persönlich"});
    m_service->stop();
    QVERIFY(worker_ended());

    QCOMPARE(m_passes.load(), 1);
    QCOMPARE(read_bytes(qr_file()), expected);
}

// Neither the worker nor the tests need a window, so a core application without a display is
// enough.
QTEST_GUILESS_MAIN(TestStatusWorker)
#include "test_status_worker.moc"
