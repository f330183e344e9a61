#include "core/app_config.h"
#include "main/login_app.h"
#include "standin/standin_service.h"
#include "support/config_ini.h"
#include "support/fake_proxy.h"
#include "support/log_watch.h"
#include "support/scratch_dir.h"

#include <QGuiApplication>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// Each text belongs to one kind of failure: kFailed to the refusing statuses 400 and 500, kNotJson
// to a 200 answer that cannot be parsed, kTimeout to an answer that comes too late, and
// kUnexpected to the rest, such as JSON of the wrong shape, no connection or no configured url.
const QString kFailed = "Anmeldung fehlgeschlagen. Bitte überprüfen Sie Ihre Anmeldedaten.";
const QString kUnexpected = "Ein unerwarteter Fehler ist aufgetreten. Bitte versuchen Sie es erneut.";
const QString kNotJson = "Ein Fehler ist aufgetreten. Bitte versuchen Sie es erneut.";
const QString kTimeout = "Netzwerk-Timeout. Bitte überprüfen Sie Ihre Internetverbindung.";

// The file names match the data files that init() writes. The USER section is passed as finished
// text, so the same function builds both a test's starting file and the file expected after it.
QByteArray config_for(const QString &url, const QByteArray &user_section = {})
{
    return config_ini(url, "db.csv", "qr.csv", user_section);
}

}  // namespace

class TestSignIn : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { LogWatch::instance(); }
    void init();
    void cleanup();
    void answers_data();
    void answers();
    void real_sign_in_stores_token_names_and_remember_data();
    void real_sign_in_stores_token_names_and_remember();
    void unreachable_then_back();
    void config_without_url();
    void proxy_from_config_is_used();

private:
    // Signs in and waits until the answer has been handled.
    void sign_in(const QString &user, const QString &password,
                 std::chrono::milliseconds wait = 2000ms);
    QString base_url() const { return QString::fromStdString(m_service->base_url()); }

    // Made anew by init() for each row. Only m_app is left empty there, because config.ini has to
    // be in its final form before the application is built.
    std::unique_ptr<ScratchDir> m_dir;
    std::unique_ptr<standin::Service> m_service;
    std::unique_ptr<LoginApp> m_app;
    QStringList m_snackbars;
};

void TestSignIn::init()
{
    m_dir = std::make_unique<ScratchDir>();
    m_service = std::make_unique<standin::Service>();
    // The service has to run before config.ini is written, since the file takes its base_url().
    // start() gives the port, so a value above 0 means that it is listening.
    QVERIFY(m_service->start() > 0);
    m_service->add_user({"anna", "geheim", "Anna", "Muster", "030 1234"});
    // Umlauts in name and password, and an empty telephone, for the row that checks the encoding.
    m_service->add_user({"jürgen", "pässwort", "Jürgen", "Grün", ""});
    write_bytes(m_dir->file("config.ini"), config_for(base_url()));
    // The data files the working screens read after a sign-in.
    write_bytes(m_dir->file("db.csv"), "UUID;Anrede;Vorname;Nachname;Strasse;Hausnummer;Ort;Postleitzahl\r\n");
    // Header lines alone are enough: the main screen finds its files but no entries.
    write_bytes(m_dir->file("qr.csv"), "UUID;Besitzer;Ausgestellt;UseDate;Status;Abholer\r\n");
    m_snackbars.clear();
    LogWatch::instance().mark();
}

void TestSignIn::cleanup()
{
    // The application goes first, while the service and the folder it works with still exist, and
    // the folder goes last.
    m_app.reset();
    SharedScreenManager::instance()->clear();
    m_service.reset();
    m_dir.reset();
}

// The wait is handed to the application as its option; the timeout row depends on it being shorter
// than the service's delay.
void TestSignIn::sign_in(const QString &user, const QString &password, std::chrono::milliseconds wait)
{
    m_app = std::make_unique<LoginApp>(LoginApp::Options{wait});
    connect(m_app.get(), &LoginApp::snackbar, this, [this](const QString &t) { m_snackbars.append(t); });
    m_app->build();
    // The spy is set up before login(), so that a sign-in which ends inside the call is counted
    // too.
    QSignalSpy finished(m_app.get(), &LoginApp::loginFinished);
    m_app->login(user, password);
    // The count is looked at first because wait() only notices a signal that is still to come; it
    // would run its full 10 seconds after one already sent.
    QVERIFY(finished.count() == 1 || finished.wait(10000));
    QVERIFY(!m_app->login_screen()->busy());
}

