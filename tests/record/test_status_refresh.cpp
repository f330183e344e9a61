// The record screen's manual status refresh against the stand-in: what it
// writes to the QR code file, its console lines and error dialogs, the
// progress, the skip while the worker runs a pass, the locks of another
// process, a row appended meanwhile, and the screen's wiring of it.

#include "core/file_job.h"
#include "core/locked_file.h"
#include "core/token_file.h"
#include "record/datensatz_screen.h"
#include "record/status_refresh.h"
#include "service/standin_session.h"
#include "service/status_worker.h"
#include "shell/shared_screen_manager.h"
#include "support/config_ini.h"
#include "support/lock_holder_process.h"
#include "support/log_watch.h"
#include "support/scratch_dir.h"
#include "support/stdout_capture.h"

#include <QGuiApplication>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>

#include <memory>

using namespace std::chrono_literals;

namespace {

// Runs a StatusRefresh in a scratch folder against a local service, then compares the bytes of
// qrcodes.csv, the captured console lines, the dialog texts and the codes the service was asked
// for. init() builds the folder, service, token and config.ini, and cleanup() takes them down once
// no thread or file job can still use them. Scripted answers with a long delay hold a refresh or a
// worker pass at a known point, and stopping the service lets it go on. The server's dates have to
// be fetched before a refresh starts, because fetching them clears the list of recorded requests.
const QString kA = "3f2b8c1e-5a4d-4e7b-9c2a-1d6e8f0a2b34";
const QString kB = "8a1d2c3b-4e5f-4a6b-8c7d-9e0f1a2b3c4d";
const QString kC = "c7d6e5f4-a3b2-4c1d-9e0f-1a2b3c4d5e6f";
const QString kD = "0b9e8d7c-6f5a-4b3c-9d2e-1f0a9b8c7d6e";  // unknown to the service
const QString kOwner = "9d8c7b6a-5f4e-4d3c-8b2a-1f0e9d8c7b6a";
const QString kNoDate = "kein Aktualisierungsdatum";
const QByteArray kHeader = "UUID;Besitzer;Ausgestellt;UseDate;Status;Abholer\r\n";
const QString kStart = "Manuelle Aktualisierung der qrcodes.csv...";
const QString kDone = "Manuelle Aktualisierung abgeschlossen.";
const QString kNoToken = "Kein Token vorhanden, kann keine API-Anfragen durchführen.";
const QString kSkipped = "Regelmäßiges Update läuft, manuelle Aktualisierung übersprungen.";
// The closing "…" makes this a prefix for matches(), so the error text that follows on the console
// or in the dialog is left open.
const QString kGeneral = "Fehler bei der manuellen Aktualisierung der qrcodes.csv: …";

QString failed(const QString &code) { return "Fehler beim Abrufen der aktualisierten Daten für " + code + ": …"; }

// The six fields follow the order of kHeader. Only the use date, the status and the line end vary
// between tests; the line end is a parameter so that a file with bare LF can be built.
QByteArray row(const QString &code, const QString &use_date = kNoDate, const QString &status = "gültig",
               const QByteArray &end = "\r\n")
{
    return (code + ';' + kOwner + ";2024-07-29T08:15:30.123Z;" + use_date + ';' + status + ";Anwohner persönlich")
                   .toUtf8()
           + end;
}

// Without a user the [USER] section is left out and a blank line stands in its place. The CSV name
// is the one qr_file() looks for in the scratch folder.
QByteArray config_for(const QString &url, bool with_user = true)
{
    return config_ini(url, "db.csv", "qrcodes.csv", with_user ? "[USER]\nfirstname = Anna\n\n" : "\n");
}

// The same path that standin_session::looked_up_codes() strips its prefix from, so a scripted
// lookup still shows up in asked().
std::string find_path(const QString &code) { return ("/api/qr-codes/find-by-qrcode/" + code).toStdString(); }

// Takes raw JSON members and closes three levels: attributes, data and the outer object. For
// instance "Status":"x" becomes {"data":{"id":7,"attributes":{"Status":"x"}}}.
QByteArray attributes(const QByteArray &members) { return R"({"data":{"id":7,"attributes":{)" + members + "}}}"; }

// A scripted answer for one code's lookup.
struct Reply {
    int status = 200;
    QByteArray body;
    int delay_ms = 0;
};
using Replies = QMap<QString, Reply>;  // by code

// Whether `got` matches `expected`, where an expected line ending in "…" is
// a prefix.
bool matches(const QStringList &got, const QStringList &expected)
{
    // Equal sizes are also what makes indexing both lists with the same i valid below.
    if (got.size() != expected.size())
        return false;
    for (qsizetype i = 0; i < got.size(); ++i) {
        const bool prefix = expected[i].endsWith(u'…');
        // The mark is a single UTF-16 unit, so chopped(1) removes just that. An expected "Fehler:
        // …" accepts "Fehler: Zeit" but not "Fehler", while a line without the mark must be equal.
        if (prefix ? !got[i].startsWith(expected[i].chopped(1)) : got[i] != expected[i])
            return false;
    }
    return true;
}

// One dialog text's lines against the expected ones.
bool dialog_matches(const QStringList &dialogs, const QList<QStringList> &expected)
{
    if (dialogs.size() != expected.size())
        return false;
    for (qsizetype i = 0; i < dialogs.size(); ++i) {
        // The outer list counts dialogs and the inner one lines: {{a, b}} is one dialog of two
        // lines, {{a}, {b}} are two dialogs of one line each.
        if (!matches(dialogs[i].split(u'\n'), expected[i]))
            return false;
    }
    return true;
}

// What one refresh told.
struct Watch {
    // The spies record from their construction on, so a Watch has to exist before the refresh is
    // started or its first signals are lost.
    explicit Watch(StatusRefresh &refresh)
        : dialogs(&refresh, &StatusRefresh::errorDialogRequested),
          locked(&refresh, &StatusRefresh::lockedDialogRequested),
          finished(&refresh, &StatusRefresh::finished)
    {
    }
    QStringList dialog_texts() const
    {
        QStringList out;
        for (const QList<QVariant> &args : dialogs)
            out.append(args.at(0).toString());
        return out;
    }
    QSignalSpy dialogs, locked, finished;
};

}  // namespace

