// The QR code creation against the stand-in: the dialog's checks, the
// request as sent, the row the QR code file gains (and the list that shows
// it), the answers and failures that write nothing, and the append that
// meets another process's lock.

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

// Lets the optional travel through a test table as a column of its own. The macro specialises a
// template of Qt's, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Owner)

namespace {

// A second resident, whose row lies in the same file and must not show up in Anna's list.
const QString kBen = "8a1d2c3b-4e5f-4a6b-8c7d-9e0f1a2b3c4d";
const QString kNoDate = "kein Aktualisierungsdatum";
const QString kInPerson = "Anwohner persönlich";
// The header and the sample rows end in CR LF, which the expected files repeat byte for byte.
const QByteArray kHeader = "UUID;Besitzer;Ausgestellt;UseDate;Status;Abholer\r\n";
// The umlaut is written as its two UTF-8 bytes because this is a QByteArray, compared with the
// file's bytes and never decoded.
const QByteArray kAnnasCode = "c1;" + kAnna.toUtf8() + ";2024-07-29T08:15:30.123Z;kein Aktualisierungsdatum;"
                              "g\xc3\xbcltig;Ede\r\n";
const QByteArray kBensCode = "c2;" + kBen.toUtf8() + ";2024-07-30T08:15:30.123Z;kein Aktualisierungsdatum;"
                             "g\xc3\xbcltig;Ede\r\n";
const QString kOwnerAlert = "OwnerUUID ist ungültig oder fehlt.";
const QString kOwnerConsole = "Fehler: OwnerUUID ist ungültig oder fehlt.";
const QString kCreatePath = "/api/qr-codes";
const QString kCreatedAt = "2024-09-02T07:45:12.345Z";

QByteArray config_for(const QString &url, bool with_user = true)
{
    // Without the user the section is left out whole, header line included, which is what
    // cannot_start needs.
    return config_ini(url, "db.csv", "qrcodes.csv",
                      with_user ? "[USER]\nfirstname = Anna\nlastname = Muster\ntelephone = 030 1234\n\n" : "\n");
}

// The row as the file holds it, CR LF at its end.
QByteArray row_bytes(const QString &code, const QString &owner, const QString &created_at, const QString &picker)
{
    QString quoted = picker;
    // Only a separator or a quote calls for quoting, and inner quotes are doubled. Müller; "Hans"
    // becomes "Müller; ""Hans""" in the file, while "Müller, Hans" stays bare.
    if (picker.contains(';') || picker.contains('"'))
        quoted = '"' + QString(picker).replace("\"", "\"\"") + '"';
    // A new row always starts with no use date and the status "gültig", so neither is a parameter.
    return (code + ';' + owner + ';' + created_at + ';' + kNoDate + ";gültig;" + quoted + "\r\n").toUtf8();
}

QByteArray created_body(const QString &created_at)
{
    return R"({"data":{"id":12,"attributes":{"QRCode":"x","Status":"g\u00fcltig","createdAt":")"
           + created_at.toUtf8() + R"("}},"meta":{}})";
}

// What one creation told.
struct Watch {
    // The spies count from here on, so a Watch has to be built before the creation it observes is
    // started.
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
        // The text is the signal's first argument. The order is that of the emissions.
        for (const QList<QVariant> &args : alerts)
            out.append(args.at(0).toString());
        return out;
    }
    // Each entry is one emission. A full run gives two for busy, one when it turns on and one when
    // it turns off.
    QSignalSpy alerts, locked, added, busy;
};

// A port on 127.0.0.1 where nothing listens.
int closed_port()
{
    QTcpServer server;
    // Port 0 lets the system pick a free one, so no fixed number can collide with a service on the
    // machine.
    if (!server.listen(QHostAddress::LocalHost, 0))
        return 9;
    // Read while the server still listens; after close() it reports 0.
    const int port = server.serverPort();
    server.close();
    return port;
}

}  // namespace

class TestQrCodeCreation : public QObject {
    Q_OBJECT

private slots:
    // QtTest runs this one once, and init and cleanup around every row of every test.
    void initTestCase();
    void init();
    void cleanup();
    void dialog_checks_data();
    void dialog_checks();
    void request_body_data();
    void request_body();
    void request_as_sent_data();
    void request_as_sent();
    void accepted_code_is_appended_data();
    void accepted_code_is_appended();
    void busy_from_the_request_to_the_row();
    void new_code_shows_last_in_the_list();
    void refused_answer_writes_nothing_data();
    void refused_answer_writes_nothing();
    void unusable_answer_names_the_code_data();
    void unusable_answer_names_the_code();
    void owner_check_data();
    void owner_check();
    void cannot_start_data();
    void cannot_start();
    void no_connection();
    void append_fails_data();
    void append_fails();
    void lock_during_the_append_data();
    void lock_during_the_append();

private:
    // The bodies of the creation requests the stand-in received.
    QList<standin::Request> creation_requests() const;
    // The code of the one creation request so far; empty when there is none.
    QString sent_code() const;
    // Valid only between init and cleanup, since m_dir is empty outside them.
    QString qr_file() const { return m_dir->file("qrcodes.csv"); }
    // Runs a creation until it has ended (or met a lock); for Anna by default.
    void create(QrCodeCreation &creation, bool option1, const QString &name,
                const std::optional<QString> &owner = kAnna);

