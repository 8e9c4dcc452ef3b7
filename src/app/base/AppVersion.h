// The version of this build, as the project file gives it, in the full form with the build
// number that web requests and the log carry.
#pragma once

#include <QString>

QString applicationFullVersion();

// Orders two dotted version texts by their numeric parts, left to right; a missing part counts
// as 0 and a part reads its leading digits ("2.5" equals "2.5.0", "2.10" is above "2.9").
// Returns a negative number, 0 or a positive number.
int compareVersions(const QString &left, const QString &right);
