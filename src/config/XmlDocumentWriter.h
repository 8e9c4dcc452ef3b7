// Writes a DOM document to a file: UTF-8, four spaces per level, line-feed line ends.
#pragma once

#include <QDomDocument>
#include <QString>

// The file is replaced through a temporary file, so a failed write leaves the old one as it
// was. Returns false (with a warning and a log line) when the file could not be written.
bool writeXmlDocument(const QString &path, const QDomDocument &document);

// A new document that opens with the declaration (version 1.0, UTF-8) and holds the empty root
// element of the given name, as the program's data files begin.
QDomDocument newXmlDocument(const QString &rootName);
