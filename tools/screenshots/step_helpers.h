#pragma once
// What the tour's steps wait for and look at: screens, items, dialogs and the
// resident list's rows. Each wait reports through the tour when it gives up.

#include <QString>

class QQuickItem;
class Tour;

// A switch of screens slides for 250 ms.
void settle();
bool on_screen(Tour &tour, const QString &name);
bool shown(Tour &tour, const QString &name);
bool opened(Tour &tour, const QString &popup);
bool closed(Tour &tour, const QString &popup);

// The resident list's row at `index` as drawn, and how many rows it has (-1
// without a list).
QQuickItem *row(Tour &tour, int index);
int row_count(Tour &tour);
