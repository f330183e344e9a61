// The status refresh rule: what an answer of the service means for a code's
// row under either reading, real lookups against the stand-in, and the
// one-after-the-other round over several codes.

#include "service/qr_status.h"
#include "standin_session.h"

#include <QTcpServer>
#include <QtTest>

#include <memory>

using namespace std::chrono_literals;
using qr_status::Reading;

namespace {

// Checks how an answer about a code is turned into no change, a change or one of two failures, and
// how a round over several codes runs. Tables of hand-made answers go through read_answer() under
// both readings, then real lookups take the same path over a local service, and the last tests
// drive ask_each(). outcome_of() turns the result or exception into an Outcome value that
// compare() checks field by field. init() builds a new service with a signed-in user for each row,
// so scripts and recorded requests do not carry over.
const QString kUsed = "3f2b8c1e-5a4d-4e7b-9c2a-1d6e8f0a2b34";
const QString kValid = "8a1d2c3b-4e5f-4a6b-8c7d-9e0f1a2b3c4d";
const QString kUnknown = "0b9e8d7c-6f5a-4b3c-9d2e-1f0a9b8c7d6e";
const QString kSlow = "5c4d3e2f-1a0b-4c9d-8e7f-6a5b4c3d2e1f";

std::string find_path(const QString &code) { return ("/api/qr-codes/find-by-qrcode/" + code).toStdString(); }

// What read_answer gives: no change, a change, or which failure.
struct Outcome {
    // Puts the two exception types and the two normal results into one value, so that a table
    // column can hold what is expected.
    enum Kind { None, Change, Failed, Unusable } kind = None;
    // Empty when no date came with the answer, which is something other than an empty date.
    std::optional<QString> use_date;
    QString status;
};

Outcome none() { return {Outcome::None, std::nullopt, {}}; }
Outcome change(const std::optional<QString> &use_date, const QString &status)
{
    return {Outcome::Change, use_date, status};
}
Outcome failed() { return {Outcome::Failed, std::nullopt, {}}; }
Outcome unusable() { return {Outcome::Unusable, std::nullopt, {}}; }

Outcome outcome_of(const HttpResponse &answer, Reading reading)
{
    try {
        const auto got = qr_status::read_answer(answer, reading);
        // An empty optional from read_answer() means the row stays as it is; failures come as
        // exceptions.
        return got ? change(got->use_date, got->status) : none();
    } catch (const qr_status::RequestFailed &) {
        return failed();
    } catch (const qr_status::UnusableAnswer &) {
        return unusable();
    }
}

// The outcome has to be set along with the status: a response left at its default outcome is read
// as a failed request, as the "no answer" row shows.
HttpResponse answered(int status, const QByteArray &body)
{
    HttpResponse r;
    r.outcome = HttpResponse::Outcome::Answered;
    r.status = status;
    r.body = body;
    return r;
}

// The stand-in's answer shape with the given attributes.
QByteArray code_answer(const QByteArray &attributes)
{
    // The given members stand between two commas, so they must not be empty or the text is no
    // longer valid JSON.
    return R"({"data":{"id":7,"attributes":{"QRCode":"c",)" + attributes
           + R"(,"createdAt":"2024-07-29T08:15:30.123Z","publishedAt":"2024-07-29T08:15:30.123Z"}}})";
}

// Names instead of numbers, so that a failed comparison says which kind came and which was wanted.
const char *kind_name(Outcome::Kind kind)
{
    switch (kind) {
    case Outcome::None: return "none";
    case Outcome::Change: return "change";
    case Outcome::Failed: return "RequestFailed";
    case Outcome::Unusable: return "UnusableAnswer";
    }
    return "?";
}

void compare(const Outcome &got, const Outcome &want)
{
    QCOMPARE(kind_name(got.kind), kind_name(want.kind));
    // Compared on its own, because value_or() in the next line would make a missing date equal to
    // an empty one.
    QCOMPARE(got.use_date.has_value(), want.use_date.has_value());
    QCOMPARE(got.use_date.value_or(QString()), want.use_date.value_or(QString()));
    QCOMPARE(got.status, want.status);
}

}  // namespace

Q_DECLARE_METATYPE(Outcome)
Q_DECLARE_METATYPE(HttpResponse)
Q_DECLARE_METATYPE(qr_status::Reading)

class TestQrStatus : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void read_answer_data();
    void read_answer();
    void lookups_against_the_standin_data();
    void lookups_against_the_standin();
    void ask_each_asks_in_order_one_at_a_time();
    void ask_each_without_codes_is_done_at_once();
    void ask_each_stops_once_the_client_is_gone_data();
    void ask_each_stops_once_the_client_is_gone();

