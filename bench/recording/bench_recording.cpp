// Figures of the recording path, taken on a 1920x1080 display whose picture keeps moving:
//  1. The frame tick of a whole-screen recording with the cursor, its highlight, a click effect
//     (the left button held for part of the run) and a text watermark: the GUI thread's work per
//     picture (the tick asks the server without waiting; the grab's answer is composed and
//     pushed), as median, 99th percentile and longest, beside every other piece of its work.
//  2. A whole 30 fps H.264 recording of the screen beside ffmpeg's x11grab with the same x264
//     settings, both at the same time: frames in each file, how many of them are distinct pictures
//     (a capture that falls behind repeats pictures, which cost an encoder little) and CPU seconds
//     of each process.
//  3. The same on a still desktop: one small window whose text changes once a second, without the
//     cursor; the two files are also compared picture by picture (PSNR).
// Each figure comes with the machine's load average, as other work shares the machine.
// Usage: tests/harness/run-in-harness.sh -- [taskset -c CPUS] build/bench/bench_recording
//        [seconds, default 20] [--still: the still desktop only] [--moving: the moving screen only]
//        [--keep: leave the files in the temporary folder it names]
// (bench_recording --animate and --counter are the pictures it starts for itself).
#include "app/base/AppPaths.h"
#include "common/ScreenRecordingSetup.h"
#include "common/TimedRecordObject.h"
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

#include <QLabel>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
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

// A small window whose text changes once a second on an otherwise still desktop.
class Counter : public QLabel {
public:
    Counter()
    {
        setAlignment(Qt::AlignCenter);
        setStyleSheet("background: #203040; color: white; font-size: 28px");
        connect(&m_timer, &QTimer::timeout, this, [this] { setText(QString::number(++m_count)); });
        setText(QString::number(m_count));
        m_timer.start(1000);
    }

private:
    QTimer m_timer;
    int m_count = 0;
};

void printLoad(const char *when)
{
    double load[3] = {};
    if (getloadavg(load, 3) == 3)
        std::printf("  load average %s: %.2f %.2f %.2f\n", when, load[0], load[1], load[2]);
}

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
    std::printf("1. Frame tick, 1920x1080, cursor + highlight image + click image + text watermark:\n");
    printLoad("before");
    // The button is held for two seconds (the click image spins), then released (it grows and
    // fades). The mouse is driven from a process started beforehand: starting one during the
    // recording would stall the GUI thread while the process forks.
    QProcess mouse;
    mouse.start(
        "xdotool", { "mousemove", "960", "540", "sleep", "1.5", "mousedown", "1", "sleep", "2", "mouseup", "1" });
    mouse.waitForStarted();
    if (!object.startRecord(folder + "/ticks.mp4", 100, true)) {
        std::printf("  the recording did not start\n");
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
    printLoad("after ");
    std::printf("  %zu pieces of work making a frame (grab answer + composition + push): median %.2f ms, p99 %.2f ms, "
                "longest %.2f ms "
                "(target <= 4 ms)\n",
        ticks.size(), percentile(ticks, 0.5), percentile(ticks, 0.99), percentile(ticks, 1.0));
    std::printf("  first %zu frames (images loaded, thumbnail written): longest %.2f ms\n", first.size(),
        percentile(first, 1.0));
    std::printf("  %zu other pieces of work (questions asked, ticks between frames, time and wave data): median "
                "%.2f ms, p99 %.2f ms, longest %.2f ms\n",
        object.idleTicks.size(), percentile(object.idleTicks, 0.5), percentile(object.idleTicks, 0.99),
        percentile(object.idleTicks, 1.0));
    std::printf("  engine: %lld pictures pushed, %lld dropped, longest push %.2f ms\n",
        static_cast<long long>(stats.frames_pushed), static_cast<long long>(stats.frames_dropped),
        stats.max_push_microseconds / 1000.0);
    settings.mouse.setDefaults();
    settings.textWatermark.setDefaults();
}