// Null and empty differ in these columns: a null token means that token.txt must not exist, while
// an empty one means that the file exists with nothing in it.
void TestSignIn::answers_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("delay_ms");
    QTest::addColumn<QStringList>("log");
    QTest::addColumn<QString>("snackbar");  // empty: none
    QTest::addColumn<QByteArray>("token");    // null: no token file
    QTest::addColumn<QByteArray>("user_keys");  // null: no USER section written
    QTest::addColumn<QString>("screen");        // shown afterwards

    const QByteArray names = "firstname = Anna\nlastname = Muster\ntelephone = 030\n";
    const QByteArray full = R"({"jwt":"eyJ.tok-en_1","user":{"id":3,"firstname":"Anna","lastname":"Muster","telephone":"030"}})";
    QTest::newRow("success") << 200 << full << 0 << QStringList{} << QString()
                             << QByteArray("eyJ.tok-en_1") << names
                             << QString("main_screen");
    QTest::newRow("wrong password, 400")
        << 400 << QByteArray(R"({"error":{"message":"Invalid identifier or password"}})") << 0
        << QStringList{} << kFailed << QByteArray() << QByteArray()
        << QString("login_screen");
    QTest::newRow("server error 500") << 500 << QByteArray("oops") << 0 << QStringList{} << kFailed
                                      << QByteArray() << QByteArray()
                                      << QString("login_screen");
    QTest::newRow("HTML with 200") << 200 << QByteArray("<html><body>Wartung</body></html>") << 0
                                   << QStringList{"ERROR - Failed to decode JSON from response.",
                                                  "ERROR - <html><body>Wartung</body></html>"}
                                   << kNotJson << QByteArray() << QByteArray()
                                   << QString("login_screen");
    QTest::newRow("empty 200") << 200 << QByteArray() << 0
                               << QStringList{"ERROR - Failed to decode JSON from response.", "ERROR - "}
                               << kNotJson << QByteArray() << QByteArray()
                               << QString("login_screen");
    // A missing token does not stop the sign-in: the error goes to the log only, an empty token
    // file is written, the names are stored and the main screen opens.
    QTest::newRow("no jwt") << 200 << QByteArray(R"({"user":{"firstname":"Anna","lastname":"Muster","telephone":"030"}})")
                            << 0
                            << QStringList{"ERROR - Fehler beim Speichern des Tokens: Die Antwort enthält kein Token (jwt)"}
                            << QString() << QByteArray("") << names
                            << QString("main_screen");
    // A number is treated like a missing token. There is no user object either, so the three names
    // are stored empty.
    QTest::newRow("jwt not a text") << 200 << QByteArray(R"({"jwt":42})") << 0
                                    << QStringList{"ERROR - Fehler beim Speichern des Tokens: Die Antwort enthält kein Token (jwt)"}
                                    << QString() << QByteArray("")
                                    << QByteArray("firstname = \nlastname = \ntelephone = \n")
                                    << QString("main_screen");
    // A missing user is accepted without an error, unlike the null user in the next row.
    QTest::newRow("no user") << 200 << QByteArray(R"({"jwt":"t"})") << 0 << QStringList{}
                             << QString() << QByteArray("t")
                             << QByteArray("firstname = \nlastname = \ntelephone = \n")
                             << QString("main_screen");
    // The token is stored before the names are read, so it stays on disk although the sign-in then
    // fails, config.ini is unchanged and the sign-in screen remains.
    QTest::newRow("user null") << 200 << QByteArray(R"({"jwt":"t","user":null})") << 0
                               << QStringList{"ERROR - Fehler bei der Anmeldung: Wert von user ist kein Objekt"}
                               << kUnexpected << QByteArray("t") << QByteArray()
                               << QString("login_screen");
    // JSON, but no object: a wrong answer, not an unreadable one.
    for (const char *body : {"[1,2]", "[]", "123", "null", "\"abc\"", " true "})
        QTest::addRow("JSON not an object: %s", body)
            << 200 << QByteArray(body) << 0
            << QStringList{"ERROR - Fehler bei der Anmeldung: Die Antwort ist kein JSON-Objekt"}
            << kUnexpected << QByteArray() << QByteArray() << QString("login_screen");
    // Near misses of a lone value stay unreadable.
    for (const char *body : {"1,2", "nul", "1],[2", "\"abc", "  "})
        QTest::addRow("not JSON: %s", body)
            << 200 << QByteArray(body) << 0
            << QStringList{"ERROR - Failed to decode JSON from response.", QString("ERROR - ") + body}
            << kNotJson << QByteArray() << QByteArray() << QString("login_screen");
    // The body is a good one, but it comes after 3000 ms while answers() lets the application wait
    // 500 ms, so nothing of it may be stored.
    QTest::newRow("timeout") << 200 << full << 3000 << QStringList{"ERROR - Netzwerk-Timeout aufgetreten"}
                             << kTimeout << QByteArray() << QByteArray()
                             << QString("login_screen");
}

