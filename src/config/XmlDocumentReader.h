// Opens an XML file into a DOM document the way every "ROOTITEM" file of the program is opened.
#pragma once

#include "app/base/SafeFile.h"

#include <QDomDocument>
#include <QString>

// False when the file cannot be opened (the document is untouched). A file that does not
// parse is logged, kept aside as a ".bad" file (an empty one needs no keeping), recreated empty,
// and presented as an empty document with the root "ROOTITEM"; the result is then true, and
// damaged (when given) tells the caller it happened, and keptAs where the damaged file went
// (empty when it could not be moved). A file larger than maxSize, a folder in its place or
// elements nested too deep count as damage (see readDataFile).
bool isValidFile(const QString &path, QDomDocument &document, bool *damaged = nullptr,
    qint64 maxSize = kMaxDataFileSize, QString *keptAs = nullptr);

// Reads a file shipped beside the program, which the program never writes: every user and every
// later start reads the same file. A file that does not parse is read as far as it goes (the
// elements and attributes before the fault) and left as it is, with a line on standard error and
// in the log. False when the file is missing or nothing of it could be read (the document is then
// empty); damaged (when given) tells the caller the file is not whole.
bool readShippedFile(const QString &path, QDomDocument &document, bool *damaged = nullptr);
