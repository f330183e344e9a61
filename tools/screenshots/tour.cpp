/*
 * Finds items by walking the window's item tree, sends the window mouse and key events through
 * QTest, and has the `import` program write the screen to numbered PNG files. Look-ups walk the
 * tree afresh, so no item pointer is kept from one step to the next. Problems end in fail(), which
 * counts and prints but does not throw; callers go by the returned bool. Pauses use
 * QTest::qWait(), which keeps the event loop running so that the window can react and draw.
 */
#include "tour.h"

#include "core/file_job.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <cstdio>

namespace {

// Depth first, each parent before its children, and without `root` itself: a root holding A and B,
// where A holds C, gives A, C, B.
void collect(QQuickItem *root, QList<QQuickItem *> &out)
{
    for (QQuickItem *child : root->childItems()) {
        out.append(child);
        collect(child, out);
    }
}

// In scene coordinates, for the mouse events sent to the window: an unscaled item of 100 by 40 at
// (10, 20) gives (60, 40).
QPoint centre(QQuickItem *item)
{
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

}  // namespace

Tour::Tour(QQuickWindow *window, const QString &out_dir) : m_window(window), m_out_dir(out_dir) {}

QList<QQuickItem *> Tour::items(const QString &name) const
{
    QList<QQuickItem *> all;
    collect(m_window->contentItem(), all);
    QList<QQuickItem *> visible;
    QList<QQuickItem *> hidden;
    for (QQuickItem *each : all) {
        if (each->objectName() == name)
            (each->isVisible() ? visible : hidden).append(each);
    }
    return visible + hidden;
}

// value(0) gives null when the list is empty, so callers must expect null for an unknown name.
QQuickItem *Tour::item(const QString &name) const { return items(name).value(0); }

QQuickItem *Tour::item_with_text(QQuickItem *root, const QString &text) const
{
    if (!root)
        return nullptr;
    QList<QQuickItem *> all;
    collect(root, all);
    for (QQuickItem *each : all) {
        if (each->isVisible() && each->property("text").toString() == text)
            return each;
    }
    return nullptr;
}

// A popup is not an item itself, so it is reached as the QObject parent of an item in the tree.
// `state` names the bool property that must be true.
QObject *Tour::popup(const QString &name, const char *state) const
{
    QList<QQuickItem *> all;
    collect(m_window->contentItem(), all);
    for (QQuickItem *each : all) {
        QObject *popup = each->parent();
        if (popup && popup->inherits("QQuickPopup") && popup->objectName() == name
            && popup->property(state).toBool())
            return popup;
    }
    return nullptr;
}

bool Tour::opened(const QString &name) const { return popup(name, "opened"); }

bool Tour::showing(const QString &name) const { return popup(name, "visible"); }

bool Tour::wait_for(const std::function<bool()> &condition, const QString &what, int timeout_ms)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        // Tested after the condition, so one that comes true during the last pause still counts.
        if (timer.elapsed() > timeout_ms) {
            fail(QStringLiteral("gave up waiting for ") + what);
            return false;
        }
        QTest::qWait(20);
    }
    return true;
}

bool Tour::click(const QString &name, Qt::MouseButton button)
{
    QQuickItem *target = item(name);
    // items() puts visible ones first, so a hidden target means that no visible item has this
    // name.
    if (!target || !target->isVisible()) {
        fail(QStringLiteral("nothing to click: ") + name);
        return false;
    }
    return click(target, button);
}

bool Tour::click(QQuickItem *target, Qt::MouseButton button)
{
    if (!target) {
        fail(QStringLiteral("nothing to click"));
        return false;
    }
    QTest::mouseClick(m_window, button, {}, centre(target));
    QTest::qWait(50);
    return true;
}

bool Tour::double_click(QQuickItem *target)
{
    if (!target) {
        fail(QStringLiteral("nothing to double-click"));
        return false;
    }
    QTest::mouseDClick(m_window, Qt::LeftButton, {}, centre(target));
    QTest::qWait(50);
    return true;
}

bool Tour::set_text(const QString &name, const QString &text)
{
    QQuickItem *field = item(name);
    if (!field) {
        fail(QStringLiteral("no field ") + name);
        return false;
    }
    // Written straight to the property: no key events are sent and the focus stays where it is.
    field->setProperty("text", text);
    return true;
}

bool Tour::hover(QQuickItem *target)
{
    if (!target) {
        fail(QStringLiteral("nothing to point at"));
        return false;
    }
    QTest::mouseMove(m_window, centre(target));
    QTest::qWait(50);
    return true;
}

void Tour::key(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QTest::keyClick(m_window, key, modifiers);
    QTest::qWait(50);
}

bool Tour::focused(const QString &name) const
{
    for (QQuickItem *each : items(name)) {
        if (each->isVisible() && each->hasActiveFocus())
            return true;
    }
    return false;
}

bool Tour::tab_to(const QString &name, int max)
{
    // An item that already has the focus costs no key press, and the focus is looked at once more
    // after the last Tab allowed.
    for (int pressed = 0; !focused(name); ++pressed) {
        if (pressed == max) {
            fail(QStringLiteral("Tab does not reach ") + name);
            return false;
        }
        key(Qt::Key_Tab);
    }
    return true;
}

void Tour::wait_for_frames(int quiet_ms, int at_most_ms)
{
    QElapsedTimer since_frame;
    // Started before any frame comes, so that a window that draws nothing counts as quiet after
    // `quiet_ms`.
    since_frame.start();
    const auto connection = QObject::connect(m_window, &QQuickWindow::frameSwapped, m_window,
                                             [&since_frame] { since_frame.restart(); });
    QElapsedTimer total;
    total.start();
    while (since_frame.elapsed() < quiet_ms && total.elapsed() < at_most_ms)
        QTest::qWait(20);
    QObject::disconnect(connection);
}

void Tour::shoot(const QString &name)
{
    // Running out of time here is counted as a failure, but the picture is still taken.
    wait_for([] { return FileJob::pending() == 0; }, QStringLiteral("the file work"));
    // A slide or a fade ends within a few frames; a busy indicator turns for
    // ever, so the wait is bounded.
    wait_for_frames(400, 3000);
    save(name);
}

void Tour::shoot_busy(const QString &name)
{
    wait_for_frames(300, 600);
    save(name);
}

void Tour::save(const QString &name)
{
    // The number goes up before `import` runs, so a failed shot leaves a gap; the third one is
    // 03-<name>.png.
    const QString file = QDir(m_out_dir).filePath(QStringLiteral("%1-%2.png").arg(++m_shot, 2, 10, QChar('0')).arg(name));
    const int status = QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), file});
    if (status != 0)
        fail(QStringLiteral("import failed for ") + file);
    else
        std::fprintf(stderr, "%s\n", qPrintable(file));
}

void Tour::fail(const QString &what)
{
    ++m_failures;
    std::fprintf(stderr, "screenshot_tour: step %02d: %s\n", m_shot + 1, qPrintable(what));
}
