/*
 * Reads a duration by opening the file in the engine on each call; nothing is cached, so a list
 * pays for every lookup.
 */
#include "media/records/MediaDuration.h"

#include "app/base/GlobalHelpers.h"
#include "engine/nxc_info.h"

namespace {

// The file's duration in microseconds, or -1 when the engine cannot open it.
qint64 probeDuration(const QString &path)
{
    nxc_info *info = nxc_info_create(-1);
    const qint64 duration = nxc_info_open(info, path.toUtf8().constData()) ? nxc_info_get_duration(info) : -1;
    nxc_info_close(info);
    nxc_info_release(info);
    return duration;
}

} // namespace

qint64 mediaDurationOfFile(const QString &path)
{
    return qMax<qint64>(0, probeDuration(path));
}

QString durationTextOfFile(const QString &path)
{
    const qint64 duration = probeDuration(path);
    // Only a failed open gives empty text; a duration of 0 is still formatted.
    return duration < 0 ? QString() : formatDurationText(duration);
}

QString formatDurationText(qint64 microseconds)
{
    // Integer division drops the remainder: 1999999 becomes 1999.
    return msecsToClockText(microseconds / 1000);
}