    // Replaced for each row, so no file written by one row is seen by the next.
    std::unique_ptr<ScratchDir> m_dir;
    std::unique_ptr<standin::Service> m_service;
    QString m_token;
};

void TestQrCodeCreation::initTestCase()
{
    // Fetched once up front, so that the watch exists before init sets its first mark.
    LogWatch::instance();
    // A static setting: made once, it holds for all the tests, and the lock tests wait for
    // attempts to give up on a held file.
    LockedFile::set_lock_wait(300ms);
}

void TestQrCodeCreation::init()
{
    // The folder comes first, because the token and config.ini are written into it.
    m_dir = std::make_unique<ScratchDir>();
    m_service = std::make_unique<standin::Service>();
    m_token = standin_session::start_with_anna(*m_service);
    QVERIFY(!m_token.isEmpty());
    token_file::write(m_token);
    write_bytes(m_dir->file("config.ini"), config_for(standin_session::url(*m_service)));
    // Start-up may have asked the service for something. From here on its list holds only what the
    // test causes, which cannot_start relies on when it expects it to be empty.
    m_service->clear_requests();
    // Records from before this point do not count for the test that follows.
    LogWatch::instance().mark();
}

void TestQrCodeCreation::cleanup()
{
    QVERIFY(FileJob::wait_for_all());  // none outlives its folder
    // The screens go while the service and the folder they work with still exist.
    SharedScreenManager::instance()->clear();
    m_service.reset();
    const QString file = qr_file();
    // Gives back the write permission that the read-only row of append_fails took away. For rows
    // without such a file the call fails without consequence.
    QFile(file).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    m_dir.reset();
}

QList<standin::Request> TestQrCodeCreation::creation_requests() const
{
    QList<standin::Request> out;
    for (const standin::Request &r : m_service->requests()) {
        // The path picks the creations out of all requests, so the lookups that tests make at the
        // same service do not change the count.
        if (r.path == kCreatePath.toStdString())
            out.append(r);
    }
    return out;
}

QString TestQrCodeCreation::sent_code() const
{
    const QList<standin::Request> sent = creation_requests();
    if (sent.isEmpty())
        return QString();
    // With more than one request it is the last that counts, which request_as_sent uses to compare
    // two codes. A missing key or a body that is no JSON yields an empty string, not an error.
    return QJsonDocument::fromJson(QByteArray::fromStdString(sent.last().body))
            .object().value("data").toObject().value("QRCode").toString();
}

void TestQrCodeCreation::create(QrCodeCreation &creation, bool option1, const QString &name,
                                const std::optional<QString> &owner)
{
    // A spy of its own, because a creation that meets a lock stays busy. Waiting for the end of
    // busy alone would run into the timeout.
    QSignalSpy locked(&creation, &QrCodeCreation::lockedDialogRequested);
    // The second option is the opposite of the first, so exactly one is set, as the dialog sees
    // to.
    creation.create_qr_code(option1, !option1, name, owner);
    // A failed check in here leaves only this helper. That is why callers ask currentTestFailed()
    // before they go on.
    QTRY_VERIFY_WITH_TIMEOUT(!creation.busy() || !locked.isEmpty(), 30000);
    QVERIFY(FileJob::wait_for_all());
}

void TestQrCodeCreation::dialog_checks_data()
{
    QTest::addColumn<QList<int>>("before");  // clicks on the options before the name is typed
    QTest::addColumn<QString>("name");       // typed; null: nothing typed
    QTest::addColumn<QList<int>>("after");   // clicks after it
    QTest::addColumn<bool>("option1");
    QTest::addColumn<bool>("option2");
    QTest::addColumn<QString>("alert");      // empty: created
    QTest::addColumn<QString>("picker");     // what created() carries as the name

    const QString choose = "Bitte wählen Sie eine Option aus.";
    const QString give_name = "Bitte geben Sie den Namen des alternativen Abholers ein.";
    QTest::newRow("nothing chosen") << QList<int>{} << QString() << QList<int>{} << false << false << choose
                                    << QString();
    // Typing a name does not select option 2, and the missing option is reported before anything
    // about the name.
    QTest::newRow("a name alone chooses nothing")
            << QList<int>{} << "Ede" << QList<int>{} << false << false << choose << QString();
    QTest::newRow("option 1") << QList<int>{1} << QString() << QList<int>{} << true << false << QString()
                              << QString("");
    // A second click on the active option turns it off, which leaves none chosen.
    QTest::newRow("option 1 clicked off again")
            << QList<int>{1, 1} << QString() << QList<int>{} << false << false << choose << QString();
    // The clicks on 3 and 0 leave option 1 active and send no signal: of three clicks one counts.
    QTest::newRow("an unknown option changes nothing")
            << QList<int>{1, 3, 0} << QString() << QList<int>{} << true << false << QString() << QString("");
    QTest::newRow("option 2 without a name")
            << QList<int>{2} << QString() << QList<int>{} << false << true << give_name << QString();
    QTest::newRow("option 2 with blanks only")
            << QList<int>{2} << " \t " << QList<int>{} << false << true << give_name << QString();
    QTest::newRow("option 2, the name trimmed")
            << QList<int>{2} << "  Müller, Hans \t" << QList<int>{} << false << true << QString()
            << QString("Müller, Hans");
    // The dialog still holds "Ede", but created() carries an empty name because option 1 is the
    // active one.
    QTest::newRow("option 1 after option 2 drops the name from created")
            << QList<int>{2} << "Ede" << QList<int>{1} << true << false << QString() << QString("");
    QTest::newRow("option 2 after option 1")
            << QList<int>{1, 2} << "Ede" << QList<int>{} << false << true << QString() << QString("Ede");
    // Option 2 goes off, option 1 comes on, then option 2 again. The name typed at the start
    // survives all three clicks and is the one created.
    QTest::newRow("the name is kept while the field is disabled")
            << QList<int>{2} << "Ede Wolf" << QList<int>{2, 1, 2} << false << true << QString()
            << QString("Ede Wolf");
}

