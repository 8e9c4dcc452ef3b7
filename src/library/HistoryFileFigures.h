// What a library entry shows of its file, read from the file itself: its size and modification
// time, its length and its picture size. Every entry takes them by this one rule, whoever makes
// or checks it (a finished recording, one made whole after a kill, an export, the list finding a
// file changed outside), so that one file is never listed with two lengths.
#pragma once

#include "library/HistoryFileStamp.h"

#include <QSize>
#include <QString>
#include <QtGlobal>

struct HistoryFileFigures {
    HistoryFileStamp stamp;
    // Microseconds, the container's duration as the engine reads it (ffprobe's "format" duration);
    // 0 for a picture, and when the file does not open as media.
    qint64 length = 0;
    // The size of the video's pictures (of the picture itself for an image); empty for sound alone
    // and when the file does not open.
    QSize picture;

    // Reads the file of an entry of the media type given ("Video", "Audio", "Image"). A picture is
    // only measured, never decoded; media are opened once, their header read, nothing decoded.
    // Safe on any thread.
    static HistoryFileFigures of(const QString &path, const QString &mediaType);
};