void TestSignIn::answers()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(int, delay_ms);
    QFETCH(QStringList, log);
    QFETCH(QString, snackbar);
    QFETCH(QByteArray, token);
    QFETCH(QByteArray, user_keys);
    QFETCH(QString, screen);

    // Sets the answer for the sign-in path, so the users added in init() play no part in these
    // rows.
    m_service->script("POST", "/api/auth/local", {status, body.toStdString(), "application/json", delay_ms});
    // Taken before the sign-in, as the expected file is either exactly this or this with a USER
    // section added at its end.
    const QByteArray config_before = read_bytes(m_dir->file("config.ini"));
    sign_in("anna", "geheim", 500ms);

    QCOMPARE(LogWatch::instance().records(), log);
    QCOMPARE(m_snackbars, snackbar.isEmpty() ? QStringList{} : QStringList{snackbar});
    // Existence is checked apart from the content, because an absent and an empty token file have
    // to be told apart.
    QCOMPARE(QFile::exists(m_dir->file("token.txt")), !token.isNull());
    if (!token.isNull())
        QCOMPARE(read_bytes(m_dir->file("token.txt")), token);
    const QByteArray config_after = read_bytes(m_dir->file("config.ini"));
    // When the section is new, the names come first and remember and username after them. Those
    // two are "False" and empty because the form starts without a remembered name.
    if (user_keys.isNull())
        QCOMPARE(config_after, config_before);
    else
        QCOMPARE(config_after, config_before + "[USER]\n" + user_keys + "remember = False\nusername = \n\n");
    QCOMPARE(SharedScreenManager::instance()->current(), screen);
}

void TestSignIn::real_sign_in_stores_token_names_and_remember_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("remember");
    QTest::addColumn<QByteArray>("form_body");
    QTest::addColumn<QByteArray>("user_section");

    QTest::newRow("remembered") << "anna" << "geheim" << true << QByteArray("identifier=anna&password=geheim")
                                << QByteArray("remember = True\nusername = anna\nfirstname = Anna\n"
                                              "lastname = Muster\ntelephone = 030 1234\n");
    // The form body carries the UTF-8 bytes percent-encoded: ü is C3 BC and becomes %C3%BC. In
    // config.ini the same bytes stand unescaped.
    QTest::newRow("not remembered, umlauts")
        << "jürgen" << "pässwort" << false << QByteArray("identifier=j%C3%BCrgen&password=p%C3%A4sswort")
        << QByteArray("remember = False\nusername = \nfirstname = J\xc3\xbcrgen\nlastname = Gr\xc3\xbcn\n"
                      "telephone = \n");
}

void TestSignIn::real_sign_in_stores_token_names_and_remember()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(bool, remember);
    QFETCH(QByteArray, form_body);
    QFETCH(QByteArray, user_section);

    // An earlier remembered name is replaced or cleared.
    write_bytes(m_dir->file("config.ini"),
                config_for(base_url(), "[USER]\nremember = True\nusername = old\n\n"));
    // Built here and not through sign_in(), because the tick has to be changed between build() and
    // login().
    m_app = std::make_unique<LoginApp>();
    m_app->build();
    // Shows that the old "remember = True" reached the form, so that unticking it in the second
    // row is a real change.
    QVERIFY(m_app->login_screen()->remember());
    m_app->login_screen()->set_remember(remember);
    QSignalSpy finished(m_app.get(), &LoginApp::loginFinished);
    m_app->login(user, password);
    QVERIFY(finished.wait(10000));

    const auto requests = m_service->requests();
    // Exactly one request, so the sign-in is neither repeated nor followed by another call before
    // it is reported as finished.
    QCOMPARE(requests.size(), size_t(1));
    QCOMPARE(requests[0].path, std::string("/api/auth/local"));
    QCOMPARE(QByteArray::fromStdString(requests[0].body), form_body);
    // Signing in needs no token, so none may be sent along.
    QVERIFY(requests[0].headers.count("authorization") == 0);

    const QByteArray token = read_bytes(m_dir->file("token.txt"));
    QVERIFY(!token.isEmpty());
    // The file holds the bare token; a line end would become part of it for whoever reads the
    // whole file.
    QVERIFY(!token.endsWith('\n'));
    // All rights of group and others. The mask leaves the owner's bits out, so only access by
    // other accounts makes the comparison below fail.
    const auto others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
                        | QFile::WriteOther | QFile::ExeOther;
    QCOMPARE(QFile::permissions(m_dir->file("token.txt")) & others, QFileDevice::Permissions());
    // Here the section existed already: remember and username keep their places with new values,
    // and the three names are added after them.
    QCOMPARE(read_bytes(m_dir->file("config.ini")), config_for(base_url(), "[USER]\n" + user_section + "\n"));
    QCOMPARE(LogWatch::instance().records(), QStringList{});
    QCOMPARE(SharedScreenManager::instance()->current(), QString("main_screen"));
    // Reads the whole log file, not just the records since the mark, as the token must not appear
    // at any level.
    const QString log = QString::fromUtf8(read_bytes(LogWatch::instance().path()));
    QVERIFY(!log.contains(QString::fromUtf8(token)));
}

