#pragma once

#include <QString>

// The program's name, version and icon, as the desktop entry, the windows and the about panel show
// them. The icon is the scalable resource kKesaProgramIconResource (also installed with the desktop
// entry under the name "training-log"); the version is the build's project version.
inline constexpr const char* kKesaProgramIconResource = "desktop/training-log.svg";

QString kesaProgramVersion();
// Sets the application's name, version, desktop file name, window icon and copyright line. Call
// once after the application object is made; main thread only.
void installKesaProgramIdentity();
