// Fixtures of the webcam tests, made by ffmpeg at test time: a clip of four coloured quarters
// (so mirroring and turning show), and a red square on a green screen.
#pragma once

#include "common/TestSupport.h"

#include <QColor>
#include <QImage>
#include <QString>

namespace webcamtest {

// Quarter colours of the clip: top-left, top-right, bottom-left, bottom-right.
const QColor kTopLeft(255, 0, 0);
const QColor kTopRight(0, 0, 255);
const QColor kBottomLeft(0, 255, 0);
const QColor kBottomRight(255, 255, 255);

// A clip of width x height at the rate, seconds long, H.264 in 4:2:0; empty on failure.
inline QString makeQuarterClip(const QString &folder, int width, int height, int rate, double seconds = 2.0)
{
    const QString out = QStringLiteral("%1/quarters-%2x%3-%4.mp4").arg(folder).arg(width).arg(height).arg(rate);
    const QString size = QStringLiteral("%1x%2").arg(width / 2).arg(height / 2);
    const QString duration = QString::number(seconds);
    auto source = [&](const char *colour) {
        return QStringLiteral("color=c=%1:s=%2:r=%3:d=%4").arg(colour).arg(size).arg(rate).arg(duration);
    };
    int code = -1;
    testsupport::runTool(QStringLiteral("ffmpeg"),
        { "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i", source("red"), "-f", "lavfi", "-i", source("blue"),
            "-f", "lavfi", "-i", source("0x00FF00"), "-f", "lavfi", "-i", source("white"), "-filter_complex",
            "[0][1]hstack[t];[2][3]hstack[b];[t][b]vstack,format=yuv420p", "-c:v", "libx264", "-preset", "ultrafast",
            "-qp", "0", out },
        &code);
    return code == 0 ? out : QString();
}

// The test source pattern of ffmpeg, for the size and rate checks.
inline QString makeTestClip(const QString &folder, int width, int height, int rate, double seconds = 2.0)
{
    const QString out = QStringLiteral("%1/testsrc-%2x%3-%4.mp4").arg(folder).arg(width).arg(height).arg(rate);
    int code = -1;
    testsupport::runTool(QStringLiteral("ffmpeg"),
        { "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
            QStringLiteral("testsrc2=s=%1x%2:r=%3:d=%4").arg(width).arg(height).arg(rate).arg(seconds), "-pix_fmt",
            "yuv420p", "-c:v", "libx264", "-preset", "ultrafast", out },
        &code);
    return code == 0 ? out : QString();
}

// A 100 x 100 red square centred on a 320 x 240 green screen (ffmpeg's green is 0x008000).
inline QImage redSquareOnGreen(const QString &folder)
{
    const QString out = folder + QStringLiteral("/red-on-green.png");
    testsupport::runTool(QStringLiteral("ffmpeg"),
        { "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i", "color=c=green:s=320x240", "-vf",
            "drawbox=x=110:y=70:w=100:h=100:color=red:t=fill", "-frames:v", "1", out });
    return QImage(out);
}

// Colours compared with a margin for the 4:2:0 round trip.
inline bool near(const QColor &a, const QColor &b, int margin = 24)
{
    return qAbs(a.red() - b.red()) <= margin && qAbs(a.green() - b.green()) <= margin
        && qAbs(a.blue() - b.blue()) <= margin;
}

} // namespace webcamtest