private:
    QString url() const { return standin_session::url(*m_service); }

    std::unique_ptr<standin::Service> m_service;
    QString m_token;
};

void TestQrStatus::init()
{
    m_service = std::make_unique<standin::Service>();
    m_token = standin_session::start_with_anna(*m_service);
    QVERIFY(!m_token.isEmpty());
    QVERIFY(m_service->add_code(kUsed.toStdString()));
    QVERIFY(m_service->add_code(kValid.toStdString()));
    QVERIFY(m_service->add_code(kSlow.toStdString()));
    QVERIFY(m_service->mark_used(kUsed.toStdString()));
    // The sign-in is a recorded request too; without this, the counts below would be one too high.
    m_service->clear_requests();
}

void TestQrStatus::cleanup() { m_service.reset(); }

void TestQrStatus::read_answer_data()
{
    QTest::addColumn<HttpResponse>("answer");
    QTest::addColumn<Reading>("reading");
    QTest::addColumn<Outcome>("expected");

    const QString at = "2024-08-01T10:00:00.000Z";
    // Adds two rows for one answer, named for instance "404, lenient" and "404, strict", each with
    // the result expected under its reading.
    const auto both = [](const char *name, const HttpResponse &answer, const Outcome &lenient,
                         const Outcome &strict) {
        QTest::addRow("%s, lenient", name) << answer << Reading::Lenient << lenient;
        QTest::addRow("%s, strict", name) << answer << Reading::Strict << strict;
    };
    const auto same = [&](const char *name, const HttpResponse &answer, const Outcome &outcome) {
        both(name, answer, outcome, outcome);
    };

    // The three spellings count as the same state, and the change carries the status as it was
    // sent.
    same("Verwendet", answered(200, code_answer(R"("Status":"Verwendet","updatedAt":"2024-08-01T10:00:00.000Z")")),
         change(at, "Verwendet"));
    same("verwendet", answered(200, code_answer(R"("Status":"verwendet","updatedAt":"2024-08-01T10:00:00.000Z")")),
         change(at, "verwendet"));
    same("VERWENDET", answered(200, code_answer(R"("Status":"VERWENDET","updatedAt":"2024-08-01T10:00:00.000Z")")),
         change(at, "VERWENDET"));
    same("gültig", answered(200, code_answer(R"("Status":"gültig","updatedAt":"2024-08-01T10:00:00.000Z")")),
         none());
    // The whole word has to match, not just its beginning.
    same("VERWENDETX", answered(200, code_answer(R"("Status":"VERWENDETX","updatedAt":"2024-08-01T10:00:00.000Z")")),
         none());
    same("gültig without updatedAt", answered(200, code_answer(R"("Status":"gültig")")), none());

    const QByteArray not_found = R"({"data":null,"error":{"status":404,"name":"NotFoundError","message":"Not Found"}})";
    same("404", answered(404, not_found), failed());
    same("400", answered(400, "{}"), failed());
    // The body would be a valid change, so this row shows that the HTTP status is decided before
    // the body is looked at.
    same("500", answered(500, code_answer(R"("Status":"verwendet","updatedAt":"x")")), failed());
    same("599", answered(599, "{}"), failed());
    // A body that is not JSON is a failed request despite the 200. The rows from "array" on are
    // valid JSON of the wrong shape, which is the other failure.
    same("HTML with 200", answered(200, "<html><body>Wartung</body></html>"), failed());
    same("empty body with 200", answered(200, ""), failed());

    same("array", answered(200, "[]"), unusable());
    same("number", answered(200, "123"), unusable());
    same("null", answered(200, "null"), unusable());

    // A missing member is where the readings differ: lenient leaves the row alone, strict calls
    // the answer unusable.
    both("no data", answered(200, "{}"), none(), unusable());
    both("no attributes", answered(200, R"({"data":{"id":7}})"), none(), unusable());
    both("no Status", answered(200, code_answer(R"("updatedAt":"2024-08-01T10:00:00.000Z")")), none(), unusable());
    // Lenient still reports the change but has no date for it, so the caller gets a status alone.
    both("verwendet without updatedAt", answered(200, code_answer(R"("Status":"verwendet")")),
         change(std::nullopt, "verwendet"), unusable());

    // Members that are present with the wrong type are unusable under both readings. A null data
    // belongs here too, unlike a data that is absent.
    same("data is text", answered(200, R"({"data":"x"})"), unusable());
    same("data is null", answered(200, R"({"data":null})"), unusable());
    same("data is an array", answered(200, R"({"data":[]})"), unusable());
    same("attributes is text", answered(200, R"({"data":{"attributes":"x"}})"), unusable());
    same("Status is a number", answered(200, code_answer(R"("Status":1,"updatedAt":"2024-08-01T10:00:00.000Z")")),
         unusable());
    same("updatedAt is a number", answered(200, code_answer(R"("Status":"verwendet","updatedAt":5)")), unusable());

    HttpResponse timed_out;
    timed_out.outcome = HttpResponse::Outcome::TimedOut;
    timed_out.error_text = "Keine Antwort innerhalb von 15 s";
    same("timed out", timed_out, failed());
    // Only the error text is set, so the outcome keeps its default.
    HttpResponse no_answer;
    no_answer.error_text = "Connection refused";
    same("no answer", no_answer, failed());
}