// The data table stores its columns in QVariant, which needs these types as metatypes. The macro
// specialises a Qt template and therefore stands outside the unnamed namespace.
Q_DECLARE_METATYPE(Reply)
Q_DECLARE_METATYPE(Replies)

class TestStatusRefresh : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void refresh_data();
    void refresh();
    void timed_out_lookup_is_a_failed_row();
    void progress_and_one_request_after_the_other();
    void skipped_while_the_worker_runs_a_pass();
    void locked_by_another_process_data();
    void locked_by_another_process();
    void row_appended_meanwhile_survives();
    void screen_wiring();

private:
    // A fresh stand-in with Anna signed in (token.txt) and A, B, C registered.
    void start_service();
    QStringList asked() const { return standin_session::looked_up_codes(*m_service); }
    // `text` with {A}, {B}, {C} replaced by the stand-in's updatedAt of the code.
    QByteArray with_server_dates(QByteArray text) const;
    QString qr_file() const { return m_dir->file("qrcodes.csv"); }
    void script(const Replies &replies);
    // Runs one refresh to its end.
    void run(StatusRefresh &refresh, Watch &watch);

    std::unique_ptr<ScratchDir> m_dir;
    std::unique_ptr<standin::Service> m_service;
    QString m_token;
    // Set by the one test that runs a worker. It stays a member so that cleanup() can still wait
    // for the thread when that test returns early from a failed check.
    std::unique_ptr<QThread> m_worker_thread;
};

void TestStatusRefresh::initTestCase()
{
    LogWatch::instance();
    // A static setting, so this one call holds for the tests that follow in this process, the two
    // lock tests among them.
    LockedFile::set_lock_wait(300ms);
}

void TestStatusRefresh::init()
{
    // The folder comes before the service, because start_service() writes token.txt and config.ini
    // and the tests expect both in here.
    m_dir = std::make_unique<ScratchDir>();
    start_service();
    LogWatch::instance().mark();
}