void TestQrCodeCreation::dialog_checks()
{
    QFETCH(QList<int>, before);
    QFETCH(QString, name);
    QFETCH(QList<int>, after);
    QFETCH(bool, option1);
    QFETCH(bool, option2);
    QFETCH(QString, alert);
    QFETCH(QString, picker);

    QrCodeCreationDialog dialog;
    QVERIFY(!dialog.option1() && !dialog.option2() && !dialog.name_enabled());
    QSignalSpy options(&dialog, &QrCodeCreationDialog::optionsChanged);
    // One list for three signals, so that their order can be checked as well as their content.
    QStringList told;  // the signals in the order they came
    connect(&dialog, &QrCodeCreationDialog::alertRequested, this, [&](const QString &m) { told.append("alert " + m); });
    connect(&dialog, &QrCodeCreationDialog::closeRequested, this, [&] { told.append("close"); });
    connect(&dialog, &QrCodeCreationDialog::created, this, [&](bool o1, bool o2, const QString &n) {
        told.append(QString("created %1 %2 [%3]").arg(o1).arg(o2).arg(n));
    });

    int valid_clicks = 0;
    // The checks inside leave only the lambda when they fail, but the test is still marked as
    // failed.
    const auto click = [&](int option) {
        const bool was1 = dialog.option1();
        const bool was2 = dialog.option2();
        dialog.toggle(option);
        if (option == 1 || option == 2) {
            ++valid_clicks;
            // Exclusive: at most one active.
            QVERIFY(!(dialog.option1() && dialog.option2()));
            // The clicked option flips. With option 1 active, a click on 2 turns option 2 from off
            // to on, and the check above then demands that option 1 went off.
            QCOMPARE(option == 1 ? dialog.option1() : dialog.option2(), !(option == 1 ? was1 : was2));
        } else {
            QCOMPARE(dialog.option1(), was1);
            QCOMPARE(dialog.option2(), was2);
        }
        QCOMPARE(dialog.name_enabled(), dialog.option2());
    };
    for (int option : before)
        click(option);
    // Null means the field was never touched, which differs from typing an empty text.
    if (!name.isNull())
        dialog.set_name(name);
    for (int option : after) {
        click(option);
        QCOMPARE(dialog.name(), name.isNull() ? QString() : name);  // kept, enabled or not
    }
    // One signal for each click on option 1 or 2, even when the click changes both options at
    // once; clicks on other numbers send none.
    QCOMPARE(options.size(), valid_clicks);
    QCOMPARE(dialog.option1(), option1);
    QCOMPARE(dialog.option2(), option2);

    dialog.handle_qr_code_creation();
    // The close request comes before created, so the dialog is on its way out when the creation
    // starts. Option 1 without a name reads "created 1 0 []".
    if (alert.isEmpty())
        QCOMPARE(told, (QStringList{"close", QString("created %1 %2 [%3]").arg(option1).arg(option2).arg(picker)}));
    else
        QCOMPARE(told, QStringList{"alert " + alert});  // the dialog stays open
}

void TestQrCodeCreation::request_body_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QByteArray>("body");

    // Compared as bytes, so the blanks after colon and comma and the order of the keys belong to
    // the expected form.
    QTest::newRow("a code") << "0b9e8d7c-6f5a-4b3c-9d2e-1f0a9b8c7d6e"
                            << QByteArray(R"({"data": {"QRCode": "0b9e8d7c-6f5a-4b3c-9d2e-1f0a9b8c7d6e", )"
                                          R"("Status": "g\u00fcltig"}})");
    QTest::newRow("quote, backslash, umlaut and a control character")
            << QString("a\"b\\cü\x01")
            << QByteArray(R"({"data": {"QRCode": "a\"b\\c\u00fc\u0001", "Status": "g\u00fcltig"}})");
}

void TestQrCodeCreation::request_body()
{
    QFETCH(QString, code);
    QFETCH(QByteArray, body);
    QCOMPARE(QrCodeCreation::request_body(code), body);
}

void TestQrCodeCreation::request_as_sent_data()
{
    QTest::addColumn<QByteArray>("around");  // the blanks token.txt holds around the token

    QTest::newRow("the token alone") << QByteArray();
    // These bytes stand on both sides of the token. Sent along untrimmed, they would end up in the
    // Authorization header.
    QTest::newRow("blanks and a line end around it") << QByteArray(" \t\r\n");
}

