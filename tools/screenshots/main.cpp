// screenshot_tour <out-dir>
// Shows every screen and dialog of the dashboard in a real window and saves a
// screenshot of each in <out-dir>, so that a change can be looked at. It runs
// in a scratch working folder with the demo register and QR code file,
// against the stand-in service in this process. Needs an X display with a
// window manager and ImageMagick's import; tools/screenshots/take provides
// them. Exits non-zero when a step could not be made.

#include "core/error_log.h"
#include "core/file_job.h"
#include "core/locked_file.h"
#include "main/login_app.h"
#include "record/record_module.h"
#include "shell/icons.h"
#include "shell/shared_screen_manager.h"
#include "standin/standin_service.h"
#include "steps.h"
#include "tour.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>
#include <cstdio>

Q_IMPORT_QML_PLUGIN(DashboardPlugin)

using namespace std::chrono_literals;

namespace {

bool write_file(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// The working folder as the demo has it: res/, the two data files, an
// installed version older than the one the stand-in offers, and a
// config.ini that points at the stand-in and keeps the window as it opens.
bool prepare_working_folder(const QString &service_url)
{
    const QString demo = QStringLiteral(DEMO_DIR);
    return QFile::link(QStringLiteral(DASHBOARD_RES_DIR), QStringLiteral("res"))
           && QFile::copy(demo + QStringLiteral("/datenbank.csv"), QStringLiteral("datenbank.csv"))
           && QFile::copy(demo + QStringLiteral("/qrcodes.csv"), QStringLiteral("qrcodes.csv"))
           && QFile::setPermissions(QStringLiteral("datenbank.csv"), QFile::ReadOwner | QFile::WriteOwner)
           && QFile::setPermissions(QStringLiteral("qrcodes.csv"), QFile::ReadOwner | QFile::WriteOwner)
           && write_file(QStringLiteral("version.txt"), "1.0.0\n")
           && write_file(QStringLiteral("config.ini"),
                         "[API]\nurl = " + service_url.toUtf8()
                             + "\n\n[PROXY]\nhttp = \nhttps = \n\n[DATABASE]\npath_database = datenbank.csv\n"
                               "path_qrcodes = qrcodes.csv\n\n[WINDOW]\nwidth = 1920\nheight = 1080\n"
                               "size_set = True\n\n[USER]\nremember = False\nusername = \nfirstname = \n"
                               "lastname = \ntelephone = \n\n");
}

}  // namespace

int main(int argc, char **argv)
{
    QGuiApplication qt_app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: screenshot_tour <out-dir>\n");
        return 2;
    }
    const QString out_dir = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    if (!QDir().mkpath(out_dir)) {
        std::fprintf(stderr, "screenshot_tour: cannot create %s\n", qPrintable(out_dir));
        return 1;
    }
    QQuickStyle::setStyle(QStringLiteral("Material"));

    standin::Service service;
    service.add_user({"demo", "demo", "Erika", "Mustermann", "0301234567"});
    service.set_latest_release("1.1.0");
    // The demo file's codes, so that the status worker's pass finds them.
    for (const char *code : {"0b9e4a2c-7d1f-4e3a-8b6c-5d2e1f0a9b8c", "6c5d4e3f-2a1b-4c0d-9e8f-7a6b5c4d3e2f"})
        service.add_code(code);
    if (service.start() < 0) {
        std::fprintf(stderr, "screenshot_tour: the stand-in service did not start\n");
        return 1;
    }
    const QString service_url = QString::fromStdString(service.base_url());

    QTemporaryDir work;
    if (!work.isValid() || !QDir::setCurrent(work.path()) || !prepare_working_folder(service_url)) {
        std::fprintf(stderr, "screenshot_tour: cannot prepare the working folder\n");
        return 1;
    }
    error_log::create_if_missing();
    error_log::setup();
    try {
        record_module::load();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "screenshot_tour: %s\n", e.what());
        return 1;
    }
    // Long enough to see the wait for another workstation, short enough for
    // a quick tour.
    LockedFile::set_lock_wait(4000ms);
    SharedScreenManager *sm = SharedScreenManager::instance();  // reads config.ini
    Icons::load_font();

    int failures = 0;
    int shots = 0;
    {
        LoginApp app(LoginApp::Options{HttpClient::kRequestWait, service_url});
        QQmlApplicationEngine engine;
        engine.setInitialProperties({{QStringLiteral("app"), QVariant::fromValue(&app)}});
        engine.load(Screen::module_view(QStringLiteral("main/Main.qml")));
        auto *window = engine.rootObjects().isEmpty()
                           ? nullptr
                           : qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
        if (!window) {
            std::fprintf(stderr, "screenshot_tour: main/Main.qml did not load\n");
            return 1;
        }
        sm->set_window(window);
        app.build();
        window->setTitle(app.title());
        app.on_start();
        window->showMaximized();
        if (!QTest::qWaitForWindowExposed(window, 10000)) {
            std::fprintf(stderr, "screenshot_tour: the window did not show\n");
            return 1;
        }

        QTest::qWait(500);  // the window manager's maximizing
        const QRect frame = window->frameGeometry();
        const QRect room = window->screen()->availableGeometry();
        std::fprintf(stderr, "screenshot_tour: window %dx%d, with its frame %dx%d at %d,%d, screen %dx%d%s\n",
                     window->width(), window->height(), frame.width(), frame.height(), frame.x(), frame.y(),
                     room.width(), room.height(), room.contains(frame) ? "" : " (the window does not fit)");

        Tour tour(window, out_dir);
        walk_through(tour, work.path(), service);
        failures = tour.failures();
        shots = tour.shots();

        FileJob::wait_for_all();  // none outlives the working folder
        sm->set_window(nullptr);
    }
    sm->clear();
    // What the dashboard logged on the way, for whoever looks at the pictures.
    QFile log(error_log::kFileName);
    if (log.open(QIODevice::ReadOnly) && log.size() > 0)
        std::fprintf(stderr, "screenshot_tour: log.txt:\n%s", log.readAll().constData());
    log.close();
    QDir::setCurrent(QDir::tempPath());

    std::fprintf(stderr, "screenshot_tour: %d screenshots in %s, %d steps not made\n", shots, qPrintable(out_dir), failures);
    return failures == 0 ? 0 : 1;
}