// Also called in the middle of a test, after the service was stopped. It then replaces the
// service, the token, token.txt and config.ini together, since a new service has its own address
// and sign-in.
void TestStatusRefresh::start_service()
{
    m_service = std::make_unique<standin::Service>();
    m_token = standin_session::start_with_anna(*m_service);
    // A failed check returns from this helper and not from its caller; the test is marked as
    // failed but its next line still runs.
    QVERIFY(!m_token.isEmpty());
    token_file::write(m_token);
    write_bytes(m_dir->file("config.ini"), config_for(standin_session::url(*m_service)));
    for (const QString &code : {kA, kB, kC})
        QVERIFY(m_service->add_code(code.toStdString()));
    // The sign-in went over the same service, so the recorded requests are emptied before a test
    // begins to count.
    m_service->clear_requests();
}

void TestStatusRefresh::cleanup()
{
    // Held-back answers come at once now.
    m_service->stop();
    // Destroying a QThread that still runs aborts the program, so the wait has to succeed before
    // the reset. Stopping the service first is what lets a pass held by a delayed answer come to
    // its end.
    if (m_worker_thread) {
        QVERIFY(m_worker_thread->wait(60000));
        m_worker_thread.reset();
    }
    QVERIFY(FileJob::wait_for_all());  // none outlives its folder
    SharedScreenManager::instance()->clear();
    m_service.reset();
    // The folder goes last, after the thread, the file jobs and the screens that may have used its
    // files.
    m_dir.reset();
}

// Asks the service for the dates it holds at this moment, so mark_used() has to come first. A null
// text contains no mark and comes back null, which refresh() relies on to expect no file.
QByteArray TestStatusRefresh::with_server_dates(QByteArray text) const
{
    const QList<QPair<QByteArray, QString>> codes{{"{A}", kA}, {"{B}", kB}, {"{C}", kC}};
    for (const auto &[mark, code] : codes) {
        // A code without its mark in the text costs no lookup.
        if (text.contains(mark))
            text.replace(mark, standin_session::updated_at(*m_service, m_token, code).toUtf8());
    }
    // The lookups made here look just like those of a refresh; left in the list, they would show
    // up in asked().
    m_service->clear_requests();
    return text;
}

void TestStatusRefresh::script(const Replies &replies)
{
    for (auto it = replies.cbegin(); it != replies.cend(); ++it) {
        // A body that begins with '<' is sent as text/html, anything else as JSON, an empty body
        // included.
        const bool html = it->body.startsWith('<');
        m_service->script("GET", find_path(it.key()),
                          {it->status, it->body.toStdString(), html ? "text/html" : "application/json",
                           it->delay_ms});
    }
}

// Can be used again on the same refresh and Watch: it waits for one more finished signal than
// there were before. Its checks return from here only, so callers that go on to compare results
// test currentTestFailed() first.
void TestStatusRefresh::run(StatusRefresh &refresh, Watch &watch)
{
    const qsizetype before = watch.finished.size();
    refresh.refresh_qr_status();
    QTRY_COMPARE_WITH_TIMEOUT(watch.finished.size(), before + 1, 60000);
    // A refresh must no longer be busy when finished has been seen.
    QVERIFY(!refresh.busy());
    // The caller reads qrcodes.csv next, so no file job may still be working on it.
    QVERIFY(FileJob::wait_for_all());
}

