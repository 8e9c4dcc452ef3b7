// Reading a recording of the clock_window helper in its "time" form: the milliseconds since it was
// mapped, modulo 2^16, as 16 upright bars across the window (white for 1, most significant first),
// redrawn every 2 ms. Each decoded frame then tells when its picture was on the screen, so a file
// shows which pictures a capture repeated, which it skipped and how long one stood still. Shared
// by the recording tests and the pacing bench.
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QVector>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace clockbars {

constexpr int kClockBits = 16;

// Which frames of a file are read: those a player shows at the file's frame rate (a picture stored
// for longer shows in more than one), or each picture stored in it once, whatever its time stamp.
enum class ClockFrames { AtTheRate, AsStored };

// The times the frames of the file show, in order, read across the middle of clockRect (the
// clock window's place in the frames), decoded by ffmpeg; -1 for a frame where a bar is neither
// clearly white nor clearly black.
inline QVector<int> clockReadings(
    const QString &file, const QRect &clockRect, ClockFrames frames = ClockFrames::AtTheRate)
{
    QProcess ffmpeg;
    const QString crop = QStringLiteral("crop=%1:%2:%3:%4")
                             .arg(clockRect.width())
                             .arg(clockRect.height())
                             .arg(clockRect.x())
                             .arg(clockRect.y());
    QStringList arguments = { "-nostdin", "-v", "error", "-i", file, "-map", "0:v:0", "-vf", crop };
    if (frames == ClockFrames::AsStored)
        arguments += { "-fps_mode", "passthrough" };
    arguments += { "-f", "rawvideo", "-pix_fmt", "gray", "-" };
    ffmpeg.start(QStringLiteral("ffmpeg"), arguments);
    ffmpeg.waitForFinished(300000);
    const QByteArray grey = ffmpeg.readAllStandardOutput();
    const int frameBytes = clockRect.width() * clockRect.height();
    const int bar = clockRect.width() / kClockBits;
    QVector<int> readings;
    for (int at = 0; frameBytes > 0 && at + frameBytes <= grey.size(); at += frameBytes) {
        const auto *middleRow
            = reinterpret_cast<const uchar *>(grey.constData()) + at + clockRect.height() / 2 * clockRect.width();
        int value = 0;
        for (int bit = 0; bit < kClockBits && value >= 0; ++bit) {
            const int level = middleRow[bit * bar + bar / 2];
            value = level > 64 && level < 192 ? -1 : value * 2 + (level >= 192 ? 1 : 0);
        }
        readings.append(value);
    }
    return readings;
}

// How far the clock moved from one reading to the next.
inline int clockStep(int from, int to)
{
    return (to - from) & ((1 << kClockBits) - 1);
}

// How evenly a capture at fps frames a second followed the clock.
struct Pacing {
    int frames = 0;
    int unread = 0; // frames whose clock could not be read
    int repeats = 0; // frames showing the picture of the frame before
    int skips = 0; // frames of screen time that no frame showed (a step of n frames skips n - 1)
    double distinctPerSecond = 0; // pictures that differ from the one before, a second of file
    double longestFrozenMs = 0; // the longest one picture stood in the file
    // Where the first frame's picture was taken against the file's time line: its reading less
    // where the readings of the whole file put frame 0 (the median of reading - index / fps).
    // Negative when the first picture is older than its stamp.
    double firstFrameOffsetMs = 0;

    QString text() const
    {
        return QStringLiteral("%1 frames, %2 repeats (%3 %), %4 skips (%5 %), %6 distinct pictures/s, longest frozen "
                              "%7 ms, first picture %8 ms from its stamp%9")
            .arg(frames)
            .arg(repeats)
            .arg(frames ? 100.0 * repeats / frames : 0, 0, 'f', 1)
            .arg(skips)
            .arg(frames ? 100.0 * skips / frames : 0, 0, 'f', 1)
            .arg(distinctPerSecond, 0, 'f', 1)
            .arg(longestFrozenMs, 0, 'f', 0)
            .arg(firstFrameOffsetMs, 0, 'f', 0)
            .arg(unread ? QStringLiteral(" (%1 frames unread)").arg(unread) : QString());
    }
};

inline Pacing pacingOf(const QVector<int> &readings, double fps)
{
    Pacing pacing;
    pacing.frames = readings.size();
    const double frameMs = 1000.0 / fps;
    int distinct = 0;
    int run = 0;
    int longestRun = 0;
    int previous = -1;
    int64_t unwrapped = 0; // the reading past the clock's wrap at 2^16 ms
    QVector<double> offsets;
    for (int i = 0; i < readings.size(); ++i) {
        const int reading = readings[i];
        if (reading < 0) {
            ++pacing.unread;
            continue;
        }
        unwrapped = previous < 0 ? reading : unwrapped + clockStep(previous, reading);
        offsets.append(unwrapped - i * frameMs);
        if (previous >= 0 && reading == previous) {
            ++pacing.repeats;
            longestRun = std::max(longestRun, ++run);
        } else {
            if (previous >= 0)
                pacing.skips += std::max(0, int(std::lround(clockStep(previous, reading) / frameMs)) - 1);
            ++distinct;
            run = 1;
            longestRun = std::max(longestRun, run);
        }
        previous = reading;
    }
    pacing.distinctPerSecond = readings.isEmpty() ? 0 : distinct / (readings.size() * frameMs / 1000.0);
    pacing.longestFrozenMs = longestRun * frameMs;
    if (!offsets.isEmpty() && readings.value(0) >= 0) {
        QVector<double> sorted = offsets;
        std::sort(sorted.begin(), sorted.end());
        pacing.firstFrameOffsetMs = offsets.first() - sorted[sorted.size() / 2];
    }
    return pacing;
}

// Where the clock window's screen stood still (it or the X server got no processor): each reading
// it left standing, from its "stood <reading> <next>" lines, and for how many milliseconds at least.
struct Stop {
    int reading = 0;
    int ms = 0;
};

inline QVector<Stop> screenStops(const QByteArray &output)
{
    QVector<Stop> stops;
    for (const QByteArray &line : output.split('\n')) {
        const QList<QByteArray> words = line.trimmed().split(' ');
        if (words.size() == 3 && words[0] == "stood")
            stops.append({ words[1].toInt(), clockStep(words[1].toInt(), words[2].toInt()) });
    }
    return stops;
}

// The repeats of a capture that the screen's stops do not account for. A run of frames showing one
// reading spans the time from that reading to a frame past its last repeat; the screen accounts for
// as many of its repeats as frames fit (rounded up) in the time it stood still within that span,
// whether it stood on this reading or on a later one (the X server, stopped, answered no grab
// meanwhile either). Only the repeats beyond those count.
struct CaptureRepeats {
    int repeats = 0;
    double longestFrozenMs = 0; // the longest one picture stood in the file beyond the screen's stops
    int screenRepeats = 0; // the repeats the screen's stops account for
};

inline CaptureRepeats captureRepeatsOf(const QVector<int> &readings, double fps, const QVector<Stop> &stops)
{
    const double frameMs = 1000.0 / fps;
    CaptureRepeats counted;
    int i = 0;
    while (i < readings.size()) {
        int end = i + 1;
        while (end < readings.size() && readings[end] == readings[i])
            ++end;
        const int repeats = end - i - 1;
        const double span = (repeats + 1) * frameMs;
        double stoodMs = 0;
        for (const Stop &stop : stops) {
            const int from = clockStep(readings[i], stop.reading);
            if (readings[i] >= 0 && from < span)
                stoodMs += std::min(double(stop.ms), span - from);
        }
        const int screen = std::min(repeats, int(std::ceil(stoodMs / frameMs)));
        counted.screenRepeats += screen;
        counted.repeats += repeats - screen;
        counted.longestFrozenMs = std::max(counted.longestFrozenMs, (repeats - screen + 1) * frameMs);
        i = end;
    }
    return counted;
}

} // namespace clockbars
