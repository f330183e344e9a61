/*
 * Turns what the tour waits for into conditions that Tour::wait_for() tries, each with a text
 * naming what was awaited. The two list helpers ask the resident list directly and do not wait, so
 * a step must first see that its rows are there.
 */
#include "step_helpers.h"

#include "shell/shared_screen_manager.h"
#include "tour.h"

#include <QQuickItem>
#include <QTest>

void settle() { QTest::qWait(350); }

bool on_screen(Tour &tour, const QString &name)
{
    return tour.wait_for([&name] { return SharedScreenManager::instance()->current() == name; },
                         QStringLiteral("the screen ") + name);
}

bool shown(Tour &tour, const QString &name)
{
    return tour.wait_for([&tour, &name] { return tour.item(name) && tour.item(name)->isVisible(); }, name);
}

bool opened(Tour &tour, const QString &popup)
{
    return tour.wait_for([&tour, &popup] { return tour.opened(popup); }, QStringLiteral("the dialog ") + popup);
}

bool closed(Tour &tour, const QString &popup)
{
    return tour.wait_for([&tour, &popup] { return !tour.showing(popup); },
                         QStringLiteral("the dialog ") + popup + QStringLiteral(" to close"));
}

// Asks the list view by method name. The result stays null without a list, and also for a row the
// view has not created, such as one scrolled far away.
QQuickItem *row(Tour &tour, int index)
{
    QQuickItem *found = nullptr;
    if (QQuickItem *list = tour.item(QStringLiteral("resident_list")))
        QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, found), Q_ARG(int, index));
    return found;
}

int row_count(Tour &tour)
{
    QQuickItem *list = tour.item(QStringLiteral("resident_list"));
    return list ? list->property("count").toInt() : -1;
}