void TestStatusRefresh::refresh_data()
{
    QTest::addColumn<QByteArray>("token");     // null: token.txt as signed in; "-": none
    QTest::addColumn<bool>("user");            // config.ini with [USER]
    QTest::addColumn<QByteArray>("file");      // null: there is none
    QTest::addColumn<QStringList>("used");     // marked used on the service
    QTest::addColumn<Replies>("replies");
    QTest::addColumn<QByteArray>("expected");  // null: still none
    QTest::addColumn<QList<QStringList>>("dialogs");  // the error dialogs, each by its lines
    QTest::addColumn<QStringList>("console");
    QTest::addColumn<QStringList>("asked");

    // C already stands as used with a date of its own, so a refresh that wrongly touched rows the
    // server does not report as used would show here.
    const QByteArray abc = kHeader + row(kA) + row(kB) + row(kC, "2024-07-30T09:00:00.000Z", "verwendet");
    const QStringList all{kA, kB, kC};
    const QStringList ok_console{kStart, kStart, kDone, kDone};
    // A refresh that ends in the general error prints the closing line once, a completed one
    // twice.
    const QStringList general_console{kStart, kStart, kGeneral, kDone};
    const QList<QStringList> general{{kGeneral}};
    // Default-constructed and so null, which leaves token.txt alone. QByteArray("") is empty but
    // not null and writes an empty file; the columns for the token, the file and the expected
    // bytes rest on this difference.
    const QByteArray signed_in;

    QTest::newRow("a used code takes the server's updatedAt and Status, others stay")
            << signed_in << true << abc << QStringList{kA} << Replies{}
            << kHeader + row(kA, "{A}", "verwendet") + row(kB) + row(kC, "2024-07-30T09:00:00.000Z", "verwendet")
            << QList<QStringList>{} << ok_console << all;
    // The comparison ignores case, yet the row takes "VerWendet" as sent. B's date is ignored
    // because its state is another one, and C shows that a missing updatedAt does no harm unless
    // the code is used.
    QTest::newRow("Status as the server spells it; other states change nothing")
            << signed_in << true << abc << QStringList{}
            << Replies{{kA, {200, attributes(R"("Status":"VerWendet","updatedAt":"2024-08-01T10:00:00.000Z")")}},
                       {kB, {200, attributes(R"("Status":"abgelaufen","updatedAt":"2024-08-02T10:00:00.000Z")")}},
                       {kC, {200, attributes(R"("Status":"gültig")")}}}
            << kHeader + row(kA, "2024-08-01T10:00:00.000Z", "VerWendet") + row(kB)
                       + row(kC, "2024-07-30T09:00:00.000Z", "verwendet")
            << QList<QStringList>{} << ok_console << all;
    // Two changes at once: the line ends and the blank line are normalised for the whole file,
    // while only B's fields take new values.
    QTest::newRow("LF line ends come back as CR LF, blank lines dropped")
            << signed_in << true
            << QByteArray("UUID;Besitzer;Ausgestellt;UseDate;Status;Abholer\n") + row(kA, kNoDate, "gültig", "\n")
                       + "\n" + row(kB, kNoDate, "gültig", "\n")
            << QStringList{kB} << Replies{} << kHeader + row(kA) + row(kB, "{B}", "verwendet")
            << QList<QStringList>{} << ok_console << QStringList{kA, kB};
    // Three kinds of failure: an unknown code, a page that is not JSON and a server error. A sits
    // between them and is still updated, and the lines keep the order of the rows in the file.
    QTest::newRow("three failed lookups in one dialog, the other rows refreshed")
            << signed_in << true << kHeader + row(kD) + row(kA) + row(kB) + row(kC) << QStringList{kA}
            << Replies{{kB, {200, "<html><body>Wartung</body></html>"}}, {kC, {500, R"({"error":"intern"})"}}}
            << kHeader + row(kD) + row(kA, "{A}", "verwendet") + row(kB) + row(kC)
            << QList<QStringList>{{failed(kD), failed(kB), failed(kC)}}
            << QStringList{kStart, kStart, failed(kD), failed(kB), failed(kC), kDone, kDone}
            << QStringList{kD, kA, kB, kC};
    // C is used on the service but never asked for, because the round ends at B's answer.
    QTest::newRow("an answer without Status ends the refresh, nothing written")
            << signed_in << true << abc << QStringList{kC} << Replies{{kB, {200, attributes(R"("updatedAt":"x")")}}}
            << abc << general << general_console << QStringList{kA, kB};
    // A was answered as used before B ended the round. The file still equals its first state, so
    // changes are not written one by one as the answers arrive.
    QTest::newRow("verwendet without updatedAt ends the refresh, nothing written")
            << signed_in << true << abc << QStringList{kA} << Replies{{kB, {200, attributes(R"("Status":"verwendet")")}}}
            << abc << general << general_console << QStringList{kA, kB};
    QTest::newRow("an answer without data ends the refresh")
            << signed_in << true << abc << QStringList{kA} << Replies{{kA, {200, "{}"}}} << abc << general
            << general_console << QStringList{kA};
    // Here the last answer is the bad one: the three codes have been asked and A's change is
    // dropped all the same.
    QTest::newRow("an answer that is no object ends the refresh")
            << signed_in << true << abc << QStringList{kA} << Replies{{kC, {200, "[1]"}}} << abc << general
            << general_console << all;
    QTest::newRow("header only") << signed_in << true << kHeader << QStringList{kA} << Replies{} << kHeader
                                 << general << general_console << QStringList{};
    // An empty file and a missing one end alike, but the missing one must not be created: the next
    // row expects null.
    QTest::newRow("an empty file") << signed_in << true << QByteArray("") << QStringList{kA} << Replies{}
                                   << QByteArray("") << general << general_console << QStringList{};
    QTest::newRow("no file") << signed_in << true << QByteArray() << QStringList{kA} << Replies{} << QByteArray()
                             << general << general_console << QStringList{};
    // A missing token.txt is a general error with a dialog. An empty token, in the next two rows,
    // gives a console line and no dialog. No lookup is sent in these rows.
    QTest::newRow("no token.txt") << QByteArray("-") << true << abc << QStringList{kA} << Replies{} << abc
                                  << general << general_console << QStringList{};
    QTest::newRow("an empty token") << QByteArray("") << true << abc << QStringList{kA} << Replies{} << abc
                                    << QList<QStringList>{} << QStringList{kStart, kStart, kNoToken, kDone}
                                    << QStringList{};
    // Blanks and line ends count as no token, just like an empty file.
    QTest::newRow("a token of blanks") << QByteArray(" \r\n") << true << abc << QStringList{kA} << Replies{}
                                       << abc << QList<QStringList>{}
                                       << QStringList{kStart, kStart, kNoToken, kDone} << QStringList{};
    // The token is valid here, so the missing section alone is what ends the refresh before its
    // first lookup.
    QTest::newRow("config.ini without [USER]") << signed_in << false << abc << QStringList{kA} << Replies{} << abc
                                               << general << general_console << QStringList{};
}

