// Figures of the recording path, taken on a 1920x1080 display whose picture keeps moving:
//  1. The frame tick of a whole-screen recording with the cursor, its highlight, a click effect
//     (the left button held for part of the run) and a text watermark: grab, composition and
//     push per tick, as median, 99th percentile and longest.
//  2. A whole 30 fps H.264 recording of the screen beside ffmpeg's x11grab with the same x264
//     settings, both at the same time: frames in each file and CPU seconds of each process.
// Usage: tests/harness/run-in-harness.sh -- build/bench/bench_recording [seconds, default 20]
// (bench_recording --animate is the moving picture it starts for itself).
#include "app/base/AppPaths.h"
#include "config/CSettingHolder.h"
#include "config/QProjectSetting.h"
#include "engine/nxc_record.h"
#include "format/CurrentFormatParams.h"
#include "record/QRecordObject.h"
#include "record/base/CurrentRecordScreen.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QTimerEvent>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
// The x264 settings the engine uses for an H.264 recording without a quality or bit rate.
const char *const kX264[] = { "-c:v", "libx264", "-preset", "veryfast", "-tune", "zerolatency", "-profile:v",
    "baseline", "-crf", "23", "-g", "30", "-pix_fmt", "yuv420p" };

// Bars and a block sweeping across the whole screen, redrawn 60 times a second.
class Animation : public QWidget {
public:
    Animation()
        : QWidget(nullptr, Qt::X11BypassWindowManagerHint | Qt::FramelessWindowHint)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            ++m_step;
            update();
        });
        m_timer.start(16);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const int bar = 120;
        for (int x = -bar; x < width() + bar; x += bar) {
            const int left = x + (m_step * 7) % bar;
            painter.fillRect(left, 0, bar / 2, height(), QColor::fromHsv((x / bar * 37 + m_step) % 360, 160, 200));
            painter.fillRect(left + bar / 2, 0, bar / 2, height(), QColor(30, 30, 30));
        }
        painter.fillRect((m_step * 13) % width(), (m_step * 5) % height(), 200, 200, Qt::white);
    }

private:
    QTimer m_timer;
    int m_step = 0;
};

// Times the recording object's timer events; a tick that handed the engine a picture made a frame.
class TimedRecordObject : public QRecordObject {
public:
    std::vector<double> frameTicks; // grab, composition and push
    std::vector<double> idleTicks; // every other event: ticks between frames, time and wave data

protected:
    void timerEvent(QTimerEvent *event) override
    {
        nxc_recorder_stats before {};
        nxc_recorder_get_stats(recorder(), &before);
        QElapsedTimer clock;
        clock.start();
        QRecordObject::timerEvent(event);
        const double ms = clock.nsecsElapsed() / 1e6;
        nxc_recorder_stats after {};
        nxc_recorder_get_stats(recorder(), &after);
        (after.frames_pushed > before.frames_pushed ? frameTicks : idleTicks).push_back(ms);
    }
};

double cpuSeconds(const rusage &usage)
{
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double processCpu()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return cpuSeconds(usage);
}

// Runs the event loop, sleeping while there is nothing to do.
void waitWithEvents(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs the event loop until the object has recorded the time (seconds).
void recordFor(QRecordObject &object, double seconds)
{
    while (nxc_recorder_get_time(object.recorder()) < int64_t(seconds * 1e6))
        waitWithEvents(10);
}

int countFrames(const QString &path)
{
    QProcess probe;
    probe.start("ffprobe",
        { "-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries", "stream=nb_read_frames", "-of",
            "csv=p=0", path });
    probe.waitForFinished(120000);
    return probe.readAllStandardOutput().trimmed().toInt();
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * values.size()))];
}

void configure(QProjectSetting &settings)
{
    settings.setDefaults();
    settings.record.posRec = QPoint(0, 0);
    settings.record.szRec = QSize(kWidth, kHeight);
    settings.record.bSystemAudio = false;
    settings.record.bMicAudio = false;

    CurrentFormatParams *format = videoFormatParams();
    format->format = "MP4";
    format->suffix = "mp4";
    format->videoCodec = "H264";
    format->videoCodecId = NXC_CODEC_H264;
    format->fps = 30;
    format->scale = 1;
    format->quality = -1;
    format->audioCodec = "AAC";
    format->audioCodecId = 0x15002;
    setCurrentOutputFormat(format);
}

void enableEffects(QProjectSetting &settings)
{
    MouseSetting &mouse = settings.mouse;
    mouse.bShow = true;
    mouse.bHighlightShow = true;
    mouse.eHmShow = 1;
    mouse.bHighlightLeftClick = true;
    mouse.eHmLeftClick = 1;

    WatermarkTextSetting &text = settings.textWatermark;
    text.strText = QStringLiteral("Lumivane Vidorra");
    text.strFontName = QStringLiteral("DejaVu Sans");
    text.colorText = Qt::white;
    text.dPointSize = 28;
    QFont font(text.strFontName);
    font.setPointSizeF(text.dPointSize);
    const QFontMetricsF metrics(font);
    text.nWidth = int(metrics.horizontalAdvance(text.strText) + 0.5);
    text.nHeight = int(metrics.height() + 0.5);
    text.setting.alpha = 200;
}

