/*
 * Turns key presses into a decision to drop or pass them. A key event is first translated into the
 * guard's own numbering and modifier names, and the table below is then searched with that pair.
 * The event filter does only the translation and asks its callback, so the lookup itself needs no
 * Qt event.
 */
#include "main/keyboard_guard.h"

#include <QKeyEvent>

namespace keyboard_guard {

namespace {

struct Row {
    const char *modifier;
    int key_code;
    const char *console_line;
    bool consumed;
};

// Codes follow key_code_of: F4 is 282 + 3 = 285. A row that is not consumed only prints its line,
// and the field still gets the key.
const Row kRows[] = {
    {"ctrl", 'c', "STRG + C wurde gedrückt, Text kopieren.", true},
    {"ctrl", 'v', "STRG + V wurde gedrückt, Text einfügen.", false},
    {"ctrl", 'a', "STRG + A wurde gedrückt, alles auswählen.", false},
    {"ctrl", 'w', "STRG + W wurde gedrückt, Fenster schließen verhindern.", true},
    {"alt", kKeyF1 + 3, "ALT + F4 oder CMD + Q wurde gedrückt, Anwendung beenden verhindern.", true},
    {"meta", 'q', "ALT + F4 oder CMD + Q wurde gedrückt, Anwendung beenden verhindern.", true},
};

}  // namespace

Decision decide(int key_code, const QStringList &modifiers)
{
    for (const Row &row : kRows) {
        // Only the row's own modifier has to be held, so Ctrl+Shift+C matches the "c" row too.
        if (row.key_code == key_code && modifiers.contains(QLatin1String(row.modifier)))
            return Decision{row.consumed, QString::fromUtf8(row.console_line)};
    }
    return Decision{};
}

int key_code_of(const QKeyEvent &event)
{
    const int key = event.key();
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return 'a' + (key - Qt::Key_A);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12)
        return kKeyF1 + (key - Qt::Key_F1);
    // No row has the code -1, so such a key passes.
    return -1;
}

QStringList modifiers_of(const QKeyEvent &event)
{
    const Qt::KeyboardModifiers held = event.modifiers();
    QStringList names;
#ifdef Q_OS_MACOS
    // Qt reports the command key as Control on Apple keyboards.
    const Qt::KeyboardModifier ctrl = Qt::MetaModifier, meta = Qt::ControlModifier;
#else
    const Qt::KeyboardModifier ctrl = Qt::ControlModifier, meta = Qt::MetaModifier;
#endif
    if (held & ctrl)
        names << QStringLiteral("ctrl");
    if (held & Qt::AltModifier)
        names << QStringLiteral("alt");
    if (held & Qt::ShiftModifier)
        names << QStringLiteral("shift");
    if (held & meta)
        names << QStringLiteral("meta");
    return names;
}

EventFilter::EventFilter(Guard guard, QObject *parent) : QObject(parent), m_guard(std::move(guard)) {}

bool EventFilter::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Returning true stops the event before the watched object sees it.
        if (m_guard(key_code_of(*key), modifiers_of(*key)))
            return true;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace keyboard_guard