void TestStatusRefresh::refresh()
{
    QFETCH(QByteArray, token);
    QFETCH(bool, user);
    QFETCH(QByteArray, file);
    QFETCH(QStringList, used);
    QFETCH(Replies, replies);
    QFETCH(QByteArray, expected);
    QFETCH(QList<QStringList>, dialogs);
    QFETCH(QStringList, console);
    QFETCH(QStringList, asked);

    if (token == "-")
        QVERIFY(QFile::remove(m_dir->file("token.txt")));
    else if (!token.isNull())
        write_bytes(m_dir->file("token.txt"), token);
    if (!user)
        write_bytes(m_dir->file("config.ini"), config_for(standin_session::url(*m_service), false));
    if (!file.isNull())
        write_bytes(qr_file(), file);
    for (const QString &code : used)
        QVERIFY(m_service->mark_used(code.toStdString()));
    script(replies);
    // The scripts are in place already, so a lookup of a scripted code would return the scripted
    // date. The rows with a mark script other codes only.
    expected = with_server_dates(expected);

    StatusRefresh refresh;
    Watch watch(refresh);
    // Starts after the set-up, so that it catches the refresh's own lines.
    StdoutCapture out;
    run(refresh, watch);
    const QStringList lines = out.lines();
    // A failed check inside run() did not leave this function, and the comparisons below would
    // only add follow-up errors.
    if (QTest::currentTestFailed())
        return;

    QVERIFY2(matches(lines, console), qPrintable(lines.join('\n')));
    QVERIFY2(dialog_matches(watch.dialog_texts(), dialogs), qPrintable(watch.dialog_texts().join("\n--\n")));
    QCOMPARE(watch.locked.size(), 0);
    QCOMPARE(watch.finished.size(), 1);
    if (expected.isNull())
        QVERIFY(!QFile::exists(qr_file()));
    else
        QCOMPARE(read_bytes(qr_file()), expected);
    // this-> is needed because the fetched column of the same name hides the member function.
    QCOMPARE(this->asked(), asked);
}

void TestStatusRefresh::timed_out_lookup_is_a_failed_row()
{
    // Held longer than a request may take.
    const int held = int(HttpClient::kRequestWait.count()) + 30000;
    write_bytes(qr_file(), kHeader + row(kA) + row(kB));
    QVERIFY(m_service->mark_used(kB.toStdString()));
    // Fetched before A is scripted and before the refresh starts, with B already marked as used.
    const QByteArray expected = with_server_dates(kHeader + row(kA) + row(kB, "{B}", "verwendet"));
    // The held answer would mark A as used. The expected file leaves A's row as it was, so an
    // answer that comes after the time limit must have no effect.
    script({{kA, {200, attributes(R"("Status":"verwendet","updatedAt":"x")"), held}}});

    StatusRefresh refresh;
    Watch watch(refresh);
    StdoutCapture out;
    run(refresh, watch);
    const QStringList lines = out.lines();
    if (QTest::currentTestFailed())
        return;

    QVERIFY2(matches(lines, {kStart, kStart, failed(kA), kDone, kDone}), qPrintable(lines.join('\n')));
    QVERIFY2(dialog_matches(watch.dialog_texts(), {{failed(kA)}}), qPrintable(watch.dialog_texts().join('\n')));
    QCOMPARE(read_bytes(qr_file()), expected);
    // A is asked once, without a second try, and B is still asked after A's time ran out.
    QCOMPARE(asked(), (QStringList{kA, kB}));
}

