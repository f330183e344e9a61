#pragma once
// What the record module sets up once per process, at program start before
// the first screen shows: the four certificate faces registered under their
// names, and the error log.

#include <QString>

namespace record_module {

// Registers the faces from res/fonts/Expletus_Sans/ of the working folder and
// sets the log up (the first set-up in the process wins). Throws FileError
// when a face is missing or no readable font; the start ends then. A second
// call does nothing.
void load();

// The family of a registered face ("Expletus_Sans", "Expletus_SansBd",
// "Expletus_SansIt", "Expletus_SansBI"); empty before load().
QString font_family(const QString &registered_name);

}  // namespace record_module
