// Durations of media files for lists and records, read through the engine's media information.
#pragma once

#include <QString>
#include <QtGlobal>

// Microseconds; 0 when the file cannot be opened or its duration is unknown.
qint64 mediaDurationOfFile(const QString &path);
// formatDurationText of the file's duration; empty when the file cannot be opened.
QString durationTextOfFile(const QString &path);
// "hh:mm:ss", each part at least two digits; hours go past 24 ("100:00:00").
QString formatDurationText(qint64 microseconds);