void TestStatusRefresh::progress_and_one_request_after_the_other()
{
    write_bytes(qr_file(), kHeader + row(kA) + row(kB) + row(kC));
    QVERIFY(m_service->mark_used(kC.toStdString()));
    // A slow first answer: the second request waits for it.
    script({{kA, {200, attributes(R"("Status":"gültig")"), 300}}});

    StatusRefresh refresh;
    Watch watch(refresh);
    QCOMPARE(refresh.done(), 0);
    QCOMPARE(refresh.total(), 0);
    QStringList progress;  // "done/total, codes asked by then"
    // Notes how many lookups the service had received at each step. "1/3 1" means the first answer
    // was handled before the second request went out.
    connect(&refresh, &StatusRefresh::progressChanged, this, [&] {
        progress.append(QString("%1/%2 %3").arg(refresh.done()).arg(refresh.total()).arg(asked().size()));
    });
    QList<bool> busy;
    connect(&refresh, &StatusRefresh::busyChanged, this, [&] { busy.append(refresh.busy()); });

    refresh.refresh_qr_status();
    // The call returns while the refresh is still running, so busy must already be true here.
    QVERIFY(refresh.busy());
    refresh.refresh_qr_status();  // nothing while one runs
    QTRY_COMPARE_WITH_TIMEOUT(watch.finished.size(), 1, 60000);
    QVERIFY(FileJob::wait_for_all());

    // The total is known before the first lookup. Going from 0/0 to 0/0 at the start gives no
    // signal, so the list begins with "0/3 0".
    QCOMPARE(progress, (QStringList{"0/3 0", "1/3 1", "2/3 2", "3/3 3"}));
    QCOMPARE(busy, (QList<bool>{true, false}));
    QCOMPARE(asked(), (QStringList{kA, kB, kC}));
    QCOMPARE(watch.finished.size(), 1);

    // The next refresh counts afresh.
    progress.clear();
    run(refresh, watch);
    QCOMPARE(watch.finished.size(), 2);
    // This time the counters stood at 3/3, so their reset to 0/0 is a step of its own. The last
    // number goes on from 3 because the recorded requests were not cleared.
    QCOMPARE(progress, (QStringList{"0/0 3", "0/3 3", "1/3 4", "2/3 5", "3/3 6"}));
}

