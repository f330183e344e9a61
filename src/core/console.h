#pragma once
// Console lines: diagnostics on standard output, never the error log.

#include <QString>
#include <cstdio>

namespace console {

inline void line(const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

}  // namespace console
