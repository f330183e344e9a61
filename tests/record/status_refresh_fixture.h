#pragma once
// What the status refresh tests share: the QR code file's rows and the
// stand-in's answers they script, and a run of one refresh.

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
#include "support/status_codes.h"
#include "support/stdout_capture.h"

#include <QGuiApplication>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>

#include <memory>

using namespace std::chrono_literals;

inline const QString kStart = "Manuelle Aktualisierung der qrcodes.csv...";
inline const QString kDone = "Manuelle Aktualisierung abgeschlossen.";
inline const QString kSkipped = "Regelmäßiges Update läuft, manuelle Aktualisierung übersprungen.";
inline const QString kGeneral = "Fehler bei der manuellen Aktualisierung der qrcodes.csv: …";

// The closing "…" makes matches() compare only what stands before it, so the error detail after
// the colon stays open.
inline QString failed(const QString &code) { return "Fehler beim Abrufen der aktualisierten Daten für " + code + ": …"; }

// One semicolon-separated line with six fields; `end` lets a test vary the line ending or leave it
// out.
inline QByteArray row(const QString &code, const QString &use_date = kNoDate, const QString &status = "gültig",
                      const QByteArray &end = "\r\n")
{
    return (code + ';' + kOwner + ";2024-07-29T08:15:30.123Z;" + use_date + ';' + status + ";Anwohner persönlich")
                   .toUtf8()
           + end;
}

inline QByteArray config_for(const QString &url, bool with_user = true)
{
    return config_ini(url, "db.csv", "qrcodes.csv", with_user ? "[USER]\nfirstname = Anna\n\n" : "\n");
}

inline std::string find_path(const QString &code) { return ("/api/qr-codes/find-by-qrcode/" + code).toStdString(); }

// `members` is raw JSON without outer braces: `"a":1` gives
// `{"data":{"id":7,"attributes":{"a":1}}}`, and an empty one gives an empty attributes object.
inline QByteArray attributes(const QByteArray &members) { return R"({"data":{"id":7,"attributes":{)" + members + "}}}"; }

// A scripted answer for one code's lookup.
struct Reply {
    int status = 200;
    QByteArray body;
    int delay_ms = 0;
};
using Replies = QMap<QString, Reply>;  // by code

// Whether `got` matches `expected`, where an expected line ending in "…" is
// a prefix.
inline bool matches(const QStringList &got, const QStringList &expected)
{
    if (got.size() != expected.size())
        return false;
    for (qsizetype i = 0; i < got.size(); ++i) {
        const bool prefix = expected[i].endsWith(u'…');
        // "…" is a single UTF-16 unit, so chopped(1) removes exactly it: "Fehler: …" accepts any
        // line starting with "Fehler: ", and a lone "…" accepts every line.
        if (prefix ? !got[i].startsWith(expected[i].chopped(1)) : got[i] != expected[i])
            return false;
    }
    return true;
}

// One dialog text's lines against the expected ones.
inline bool dialog_matches(const QStringList &dialogs, const QList<QStringList> &expected)
{
    if (dialogs.size() != expected.size())
        return false;
    for (qsizetype i = 0; i < dialogs.size(); ++i) {
        // Empty lines count: "a\n\nb" needs three expected entries, and an empty dialog needs one
        // empty string, not an empty list.
        if (!matches(dialogs[i].split(u'\n'), expected[i]))
            return false;
    }
    return true;
}

// What one refresh told.
struct Watch {
    // The spies record from construction on, so create the Watch before the refresh starts. Their
    // counts add up over several runs.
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

// Lets both types travel through QVariant, as test data columns do. The alias is needed here: the
// comma in QMap<QString, Reply> would split the macro's argument.
Q_DECLARE_METATYPE(Reply)
Q_DECLARE_METATYPE(Replies)

// What every test here starts from, and the helpers they share.
struct StatusRefreshFixture {
    // Plain methods, not slots: QtTest calls them only through slots of the test class.
    void initTestCase();
    void init();
    void cleanup();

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
    std::unique_ptr<QThread> m_worker_thread;
};

inline void StatusRefreshFixture::initTestCase()
{
    LogWatch::instance();
    LockedFile::set_lock_wait(300ms);
}

inline void StatusRefreshFixture::init()
{
    m_dir = std::make_unique<ScratchDir>();
    start_service();
    // Marked last, after the service's setup.
    LogWatch::instance().mark();
}

inline void StatusRefreshFixture::cleanup()
{
    // Held-back answers come at once now.
    m_service->stop();
    if (m_worker_thread) {
        // Destroying a QThread that still runs aborts the program, hence the wait before the
        // reset.
        QVERIFY(m_worker_thread->wait(60000));
        m_worker_thread.reset();
    }
    QVERIFY(FileJob::wait_for_all());  // none outlives its folder
    SharedScreenManager::instance()->clear();
    m_service.reset();
    m_dir.reset();
}

inline void StatusRefreshFixture::start_service()
{
    m_service = std::make_unique<standin::Service>();
    m_token = standin_session::start_with_anna(*m_service);
    QVERIFY(!m_token.isEmpty());
    token_file::write(m_token);
    write_bytes(m_dir->file("config.ini"), config_for(standin_session::url(*m_service)));
    for (const QString &code : {kA, kB, kC})
        QVERIFY(m_service->add_code(code.toStdString()));
    // Drops the requests made by the setup itself, so asked() reflects the test's own.
    m_service->clear_requests();
}

inline QByteArray StatusRefreshFixture::with_server_dates(QByteArray text) const
{
    return codes_with_server_dates(*m_service, m_token, text);
}

inline void StatusRefreshFixture::script(const Replies &replies)
{
    for (auto it = replies.cbegin(); it != replies.cend(); ++it) {
        // The type follows the body's first character: "<html>" goes out as text/html, anything
        // else, an empty body included, as application/json.
        const bool html = it->body.startsWith('<');
        m_service->script("GET", find_path(it.key()),
                          {it->status, it->body.toStdString(), html ? "text/html" : "application/json",
                           it->delay_ms});
    }
}

inline void StatusRefreshFixture::run(StatusRefresh &refresh, Watch &watch)
{
    // Taken before the call, as finished may be emitted during it. With one earlier run on the
    // same Watch, the count must go from 1 to 2.
    const qsizetype before = watch.finished.size();
    refresh.refresh_qr_status();
    // Keeps the event loop turning while it waits, so queued signals and replies get through. On
    // failure it returns from run() only; the calling test goes on unless it checks.
    QTRY_COMPARE_WITH_TIMEOUT(watch.finished.size(), before + 1, 60000);
    QVERIFY(!refresh.busy());
    QVERIFY(FileJob::wait_for_all());
}