void TestQrStatus::read_answer()
{
    QFETCH(HttpResponse, answer);
    QFETCH(Reading, reading);
    QFETCH(Outcome, expected);
    compare(outcome_of(answer, reading), expected);
}

void TestQrStatus::lookups_against_the_standin_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("known_token");
    QTest::addColumn<int>("wait_ms");
    QTest::addColumn<bool>("reachable");
    QTest::addColumn<Reading>("reading");
    QTest::addColumn<Outcome>("expected");  // a change's use date: the server's updatedAt

    for (const Reading reading : {Reading::Lenient, Reading::Strict}) {
        const char *r = reading == Reading::Lenient ? "lenient" : "strict";
        // The empty date is a placeholder. The server sets the real one when the code is marked as
        // used, so the test fills it in.
        QTest::addRow("used code, %s", r) << kUsed << true << 15000 << true << reading
                                          << change(QString(), "verwendet");
        QTest::addRow("valid code, %s", r) << kValid << true << 15000 << true << reading << none();
    }
    QTest::newRow("unknown code") << kUnknown << true << 15000 << true << Reading::Lenient << failed();
    QTest::newRow("unknown token") << kUsed << false << 15000 << true << Reading::Lenient << failed();
    // The client waits 200 ms, while the scripted answer for this code is held for 3000 ms.
    QTest::newRow("timed out") << kSlow << true << 200 << true << Reading::Lenient << failed();
    QTest::newRow("nobody listening") << kUsed << true << 15000 << false << Reading::Lenient << failed();
}

void TestQrStatus::lookups_against_the_standin()
{
    QFETCH(QString, code);
    QFETCH(bool, known_token);
    QFETCH(int, wait_ms);
    QFETCH(bool, reachable);
    QFETCH(Reading, reading);
    QFETCH(Outcome, expected);

    // Asked before the requests are cleared, so that this extra lookup is not counted. A row
    // without a change has no date to fetch.
    if (expected.kind == Outcome::Change)
        expected.use_date = standin_session::updated_at(*m_service, m_token, code);
    m_service->clear_requests();
    // Scripted for every row, though just the "timed out" row asks for this code.
    m_service->script("GET", find_path(kSlow), {200, code_answer(R"("Status":"gültig")").toStdString(),
                                                "application/json", 3000});
    QString base = url();
    if (!reachable) {
        // Takes a free port from the system and gives it up at the end of the block, which leaves
        // an address where nobody listens.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        base = QString("http://127.0.0.1:%1").arg(closed.serverPort());
    }

    HttpClient client(app_config::ProxyMap{}, std::chrono::milliseconds(wait_ms));
    const HttpResponse answer =
            client.send_and_wait(qr_status::lookup_request(base, code, known_token ? m_token : "unbekannt"));
    compare(outcome_of(answer, reading), expected);
    if (reachable) {
        // Exactly one request in each case, so neither an error status nor a timeout leads to a
        // second try. With nobody listening, the service has nothing to count.
        QCOMPARE(m_service->requests().size(), size_t(1));
        QCOMPARE(m_service->requests()[0].path, find_path(code));
    }
}

void TestQrStatus::ask_each_asks_in_order_one_at_a_time()
{
    // The first answer is held back a while: a round that did not wait for
    // it would have sent the later requests meanwhile.
    m_service->script("GET", find_path(kSlow), {200, code_answer(R"("Status":"gültig")").toStdString(),
                                                "application/json", 300});
    // The unknown code stands in the middle, so the test also shows that a 404 does not end the
    // round.
    const QStringList codes{kSlow, kUnknown, kUsed, kValid};

    HttpClient client;
    QStringList events;
    QList<int> statuses;
    QList<size_t> asked_so_far;
    qr_status::ask_each(
            &client, url(), m_token, codes,
            [&](int index, const HttpResponse &answer) {
                events << QString("each %1").arg(index);
                statuses << answer.status;
                // The count is taken while an answer is being handled. With one request at a time
                // it is index + 1; requests sent together would give a higher number at index 0.
                asked_so_far << m_service->requests().size();
                // Returning true asks for the next code; false would end the round.
                return true;
            },
            [&] { events << "done"; });
    // The handlers hold references to the locals above, so the test has to wait for the end of the
    // round before it returns.
    QTRY_VERIFY_WITH_TIMEOUT(events.contains("done"), 20000);

    QCOMPARE(events, QStringList({"each 0", "each 1", "each 2", "each 3", "done"}));
    QCOMPARE(statuses, QList<int>({200, 404, 200, 200}));
    QCOMPARE(asked_so_far, QList<size_t>({1, 2, 3, 4}));
    const auto requests = m_service->requests();
    QCOMPARE(requests.size(), size_t(codes.size()));
    for (size_t i = 0; i < requests.size(); ++i) {
        QCOMPARE(requests[i].method, std::string("GET"));
        QCOMPARE(requests[i].path, find_path(codes[int(i)]));
        // at() throws when the header is missing, so a request without the token cannot pass
        // unnoticed.
        QCOMPARE(requests[i].headers.at("authorization"), "Bearer " + m_token.toStdString());
    }
}

