// The stand-in service's API as the dashboard speaks to it over HTTP on
// 127.0.0.1: its port, the sign-in, a QR code's life and the refused
// requests, the latest release, and the requests it records.

#include "standin_fixture.h"

// One service lives through all the tests of this class, so a test must not count on being the
// first to sign in. QObject stands first among the bases because moc requires it.
class TestStandinApi : public QObject, public StandinFixture {
    Q_OBJECT

private slots:
    // The fixture is no QObject, so Qt Test finds its two functions only through these slots.
    void initTestCase() { StandinFixture::initTestCase(); }
    void init() { StandinFixture::init(); }

    // A second service asked for the port the fixture's service holds must report -1 and must not
    // move to another port; port() then tells -1 as well.
    void port_in_use()
    {
        standin::Service other;
        QCOMPARE(other.start(service.port()), -1);
        QCOMPARE(other.port(), -1);
    }

    // The rows for sign_in(): what is posted, in which format, and who is signed in by it.
    void sign_in_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("content_type");
        QTest::addColumn<QString>("username");  // empty: refused

        QTest::newRow("form") << QByteArray("identifier=demo&password=demo") << kForm << "demo";
        // %C3%BC is the UTF-8 form of ü and the plus sign stands for a blank, so this matches the
        // user "jürgen" with the password "geheim wort" only if the form is decoded fully.
        QTest::newRow("form, umlaut and blank")
            << QByteArray("identifier=j%C3%BCrgen&password=geheim+wort") << kForm << "jürgen";
        QTest::newRow("json") << QByteArray(R"({"identifier":"demo","password":"demo"})") << kJson
                              << "demo";
        // %40 is the @ sign. The fixture gives its users no address; the service accepts the
        // username followed by @example.invalid.
        QTest::newRow("e-mail address")
            << QByteArray("identifier=demo%40example.invalid&password=demo") << kForm << "demo";
        // Only the first word of the password, so a comparison of prefixes would show up here.
        QTest::newRow("wrong password")
            << QByteArray("identifier=j%C3%BCrgen&password=geheim") << kForm << "";
        // Erika is the first name of the user demo, which must not work as an identifier.
        QTest::newRow("unknown user") << QByteArray("identifier=erika&password=demo") << kForm << "";
        QTest::newRow("no fields") << QByteArray() << kForm << "";
    }

    void sign_in()
    {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, content_type);
        QFETCH(QString, username);

        const Reply r = call("POST", url("/api/auth/local"), body, content_type);
        // All refused rows expect the same message, so an answer does not tell an unknown user
        // from a wrong password.
        if (username.isEmpty()) {
            verify_error(r, 400, "ValidationError");
            QCOMPARE(r.json().value("error").toObject().value("message").toString(),
                     QString("Invalid identifier or password"));
            return;
        }
        QCOMPARE(r.status, 200);
        QCOMPARE(r.content_type, QByteArray("application/json; charset=utf-8"));
        QVERIFY(!r.json().value("jwt").toString().isEmpty());
        const QJsonObject user = r.json().value("user").toObject();
        QVERIFY(user.value("id").toInt() > 0);
        QCOMPARE(user.value("username").toString(), username);
        QCOMPARE(user.value("email").toString(), username + "@example.invalid");
        // The personal data are compared for demo alone; the rows for jürgen check the id,
        // username and address.
        if (username == "demo") {
            QCOMPARE(user.value("firstname").toString(), QString("Erika"));
            QCOMPARE(user.value("lastname").toString(), QString("Mustermann"));
            QCOMPARE(user.value("telephone").toString(), QString("0301234567"));
        }
    }

    // Follows one code from its creation through a lookup and its use to the refusal of a second
    // creation. The steps build on each other, so their order matters.
    void qr_code_lifecycle()
    {
        const QByteArray token = sign_in_demo();
        QVERIFY(!token.isEmpty());
        // The first token is the one used below, so this also shows that a later sign-in leaves an
        // earlier token valid.
        QVERIFY(token != sign_in_demo());  // every sign-in gets a token of its own

        // A random code cannot collide with one that another test has left in the service.
        const QString code = QUuid::createUuid().toString(QUuid::WithoutBraces);
        const QByteArray body =
            QJsonDocument(QJsonObject{{"data", QJsonObject{{"QRCode", code}, {"Status", "gültig"}}}})
                .toJson(QJsonDocument::Compact);
        const Reply created = call("POST", url("/api/qr-codes"), body, kJson, token);
        QCOMPARE(created.status, 200);
        const QJsonObject data = created.json().value("data").toObject();
        QVERIFY(data.value("id").toInt() > 0);
        QVERIFY(created.json().value("meta").isObject());
        const QJsonObject attributes = data.value("attributes").toObject();
        QCOMPARE(attributes.value("QRCode").toString(), code);
        QCOMPARE(attributes.value("Status").toString(), QString("gültig"));
        // Matches times such as 2024-07-29T08:15:30.123Z: exactly three decimals and a Z for UTC.
        const QRegularExpression stamp(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$)");
        for (const char *key : {"createdAt", "updatedAt", "publishedAt"})
            QVERIFY2(stamp.match(attributes.value(key).toString()).hasMatch(), key);

        const QString lookup = url("/api/qr-codes/find-by-qrcode/" + code);
        Reply found = call("GET", lookup, {}, {}, token);
        QCOMPARE(found.status, 200);
        // The lookup has to find the very entry that was created, not merely one with an equal
        // status.
        QCOMPARE(found.json().value("data").toObject().value("id"), data.value("id"));
        QCOMPARE(found.at({"data", "attributes", "Status"}).toString(), QString("gültig"));

        // Goes straight to the service object, without HTTP; an unknown code gives false.
        QVERIFY(service.mark_used(code.toStdString()));
        QVERIFY(!service.mark_used("no-such-code"));
        found = call("GET", lookup, {}, {}, token);
        QCOMPARE(found.at({"data", "attributes", "Status"}).toString(), QString("verwendet"));
        // Using the code changes its status but must leave its creation time alone.
        QCOMPARE(found.at({"data", "attributes", "createdAt"}), attributes.value("createdAt"));

        verify_error(call("GET", url("/api/qr-codes/find-by-qrcode/no-such-code"), {}, {}, token),
                     404, "NotFoundError");
        // The same body as at the creation: the code exists by now, so it is refused with 400,
        // even though it has been used.
        verify_error(call("POST", url("/api/qr-codes"), body, kJson, token), 400, "ValidationError");
    }

    void refused_qr_requests_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("with_token");
        QTest::addColumn<int>("status");

        const QByteArray good = R"({"data":{"QRCode":"c0ffee","Status":"gültig"}})";
        // The body is a valid one, so the missing token is the only reason for the 401.
        QTest::newRow("create without token") << QByteArray("POST") << "/api/qr-codes" << good << false << 401;
        QTest::newRow("lookup without token")
            << QByteArray("GET") << "/api/qr-codes/find-by-qrcode/c0ffee" << QByteArray() << false << 401;
        // From here on the rows carry a valid token, so that the 400 comes from the body: first no
        // JSON at all, then no "data" object, then a "data" object without "Status".
        QTest::newRow("not JSON") << QByteArray("POST") << "/api/qr-codes" << QByteArray("QRCode=x") << true << 400;
        QTest::newRow("no data") << QByteArray("POST") << "/api/qr-codes" << QByteArray(R"({"QRCode":"x"})") << true << 400;
        QTest::newRow("no Status")
            << QByteArray("POST") << "/api/qr-codes" << QByteArray(R"({"data":{"QRCode":"x"}})") << true << 400;
    }

    void refused_qr_requests()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(bool, with_token);
        QFETCH(int, status);

        // The sign-in happens only for rows that want a token; the others pass an empty one, for
        // which send() sets no Authorization header.
        const Reply r = call(method, url(path), body, kJson, with_token ? sign_in_demo() : QByteArray());
        // The rows hold just two statuses, so the error's name follows from them: 401 is
        // UnauthorizedError, 400 is ValidationError.
        verify_error(r, status, status == 401 ? "UnauthorizedError" : "ValidationError");
    }

    void latest_release()
    {
        const QString path = url("/api/v1/repos/Dorrant/pellvik_devivorod_varizud/releases/latest");
        // No release has been set since init(). This 404 has its message at the top level and not
        // inside an "error" object, so verify_error() does not fit it.
        Reply r = call("GET", path);
        QCOMPARE(r.status, 404);
        QCOMPARE(r.json().value("message").toString(), QString("Not Found"));

        // The one tag set here comes back both as the release's tag and as its name.
        service.set_latest_release("v1.4.0");
        r = call("GET", path);
        QCOMPARE(r.status, 200);
        QCOMPARE(r.json().value("tag_name").toString(), QString("v1.4.0"));
        QCOMPARE(r.json().value("name").toString(), QString("v1.4.0"));
    }

    void records_requests()
    {
        const QByteArray body = "identifier=j%C3%BCrgen&password=geheim+wort";
        // The query must be missing from the recorded path, while the body is recorded as sent,
        // with its escapes still in place.
        call("POST", url("/api/auth/local?lang=de"), body, kForm);

        const std::vector<standin::Request> requests = service.requests();
        // Exactly one request is there because init() has emptied the record before this test.
        QCOMPARE(requests.size(), std::size_t(1));
        const standin::Request &r = requests.front();
        QCOMPARE(r.method, std::string("POST"));
        QCOMPARE(r.path, std::string("/api/auth/local"));
        QCOMPARE(r.content_type, kForm.toStdString());
        QCOMPARE(QByteArray::fromStdString(r.body), body);
        QCOMPARE(r.headers.at("content-type"), kForm.toStdString());
        QCOMPARE(r.headers.at("content-length"), std::to_string(body.size()));
        // Header names are recorded in lower case, whatever the client wrote; the lookups by name
        // above depend on it.
        for (const auto &header : r.headers)
            QCOMPARE(QString::fromStdString(header.first), QString::fromStdString(header.first).toLower());
    }
};

// Runs with a QCoreApplication: the network classes get their event loop, and no display is
// needed.
QTEST_GUILESS_MAIN(TestStandinApi)
#include "test_standin_api.moc"
