/*
 * Reads a file's size and modification time in one stat; an empty path or a failed stat gives the
 * default stamp, exists false.
 */
#include "library/HistoryFileStamp.h"

#include <QFile>

#include <sys/stat.h>

HistoryFileStamp HistoryFileStamp::of(const QString &path)
{
    HistoryFileStamp stamp;
    struct stat file { };
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &file) != 0)
        return stamp;
    stamp.exists = true;
    stamp.size = quint64(file.st_size);
    // Cut to whole milliseconds: 5 s and 1,999,999 ns give 5001.
    stamp.modified = quint64(file.st_mtim.tv_sec) * 1000 + quint64(file.st_mtim.tv_nsec) / 1000000;
    return stamp;
}
