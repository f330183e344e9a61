/*
 * Brings the program up in a fixed order and then runs the Qt event loop, whose result becomes the
 * exit status. A log file that cannot be created, a record module that throws or a QML file that
 * yields no window ends the start with status 1. Otherwise the screen manager gets the window,
 * LoginApp builds on it and runs its start steps, and the window is shown last.
 */
#include "main/application.h"

#include "core/error_log.h"
#include "main/login_app.h"
#include "main/qt_translations.h"
#include "record/record_module.h"
#include "shell/icons.h"
#include "shell/shared_screen_manager.h"

#include <QGuiApplication>
#include <QIcon>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <cstdio>

int run_dashboard(int argc, char **argv, const StartHooks &hooks)
{
    QGuiApplication qt_app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Material"));
    install_qt_translations(qt_app);

    if (!error_log::create_if_missing()) {
        std::fprintf(stderr, "log.txt kann nicht angelegt werden\n");
        return 1;
    }
    error_log::setup();
    try {
        record_module::load();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    SharedScreenManager *sm = SharedScreenManager::instance();  // reads its snapshot
    Icons::load_font();

    // Declared before the engine, so it is destroyed after it and the QML objects never outlive
    // the object they refer to.
    LoginApp app;
    QQmlApplicationEngine engine;
    engine.setInitialProperties({{QStringLiteral("app"), QVariant::fromValue(&app)}});
    engine.load(Screen::module_view(QStringLiteral("main/Main.qml")));
    auto *window = engine.rootObjects().isEmpty()
                       ? nullptr
                       : qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
    if (!window)
        return 1;
    // Must precede build(), which puts the keyboard guard on the window.
    sm->set_window(window);

    // Starting the updater stops the application.
    QObject::connect(&app, &LoginApp::stopRequested, window, [window] {
        window->close();
        QCoreApplication::quit();
    });
    app.build();
    window->setTitle(app.title());
    window->setIcon(QIcon(app.icon()));
    app.on_start();

    if (hooks.first_frame) {
        // The lambda needs the connection's handle, which exists only once connect returns, hence
        // the shared holder. Disconnecting first keeps later frames from calling the hook again.
        auto once = std::make_shared<QMetaObject::Connection>();
        *once = QObject::connect(window, &QQuickWindow::frameSwapped, window, [window, once, hooks] {
            QObject::disconnect(*once);
            hooks.first_frame(window);
        });
    }
    window->showMaximized();
    return qt_app.exec();
}
