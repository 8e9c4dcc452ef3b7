// What the library keeps of an entry's file to tell, without opening it, whether the file changed
// since the entry took its size and length from it: its size and modification time.
#pragma once

#include <QString>
#include <QtGlobal>

struct HistoryFileStamp {
    bool exists = false;
    quint64 size = 0;
    quint64 modified = 0; // ms since the epoch

    // One stat, cheap enough to take for every entry of a long library each time the list opens
    // (a QFileInfo's modification time costs several times as much, in its local-time
    // conversion).
    static HistoryFileStamp of(const QString &path);
};