void TestStatusRefresh::skipped_while_the_worker_runs_a_pass()
{
    write_bytes(qr_file(), kHeader + row(kA) + row(kB));
    QVERIFY(m_service->mark_used(kA.toStdString()));
    // The worker's pass waits for B's answer until the stand-in stops.
    script({{kB, {200, attributes(R"("Status":"gültig")"), 600000}}});

    m_worker_thread = std::make_unique<QThread>();
    // Has no parent, since Qt does not move an object with a parent to another thread. It is
    // deleted through the thread's finished signal below.
    auto *worker = new service::StatusWorker(1h, 10s);
    worker->moveToThread(m_worker_thread.get());
    QThread *thread = m_worker_thread.get();
    connect(thread, &QThread::finished, worker, &QObject::deleteLater);
    // The direct connection ends the thread's event loop from the thread that emits, without
    // waiting for this one, which later blocks in wait().
    connect(worker, &service::StatusWorker::passFinished, worker, [thread] { thread->quit(); },
            Qt::DirectConnection);
    connect(worker, &service::StatusWorker::ended, worker, [thread] { thread->quit(); }, Qt::DirectConnection);
    thread->start();
    // Queued, so that the pass runs in the worker's thread and this one stays free to start the
    // refresh.
    QMetaObject::invokeMethod(worker, &service::StatusWorker::update_qrcodes, Qt::QueuedConnection);
    // Once B has been asked, the pass is held by B's delayed answer and cannot end before the
    // service stops.
    QTRY_COMPARE_WITH_TIMEOUT(asked(), (QStringList{kA, kB}), 20000);
    QVERIFY(service::is_updating());

    // Taken now and not from the rows written above, because the check is only that the skipped
    // refresh leaves the file alone.
    const QByteArray before = read_bytes(qr_file());
    StatusRefresh refresh;
    Watch watch(refresh);
    QSignalSpy busy(&refresh, &StatusRefresh::busyChanged);
    StdoutCapture out;
    refresh.refresh_qr_status();
    QVERIFY(FileJob::wait_for_all());
    // A skip prints this single line and not even the start line.
    QCOMPARE(out.lines(), QStringList{kSkipped});
    // finished comes on a skip too, so a caller waiting for it is released, while busyChanged
    // stays silent.
    QCOMPARE(watch.finished.size(), 1);
    QCOMPARE(watch.dialogs.size(), 0);
    QCOMPARE(busy.size(), 0);
    QCOMPARE(asked(), (QStringList{kA, kB}));  // the refresh asked nothing
    QCOMPARE(read_bytes(qr_file()), before);

    // Once the pass is over, the refresh runs again.
    m_service->stop();
    QVERIFY(m_worker_thread->wait(60000));
    m_worker_thread.reset();
    QVERIFY(!service::is_updating());
    // The stopped service is replaced, and the new one has A, B and C registered again but none
    // marked as used.
    start_service();
    run(refresh, watch);
    QCOMPARE(watch.finished.size(), 2);
    // One change to true and one to false, both from the second call.
    QCOMPARE(busy.size(), 2);
}

void TestStatusRefresh::locked_by_another_process_data()
{
    QTest::addColumn<bool>("at_rewrite");  // locked after the read, else before it

    QTest::newRow("at the read") << false;
    QTest::newRow("at the rewrite") << true;
}

// Finds the lock at one of two moments. In both cases the file must keep its bytes and the locked
// dialog must be asked for once.
void TestStatusRefresh::locked_by_another_process()
{
    QFETCH(bool, at_rewrite);

    const QByteArray file = kHeader + row(kA) + row(kB);
    write_bytes(qr_file(), file);
    QVERIFY(m_service->mark_used(kA.toStdString()));
    if (at_rewrite)  // B's answer held until the stand-in stops (and then a failure)
        script({{kB, {200, attributes(R"("Status":"gültig")"), 600000}}});

    StatusRefresh refresh;
    Watch watch(refresh);
    StdoutCapture out;
    std::unique_ptr<LockHolderProcess> other;
    if (!at_rewrite) {
        other = std::make_unique<LockHolderProcess>(qr_file());
        QVERIFY(other->locked());
        refresh.refresh_qr_status();
    } else {
        refresh.refresh_qr_status();
        // The codes come from the file, so a lookup of B proves that the read is over and the lock
        // taken next can only meet the rewrite.
        QTRY_COMPARE_WITH_TIMEOUT(asked(), (QStringList{kA, kB}), 20000);
        other = std::make_unique<LockHolderProcess>(qr_file());
        QVERIFY(other->locked());
        // B fails now, which ends the round and sends the refresh on to the locked file.
        m_service->stop();
    }
    QTRY_COMPARE_WITH_TIMEOUT(watch.finished.size(), 1, 60000);
    QVERIFY(FileJob::wait_for_all());
    const QStringList lines = out.lines();
    // Gives up the lock before the file is read back below.
    other.reset();

    QCOMPARE(watch.locked.size(), 1);
    QVERIFY(!refresh.busy());
    QCOMPARE(read_bytes(qr_file()), file);
    if (at_rewrite) {
        // The failed lookup is still reported next to the locked dialog. The closing line appears
        // once, where a completed refresh prints it twice.
        QVERIFY2(matches(lines, {kStart, kStart, failed(kB), kDone}), qPrintable(lines.join('\n')));
        QVERIFY2(dialog_matches(watch.dialog_texts(), {{failed(kB)}}), qPrintable(watch.dialog_texts().join('\n')));
    } else {
        QCOMPARE(lines, (QStringList{kStart, kStart, kDone}));
        QCOMPARE(watch.dialogs.size(), 0);
        // Without the file's rows there are no codes to ask for.
        QCOMPARE(asked(), QStringList());
    }
}