void benchFrameTick(QProjectSetting &settings, const QString &folder)
{
    enableEffects(settings);
    TimedRecordObject object;
    object.setRecordMode(RecordModeScreen);
    object.setupWindowFilter();
    // The button is held for two seconds (the click image spins), then released (it grows and
    // fades). The mouse is driven from a process started beforehand: starting one during the
    // recording would stall the GUI thread while the process forks.
    QProcess mouse;
    mouse.start(
        "xdotool", { "mousemove", "960", "540", "sleep", "1.5", "mousedown", "1", "sleep", "2", "mouseup", "1" });
    mouse.waitForStarted();
    if (!object.startRecord(folder + "/ticks.mp4", 100, true)) {
        std::printf("frame tick: the recording did not start\n");
        return;
    }
    recordFor(object, 5.0);
    mouse.waitForFinished();
    object.stopRecord();
    nxc_recorder_stats stats {};
    nxc_recorder_get_stats(object.recorder(), &stats);

    // The first frames load the effect images and write the thumbnail.
    const size_t warmUp = std::min<size_t>(5, object.frameTicks.size());
    const std::vector<double> first(object.frameTicks.begin(), object.frameTicks.begin() + warmUp);
    const std::vector<double> ticks(object.frameTicks.begin() + warmUp, object.frameTicks.end());
    std::printf("1. Frame tick, 1920x1080, cursor + highlight image + click image + text watermark:\n");
    std::printf("  %zu ticks making a frame (grab + composition + push): median %.2f ms, p99 %.2f ms, longest %.2f ms "
                "(target <= 4 ms)\n",
        ticks.size(), percentile(ticks, 0.5), percentile(ticks, 0.99), percentile(ticks, 1.0));
    std::printf("  first %zu frames (images loaded, thumbnail written): longest %.2f ms\n", first.size(),
        percentile(first, 1.0));
    std::printf("  %zu other timer events: median %.2f ms, longest %.2f ms\n", object.idleTicks.size(),
        percentile(object.idleTicks, 0.5), percentile(object.idleTicks, 1.0));
    std::printf("  engine: %lld pictures pushed, %lld dropped, longest push %.2f ms\n",
        static_cast<long long>(stats.frames_pushed), static_cast<long long>(stats.frames_dropped),
        stats.max_push_microseconds / 1000.0);
    settings.mouse.setDefaults();
    settings.textWatermark.setDefaults();
}

void benchWholeRecording(QProjectSetting &settings, const QString &folder, double seconds)
{
    settings.mouse.bShow = true;
    const QString ours = folder + "/ours.mp4";
    const QString theirs = folder + "/ffmpeg.mp4";
    const QByteArray display = qgetenv("DISPLAY") + "+0,0";
    const QByteArray duration = QByteArray::number(seconds, 'f', 3);

    std::vector<const char *> args = { "ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "x11grab", "-framerate", "30",
        "-video_size", "1920x1080", "-i", display.constData(), "-t", duration.constData() };
    args.insert(args.end(), std::begin(kX264), std::end(kX264));
    const QByteArray theirsPath = theirs.toLocal8Bit();
    args.push_back(theirsPath.constData());
    args.push_back(nullptr);

    QRecordObject object;
    object.setRecordMode(RecordModeScreen);
    object.setupWindowFilter();
    const pid_t ffmpeg = fork();
    if (ffmpeg == 0) {
        execvp("ffmpeg", const_cast<char **>(args.data()));
        _exit(127);
    }
    const double cpuBefore = processCpu();
    if (!object.startRecord(ours, 100, true)) {
        std::printf("whole recording: the recording did not start\n");
        return;
    }
    recordFor(object, seconds);
    object.stopRecord();
    const double ourCpu = processCpu() - cpuBefore;

    rusage usage {};
    int status = 0;
    while (wait4(ffmpeg, &status, WNOHANG, &usage) == 0)
        waitWithEvents(50);
    const double theirCpu = WIFEXITED(status) && WEXITSTATUS(status) == 0 ? cpuSeconds(usage) : -1;

    std::printf(
        "2. Whole recording, 1920x1080 at 30 fps, H.264 veryfast crf 23, %.0f s, beside ffmpeg x11grab:\n", seconds);
    std::printf(
        "  ours:   %d frames (target %d +- 2), %.2f CPU s\n", countFrames(ours), int(seconds * 30 + 0.5), ourCpu);
    std::printf("  ffmpeg: %d frames, %.2f CPU s\n", countFrames(theirs), theirCpu);
    if (theirCpu > 0)
        std::printf("  CPU ratio ours/ffmpeg: %.2f (target <= 1.0)\n", ourCpu / theirCpu);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (app.arguments().contains("--animate")) {
        Animation animation;
        animation.setGeometry(QGuiApplication::primaryScreen()->geometry());
        animation.show();
        return app.exec();
    }
    const QSize screen = QGuiApplication::primaryScreen()->size();
    if (screen != QSize(kWidth, kHeight)) {
        std::printf("needs a 1920x1080 display (this one is %dx%d)\n", screen.width(), screen.height());
        return 1;
    }
    const double seconds = argc > 1 ? std::max(1.0, std::atof(argv[1])) : 20.0;
    setResourceFolder(QDir(QCoreApplication::applicationDirPath()).absoluteFilePath("../bin"));

    QProcess animation;
    animation.start(QCoreApplication::applicationFilePath(), { "--animate" });
    animation.waitForStarted();
    waitWithEvents(1000);

    QTemporaryDir folder;
    auto *settings = new QProjectSetting;
    CSettingHolder::instance()->setProjectSetting(settings);
    createFormatSettingGlobals();
    configure(*settings);
    setCurrentRecordScreenName(QGuiApplication::primaryScreen()->name());
    setCurrentRecordScreenRect(0, 0, kWidth - 1, kHeight - 1);

    benchFrameTick(*settings, folder.path());
    benchWholeRecording(*settings, folder.path(), seconds);

    animation.kill();
    animation.waitForFinished();
    releaseFormatSettingGlobals();
    CSettingHolder::release();
    return 0;
}
