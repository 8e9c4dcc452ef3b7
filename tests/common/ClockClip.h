// A clip that shows where it is: each picture carries its number as eight black or white squares
// (a clock), a flash lights the lower half for three pictures at each whole second, and a beep of
// 0.1 s sounds at the same instant. Made by ffmpeg in the formats the format pages offer, and read
// back by ffmpeg and ffprobe: the length the file states, the picture shown first, and where the
// first flash and the first beep fall on the player's time line.
#pragma once

#include "common/TestSupport.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QVector>

#include <cmath>

namespace clockclip {

constexpr int kWidth = 160;
constexpr int kHeight = 120;
constexpr int kFrameRate = 30;
constexpr int kClockBits = 8;
constexpr int kClockCell = kWidth / kClockBits;
// The pictures start this late, and the beeps with them: the cut then falls between two pictures.
constexpr double kOffset = 0.02;

// Makes a 5.5 s clip at path in the format named as the catalogue's files end ("mp4", "wmv",
// "m4a", ...), with the codecs a recording in that format has and a key frame each second.
inline bool make(const QString &path, const QString &kind, int timeoutMs = 300000)
{
    const QString picture = QStringLiteral(
        "nullsrc=size=%1x%2:rate=%3,format=gray,geq=lum='if(lt(Y\\,%4)\\,255*mod(floor(N/pow(2\\,floor(X/"
        "%5)))\\,2)\\,255*lt(mod(N\\,%3)\\,3))'")
                                .arg(kWidth)
                                .arg(kHeight)
                                .arg(kFrameRate)
                                .arg(kHeight / 2)
                                .arg(kClockCell);
    const QString sound
        = QStringLiteral("aevalsrc='if(lt(mod(t-%1\\,1)\\,0.1)*gte(t\\,%1)\\,sin(2*PI*1000*t)\\,0)':s=48000:c=stereo")
              .arg(kOffset);
    static const QStringList audioOnly { "mp3", "aac", "m4a", "wav", "flac", "ogg", "wma" };
    const bool withPicture = !audioOnly.contains(kind);
    const bool withSound = kind != QLatin1String("gif");
    QStringList args { "-v", "error", "-nostdin", "-y" };
    if (withPicture)
        args << "-itsoffset" << QString::number(kOffset) << "-f"
             << "lavfi"
             << "-i" << picture;
    if (withSound)
        args << "-f"
             << "lavfi"
             << "-i" << sound;
    args << "-t"
         << "5.5";
    const QStringList h264 { "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p" };
    const QString gop = QString::number(kFrameRate);
    if (kind == "mp4" || kind == "mov" || kind == "mkv" || kind == "flv" || kind == "ts")
        args << h264 << "-g" << gop << "-c:a"
             << "aac";
    else if (kind == "webm")
        args << "-c:v"
             << "libvpx"
             << "-deadline"
             << "realtime"
             << "-cpu-used"
             << "8"
             << "-g" << gop << "-c:a"
             << "libvorbis";
    else if (kind == "avi")
        args << "-c:v"
             << "mpeg4"
             << "-vtag"
             << "XVID"
             << "-g" << gop << "-c:a"
             << "libmp3lame";
    else if (kind == "wmv")
        args << "-c:v"
             << "wmv2"
             << "-g" << gop << "-c:a"
             << "wmav2"
             << "-f"
             << "asf";
    else if (kind == "mp3")
        args << "-c:a"
             << "libmp3lame";
    else if (kind == "aac")
        args << "-c:a"
             << "aac"
             << "-f"
             << "adts";
    else if (kind == "m4a")
        args << "-c:a"
             << "aac"
             << "-f"
             << "ipod";
    else if (kind == "wav")
        args << "-c:a"
             << "pcm_s16le";
    else if (kind == "flac")
        args << "-c:a"
             << "flac";
    else if (kind == "ogg")
        args << "-c:a"
             << "libvorbis";
    else if (kind == "wma")
        args << "-c:a"
             << "wmav2"
             << "-f"
             << "asf";
    args << path;
    int code = -1;
    testsupport::runTool("ffmpeg", args, &code, timeoutMs);
    return code == 0;
}

struct Picture {
    double time;
    int clock; // the number its squares spell
    bool lit; // the lower half flashes
};

struct Timeline {
    double length = -1; // the container's duration less its start, seconds
    QVector<Picture> pictures; // as the player shows them, with their times
    double flash = -1; // the first picture of the first flash that starts after the first picture
    double beep = -1; // the first sound after a silence of at least 50 ms