void TestStatusRefresh::row_appended_meanwhile_survives()
{
    write_bytes(qr_file(), kHeader + row(kA) + row(kB));
    QVERIFY(m_service->mark_used(kA.toStdString()));
    // C goes last, as an appended row does, and B keeps its first values because its lookup is
    // going to fail.
    const QByteArray expected = with_server_dates(kHeader + row(kA, "{A}", "verwendet") + row(kB) + row(kC));
    script({{kB, {200, attributes(R"("Status":"verwendet","updatedAt":"x")"), 600000}}});

    StatusRefresh refresh;
    Watch watch(refresh);
    refresh.refresh_qr_status();
    // The refresh has read the file and waits for B's answer.
    QTRY_COMPARE_WITH_TIMEOUT(asked(), (QStringList{kA, kB}), 20000);
    // Appended after the refresh has read the file. Writing back the rows as they were read would
    // lose this one.
    qr_code_file::append_code(qr_file(), {kC, kOwner, "2024-07-29T08:15:30.123Z", kNoDate, "gültig",
                                          "Anwohner persönlich"});
    m_service->stop();  // B fails now
    QTRY_COMPARE_WITH_TIMEOUT(watch.finished.size(), 1, 60000);
    QVERIFY(FileJob::wait_for_all());

    QCOMPARE(read_bytes(qr_file()), expected);
    QVERIFY2(dialog_matches(watch.dialog_texts(), {{failed(kB)}}), qPrintable(watch.dialog_texts().join('\n')));
}

void TestStatusRefresh::screen_wiring()
{
    write_bytes(m_dir->file("db.csv"), "UUID;Anrede\r\n" + kOwner.toUtf8() + ";Frau\r\n");
    write_bytes(qr_file(), kHeader + row(kA) + row(kD));
    QVERIFY(m_service->mark_used(kA.toStdString()));
    auto *screen = new DatensatzScreen();
    // Nothing in this test deletes the screen; cleanup() clears the manager.
    SharedScreenManager::instance()->add_screen(screen);
    screen->update_details({{"UUID", kOwner}, {"Anrede", "Frau"}});
    QVERIFY(FileJob::wait_for_all());
    QRRecycleView *list = screen->qr_rv();
    QCOMPARE(list->rowCount(), 2);
    // Field 4 counts from zero: UUID, Besitzer, Ausgestellt, UseDate, Status. value() gives an
    // empty string on a short row where an index would fail.
    QCOMPARE(list->index(0).data(QRRecycleView::FieldsRole).toStringList().value(4), QString("gültig"));
    QSignalSpy dialogs(screen, &DatensatzScreen::errorDialogRequested);
    QSignalSpy retry(list, &QRRecycleView::retryDialogRequested);
    QSignalSpy finished(screen->refresh(), &StatusRefresh::finished);
    m_service->clear_requests();

    // The refresh's dialog is the screen's; its end reloads the list.
    screen->refresh_qr_status();
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 60000);
    QVERIFY(FileJob::wait_for_all());
    QCOMPARE(dialogs.size(), 1);
    QVERIFY2(matches(dialogs[0][0].toString().split('\n'), {failed(kD)}), qPrintable(dialogs[0][0].toString()));
    // The list shows A's new status without a further call from the test, so it was loaded again
    // after the rewrite.
    QCOMPARE(list->index(0).data(QRRecycleView::FieldsRole).toStringList().value(4), QString("verwendet"));
    QCOMPARE(retry.size(), 0);

    // Another process's lock opens the list's retry dialog.
    {
        // The lock lasts until the end of this block, beyond the finished signal and the file
        // jobs.
        LockHolderProcess other(qr_file());
        QVERIFY(other.locked());
        screen->refresh_qr_status();
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 2, 60000);
        QVERIFY(FileJob::wait_for_all());
    }
    QVERIFY(retry.size() >= 1);  // the list's own reload may meet the lock too
    for (const QList<QVariant> &args : retry)
        QCOMPARE(args.at(0).toString(), QString("load_qr_data"));
    // Still the one dialog from the first run: a locked file is not reported as an error as well.
    QCOMPARE(dialogs.size(), 1);
}

QTEST_MAIN(TestStatusRefresh)
#include "test_status_refresh.moc"