void TestQrCodeCreation::request_as_sent()
{
    QFETCH(QByteArray, around);

    // Replaces the token file from init. The token has to be read when the creation runs for the
    // blanks to have any effect.
    write_bytes(m_dir->file("token.txt"), around + m_token.toUtf8() + around);
    QrCodeCreation creation;
    create(creation, true, QString());
    if (QTest::currentTestFailed())
        return;

    const QList<standin::Request> sent = creation_requests();
    QCOMPARE(sent.size(), 1);
    const QString code = sent_code();
    // Lower-case hex in groups of 8, 4, 4, 4 and 12. Other spellings of a UUID, such as capitals
    // or braces, would fail.
    static const QRegularExpression uuid("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$");
    QVERIFY2(uuid.match(code).hasMatch(), qPrintable(code));
    QCOMPARE(QString::fromStdString(sent[0].method), QString("POST"));
    QCOMPARE(QByteArray::fromStdString(sent[0].body),
             QByteArray(R"({"data": {"QRCode": ")") + code.toUtf8() + R"(", "Status": "g\u00fcltig"}})");
    // The header carries the token alone, whatever blanks the file held around it.
    QCOMPARE(QString::fromStdString(sent[0].headers.at("authorization")), "Bearer " + m_token);
    QCOMPARE(QString::fromStdString(sent[0].headers.at("content-type")), QString("application/json"));
    // The stand-in took it: the code is registered as "gültig".
    QCOMPARE(standin_session::attributes(*m_service, m_token, code).value("Status").toString(), QString("gültig"));

    // Every creation a code of its own.
    create(creation, true, QString());
    QCOMPARE(creation_requests().size(), 2);
    QVERIFY(sent_code() != code);
}

void TestQrCodeCreation::accepted_code_is_appended_data()
{
    // A null array leaves the file missing, an empty one creates it with no bytes. Both must end
    // up with the header first.
    QTest::addColumn<QByteArray>("before");  // null: no file
    QTest::addColumn<bool>("option1");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("lead");    // what the file gains before the row
    QTest::addColumn<QString>("picker");

    QTest::newRow("no file: the header first") << QByteArray() << true << QString() << kHeader << kInPerson;
    QTest::newRow("an empty file: the header first")
            << QByteArray("") << true << QString() << kHeader << kInPerson;
    QTest::newRow("after the rows there")
            << kHeader + kAnnasCode + kBensCode << false << "Ede Wolf" << QByteArray() << QString("Ede Wolf");
    // chopped(2) removes the CR LF of Anna's row. Without the lead the new row would run on in the
    // same line.
    QTest::newRow("a last line without its end is ended first")
            << kHeader + kAnnasCode.chopped(2) << false << "Ede Wolf" << QByteArray("\r\n") << QString("Ede Wolf");
    // The column holds the plain name; row_bytes works out the quoted form the file must have.
    QTest::newRow("a name with ';' is quoted")
            << kHeader << false << "Müller; \"Hans\"" << QByteArray() << QString("Müller; \"Hans\"");
    // The typed name is dropped and the row gets the fixed text for picking up in person.
    QTest::newRow("option 1 wins over a name")
            << kHeader << true << "Ede Wolf" << QByteArray() << kInPerson;
}

void TestQrCodeCreation::accepted_code_is_appended()
{
    QFETCH(QByteArray, before);
    QFETCH(bool, option1);
    QFETCH(QString, name);
    QFETCH(QByteArray, lead);
    QFETCH(QString, picker);

    if (!before.isNull())
        write_bytes(qr_file(), before);
    QrCodeCreation creation;
    Watch watch(creation);
    StdoutCapture console;
    create(creation, option1, name);
    const QStringList lines = console.lines();
    if (QTest::currentTestFailed())
        return;

    const QString code = sent_code();
    QVERIFY(!code.isEmpty());
    // The time comes from the service's own record, not from the local clock, so the row must
    // repeat what the answer said.
    const QString created_at = standin_session::attributes(*m_service, m_token, code).value("createdAt").toString();
    QVERIFY(!created_at.isEmpty());
    // The whole file is compared, which also proves that the rows before the new one were not
    // touched. A null before adds nothing.
    QCOMPARE(read_bytes(qr_file()), before + lead + row_bytes(code, kAnna, created_at, picker));

    QCOMPARE(watch.alert_texts(), QStringList());
    QCOMPARE(watch.locked.size(), 0);
    QCOMPARE(watch.added.size(), 1);
    // Once the row is written nothing may be left for a retry to write again.
    QVERIFY(creation.pending_row().isEmpty());
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines[0], QString("Erfolgreich an die API gesendet."));
    QVERIFY2(lines[1].startsWith("Erfolgreich: "), qPrintable(lines[1]));
    // The answer's body as received.
    const QJsonObject answer = QJsonDocument::fromJson(lines[1].mid(13).toUtf8()).object();
    QCOMPARE(answer.value("data").toObject().value("attributes").toObject().value("QRCode").toString(), code);
    QCOMPARE(lines[2], "CreatedAt: " + created_at);
    QCOMPARE(LogWatch::instance().records(), QStringList());
}

