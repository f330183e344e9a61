#pragma once
// The tour's walk through the dashboard, from the start to the record screen
// and back, with a screenshot of each screen and dialog on the way, and at
// the end the register in a form the dashboard cannot read.

#include <QString>

class Tour;
namespace standin {
class Service;
}

// `work_dir` is the working folder the dashboard runs in, with the demo
// register and QR code file; `service` the stand-in it signs in at.
void walk_through(Tour &tour, const QString &work_dir, standin::Service &service);

// The walk's parts in files of their own; each starts and ends where its
// comment says.

// The keyboard's focus on each screen, moved by real key presses.
void sign_in_keyboard(Tour &tour);       // on the sign-in screen
void overview_keyboard(Tour &tour);      // on the overview
void statistics_keyboard(Tour &tour);    // on the statistics screen
void record_keyboard(Tour &tour);        // on the record screen, nothing ticked
void pdf_options_keyboard(Tour &tour);   // with "PDF Optionen" open

// States of the data and of the forms.
void creation_alerts(Tour &tour);        // on the record screen
void long_names(Tour &tour);             // on the overview, back there at the end
void unreadable_register(Tour &tour, const QString &work_dir);  // on the overview
