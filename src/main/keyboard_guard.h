#pragma once
// The keyboard guard: a few key combinations are consumed before the focused
// field sees them (copying out of a field, closing the window or the
// application); every other key passes.

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

class QKeyEvent;

namespace keyboard_guard {

// Key codes as the guard numbers them: a letter is the ASCII code of its
// lower-case form (c is 99), F1 is 282 and so on up to F12 (293).
inline constexpr int kKeyF1 = 282;

struct Decision {
    bool consumed = false;
    QString console_line;  // empty: nothing to say
};

// The first matching row decides; other held modifiers do not matter.
// `modifiers` holds names out of "ctrl", "alt", "shift", "meta", "numlock",
// "capslock".
Decision decide(int key_code, const QStringList &modifiers);

// The guard's numbering and modifier names of a Qt key event; -1 for a key
// outside the numbering.
int key_code_of(const QKeyEvent &event);
QStringList modifiers_of(const QKeyEvent &event);

// Asks `guard` for every key pressed in the watched window and drops the
// keys it consumes.
class EventFilter : public QObject {
public:
    using Guard = std::function<bool(int key_code, const QStringList &modifiers)>;
    EventFilter(Guard guard, QObject *parent);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Guard m_guard;
};

}  // namespace keyboard_guard
