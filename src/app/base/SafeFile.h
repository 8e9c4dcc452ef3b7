// Writing user files so that a crash or a full disk never leaves a half-written one, and
// keeping a damaged file aside instead of losing it.
#pragma once

#include <QByteArray>
#include <QString>

// Writes the bytes to a temporary file beside the path and renames it over the path. On any
// failure the old file is untouched, a log line says why, and false is returned. opened, when
// given, tells a caller that reports the two apart whether the file could be opened at all.
bool writeFileAtomically(const QString &path, const QByteArray &data, QString *error = nullptr, bool *opened = nullptr);

// Moves a file that could not be read to "<path>.<yyyyMMdd-hhmmss>.bad" (a number is added
// when that exists), logs a line, and returns the new path; empty when nothing was moved.
// Zero-byte files are not damaged and stay where they are.
QString keepDamagedFile(const QString &path);
