#pragma once
// What the QR code creation tests share: the rows and answers they use, a
// scratch folder with a signed-in stand-in, and the run of one creation.

#include "core/file_job.h"
#include "core/locked_file.h"
#include "core/token_file.h"
#include "record/datensatz_screen.h"
#include "record/qr_code_creation.h"
#include "service/standin_session.h"
#include "shell/shared_screen_manager.h"
#include "support/config_ini.h"
#include "support/lock_holder_process.h"
#include "support/log_watch.h"
#include "support/sample_resident.h"
#include "support/scratch_dir.h"
#include "support/stdout_capture.h"

#include <QDir>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QtTest>

#include <memory>
#include <unistd.h>

using namespace std::chrono_literals;
using Owner = std::optional<QString>;

// Lets the optional owner travel in a QVariant, as the columns of a data-driven QtTest need, so
// that no owner and an empty owner stay two different cases.
Q_DECLARE_METATYPE(Owner)

inline const QString kBen = "8a1d2c3b-4e5f-4a6b-8c7d-9e0f1a2b3c4d";
inline const QString kNoDate = "kein Aktualisierungsdatum";
inline const QString kInPerson = "Anwohner persönlich";
inline const QByteArray kHeader = "UUID;Besitzer;Ausgestellt;UseDate;Status;Abholer\r\n";
inline const QByteArray kAnnasCode = "c1;" + kAnna.toUtf8() + ";2024-07-29T08:15:30.123Z;kein Aktualisierungsdatum;"
                                     "g\xc3\xbcltig;Ede\r\n";
inline const QByteArray kBensCode = "c2;" + kBen.toUtf8() + ";2024-07-30T08:15:30.123Z;kein Aktualisierungsdatum;"
                                    "g\xc3\xbcltig;Ede\r\n";
inline const QString kOwnerAlert = "OwnerUUID ist ungültig oder fehlt.";
inline const QString kOwnerConsole = "Fehler: OwnerUUID ist ungültig oder fehlt.";
inline const QString kCreatePath = "/api/qr-codes";
inline const QString kCreatedAt = "2024-09-02T07:45:12.345Z";

// Without a user the whole [USER] section is left out, not just its values.
inline QByteArray config_for(const QString &url, bool with_user = true)
{
    return config_ini(url, "db.csv", "qrcodes.csv",
                      with_user ? "[USER]\nfirstname = Anna\nlastname = Muster\ntelephone = 030 1234\n\n" : "\n");
}

// The row as the file holds it, CR LF at its end.
inline QByteArray row_bytes(const QString &code, const QString &owner, const QString &created_at, const QString &picker)
{
    // A picker with a semicolon or a quote is put in quotes and its own quotes are doubled: A;"B"
    // becomes "A;""B""". Other names stay bare, so the comparison with the file is exact to the
    // byte.
    QString quoted = picker;
    if (picker.contains(';') || picker.contains('"'))
        quoted = '"' + QString(picker).replace("\"", "\"\"") + '"';
    return (code + ';' + owner + ';' + created_at + ';' + kNoDate + ";gültig;" + quoted + "\r\n").toUtf8();
}

inline QByteArray created_body(const QString &created_at)
{
    return R"({"data":{"id":12,"attributes":{"QRCode":"x","Status":"g\u00fcltig","createdAt":")"
           + created_at.toUtf8() + R"("}},"meta":{}})";
}

// What one creation told.
struct Watch {
    // A spy records only what is emitted after it is attached, so make the Watch before starting
    // the creation.
    explicit Watch(QrCodeCreation &creation)
        : alerts(&creation, &QrCodeCreation::alertRequested),
          locked(&creation, &QrCodeCreation::lockedDialogRequested),
          added(&creation, &QrCodeCreation::codeAdded),
          busy(&creation, &QrCodeCreation::busyChanged)
    {
    }
    QStringList alert_texts() const
    {
        QStringList out;
        for (const QList<QVariant> &args : alerts)
            out.append(args.at(0).toString());
        return out;
    }
    QSignalSpy alerts, locked, added, busy;
};

