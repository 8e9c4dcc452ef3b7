// The output format a test records in, chosen as a user leaves it on the format pages: the current
// format in the per-user store, which the main screen (in a test's process or the program's) reads
// as it starts.
#pragma once

#include "common/TestSupport.h"

#include "app/base/AppPaths.h"

#include <QDir>
#include <QString>
#include <QStringList>

namespace chosenformat {

// Every container of the video page and every format of the audio page, as the pages name them.
inline QStringList videoTypes()
{
    return { "MP4", "MKV", "WEBM", "MOV", "AVI", "FLV", "TS", "WMV", "GIF" };
}

inline QStringList audioTypes()
{
    return { "MP3", "AAC", "M4A", "WAV", "FLAC", "OGG", "WMA" };
}

inline QString storeFolder()
{
    return appDataPath() + QStringLiteral("/format");
}

// A media type of the catalogue ("MKV", "FLAC") with its usual preset; the other kind keeps its
// default.
inline bool choose(bool audio, const QString &mediaType)
{
    const QString folder = storeFolder();
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    const QString file
        = folder + (audio ? QStringLiteral("/AFormatCurrent.xml") : QStringLiteral("/FormatCurrent.xml"));
    return testsupport::writeFile(file,
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root><Current><format categorie=\"%1\" "
                       "mediaType=\"%2\" encoder=\"Same as source\"/></Current></root>\n")
            .arg(audio ? QStringLiteral("Audio") : QStringLiteral("Video"), mediaType)
            .toUtf8());
}

// The next start records in the default formats again.
inline void forget()
{
    QDir(storeFolder()).removeRecursively();
}

} // namespace chosenformat