void TestSignIn::unreachable_then_back()
{
    // Kept before the service stops, because config.ini goes on naming this port and the second
    // service has to take it again.
    const int port = m_service->port();
    m_service->stop();
    sign_in("anna", "geheim");
    const QStringList log = LogWatch::instance().records();
    // A refused connection is logged once, and unlike a refusing status it shows the text for
    // unexpected errors.
    QCOMPARE(log.size(), 1);
    QVERIFY2(log[0].startsWith("ERROR - Fehler bei der Anmeldung: "), qPrintable(log[0]));
    QCOMPARE(m_snackbars, QStringList{kUnexpected});
    QVERIFY(!QFile::exists(m_dir->file("token.txt")));

    m_service = std::make_unique<standin::Service>();
    m_service->add_user({"anna", "geheim", "Anna", "Muster", "030 1234"});
    QCOMPARE(m_service->start(port), port);
    // The same application signs in again, which shows that a failed attempt leaves it usable
    // without a restart. A new spy is needed, since the one in sign_in() is gone.
    QSignalSpy finished(m_app.get(), &LoginApp::loginFinished);
    m_app->login("anna", "geheim");
    QVERIFY(finished.wait(10000));
    QVERIFY(!read_bytes(m_dir->file("token.txt")).isEmpty());
}

void TestSignIn::config_without_url()
{
    // Has no [API] section at all; the other sections are there, so only the url can be what is
    // missing.
    const QByteArray config = "[PROXY]\nhttp = \nhttps = \n\n[DATABASE]\npath_qrcodes = q\n\n";
    write_bytes(m_dir->file("config.ini"), config);
    sign_in("anna", "geheim");
    const QStringList log = LogWatch::instance().records();
    // The gap is reported twice, first when the configuration is loaded and then when the sign-in
    // needs the url.
    QCOMPARE(log.size(), 2);
    QVERIFY(log[0].startsWith("ERROR - Fehler beim Laden der Konfiguration: "));
    QVERIFY(log[1].startsWith("ERROR - Fehler bei der Anmeldung: "));
    // The message names the section, so that a user can find the gap in the file.
    QVERIFY(log[1].contains("[API]"));
    QCOMPARE(m_snackbars, QStringList{kUnexpected});
    QCOMPARE(read_bytes(m_dir->file("config.ini")), config);
    // The service is running but must not be asked, as nothing in the configuration leads to it.
    QVERIFY(m_service->requests().empty());
}

void TestSignIn::proxy_from_config_is_used()
{
    FakeProxy proxy;
    write_bytes(m_dir->file("config.ini"),
                "[API]\nurl = http://service.invalid\n\n[PROXY]\nhttp = " + proxy.url().toUtf8()
                    + "\nhttps = \n\n[DATABASE]\npath_qrcodes = q\n\n");
    // Names under .invalid are reserved and never resolve, so the request can only arrive by way
    // of the proxy. What becomes of the sign-in itself is not checked.
    sign_in("anna", "geheim");
    // A client that talks to an HTTP proxy puts the full URL in the request line instead of the
    // path alone, which shows that the proxy was addressed as one.
    QCOMPARE(proxy.request_lines(), QList<QByteArray>{"POST http://service.invalid/api/auth/local HTTP/1.1"});
}

QTEST_MAIN(TestSignIn)
#include "test_sign_in.moc"