void TestQrCodeCreation::busy_from_the_request_to_the_row()
{
    write_bytes(qr_file(), kHeader);
    // Scripted so that createdAt is a known value and the slot below can look for it in the file.
    m_service->script("POST", kCreatePath.toStdString(), {200, created_body(kCreatedAt).toStdString(),
                                                          "application/json", 800});
    QrCodeCreation creation;
    Watch watch(creation);
    QList<bool> busy_seen;
    QList<bool> added_while_busy;
    // Reads the state at the moment of the signal, so the list shows the sequence and not just the
    // number of changes.
    connect(&creation, &QrCodeCreation::busyChanged, this, [&] { busy_seen.append(creation.busy()); });
    connect(&creation, &QrCodeCreation::codeAdded, this, [&] {
        added_while_busy.append(creation.busy());
        // The row is in when the list is told.
        QVERIFY(read_bytes(qr_file()).endsWith(kCreatedAt.toUtf8() + ";kein Aktualisierungsdatum;g\xc3\xbcltig;Ede\r\n"));
    });

    creation.create_qr_code(false, true, "Ede", kAnna);
    // The state changes within the call, before any event is handled. That is what lets the next
    // call be turned away.
    QVERIFY(creation.busy());
    // A second creation while the first runs asks for nothing.
    creation.create_qr_code(true, false, QString(), kAnna);
    QTRY_VERIFY_WITH_TIMEOUT(!creation.busy(), 30000);
    QVERIFY(FileJob::wait_for_all());

    QCOMPARE(busy_seen, (QList<bool>{true, false}));
    // By the time codeAdded is sent the creation is free again, so a listener could start the next
    // one from its slot.
    QCOMPARE(added_while_busy, QList<bool>{false});
    QCOMPARE(creation_requests().size(), 1);
    // The code in the row is the one sent, although the scripted answer names "x".
    QCOMPARE(read_bytes(qr_file()), kHeader + row_bytes(sent_code(), kAnna, kCreatedAt, "Ede"));
    QCOMPARE(watch.alert_texts(), QStringList());
}

void TestQrCodeCreation::new_code_shows_last_in_the_list()
{
    // The resident's own record, beside the QR codes that carry her UUID as owner.
    write_bytes(m_dir->file("db.csv"), "UUID;Anrede\r\n" + kAnna.toUtf8() + ";Frau\r\n");
    // One code for Anna and one for Ben, so the list must filter by owner and still append behind
    // both rows.
    write_bytes(qr_file(), kHeader + kAnnasCode + kBensCode);
    auto *screen = new DatensatzScreen();
    SharedScreenManager::instance()->add_screen(screen);
    QSignalSpy alerts(screen, &DatensatzScreen::alertRequested);
    QSignalSpy opened(screen, &DatensatzScreen::creationDialogOpened);
    // Lets file work begun with the screen finish, so that it cannot mix with the steps below.
    QVERIFY(FileJob::wait_for_all());

    // Before any resident is shown, the owner check refuses.
    screen->create_qr_code_dialog();
    QCOMPARE(opened.size(), 1);
    // The dialog reaches the test only as the argument of the signal, the way a view would get it.
    auto *first = qvariant_cast<QrCodeCreationDialog *>(opened[0][0]);
    QVERIFY(first);
    first->toggle(1);
    first->handle_qr_code_creation();
    QCOMPARE(alerts.size(), 1);
    QCOMPARE(alerts[0][0].toString(), kOwnerAlert);
    QVERIFY(creation_requests().isEmpty());

    // From here on the screen has an owner to hand to the creation.
    screen->update_details(anna());
    QVERIFY(FileJob::wait_for_all());
    QRRecycleView *list = screen->qr_rv();
    // Only c1 belongs to Anna; Ben's c2 stays out.
    QCOMPARE(list->rowCount(), 1);

    screen->create_qr_code_dialog();
    QCOMPARE(opened.size(), 2);
    auto *dialog = qvariant_cast<QrCodeCreationDialog *>(opened[1][0]);
    QVERIFY(dialog && dialog != first);
    QVERIFY(!dialog->option1() && !dialog->option2());  // a new one each time
    dialog->toggle(2);
    // The blanks test the trimming and the separator tests the quoting: the file must hold the
    // name in quotes, the list without them.
    dialog->set_name(" Müller; Hans ");
    dialog->handle_qr_code_creation();
    QVERIFY(screen->creation()->busy());
    QTRY_VERIFY_WITH_TIMEOUT(!screen->creation()->busy(), 30000);
    QVERIFY(FileJob::wait_for_all());  // the list's reload

    const QString code = sent_code();
    const QString created_at = standin_session::attributes(*m_service, m_token, code).value("createdAt").toString();
    QVERIFY(!created_at.isEmpty());
    // Still the one alert from the refusal at the start; the creation itself told nothing.
    QCOMPARE(alerts.size(), 1);
    QCOMPARE(read_bytes(qr_file()), kHeader + kAnnasCode + kBensCode + row_bytes(code, kAnna, created_at, "Müller; Hans"));
    // The row of c1 and the new one. The list was reloaded without the test asking for it.
    QCOMPARE(list->rowCount(), 2);
    const QModelIndex last = list->index(1);
    QCOMPARE(last.data(QRRecycleView::CodeRole).toString(), code);
    QCOMPARE(last.data(QRRecycleView::FieldsRole).toStringList(),
             (QStringList{code, kAnna, created_at, kNoDate, "gültig", "Müller; Hans"}));
    // The order is that of the file, so the older code stays in front.
    QCOMPARE(list->index(0).data(QRRecycleView::CodeRole).toString(), QString("c1"));
}

