// The stand-in as the demo runs it: its control interface, and the program
// itself.

#include "standin_fixture.h"

// Tests the control paths under /_standin/ on the fixture's own service, then the built program as
// a child process with a service of its own.
class TestStandinControl : public QObject, public StandinFixture {
    Q_OBJECT

private slots:
    void initTestCase() { StandinFixture::initTestCase(); }
    void init() { StandinFixture::init(); }

    void control_interface()
    {
        // Scripts an answer for one method and path. The unusual status 418 and the umlaut show
        // that the answer comes from the script unchanged.
        Reply r = call("POST", url("/_standin/script"),
                       R"({"method":"GET","path":"/api/hallo","status":418,"body":{"x":"ä"}})", kJson);
        QCOMPARE(r.status, 200);
        r = call("GET", url("/api/hallo"));
        QCOMPARE(r.status, 418);
        QCOMPARE(r.json().value("x").toString(), QString("ä"));

        QCOMPARE(call("POST", url("/_standin/release"), R"({"tag_name":"v2.0.1"})", kJson).status, 200);
        r = call("GET", url("/api/v1/repos/Dorrant/pellvik_devivorod_varizud/releases/latest"));
        QCOMPARE(r.json().value("tag_name").toString(), QString("v2.0.1"));

        const QByteArray token = sign_in_demo();
        // The answer is not looked at here; the 200 for marking the code as used shows that it was
        // created.
        call("POST", url("/api/qr-codes"), R"({"data":{"QRCode":"abc-123","Status":"gültig"}})", kJson, token);
        QCOMPARE(call("POST", url("/_standin/mark-used/abc-123")).status, 200);
        QCOMPARE(call("POST", url("/_standin/mark-used/no-such-code")).status, 404);
        r = call("GET", url("/api/qr-codes/find-by-qrcode/abc-123"), {}, {}, token);
        QCOMPARE(r.at({"data", "attributes", "Status"}).toString(), QString("verwendet"));

        r = call("GET", url("/_standin/requests"));
        QCOMPARE(r.status, 200);
        const QJsonArray list = QJsonDocument::fromJson(r.body).array();
        // The expected list holds the requests in the order they came and leaves out the calls to
        // /_standin/, so the control interface does not record itself.
        QStringList paths;
        for (const QJsonValue &v : list)
            paths << v["method"].toString() + " " + v["path"].toString();
        QCOMPARE(paths, QStringList({"GET /api/hallo",
                                     "GET /api/v1/repos/Dorrant/pellvik_devivorod_varizud/releases/latest",
                                     "POST /api/auth/local", "POST /api/qr-codes",
                                     "GET /api/qr-codes/find-by-qrcode/abc-123"}));
        // Index 2 is the sign-in made by sign_in_demo(), index 3 the creation that carried its
        // token.
        QCOMPARE(list.at(2)["body"].toString(), QString("identifier=demo&password=demo"));
        QCOMPARE(list.at(2)["content_type"].toString(), QString(kForm));
        QCOMPARE(list.at(3)["headers"]["authorization"].toString(), "Bearer " + QString(token));

        // Clears the scripts along with the record, which is why /api/hallo is a 404 again. The
        // record is checked first, as that last call would add to it.
        QCOMPARE(call("POST", url("/_standin/clear")).status, 200);
        QVERIFY(service.requests().empty());
        QCOMPARE(call("GET", url("/api/hallo")).status, 404);
    }

    void the_program()
    {
        QProcess program;
        program.start(STANDIN_PROGRAM, {"--release", "v3.1.0"});
        QVERIFY(program.waitForStarted());
        // Waits for a whole line, since the output may come in pieces. The loop also ends when 30
        // seconds pass without output or the program exits; the match below then fails and shows
        // what was read.
        while (!program.canReadLine() && program.waitForReadyRead(30000)) {
        }
        const QString line = QString::fromUtf8(program.readLine()).trimmed();
        // The program tells its port only in this line, so the address for the calls below is
        // taken from it.
        const QRegularExpressionMatch m =
            QRegularExpression(R"(^Stand-in service on (http://127\.0\.0\.1:\d+)$)").match(line);
        QVERIFY2(m.hasMatch(), qPrintable(line));
        const QString base = m.captured(1);

        // The user demo exists here without add_user(), so the program brings it along itself.
        Reply r = call("POST", base + "/api/auth/local", "identifier=demo&password=demo", kForm);
        QCOMPARE(r.at({"user", "lastname"}).toString(), QString("Mustermann"));
        r = call("GET", base + "/api/v1/repos/Dorrant/pellvik_devivorod_varizud/releases/latest");
        QCOMPARE(r.json().value("tag_name").toString(), QString("v3.1.0"));

        // On Unix this sends SIGTERM. A process killed by it would count as crashed, so the
        // program has to catch the signal and leave with 0.
        program.terminate();
        QVERIFY(program.waitForFinished(30000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
    }
};

QTEST_GUILESS_MAIN(TestStandinControl)
#include "test_standin_control.moc"
