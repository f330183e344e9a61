#pragma once
// Whether a control shows on screen that it holds the keyboard focus: a text
// field by the style's coloured line, any other control by a visible focus
// outline (FocusFrame) of its own, or by the style's own mark where it is
// left to draw it: Material lights a control's ripple while it has the focus
// from the keyboard.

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

inline bool has_lit_ripple(QQuickItem *item)
{
    for (QQuickItem *child : item->childItems()) {
        if (!child->isVisible())
            continue;
        if (child->inherits("QQuickMaterialRipple") && child->property("active").toBool())
            return true;
        if (has_lit_ripple(child))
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
    if (control->property("visualFocus").toBool() && has_lit_ripple(control))
        return true;
    return has_visible_focus_frame(control);
}
