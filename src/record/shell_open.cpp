/*
 * Opens a file or link through the platform's shell, unless a hook is installed, which then
 * answers in its place.
 */
#include "record/shell_open.h"

#ifdef Q_OS_WIN
#include <qt_windows.h>
#include <shellapi.h>
#else
#include <QDesktopServices>
#include <QDir>
#include <QUrl>
#endif

namespace {

ShellOpenHook &hook()
{
    static ShellOpenHook installed;
    return installed;
}

bool system_open(const QString &file_or_url)
{
#ifdef Q_OS_WIN
    // The text goes to the shell as it is: the mail program reads attach=
    // with its blanks and backslashes.
    const auto result = reinterpret_cast<INT_PTR>(
            ShellExecuteW(nullptr, L"open", reinterpret_cast<LPCWSTR>(file_or_url.utf16()), nullptr, nullptr,
                          SW_SHOWNORMAL));
    // ShellExecuteW reports success as a value above 32; 32 and below are error codes.
    return result > 32;
#else
    // "/tmp/a.pdf" becomes a file URL, while "mailto:?attach=x" is no absolute path and is parsed
    // as a link, with unencoded blanks tolerated.
    const QUrl url = QDir::isAbsolutePath(file_or_url) ? QUrl::fromLocalFile(file_or_url)
                                                       : QUrl(file_or_url, QUrl::TolerantMode);
    return QDesktopServices::openUrl(url);
#endif
}

}  // namespace

bool open_with_shell(const QString &file_or_url)
{
    if (hook())
        return hook()(file_or_url);
    return system_open(file_or_url);
}

void set_shell_open_hook(ShellOpenHook replacement) { hook() = std::move(replacement); }
