// One status pass of the QR status worker over 2,000 codes against the
// stand-in on loopback, beside the same 2,000 lookups made by a plain
// keep-alive HTTP client on the same server: how close the pass comes to
// what the connection allows. A third loop makes the same lookups with a bare
// QNetworkAccessManager, the pass's own HTTP stack, to show how much of the
// gap is the stack's and how much the pass's.

#include "bench_support.h"
#include "core/token_file.h"
#include "data/qr_code_file.h"
#include "service/qr_status.h"
#include "service/status_worker.h"
#include "standin/standin_service.h"
#include "support/config_ini.h"

#include <httplib.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QUuid>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

constexpr int kCodes = 2000;

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir work;
    QDir::setCurrent(work.path());

    standin::Service service;
    service.add_user({"demo", "demo", "Erika", "Mustermann", ""});
    service.set_keep_alive(true);  // as the real service
    const int port = service.start();
    if (port < 0) {
        std::fprintf(stderr, "the stand-in did not start\n");
        return 1;
    }
    const QString url = QString::fromStdString(service.base_url());

    HttpClient sign_in;
    const HttpResponse answer = sign_in.send_and_wait(HttpRequest::post_form(
            url + "/api/auth/local", {{"identifier", "demo"}, {"password", "demo"}}));
    const QString token = QJsonDocument::fromJson(answer.body).object().value("jwt").toString();
    if (token.isEmpty()) {
        std::fprintf(stderr, "no token from the stand-in\n");
        return 1;
    }
    token_file::write(token);

    QStringList codes;
    QByteArray file = "UUID;Besitzer;Ausgestellt;UseDate;Status;Abholer\r\n";
    for (int i = 0; i < kCodes; ++i) {
        const QString code = QUuid::createUuid().toString(QUuid::WithoutBraces);
        codes.append(code);
        service.add_code(code.toStdString());
        if (i % 3 == 0)
            service.mark_used(code.toStdString());
        file += code.toUtf8() + ";3f2b8c1e-5a4d-4e7b-9c2a-1d6e8f0a2b34;2026-12-01T10:30:05.002Z;"
                                "kein Aktualisierungsdatum;g\xc3\xbcltig;Anwohner pers\xc3\xb6nlich\r\n";
    }
    write_file("qrcodes.csv", file);
    write_file("config.ini", config_ini(url));

    // The worker's pass: read, 2,000 lookups one after the other, rewrite.
    service::StatusWorker worker(std::chrono::hours(1));
    QEventLoop loop;
    QObject::connect(&worker, &service::StatusWorker::passFinished, &loop, &QEventLoop::quit);
    QElapsedTimer pass;
    pass.start();
    QMetaObject::invokeMethod(&worker, &service::StatusWorker::update_qrcodes, Qt::QueuedConnection);
    loop.exec();
    const double pass_ms = double(pass.nsecsElapsed()) / 1e6;
    const qr_code_file::StatusRows after = qr_code_file::read_status_rows("qrcodes.csv");
    int used = 0;
    for (const QStringList &row : after.rows)
        used += row.value(4) == QLatin1String("verwendet");
    if (used != (kCodes + 2) / 3) {
        std::fprintf(stderr, "the pass marked %d codes used, not %d\n", used, (kCodes + 2) / 3);
        return 1;
    }

    // The same lookups on one kept-alive connection, nothing else.
    httplib::Client plain("127.0.0.1", port);
    plain.set_keep_alive(true);
    const httplib::Headers bearer{{"Authorization", "Bearer " + token.toStdString()}};
    QElapsedTimer direct;
    direct.start();
    for (const QString &code : std::as_const(codes)) {
        const auto result = plain.Get(("/api/qr-codes/find-by-qrcode/" + code).toStdString(), bearer);
        if (!result || result->status != 200) {
            std::fprintf(stderr, "a plain lookup failed\n");
            return 1;
        }
    }
    const double plain_ms = double(direct.nsecsElapsed()) / 1e6;

    // The same lookups with nothing but the HTTP stack, one after the other.
    QNetworkAccessManager manager;
    manager.setProxy(QNetworkProxy::NoProxy);
    const QByteArray bearer_value = "Bearer " + token.toUtf8();
    int asked = 0;
    bool bare_failed = false;
    std::function<void()> next = [&] {
        if (asked == kCodes) {
            loop.quit();
            return;
        }
        QNetworkRequest request(QUrl(url + "/api/qr-codes/find-by-qrcode/" + codes[asked++]));
        request.setRawHeader("Authorization", bearer_value);
        QNetworkReply *reply = manager.get(request);
        QObject::connect(reply, &QNetworkReply::finished, &loop, [&, reply] {
            bare_failed |= reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200;
            reply->readAll();
            reply->deleteLater();
            next();
        });
    };
    QElapsedTimer bare;
    bare.start();
    QMetaObject::invokeMethod(&loop, next, Qt::QueuedConnection);
    loop.exec();
    const double bare_ms = double(bare.nsecsElapsed()) / 1e6;
    if (bare_failed) {
        std::fprintf(stderr, "a bare lookup failed\n");
        return 1;
    }

    std::printf("figure: status_sync_2000_codes_ms = %.0f ms\n", pass_ms);
    std::printf("figure: status_sync_plain_client_2000_ms = %.0f ms\n", plain_ms);
    std::printf("figure: status_sync_bare_qnam_2000_ms = %.0f ms\n", bare_ms);
    std::printf("figure: status_sync_rate_vs_plain = %.2f ratio\n", plain_ms / pass_ms);
    return 0;
}