void TestQrCodeCreation::refused_answer_writes_nothing_data()
{
    QTest::addColumn<int>("status");        // 0: none scripted, the stand-in refuses an unknown token
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("before");  // null: no file

    // HTTP counts 201 and 202 as success, but here only 200 does. A usable createdAt in the body
    // does not change that.
    QTest::newRow("201 even with a createdAt") << 201 << created_body(kCreatedAt) << kHeader;
    QTest::newRow("202 with an empty body") << 202 << QByteArray() << kHeader + kAnnasCode;
    // Starts without a file, so it also shows that a refusal does not create one with a bare
    // header.
    QTest::newRow("400 of the service")
            << 400 << QByteArray(R"({"data":null,"error":{"status":400,"name":"ValidationError"}})") << QByteArray();
    QTest::newRow("500 as HTML") << 500 << QByteArray("<html><body>Wartung</body></html>") << kHeader;
    QTest::newRow("401 for a token the service does not know") << 0 << QByteArray() << kHeader;
}

void TestQrCodeCreation::refused_answer_writes_nothing()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, before);

    if (!before.isNull())
        write_bytes(qr_file(), before);
    if (status)
        m_service->script("POST", kCreatePath.toStdString(),
                          {status, body.toStdString(), body.startsWith('<') ? "text/html" : "application/json", 0});
    else
        token_file::write(QString("ungültig"));
    QrCodeCreation creation;
    Watch watch(creation);
    StdoutCapture console;
    create(creation, true, QString());
    const QStringList lines = console.lines();
    if (QTest::currentTestFailed())
        return;

    // Has to come before the block below, which sends a creation request of its own to the same
    // path.
    QCOMPARE(creation_requests().size(), 1);
    if (!status) {
        // What the stand-in answered the unknown token.
        HttpClient client;
        HttpRequest again = HttpRequest::post_json(standin_session::url(*m_service) + kCreatePath,
                                                   QrCodeCreation::request_body(sent_code()));
        again.headers.append({QByteArray("Authorization"), QByteArray("Bearer ungültig")});
        const HttpResponse answer = client.send_and_wait(again);
        QCOMPARE(answer.status, 401);
        body = answer.body;
    }
    const QString text = QString::fromUtf8(body);
    QCOMPARE(lines, QStringList{"Fehler: " + text});
    // The user sees the body as received, be it JSON, HTML or nothing at all.
    QCOMPARE(watch.alert_texts(), QStringList{"Fehler beim Senden an die API: " + text});
    QCOMPARE(watch.added.size(), 0);
    // Turned on for the request and off again after the refusal, so another creation can follow.
    QCOMPARE(watch.busy.size(), 2);
    QVERIFY(!creation.busy());
    if (before.isNull())
        QVERIFY(!QFile::exists(qr_file()));
    else
        QCOMPARE(read_bytes(qr_file()), before);
}

void TestQrCodeCreation::unusable_answer_names_the_code_data()
{
    QTest::addColumn<QByteArray>("body");

    // Each body comes with status 200, so it passes the status check and fails only when createdAt
    // is looked for.
    QTest::newRow("no createdAt") << QByteArray(R"({"data":{"id":12,"attributes":{"QRCode":"x","Status":"g"}}})");
    // A time that is present but empty is as unusable as a missing one; the row would have a blank
    // column.
    QTest::newRow("an empty createdAt") << created_body("");
    // A number is not turned into text, even though its digits look like a date.
    QTest::newRow("createdAt a number") << QByteArray(R"({"data":{"attributes":{"createdAt":20240902}}})");
    QTest::newRow("no data") << QByteArray(R"({"meta":{}})");
    QTest::newRow("data not an object") << QByteArray(R"({"data":[{"attributes":{"createdAt":"2024"}}]})");
    QTest::newRow("attributes not an object") << QByteArray(R"({"data":{"attributes":"createdAt"}})");
    // The right structure sits inside an array. Only an object at the top level is accepted.
    QTest::newRow("an array") << QByteArray(R"([{"data":{"attributes":{"createdAt":"2024"}}}])");
    QTest::newRow("no JSON") << QByteArray("<html>createdAt</html>");
    QTest::newRow("empty") << QByteArray();
}

void TestQrCodeCreation::unusable_answer_names_the_code()
{
    QFETCH(QByteArray, body);

    write_bytes(qr_file(), kHeader + kAnnasCode);
    m_service->script("POST", kCreatePath.toStdString(), {200, body.toStdString(), "application/json", 0});
    QrCodeCreation creation;
    Watch watch(creation);
    StdoutCapture console;
    create(creation, true, QString());
    const QStringList lines = console.lines();
    if (QTest::currentTestFailed())
        return;

    const QString code = sent_code();
    QVERIFY(!code.isEmpty());
    // Both success lines are printed before the body is examined. The third line with the time is
    // missing because no time was found.
    QCOMPARE(lines, (QStringList{"Erfolgreich an die API gesendet.", "Erfolgreich: " + QString::fromUtf8(body)}));
    const QStringList alerts = watch.alert_texts();
    QCOMPARE(alerts.size(), 1);
    // The service answered 200 but no row is written, so the alert is where the user can still
    // find the code.
    QVERIFY2(alerts[0].contains(code), qPrintable(alerts[0]));
    QCOMPARE(watch.added.size(), 0);
    QCOMPARE(watch.locked.size(), 0);
    QVERIFY(!creation.busy());
    // An answer without a time leaves no row waiting, so there is nothing to retry.
    QVERIFY(creation.pending_row().isEmpty());
    QCOMPARE(read_bytes(qr_file()), kHeader + kAnnasCode);
}

