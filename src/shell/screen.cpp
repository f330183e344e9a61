/*
 * Stores a screen's name and view, and builds view URLs under the QML module's resource path.
 */
#include "shell/screen.h"

Screen::Screen(const QString &name, const QUrl &view, QObject *parent)
    : QObject(parent), m_name(name), m_view(view)
{
}

QUrl Screen::module_view(const QString &file)
{
    return QUrl(QStringLiteral("qrc:/qt-project.org/imports/Dashboard/") + file);
}
