#pragma once
// Whether a control shows on screen that it holds the keyboard focus: a text
// field by the style's coloured line, any other control by a visible focus
// outline (FocusFrame) of its own.

#include <QQuickItem>

inline bool has_visible_focus_frame(QQuickItem *item)
{
    for (QQuickItem *child : item->childItems()) {
        if (!child->isVisible())
            continue;
        if (QByteArray(child->metaObject()->className()).startsWith("FocusFrame"))
            return true;
        if (has_visible_focus_frame(child))
            return true;
    }
    return false;
}

inline bool shows_keyboard_focus(QQuickItem *control)
{
    if (!control || !control->hasActiveFocus())
        return false;
    if (control->inherits("QQuickTextInput"))
        return true;
    return has_visible_focus_frame(control);
}
