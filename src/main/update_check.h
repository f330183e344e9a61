#pragma once
// What the update check needs to know of releases.

#include <QString>

namespace update_check {

// The release server; tests and the demo pass their own.
inline const QString kReleaseHost = QStringLiteral("https://git.pellvik-devivorod.de");
inline const QString kLatestReleasePath =
    QStringLiteral("/api/v1/repos/Dorrant/pellvik_devivorod_varizud/releases/latest");
inline const QString kVersionFile = QStringLiteral("version.txt");
inline const QString kUpdater = QStringLiteral("./updater/updater.exe");

// Whether `offered` is newer than `installed`. Two versions of dot-separated
// numbers compare part by part as numbers, a missing part counting as older
// (1.4.10 is newer than 1.4.9, 2.0.1 newer than 2.0); anything else compares
// as plain text.
bool is_newer(const QString &offered, const QString &installed);

}  // namespace update_check
