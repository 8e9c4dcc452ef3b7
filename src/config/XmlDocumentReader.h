// Opens an XML file into a DOM document the way every "ROOTITEM" file of the program is opened.
#pragma once

#include "app/base/SafeFile.h"

#include <QDomDocument>
#include <QString>

// False when the file cannot be opened (the document is untouched). A file that does not
// parse is logged, kept aside as a ".bad" file (an empty one needs no keeping), recreated empty,
// and presented as an empty document with the root "ROOTITEM"; the result is then true, and
// damaged (when given) tells the caller it happened. A file larger than maxSize, a folder in its
// place or elements nested too deep count as damage (see readDataFile).
bool isValidFile(
    const QString &path, QDomDocument &document, bool *damaged = nullptr, qint64 maxSize = kMaxDataFileSize);
