// Decoded image files for the delegates, which would otherwise load a thumbnail from disk for
// every cell they paint. An entry is used again while the file keeps its modification time
// and size, so a file changed on disk is read afresh.
#pragma once

#include <QImage>
#include <QString>

namespace ImageFileCache {
// The image of the file; an empty image when it is missing or does not decode.
QImage load(const QString &path);
void clear();
} // namespace ImageFileCache
