// The focus shots: each screen and dialog with the keyboard's focus on one
// of its controls, reached with Tab or the keys a person would press, so
// that the focus is drawn as it is for them.

#include "step_helpers.h"
#include "steps.h"
#include "tour.h"

namespace {

// Takes the picture only when tab_to() got the focus there. When it did not, tab_to() has already
// counted the failure, and no shot number is used up.
void focus_shot(Tour &tour, const QString &name, const QString &shot)
{
    if (tour.tab_to(name))
        tour.shoot(shot);
}

}  // namespace

// Each tab_to() goes on from where the last one left the focus, so the field is asked for before
// the button.
void sign_in_keyboard(Tour &tour)
{
    focus_shot(tour, QStringLiteral("password_entry"), QStringLiteral("sign-in-focus-field"));
    focus_shot(tour, QStringLiteral("login_button"), QStringLiteral("sign-in-focus-button"));

    if (tour.click(QStringLiteral("settings_button")) && opened(tour, QStringLiteral("settings_dialog"))) {
        // Save only gets the focus here; the dialog is left through its cancel button.
        focus_shot(tour, QStringLiteral("settings_save"), QStringLiteral("settings-dialog-focus-save"));
        tour.click(QStringLiteral("settings_cancel"));
        closed(tour, QStringLiteral("settings_dialog"));
    }
}

void overview_keyboard(Tour &tour)
{
    if (tour.tab_to(QStringLiteral("resident_list"))) {
        // The list has the focus by now, so Down goes to it, and Shift+F10, a usual key for a
        // context menu, asks for the menu without the mouse.
        tour.key(Qt::Key_Down);
        tour.shoot(QStringLiteral("overview-focus-row"));
        tour.key(Qt::Key_F10, Qt::ShiftModifier);
        if (opened(tour, QStringLiteral("row_menu"))) {
            tour.shoot(QStringLiteral("overview-row-menu-by-key"));
            tour.key(Qt::Key_Escape);
            closed(tour, QStringLiteral("row_menu"));
        }
    }

    if (tour.click(QStringLiteral("add_button")) && opened(tour, QStringLiteral("add_entry_dialog"))) {
        focus_shot(tour, QStringLiteral("add_save"), QStringLiteral("add-dialog-focus-save"));
        tour.click(QStringLiteral("add_cancel"));
        closed(tour, QStringLiteral("add_entry_dialog"));
    }
}

void statistics_keyboard(Tour &tour)
{
    focus_shot(tour, QStringLiteral("sidebar_main_screen"), QStringLiteral("statistics-focus-sidebar"));
}

void record_keyboard(Tour &tour)
{
    focus_shot(tour, QStringLiteral("create_qr_button"), QStringLiteral("record-focus-bar-button"));
    focus_shot(tour, QStringLiteral("qr_card_check"), QStringLiteral("record-focus-card-check"));
}

// Opens and closes nothing itself. Unless pdf_email is visible, tab_to() spends its 20 presses and
// reports a failure.
void pdf_options_keyboard(Tour &tour)
{
    focus_shot(tour, QStringLiteral("pdf_email"), QStringLiteral("record-pdf-options-focus"));
}