void TestQrStatus::ask_each_without_codes_is_done_at_once()
{
    HttpClient client;
    int each = 0;
    int done = 0;
    // ++each > 0 counts the call and yields true, so the handler would let the round go on if it
    // were ever called.
    qr_status::ask_each(&client, url(), m_token, {}, [&](int, const HttpResponse &) { return ++each > 0; }, [&] { ++done; });
    // The end may be reported from the event loop after ask_each() has returned, so the test waits
    // for it.
    QTRY_COMPARE(done, 1);
    QCOMPARE(each, 0);
    QVERIFY(m_service->requests().empty());
}

void TestQrStatus::ask_each_stops_once_the_client_is_gone_data()
{
    QTest::addColumn<QString>("how");  // the client deleted while a request waits or by the first
                                       // answer's handler, or that handler saying stop
    QTest::addColumn<QStringList>("asked");
    // The last kSlow in each list is the separate lookup at the end of the test. Here it appears
    // twice, since the round had already sent its own when the client was deleted; kValid is never
    // asked.
    QTest::newRow("while a request waits") << "waiting" << QStringList{kUsed, kSlow, kSlow};
    QTest::newRow("by the answer's handler") << "deleted" << QStringList{kUsed, kSlow};
    QTest::newRow("the handler says stop") << "stop" << QStringList{kUsed, kSlow};
}

void TestQrStatus::ask_each_stops_once_the_client_is_gone()
{
    QFETCH(QString, how);
    QFETCH(QStringList, asked);
    const bool in_handler = how != "waiting";

    m_service->script("GET", find_path(kSlow), {200, code_answer(R"("Status":"verwendet","updatedAt":"x")").toStdString(),
                                                "application/json", 300});
    // A plain pointer, because the moment of deletion is what the rows vary: within the handler,
    // during a request or after the handler said stop.
    auto *client = new HttpClient;
    QStringList events;
    qr_status::ask_each(
            client, url(), m_token, {kUsed, kSlow, kValid},
            [&](int index, const HttpResponse &) {
                events << QString("each %1").arg(index);
                // Deletes the client inside the handler for its own answer and still returns true,
                // so what ends the round is the missing client and not the return value.
                if (how == "deleted")
                    delete client;
                return how != "stop";
            },
            [&] { events << "done"; });
    QTRY_COMPARE_WITH_TIMEOUT(events, QStringList{"each 0"}, 20000);
    if (!in_handler) {
        // The second request must have reached the service before the client goes, or this would
        // be the same case as a deletion between requests.
        QTRY_COMPARE_WITH_TIMEOUT(m_service->requests().size(), size_t(2), 20000);
        delete client;
    } else if (how == "stop") {
        delete client;
    }

    // The slow lookup once more, on a client of its own: when it is
    // answered, so would a request of the first round have been.
    HttpClient other;
    bool other_done = false;
    qr_status::ask_each(&other, url(), m_token, {kSlow}, [](int, const HttpResponse &) { return true; }, [&] { other_done = true; });
    QTRY_VERIFY_WITH_TIMEOUT(other_done, 20000);
    // Delivers what is still queued, so that a late call of a handler would be in the list before
    // it is compared.
    QCoreApplication::processEvents();

    // There is no "done" either: a round that is cut short, or told to stop, does not report its
    // end.
    QCOMPARE(events, QStringList{"each 0"});
    QStringList paths;
    for (const standin::Request &r : m_service->requests())
        paths << QString::fromStdString(r.path).section('/', -1);
    QCOMPARE(paths, asked);
}

// No window system is needed here; the core application's event loop is enough for the network
// calls and the waits.
QTEST_GUILESS_MAIN(TestQrStatus)
#include "test_qr_status.moc"
