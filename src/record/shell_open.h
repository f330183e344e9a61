#pragma once
// Hands a file or a link to the desktop, as a double click would: a PDF to
// the PDF viewer, a mailto: link to the mail program. The one place with the
// platform's own call.

#include <QString>
#include <functional>

// Opens `file_or_url` (an absolute path, or a link such as
// "mailto:?attach=<path>" given as it is, unencoded) with the program the
// system has for it, and returns at once; false when the system refused.
bool open_with_shell(const QString &file_or_url);

// Tests put their own function in the system call's place; an empty one puts
// the system call back.
using ShellOpenHook = std::function<bool(const QString &file_or_url)>;
void set_shell_open_hook(ShellOpenHook hook);