// How many of the file's pictures differ from the one before them (ffmpeg's mpdecimate keeps only
// those): a capture that falls behind the screen repeats pictures, and an encoder spends little on
// a repeated picture, so CPU figures compare fairly only beside these counts.
int distinctPictures(const QString &path)
{
    QProcess decode;
    decode.start("ffmpeg",
        { "-nostdin", "-v", "error", "-i", path, "-map", "0:v", "-vf", "mpdecimate", "-fps_mode", "passthrough", "-f",
            "framemd5", "-" });
    decode.waitForFinished(300000);
    int pictures = 0;
    for (const QByteArray &line : decode.readAllStandardOutput().split('\n'))
        pictures += !line.startsWith('#') && !line.trimmed().isEmpty();
    return pictures;
}

// The mean PSNR of the first file's pictures against the second's (both of one screen).
QString meanPsnr(const QString &first, const QString &second)
{
    QProcess compare;
    compare.start("ffmpeg", { "-nostdin", "-i", first, "-i", second, "-lavfi", "psnr", "-f", "null", "-" });
    compare.waitForFinished(300000);
    const QString log = QString::fromLocal8Bit(compare.readAllStandardError());
    const int at = log.lastIndexOf("average:");
    return at < 0 ? QStringLiteral("?") : log.mid(at + 8).section(' ', 0, 0) + QStringLiteral(" dB");
}

