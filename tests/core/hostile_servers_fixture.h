#pragma once
// What the hostile server tests share: the servers that misbehave (one that
// drips its answer byte by byte, one that never finishes it, one that
// answers 50 MB, and one that closes mid-answer) and the checks that a
// request failed in time and stored nothing.

#include "core/file_job.h"
#include "core/http_client.h"
#include "core/token_file.h"
#include "main/login_app.h"
#include "main/update_check.h"
#include "record/qr_code_creation.h"
#include "service/qr_status.h"
#include "service/standin_session.h"
#include "service/status_worker.h"
#include "standin/standin_service.h"
#include "support/config_ini.h"
#include "support/log_watch.h"
#include "support/scratch_dir.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <memory>

using namespace std::chrono_literals;

enum class Hostile { Drip, NeverClose, Huge, HugeChunked, CutOff, CutOffLate };

// The wait the requests that take one get in these tests; the QR code
// creation always waits HttpClient::kRequestWait.
inline constexpr std::chrono::milliseconds kWait = 1000ms;
// A failure by the wait comes before this many waits have passed: generous,
// it only tells "bounded" from "runs as long as the server likes".
inline constexpr int kDeadlineWaits = 5;
inline constexpr std::int64_t kHuge = 50 * 1024 * 1024;

inline const QString kA = "3f2b8c1e-5a4d-4e7b-9c2a-1d6e8f0a2b34";
inline const QString kB = "8a1d2c3b-4e5f-4a6b-8c7d-9e0f1a2b3c4d";
inline const QString kOwner = "9d8c7b6a-5f4e-4d3c-8b2a-1f0e9d8c7b6a";
inline const QByteArray kQrHeader = "UUID;Besitzer;Ausgestellt;UseDate;Status;Abholer\r\n";
inline const QString kTooLarge = "Die Antwort des Servers ist größer als 8388608 Bytes";
inline const QString kSignInTimeout = "Netzwerk-Timeout. Bitte überprüfen Sie Ihre Internetverbindung.";
inline const QString kSignInUnexpected = "Ein unerwarteter Fehler ist aufgetreten. Bitte versuchen Sie es erneut.";

inline void add_behaviour_rows()
{
    QTest::addColumn<Hostile>("kind");
    QTest::newRow("drip") << Hostile::Drip;
    QTest::newRow("never close") << Hostile::NeverClose;
    QTest::newRow("50 MB") << Hostile::Huge;
    QTest::newRow("50 MB, chunked") << Hostile::HugeChunked;
    QTest::newRow("close mid-answer") << Hostile::CutOff;
    QTest::newRow("close mid-answer, after a pause") << Hostile::CutOffLate;
}

// `good` as a hostile server sends it to a client that waits `wait`; had
// it come whole, it would be a good answer every time.
inline standin::Answer hostile_answer(Hostile kind, const QByteArray &good, std::chrono::milliseconds wait)
{
    standin::Answer a;
    a.body = good.toStdString();
    const auto half = static_cast<std::int64_t>(a.body.size() / 2);
    switch (kind) {
    case Hostile::Drip:
        // A byte every fifth of the wait, the whole body some eighty waits
        // long: only a bound on the whole request ends it, a bound on the
        // silence between bytes never would.
        a.body.resize(std::max<std::size_t>(a.body.size(), 400), ' ');
        a.drip_ms = int(wait.count() / 5);
        break;
    case Hostile::NeverClose:
        a.hold_after = half;
        break;
    case Hostile::Huge:
        a.body_bytes = kHuge;
        break;
    case Hostile::HugeChunked:
        // No length to refuse it by: only counting the bytes stops it.
        a.body_bytes = kHuge;
        a.chunked = true;
        break;
    case Hostile::CutOff:
        a.close_after = half;
        break;
    case Hostile::CutOffLate:
        // One byte, a pause, the close: Qt then may end the reply as if it
        // were whole.
        a.close_after = 1;
        a.drip_ms = 20;
        break;
    }
    return a;
}

inline QString timeout_text(std::chrono::milliseconds wait)
{
    return QString("Keine Antwort innerhalb von %1 s").arg(double(wait.count()) / 1000.0);
}

// `text` is `prefix` and the client's failure text for `kind`.
inline void verify_failure_text(const QString &text, const QString &prefix, Hostile kind, std::chrono::milliseconds wait)
{
    QVERIFY2(text.startsWith(prefix), qPrintable(text));
    const QString reason = text.mid(prefix.size());
    switch (kind) {
    case Hostile::Drip:
    case Hostile::NeverClose:
        QCOMPARE(reason, timeout_text(wait));
        break;
    case Hostile::Huge:
    case Hostile::HugeChunked:
        QCOMPARE(reason, kTooLarge);
        break;
    case Hostile::CutOff:
    case Hostile::CutOffLate:
        // Qt's name for the broken connection, or the client's own when Qt
        // saw none: neither the wait nor the size.
        QVERIFY2(!reason.trimmed().isEmpty(), qPrintable(text));
        QVERIFY2(reason != timeout_text(wait) && reason != kTooLarge, qPrintable(text));
        break;
    }
}

inline void verify_in_time(const QElapsedTimer &timer, std::chrono::milliseconds wait)
{
    QVERIFY2(timer.elapsed() < kDeadlineWaits * wait.count(), qPrintable(QString::number(timer.elapsed())));
}

inline QByteArray config_for(const QString &url)
{
    return config_ini(url, "db.csv", "qrcodes.csv", "[USER]\nfirstname = Anna\nlastname = Muster\ntelephone = 030\n\n");
}

inline QByteArray qr_row(const QString &code, const QString &use_date = "kein Aktualisierungsdatum",
                         const QString &status = "gültig")
{
    return (code + ';' + kOwner + ";2024-07-29T08:15:30.123Z;" + use_date + ';' + status + ";Anwohner persönlich\r\n")
        .toUtf8();
}

inline std::string find_path(const QString &code) { return ("/api/qr-codes/find-by-qrcode/" + code).toStdString(); }

// Kilobytes of this process's memory: resident now ("VmRSS") or at the peak
// since the last reset ("VmHWM"); -1 where /proc does not tell.
inline qint64 memory_kb(const QByteArray &field)
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

#if defined(__SANITIZE_ADDRESS__)
#define DASHBOARD_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DASHBOARD_ASAN 1
#endif
#endif

// Starts a new peak for VmHWM; false where the kernel does not offer it.
inline bool reset_peak_memory()
{
    QFile refs("/proc/self/clear_refs");
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

Q_DECLARE_METATYPE(Hostile)

// What every test here starts from, and the helpers they share.
struct HostileServersFixture {
    void initTestCase();
    void init();
    void cleanup();

    QString url() const { return QString::fromStdString(m_service->base_url()); }
    QString qr_file() const { return m_dir->file("qrcodes.csv"); }

    std::unique_ptr<ScratchDir> m_dir;
    std::unique_ptr<standin::Service> m_service;
    QString m_token;
};

inline void HostileServersFixture::initTestCase() { LogWatch::instance(); }

inline void HostileServersFixture::init()
{
    m_dir = std::make_unique<ScratchDir>();
    m_service = std::make_unique<standin::Service>();
    QVERIFY(m_service->start() > 0);
    m_service->add_user({"anna", "geheim", "Anna", "Muster", "030"});
    write_bytes(m_dir->file("config.ini"), config_for(url()));
    LogWatch::instance().mark();
}

inline void HostileServersFixture::cleanup()
{
    QVERIFY(FileJob::wait_for_all());
    SharedScreenManager::instance()->clear();
    m_service.reset();  // ends the held connections
    m_dir.reset();
}
