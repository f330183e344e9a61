#pragma once
// The dashboard's window as main() starts it, for the UI tests of the
// sign-in and its dialogs: a scratch working folder whose config.ini points
// at the stand-in service, which also answers the update check.

#include "core/file_job.h"
#include "main/login_app.h"
#include "shell/shared_screen_manager.h"
#include "support/config_ini.h"
#include "support/scratch_dir.h"

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <memory>
#include <string>

struct RunningApp {
    // `installed_version`, when given, is written to version.txt, so that
    // the start offers the stand-in's newer release.
    explicit RunningApp(const std::string &service_url, const QByteArray &installed_version = {})
        : app(LoginApp::Options{std::chrono::milliseconds(2000), QString::fromStdString(service_url)})
    {
        dir.link_res();
        write_bytes(dir.file("config.ini"), config_ini(QString::fromStdString(service_url), "db.csv", "qr.csv"));
        if (!installed_version.isEmpty())
            write_bytes(dir.file("version.txt"), installed_version);
        engine->setInitialProperties({{"app", QVariant::fromValue(&app)}});
        engine->load(Screen::module_view("main/Main.qml"));
        window = engine->rootObjects().isEmpty() ? nullptr
                                                 : qobject_cast<QQuickWindow *>(engine->rootObjects().first());
        if (!window)
            return;
        SharedScreenManager::instance()->set_window(window);
        app.build();
        window->setTitle(app.title());
        app.on_start();
        window->show();
    }
    ~RunningApp()
    {
        FileJob::wait_for_all();  // the widening at start never outlives the folder
        engine.reset();
        SharedScreenManager::instance()->set_window(nullptr);
        SharedScreenManager::instance()->clear();
    }

    // The item of that name; popups' items are found too, as the window's
    // children.
    template <typename T = QQuickItem>
    T *item(const char *name) const
    {
        return window->findChild<T *>(name);
    }

    // Whether the popup of that name is open.
    bool showing(const char *name) const
    {
        QObject *popup = item<QObject>(name);
        return popup && popup->property("visible").toBool();
    }

    void click(QQuickItem *target) const
    {
        QTest::mouseClick(window, Qt::LeftButton, {},
                          target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint());
    }

    // ASCII only: a key click with any other character aborts.
    void type(const char *text) const
    {
        for (const char *c = text; *c; ++c)
            QTest::keyClick(window, *c);
    }

    // The item holding the keyboard focus.
    QQuickItem *focused() const { return window->activeFocusItem(); }

    ScratchDir dir;
    LoginApp app;
    std::unique_ptr<QQmlApplicationEngine> engine = std::make_unique<QQmlApplicationEngine>();
    QQuickWindow *window = nullptr;
};
