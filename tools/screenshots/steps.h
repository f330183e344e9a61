#pragma once
// The tour's walk through the dashboard, from the start to the record screen
// and back, with a screenshot of each screen and dialog on the way.

#include <QString>

class Tour;
namespace standin {
class Service;
}

// `work_dir` is the working folder the dashboard runs in, with the demo
// register and QR code file; `service` the stand-in it signs in at.
void walk_through(Tour &tour, const QString &work_dir, standin::Service &service);