void TestQrCodeCreation::owner_check_data()
{
    QTest::addColumn<Owner>("owner");

    QTest::newRow("none") << Owner();
    // An owner is set here, but it is empty; the row above has none at all. Both take the same way
    // out.
    QTest::newRow("empty") << Owner(QString());
    // One character less and, in the next row, one more: the check has to catch a wrong length in
    // both directions.
    QTest::newRow("one character short") << Owner(kAnna.chopped(1));
    QTest::newRow("one character over") << Owner(kAnna + "0");
}

void TestQrCodeCreation::owner_check()
{
    QFETCH(Owner, owner);

    write_bytes(qr_file(), kHeader);
    QrCodeCreation creation;
    Watch watch(creation);
    StdoutCapture console;
    // Called directly and not through create, because the refusal comes within the call and there
    // is no answer to wait for.
    creation.create_qr_code(true, false, QString(), owner);
    QVERIFY(FileJob::wait_for_all());
    QCOMPARE(console.lines(), QStringList{kOwnerConsole});
    QCOMPARE(watch.alert_texts(), QStringList{kOwnerAlert});
    QCOMPARE(watch.busy.size(), 0);  // never busy: nothing was asked
    QVERIFY(creation_requests().isEmpty());
    QCOMPARE(read_bytes(qr_file()), kHeader);
}

void TestQrCodeCreation::cannot_start_data()
{
    QTest::addColumn<bool>("token");    // token.txt there
    QTest::addColumn<bool>("user");     // config.ini with [USER]
    QTest::addColumn<QString>("names");  // what the alert names

    QTest::newRow("no token.txt") << false << true << QString("token.txt");
    QTest::newRow("config.ini without [USER]") << true << false << QString("[USER]");
}

void TestQrCodeCreation::cannot_start()
{
    QFETCH(bool, token);
    QFETCH(bool, user);
    QFETCH(QString, names);

    if (!token)
        QVERIFY(QFile::remove(m_dir->file("token.txt")));
    // Written anew for both rows; only the one without a user changes what init had put there.
    write_bytes(m_dir->file("config.ini"), config_for(standin_session::url(*m_service), user));
    write_bytes(qr_file(), kHeader);
    QrCodeCreation creation;
    Watch watch(creation);
    creation.create_qr_code(true, false, QString(), kAnna);
    QVERIFY(FileJob::wait_for_all());

    const QStringList alerts = watch.alert_texts();
    QCOMPARE(alerts.size(), 1);
    // The alert must name the missing piece, so the user knows whether the token or the user
    // section is at fault.
    QVERIFY2(alerts[0].startsWith("Der QR-Code kann nicht erstellt werden") && alerts[0].contains(names),
             qPrintable(alerts[0]));
    QCOMPARE(watch.busy.size(), 0);
    // Looks at all requests, not just creations: nothing whatever may go out before both
    // requirements are met.
    QVERIFY(m_service->requests().empty());
    QCOMPARE(read_bytes(qr_file()), kHeader);
}

void TestQrCodeCreation::no_connection()
{
    write_bytes(m_dir->file("config.ini"), config_for("http://127.0.0.1:" + QString::number(closed_port())));
    write_bytes(qr_file(), kHeader);
    QrCodeCreation creation;
    Watch watch(creation);
    create(creation, false, "Ede");
    if (QTest::currentTestFailed())
        return;

    const QStringList alerts = watch.alert_texts();
    QCOMPARE(alerts.size(), 1);
    const QString prefix = "Fehler beim Senden an die API: ";
    // The length check demands a reason behind the prefix. With no answer body to quote, an empty
    // one could otherwise slip through.
    QVERIFY2(alerts[0].startsWith(prefix) && alerts[0].size() > prefix.size(), qPrintable(alerts[0]));
    QCOMPARE(watch.added.size(), 0);
    // A failed connection must release the creation just as an answer does.
    QCOMPARE(watch.busy.size(), 2);
    QCOMPARE(read_bytes(qr_file()), kHeader);
}

void TestQrCodeCreation::append_fails_data()
{
    QTest::addColumn<QString>("what");

    // The three rows fail at different times: the folder before the request, the other two only
    // when the row is to be written.
    QTest::newRow("a folder at the path") << QString("folder");
    QTest::newRow("a read-only file") << QString("read-only");
    QTest::newRow("a path in a missing folder") << QString("missing folder");
}

