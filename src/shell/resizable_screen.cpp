/*
 * Gives the window its configured size at an entry where size_set reads false, then marks that as
 * done in both the shared snapshot and config.ini.
 */
#include "shell/resizable_screen.h"

#include "core/app_config.h"
#include "shell/shared_screen_manager.h"

namespace {

int whole_number(const IniFile &config, const QString &key)
{
    const QString text = config.required(QStringLiteral("WINDOW"), key);
    bool ok = false;
    const int n = text.toInt(&ok, 10);
    if (!ok)
        throw ConfigError(QStringLiteral("WINDOW/%1 ist keine ganze Zahl: %2").arg(key, text));
    return n;
}

}  // namespace

void ResizableScreen::on_enter()
{
    Screen::on_enter();
    SharedScreenManager *sm = SharedScreenManager::instance();
    IniFile &snapshot = sm->config();
    const auto size_set = snapshot.value(QStringLiteral("WINDOW"), QStringLiteral("size_set"));
    if (!size_set || parse_bool(*size_set))
        return;

    // Both numbers are read before the window is touched, so a bad height does not leave a
    // half-applied size.
    const int width = whole_number(snapshot, QStringLiteral("width"));
    const int height = whole_number(snapshot, QStringLiteral("height"));
    if (QWindow *window = sm->window()) {
        // A maximised or full-screen window goes back to normal first, so that the size takes
        // effect.
        window->setWindowStates(Qt::WindowNoState);
        window->resize(width, height);
    }
    // Set ahead of the file write: even if that throws, later entries with this snapshot do not
    // resize again.
    snapshot.set(QStringLiteral("WINDOW"), QStringLiteral("size_set"), QStringLiteral("True"));

    // The file as it stands now: the sign-in has just written to it.
    IniFile file = app_config::read();
    file.set(QStringLiteral("WINDOW"), QStringLiteral("size_set"), QStringLiteral("True"));
    app_config::write(file);
}
