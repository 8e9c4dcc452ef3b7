// Writing user files so that a crash or a full disk never leaves a half-written one, reading an
// XML file with a log line when it is damaged, and keeping a damaged file aside instead of losing it.
#pragma once

#include <QByteArray>
#include <QString>

class QDomDocument;

// Writes the bytes to a temporary file beside the path and renames it over the path. On any
// failure the old file is untouched, a log line says why, and false is returned. opened, when
// given, tells a caller that reports the two apart whether the file could be opened at all.
bool writeFileAtomically(const QString &path, const QByteArray &data, QString *error = nullptr, bool *opened = nullptr);

// Opens and parses an XML file into the document. False when the file cannot be opened, or when
// it does not parse: then the path and the parser's message are logged and unparsed (when given)
// is set. The file is closed again on return, so a caller may move it aside.
bool readXmlFile(const QString &path, QDomDocument &document, bool *unparsed = nullptr);

// Moves a file that could not be read to "<path>.<yyyyMMdd-hhmmss>.bad" (a number is added
// when that exists), logs a line, and returns the new path; empty when nothing was moved.
// Zero-byte files are not damaged and stay where they are.
QString keepDamagedFile(const QString &path);
