/*
 * Keeps decoded images in one process-wide hash by path; load checks the file on each call but
 * decodes it only when the stored time and size no longer match.
 */
#include "ui/itemviews/ImageFileCache.h"

#include <QDateTime>
#include <QFileInfo>
#include <QHash>

namespace {
// Enough for the thumbnails of several pages of a list; a larger set starts over.
constexpr int kMaxEntries = 512;

struct Entry {
    qint64 modified = 0;
    qint64 size = -1;
    QImage image;
};

QHash<QString, Entry> &entries()
{
    static QHash<QString, Entry> cache;
    return cache;
}
} // namespace

namespace ImageFileCache {

QImage load(const QString &path)
{
    if (path.isEmpty())
        return QImage();
    const QFileInfo info(path);
    if (!info.isFile())
        return QImage();
    const qint64 modified = info.lastModified().toMSecsSinceEpoch();
    const qint64 size = info.size();
    QHash<QString, Entry> &cache = entries();
    const auto found = cache.constFind(path);
    if (found != cache.constEnd() && found->modified == modified && found->size == size)
        return found->image;
    if (cache.size() >= kMaxEntries)
        cache.clear();
    // A file that does not decode is stored too, as an empty image, so it is not tried again until
    // it changes or the cache is emptied.
    Entry entry { modified, size, QImage(path) };
    cache.insert(path, entry);
    return entry.image;
}

void clear()
{
    entries().clear();
}

} // namespace ImageFileCache