    // The time of the first picture with that clock, or -1.
    double timeOfClock(int clock) const
    {
        for (const Picture &picture : pictures) {
            if (picture.clock == clock)
                return picture.time;
        }
        return -1;
    }
};

inline QJsonObject probedFormat(const QString &path)
{
    return QJsonDocument::fromJson(
        testsupport::runTool("ffprobe", { "-v", "error", "-show_format", "-of", "json", path }))
        .object()
        .value("format")
        .toObject();
}

// The sum of the packets' lengths of the stream, by ffprobe.
inline double packetsLength(const QString &path, const char *stream)
{
    double length = 0;
    const QByteArray out = testsupport::runTool("ffprobe",
        { "-v", "error", "-select_streams", stream, "-show_entries", "packet=duration_time", "-of", "csv=p=0", path });
    for (const QByteArray &line : out.split('\n'))
        length += line.trimmed().toDouble();
    return length;
}

// The length the container states, by ffprobe. An ADTS file states none, and ffprobe estimates one
// from its bit rate: its packets are added up instead.
inline double probedLength(const QString &path)
{
    const QJsonObject format = probedFormat(path);
    if (format.value("format_name").toString() == QLatin1String("aac"))
        return packetsLength(path, "a:0");
    // FFmpeg's duration runs from the file's start, which a transport stream's clock lead moves on.
    bool ok = false;
    const double duration = format.value("duration").toString().toDouble(&ok);
    return ok ? duration : -1;
}

// The number the squares of a gray picture of kWidth x kHeight spell, and whether it flashes.
inline Picture readPicture(const char *gray, double time)
{
    auto average = [gray](int left, int top, int width, int height) {
        long sum = 0;
        for (int y = top; y < top + height; ++y)
            for (int x = left; x < left + width; ++x)
                sum += uint8_t(gray[y * kWidth + x]);
        return sum / (width * height);
    };
    Picture picture { time, 0, average(0, kHeight * 7 / 12, kWidth, kHeight / 3) > 128 };
    for (int bit = 0; bit < kClockBits; ++bit) {
        if (average(bit * kClockCell + kClockCell / 4, kHeight / 4 - 5, kClockCell / 2, 10) > 128)
            picture.clock |= 1 << bit;
    }
    return picture;
}

// The time of a stream's first frame by ffprobe, from the container's start; -1 when it has none.
inline double firstFrameTime(const QString &path, const char *stream, double start)
{
    const QByteArray out = testsupport::runTool("ffprobe",
        { "-v", "error", "-select_streams", stream, "-show_entries", "frame=best_effort_timestamp_time", "-of",
            "csv=p=0", "-read_intervals", "%+#1", path });
    bool ok = false;
    const double time = out.trimmed().split(',').first().toDouble(&ok);
    return ok ? time - start : -1;
}

// The times of the lines "frame:... pts_time:T" that ffmpeg's metadata filters print, each with the
// lines of values after it.
inline QVector<QPair<double, QList<QByteArray>>> printedFrames(const QByteArray &printed)
{
    QVector<QPair<double, QList<QByteArray>>> frames;
    for (const QByteArray &line : printed.split('\n')) {
        if (line.startsWith("frame:"))
            frames.append(qMakePair(line.mid(line.indexOf("pts_time:") + 9).trimmed().toDouble(), QList<QByteArray>()));
        else if (!frames.isEmpty() && !line.isEmpty())
            frames.last().second << line;
    }
    return frames;
}

// Times are the player's: from the container's start. ffmpeg's command line counts from a stream's
// own start in some containers (MPEG-TS): its times are moved so that each stream's first frame is
// where ffprobe puts it.
inline Timeline measure(const QString &path, bool picture, bool sound)
{
    Timeline timeline;
    const QJsonObject format = probedFormat(path);
    timeline.length = probedLength(path);
    const double start = format.value("start_time").toString().toDouble();
    if (picture) {
        // Each picture as ffmpeg decodes it, and its time from the metadata filter's lines.
        const QString times = path + ".times.txt";
        const QByteArray raw = testsupport::runTool("ffmpeg",
            { "-v", "error", "-nostdin", "-i", path, "-map", "0:v:0", "-vsync", "passthrough", "-vf",
                QStringLiteral("scale=%1:%2,signalstats,metadata=mode=print:file=%3,format=gray")
                    .arg(kWidth)
                    .arg(kHeight)
                    .arg(times),
                "-f", "rawvideo", "-" });
        const auto frames = printedFrames(testsupport::readFile(times));
        QFile::remove(times);
        const double first = firstFrameTime(path, "v:0", start);
        const double shift = frames.isEmpty() || first < 0 ? 0 : first - frames.first().first;
        for (int index = 0; index < frames.size(); ++index) {
            const qsizetype at = qsizetype(index) * kWidth * kHeight;
            if (at + kWidth * kHeight > raw.size())
                break;
            timeline.pictures << readPicture(raw.constData() + at, frames[index].first + shift);
        }
        for (int i = 1; i < timeline.pictures.size() && timeline.flash < 0; ++i) {
            if (timeline.pictures[i].lit && !timeline.pictures[i - 1].lit)
                timeline.flash = timeline.pictures[i].time;
        }
    }
    if (sound) {
        const auto frames = printedFrames(testsupport::runTool("ffmpeg",
            { "-v", "error", "-nostdin", "-i", path, "-map", "0:a:0", "-af",
                "astats=metadata=1:reset=1,silencedetect=n=-30dB:d=0.05,ametadata=mode=print:file=-", "-f", "null",
                "-" }));
        const double first = firstFrameTime(path, "a:0", start);
        const double shift = frames.isEmpty() || first < 0 ? 0 : first - frames.first().first;
        for (const auto &frame : frames) {
            for (const QByteArray &line : frame.second) {
                if (line.startsWith("lavfi.silence_end=") && timeline.beep < 0)
                    timeline.beep = line.mid(line.indexOf('=') + 1).toDouble() + shift;
            }
        }
    }
    return timeline;
}

// The length mutagen reads from the file's header, or -1.
inline double mutagenLength(const QString &path)
{
    int code = -1;
    const QByteArray out = testsupport::runTool(
        "/usr/bin/python3", { "-c", "import sys, mutagen; print(mutagen.File(sys.argv[1]).info.length)", path }, &code);
    bool ok = false;
    const double length = out.trimmed().toDouble(&ok);
    return code == 0 && ok ? length : -1;
}

} // namespace clockclip