// Records the screen beside ffmpeg's x11grab with the same settings, both at once; prints frames,
// CPU seconds and their ratio against the target.
void benchWholeRecording(const char *title, const QString &folder, double seconds, bool cursor, double target)
{
    const QString ours = folder + "/ours.mp4";
    const QString theirs = folder + "/ffmpeg.mp4";
    const QByteArray display = qgetenv("DISPLAY") + "+0,0";
    const QByteArray duration = QByteArray::number(seconds, 'f', 3);

    std::vector<const char *> args
        = { "ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "x11grab", "-draw_mouse", cursor ? "1" : "0", "-framerate",
              "30", "-video_size", "1920x1080", "-i", display.constData(), "-t", duration.constData() };
    args.insert(args.end(), std::begin(kX264), std::end(kX264));
    const QByteArray theirsPath = theirs.toLocal8Bit();
    args.push_back(theirsPath.constData());
    args.push_back(nullptr);

    TimedRecordObject object;
    object.setRecordMode(RecordModeScreen);
    object.setupWindowFilter();
    std::printf("%s, 1920x1080 at 30 fps, H.264 veryfast crf 23, %.0f s, beside ffmpeg x11grab:\n", title, seconds);
    printLoad("before");
    const pid_t ffmpeg = fork();
    if (ffmpeg == 0) {
        execvp("ffmpeg", const_cast<char **>(args.data()));
        _exit(127);
    }
    const double cpuBefore = processCpu();
    if (!object.startRecord(ours, 100, true)) {
        std::printf("  the recording did not start\n");
        return;
    }
    recordFor(object, seconds);
    object.stopRecord();
    const double ourCpu = processCpu() - cpuBefore;
    nxc_recorder_stats stats {};
    nxc_recorder_get_stats(object.recorder(), &stats);

    rusage usage {};
    int status = 0;
    while (wait4(ffmpeg, &status, WNOHANG, &usage) == 0)
        waitWithEvents(50);
    const double theirCpu = WIFEXITED(status) && WEXITSTATUS(status) == 0 ? cpuSeconds(usage) : -1;
    printLoad("after ");

    const int ourPictures = distinctPictures(ours);
    std::printf("  ours:   %d frames (target %d +- 2, %d distinct pictures), %.2f CPU s; %lld pictures made, %lld "
                "repeated for an unchanged screen (%lld of all frames written as copies without the encoder), %lld "
                "dropped, longest push %.2f ms\n",
        countFrames(ours), int(seconds * 30 + 0.5), ourPictures, ourCpu, static_cast<long long>(stats.frames_accepted),
        static_cast<long long>(stats.frames_reused), static_cast<long long>(stats.frames_copied),
        static_cast<long long>(stats.frames_dropped), stats.max_push_microseconds / 1000.0);
    const int theirPictures = distinctPictures(theirs);
    std::printf(
        "  ffmpeg: %d frames (%d distinct pictures), %.2f CPU s\n", countFrames(theirs), theirPictures, theirCpu);
    if (theirCpu > 0)
        std::printf("  CPU ratio ours/ffmpeg: %.2f (target <= %.2f)\n", ourCpu / theirCpu, target);
    // On a busy machine one capture falls further behind than the other; the CPU spent per
    // distinct picture then tells more than the ratio (a repeated picture still costs something).
    if (theirCpu > 0 && ourPictures > 0 && theirPictures > 0)
        std::printf("  CPU per distinct picture: ours %.1f ms, ffmpeg %.1f ms (ratio %.2f)\n",
            ourCpu * 1000 / ourPictures, theirCpu * 1000 / theirPictures,
            (ourCpu / ourPictures) / (theirCpu / theirPictures));
    std::printf("  frame ticks making a picture: median %.2f ms, p99 %.2f ms, longest %.2f ms\n",
        percentile(object.frameTicks, 0.5), percentile(object.frameTicks, 0.99), percentile(object.frameTicks, 1.0));
    if (!cursor)
        std::printf("  pictures of ours against ffmpeg's: mean PSNR %s\n", qUtf8Printable(meanPsnr(ours, theirs)));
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
    if (app.arguments().contains("--counter")) {
        Counter counter;
        counter.setGeometry(200, 200, 240, 90);
        counter.show();
        return app.exec();
    }
    const QSize screen = QGuiApplication::primaryScreen()->size();
    if (screen != QSize(kWidth, kHeight)) {
        std::printf("needs a 1920x1080 display (this one is %dx%d)\n", screen.width(), screen.height());
        return 1;
    }
    const QStringList arguments = app.arguments().mid(1);
    const bool stillOnly = arguments.contains("--still");
    const bool movingOnly = arguments.contains("--moving");
    double seconds = 20.0;
    for (const QString &argument : arguments) {
        if (!argument.startsWith("--"))
            seconds = std::max(1.0, argument.toDouble());
    }
    setResourceFolder(QDir(QCoreApplication::applicationDirPath()).absoluteFilePath("../bin"));

    QTemporaryDir folder;
    if (arguments.contains("--keep")) {
        folder.setAutoRemove(false);
        std::printf("files kept in %s\n", qUtf8Printable(folder.path()));
    }
    auto *settings = new QProjectSetting;
    CSettingHolder::instance()->setProjectSetting(settings);
    createFormatSettingGlobals();
    configureScreenRecording(*settings, QSize(kWidth, kHeight));
    setCurrentRecordScreenName(QGuiApplication::primaryScreen()->name());
    setCurrentRecordScreenRect(0, 0, kWidth - 1, kHeight - 1);

    if (!stillOnly) {
        QProcess animation;
        animation.start(QCoreApplication::applicationFilePath(), { "--animate" });
        animation.waitForStarted();
        waitWithEvents(1000);
        if (!movingOnly)
            benchFrameTick(*settings, folder.path());
        settings->mouse.bShow = true;
        benchWholeRecording("2. Whole recording", folder.path(), seconds, true, 0.75);
        animation.kill();
        animation.waitForFinished();
    }
    if (!movingOnly) {
        QProcess counter;
        counter.start(QCoreApplication::applicationFilePath(), { "--counter" });
        counter.waitForStarted();
        waitWithEvents(1000);
        settings->mouse.bShow = false;
        benchWholeRecording("3. Still desktop (a small window counting seconds)", folder.path(), seconds, false, 0.5);
        counter.kill();
        counter.waitForFinished();
    }
    releaseFormatSettingGlobals();
    CSettingHolder::release();
    return 0;
}