// A port on 127.0.0.1 where nothing listens.
inline int closed_port()
{
    // Port 0 lets the system pick a free port; closing the server leaves its number with no
    // listener. If listening fails, 9 is returned instead.
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0))
        return 9;
    const int port = server.serverPort();
    server.close();
    return port;
}

// What every test here starts from, and the helpers they share.
struct QrCodeCreationFixture {
    void initTestCase();
    void init();
    void cleanup();

    // The bodies of the creation requests the stand-in received.
    QList<standin::Request> creation_requests() const;
    // The code of the one creation request so far; empty when there is none.
    QString sent_code() const;
    QString qr_file() const { return m_dir->file("qrcodes.csv"); }
    // Runs a creation until it has ended (or met a lock); for Anna by default.
    void create(QrCodeCreation &creation, bool option1, const QString &name,
                const std::optional<QString> &owner = kAnna);

    std::unique_ptr<ScratchDir> m_dir;
    std::unique_ptr<standin::Service> m_service;
    QString m_token;
};

inline void QrCodeCreationFixture::initTestCase()
{
    LogWatch::instance();
    LockedFile::set_lock_wait(300ms);
}

inline void QrCodeCreationFixture::init()
{
    m_dir = std::make_unique<ScratchDir>();
    m_service = std::make_unique<standin::Service>();
    // The service has to run and know Anna before the configuration is written, because its
    // address comes from the running service.
    m_token = standin_session::start_with_anna(*m_service);
    QVERIFY(!m_token.isEmpty());
    token_file::write(m_token);
    write_bytes(m_dir->file("config.ini"), config_for(standin_session::url(*m_service)));
    // Drops the requests recorded during the setup, so a test counts only its own.
    m_service->clear_requests();
    LogWatch::instance().mark();
}

inline void QrCodeCreationFixture::cleanup()
{
    QVERIFY(FileJob::wait_for_all());  // none outlives its folder
    SharedScreenManager::instance()->clear();
    // The service goes only after the jobs have ended and the screens are cleared.
    m_service.reset();
    const QString file = qr_file();
    // Gives the owner read and write access again in case a test took it away. The result is
    // ignored, as a test may have left no such file.
    QFile(file).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    m_dir.reset();
}

inline QList<standin::Request> QrCodeCreationFixture::creation_requests() const
{
    QList<standin::Request> out;
    for (const standin::Request &r : m_service->requests()) {
        // The path must match in full; requests to other paths are skipped, and the rest keep the
        // order in which they arrived.
        if (r.path == kCreatePath.toStdString())
            out.append(r);
    }
    return out;
}

inline QString QrCodeCreationFixture::sent_code() const
{
    const QList<standin::Request> sent = creation_requests();
    if (sent.isEmpty())
        return QString();
    // Reads data.QRCode from the latest creation request. A body that is not JSON or lacks the
    // field also gives an empty string.
    return QJsonDocument::fromJson(QByteArray::fromStdString(sent.last().body))
            .object().value("data").toObject().value("QRCode").toString();
}

inline void QrCodeCreationFixture::create(QrCodeCreation &creation, bool option1, const QString &name,
                                          const std::optional<QString> &owner)
{
    // Attached before the call so that a lock reported during it is not missed. The wait needs
    // this second way out, since a creation that has met a lock may still be busy.
    QSignalSpy locked(&creation, &QrCodeCreation::lockedDialogRequested);
    // The second flag is the opposite of the first, so exactly one option is chosen.
    creation.create_qr_code(option1, !option1, name, owner);
    // Keeps the event loop running while it waits, for up to 30 seconds. A creation that is
    // refused at once is no longer busy and passes on the first check.
    QTRY_VERIFY_WITH_TIMEOUT(!creation.busy() || !locked.isEmpty(), 30000);
    QVERIFY(FileJob::wait_for_all());
}