void TestQrCodeCreation::append_fails()
{
    QFETCH(QString, what);

    // Root may write to a read-only file, so the append would succeed and the row would test
    // nothing.
    if (what == "read-only" && ::geteuid() == 0)
        QSKIP("File rights do not stop root from writing.");
    if (what == "folder") {
        QVERIFY(QDir(m_dir->path()).mkdir("qrcodes.csv"));
    } else if (what == "read-only") {
        write_bytes(qr_file(), kHeader);
        QVERIFY(QFile(qr_file()).setPermissions(QFileDevice::ReadOwner));
    } else {
        QByteArray config = config_for(standin_session::url(*m_service));
        // Changes only the path of the QR code file. If the text to replace were not found, the
        // append would succeed and the alert count below would fail.
        write_bytes(m_dir->file("config.ini"), config.replace("path_qrcodes = qrcodes.csv",
                                                              "path_qrcodes = fehlt/qrcodes.csv"));
    }
    QrCodeCreation creation;
    Watch watch(creation);
    create(creation, true, QString());
    if (QTest::currentTestFailed())
        return;

    const QStringList alerts = watch.alert_texts();
    QCOMPARE(alerts.size(), 1);
    if (what == "folder") {
        // Found before the request: no code is made that cannot be stored.
        QCOMPARE(creation_requests().size(), 0);
        QVERIFY2(alerts[0].startsWith("Der QR-Code wurde nicht erstellt"), qPrintable(alerts[0]));
    } else {
        const QString code = sent_code();
        QVERIFY(!code.isEmpty());
        // The service has it, the file has not; the alert says which.
        QCOMPARE(standin_session::attributes(*m_service, m_token, code).value("QRCode").toString(), code);
        // The code is registered by now and cannot be made undone by the failed write, so the
        // alert has to hand it to the user.
        QVERIFY2(alerts[0].contains(code), qPrintable(alerts[0]));
    }
    QCOMPARE(watch.added.size(), 0);
    QCOMPARE(watch.locked.size(), 0);
    QVERIFY(!creation.busy());
    // Unlike a lock, these failures leave nothing to retry.
    QVERIFY(creation.pending_row().isEmpty());
    // Whatever stood at the path is unchanged, and a missing folder is not created along the way.
    if (what == "folder")
        QVERIFY(QFileInfo(qr_file()).isDir());
    else if (what == "read-only")
        QCOMPARE(read_bytes(qr_file()), kHeader);
    else
        QVERIFY(!QFile::exists(m_dir->file("fehlt")));
}

void TestQrCodeCreation::lock_during_the_append_data()
{
    // Chooses the way through the test; "retry twice" takes one step more and then joins "retry".
    QTest::addColumn<QString>("answer");  // the locked dialog's answer

    QTest::newRow("retry once the file is free") << QString("retry");
    QTest::newRow("retry while still locked, then once free") << QString("retry twice");
    QTest::newRow("give up") << QString("cancel");
}

void TestQrCodeCreation::lock_during_the_append()
{
    QFETCH(QString, answer);

    const QByteArray before = kHeader + kAnnasCode;
    write_bytes(qr_file(), before);
    // Held by a process of its own, since a lock between processes is what is tested. It is in
    // place before the creation starts.
    auto other = std::make_unique<LockHolderProcess>(qr_file());
    QVERIFY(other->locked());
    QrCodeCreation creation;
    Watch watch(creation);
    // Comes back although the creation is still busy, because create also stops at the request for
    // the locked dialog.
    create(creation, false, "Ede Wolf");
    if (QTest::currentTestFailed())
        return;

    QCOMPARE(watch.locked.size(), 1);
    QVERIFY(creation.busy());  // until retried or given up
    const QString code = sent_code();
    const QString created_at = standin_session::attributes(*m_service, m_token, code).value("createdAt").toString();
    // The six columns in the file's order, with the picker unquoted; quoting happens only on
    // writing.
    const QStringList row{code, kAnna, created_at, kNoDate, "gültig", "Ede Wolf"};
    // The row waits complete, with the time from the answer, so a retry needs no second request.
    QCOMPARE(creation.pending_row(), row);
    QCOMPARE(watch.alert_texts(), QStringList());
    QCOMPARE(watch.added.size(), 0);

    // A retry against the held lock asks for another dialog and keeps the same row. No attempt
    // uses it up.
    if (answer == "retry twice") {
        creation.retry_append();
        QVERIFY(FileJob::wait_for_all());
        QCOMPARE(watch.locked.size(), 2);
        QCOMPARE(creation.pending_row(), row);
        QVERIFY(creation.busy());
    }
    // Ends the other process and with it the lock. From here on an append can succeed.
    other.reset();
    QCOMPARE(read_bytes(qr_file()), before);

    if (answer == "cancel") {
        // Giving up is told like a failed write: the service has the code and the file has not, so
        // the alert names it.
        creation.cancel_append();
        QVERIFY(FileJob::wait_for_all());
        const QStringList alerts = watch.alert_texts();
        QCOMPARE(alerts.size(), 1);
        QVERIFY2(alerts[0].contains(code), qPrintable(alerts[0]));
        QVERIFY(!creation.busy());
        QVERIFY(creation.pending_row().isEmpty());
        creation.retry_append();  // nothing waits any more
        QVERIFY(FileJob::wait_for_all());
        QCOMPARE(read_bytes(qr_file()), before);
        return;
    }
    creation.retry_append();
    // The first call has taken up the waiting row, so this one must not start a second append; a
    // double row would show in the next comparison.
    creation.retry_append();  // a second click while the first runs
    QVERIFY(FileJob::wait_for_all());
    QCOMPARE(read_bytes(qr_file()), before + row_bytes(code, kAnna, created_at, "Ede Wolf"));
    QCOMPARE(watch.added.size(), 1);
    QCOMPARE(watch.alert_texts(), QStringList());
    QVERIFY(!creation.busy());
    QVERIFY(creation.pending_row().isEmpty());
    QCOMPARE(creation_requests().size(), 1);  // the service was asked once
    // After the success no row waits, and the file must stay the same to the byte.
    creation.retry_append();
    QVERIFY(FileJob::wait_for_all());
    QCOMPARE(read_bytes(qr_file()), before + row_bytes(code, kAnna, created_at, "Ede Wolf"));
}

// The QTRY waits run the event loop of the application made here, which delivers the answers the
// creation waits for.
QTEST_MAIN(TestQrCodeCreation)
#include "test_qr_code_creation.moc"
