// Figures of the recording path, taken on a 1920x1080 display whose picture keeps moving:
//  1. The frames of a whole-screen recording with the cursor, its highlight, a click effect (the
//     left button held for part of the run) and a text watermark: the capture thread's work per
//     frame and how late frames began, beside the longest piece of GUI-thread work.
//  2. A whole 30 fps H.264 recording of the screen beside ffmpeg's x11grab with the same x264
//     settings, both at the same time: frames in each file, how many of them are distinct pictures
//     (a capture that falls behind repeats pictures, which cost an encoder little) and CPU seconds
//     of each process.
//  3. The same on a still desktop: one small window whose text changes once a second, without the
//     cursor; the two files are also compared picture by picture (PSNR).
//  4. Pacing: the moving screen with the clock_window helper over its top-left corner, drawing the
//     milliseconds as a bar code every 2 ms, recorded by both side by side at 30 and at 60 fps
//     (or the rates given), quiet and with stress -c on every processor. Both files are decoded
//     and the clock read in every frame: repeats, skips, distinct pictures a second and the
//     longest frozen picture of each, with CPU seconds.
// Each figure comes with the machine's load average, as other work shares the machine.
// Usage: tests/harness/run-in-harness.sh -- [taskset -c CPUS] build/bench/bench_recording
//        [seconds, default 20] [--still: the still desktop only] [--moving: the moving screen only]
//        [--pacing: the pacing only] [--fps=30,60] [--loaded-seconds=N: the run under stress,
//        default the same seconds; 0 leaves it out] [--keep: leave the files in the temporary
//        folder it names]
// (bench_recording --animate and --counter are the pictures it starts for itself).
#include "app/base/AppPaths.h"
#include "common/ClockReadings.h"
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

// The capture thread's frames, and the GUI thread's work beside them.
void printCaptureStats(const TimedRecordObject &object)
{
    const RecordCaptureThread::Stats stats = object.captureStats();
    std::printf("  capture thread: %lld frames, %.2f ms each on average (grab, composition, push), longest %.2f ms; "
                "%lld began a frame or more late, the latest %.2f ms\n",
        static_cast<long long>(stats.frames), stats.frames ? stats.workUs / 1000.0 / stats.frames : 0.0,
        stats.longestWorkUs / 1000.0, static_cast<long long>(stats.late), stats.longestLateUs / 1000.0);
    std::printf(
        "  GUI thread: %zu pieces of work (hand-over, time and wave data): median %.2f ms, p99 %.2f ms, longest "
        "%.2f ms\n",
        object.ticks.size(), percentile(object.ticks, 0.5), percentile(object.ticks, 0.99),
        percentile(object.ticks, 1.0));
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

    printLoad("after ");
    printCaptureStats(object);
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

// One recording of the screen by the program and one by ffmpeg's x11grab, made at the same time
// with the same settings.
struct SideBySide {
    QString ours;
    QString theirs;
    double ourCpu = -1;
    double theirCpu = -1; // -1 when ffmpeg failed
    nxc_recorder_stats stats {};
    bool started = false;
};

SideBySide recordSideBySide(
    TimedRecordObject &object, const QString &folder, const QString &name, double seconds, int fps, bool cursor)
{
    SideBySide result;
    result.ours = folder + "/" + name + "-ours.mp4";
    result.theirs = folder + "/" + name + "-ffmpeg.mp4";
    const QByteArray display = qgetenv("DISPLAY") + "+0,0";
    const QByteArray duration = QByteArray::number(seconds, 'f', 3);
    const QByteArray rate = QByteArray::number(fps);
    std::vector<const char *> args
        = { "ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "x11grab", "-draw_mouse", cursor ? "1" : "0", "-framerate",
              rate.constData(), "-video_size", "1920x1080", "-i", display.constData(), "-t", duration.constData() };
    args.insert(args.end(), std::begin(kX264), std::end(kX264));
    const QByteArray theirsPath = result.theirs.toLocal8Bit();
    args.push_back(theirsPath.constData());
    args.push_back(nullptr);

    CurrentFormatParams *format = videoFormatParams();
    format->fps = fps;
    setCurrentOutputFormat(format);
    object.setRecordMode(RecordModeScreen);
    object.setupWindowFilter();
    const pid_t ffmpeg = fork();
    if (ffmpeg == 0) {
        execvp("ffmpeg", const_cast<char **>(args.data()));
        _exit(127);
    }
    const double cpuBefore = processCpu();
    result.started = object.startRecord(result.ours, 100, true);
    if (result.started) {
        recordFor(object, seconds);
        object.stopRecord();
        result.ourCpu = processCpu() - cpuBefore;
        nxc_recorder_get_stats(object.recorder(), &result.stats);
    }
    rusage usage {};
    int status = 0;
    while (wait4(ffmpeg, &status, WNOHANG, &usage) == 0)
        waitWithEvents(50);
    result.theirCpu = WIFEXITED(status) && WEXITSTATUS(status) == 0 ? cpuSeconds(usage) : -1;
    format->fps = 30;
    setCurrentOutputFormat(format);
    return result;
}

// Records the screen beside ffmpeg's x11grab with the same settings, both at once; prints frames,
// CPU seconds and their ratio against the target.
void benchWholeRecording(const char *title, const QString &folder, double seconds, bool cursor, double target)
{
    TimedRecordObject object;
    std::printf("%s, 1920x1080 at 30 fps, H.264 veryfast crf 23, %.0f s, beside ffmpeg x11grab:\n", title, seconds);
    printLoad("before");
    const SideBySide run = recordSideBySide(object, folder, cursor ? "moving" : "still", seconds, 30, cursor);
    if (!run.started) {
        std::printf("  the recording did not start\n");
        return;
    }
    printLoad("after ");
    const nxc_recorder_stats &stats = run.stats;
    const int ourPictures = distinctPictures(run.ours);
    std::printf("  ours:   %d frames (target %d +- 2, %d distinct pictures), %.2f CPU s; %lld pictures made, %lld "
                "repeated for an unchanged screen (%lld of all frames written as copies without the encoder), %lld "
                "dropped, longest push %.2f ms\n",
        countFrames(run.ours), int(seconds * 30 + 0.5), ourPictures, run.ourCpu,
        static_cast<long long>(stats.frames_accepted), static_cast<long long>(stats.frames_reused),
        static_cast<long long>(stats.frames_copied), static_cast<long long>(stats.frames_dropped),
        stats.max_push_microseconds / 1000.0);
    const int theirPictures = distinctPictures(run.theirs);
    std::printf("  ffmpeg: %d frames (%d distinct pictures), %.2f CPU s\n", countFrames(run.theirs), theirPictures,
        run.theirCpu);
    if (run.theirCpu > 0)
        std::printf("  CPU ratio ours/ffmpeg: %.2f (target <= %.2f)\n", run.ourCpu / run.theirCpu, target);
    // On a busy machine one capture falls further behind than the other; the CPU spent per
    // distinct picture then tells more than the ratio (a repeated picture still costs something).
    if (run.theirCpu > 0 && ourPictures > 0 && theirPictures > 0)
        std::printf("  CPU per distinct picture: ours %.1f ms, ffmpeg %.1f ms (ratio %.2f)\n",
            run.ourCpu * 1000 / ourPictures, run.theirCpu * 1000 / theirPictures,
            (run.ourCpu / ourPictures) / (run.theirCpu / theirPictures));
    printCaptureStats(object);
    if (!cursor)
        std::printf(
            "  pictures of ours against ffmpeg's: mean PSNR %s\n", qUtf8Printable(meanPsnr(run.ours, run.theirs)));
}

// The clock_window helper's place: the top-left corner, 16 bars of 40 pixels. The window manager
// may put a title bar above it; the bars are read across the middle, well below that. The moving
// picture begins below it and its title bar.
const QRect kClockRect(0, 0, 640, 160);
constexpr int kClockMargin = 40;

// The moving screen with the clock over it, recorded by both at fps; with stress on every
// processor when loaded.
void benchPacing(const QString &folder, double seconds, int fps, bool loaded)
{
    const QString helper = QDir(QCoreApplication::applicationDirPath()).absoluteFilePath("../tests/clock_window");
    QProcess clock;
    clock.start(helper,
        { QString::number(kClockRect.x()), QString::number(kClockRect.y()), QString::number(kClockRect.width()),
            QString::number(kClockRect.height()), "time" });
    if (!clock.waitForReadyRead(15000) || !clock.readLine().startsWith("window ")) {
        std::printf("  the clock window %s did not start (build the clock_window target)\n", qUtf8Printable(helper));
        return;
    }
    QProcess stress;
    const int processors = int(sysconf(_SC_NPROCESSORS_ONLN));
    if (loaded) {
        stress.start("stress", { "-q", "-c", QString::number(processors), "-t", QString::number(int(seconds) + 5) });
        if (!stress.waitForStarted()) {
            std::printf("  stress could not start (scripts/setup.sh installs it)\n");
            return;
        }
        waitWithEvents(500);
    }
    std::printf("4. Pacing at %d fps, 1920x1080, %.0f s, %s, beside ffmpeg x11grab:\n", fps, seconds,
        loaded ? qPrintable(QStringLiteral("with stress -c %1").arg(processors)) : "quiet");
    printLoad("before");
    TimedRecordObject object;
    const QString name = QStringLiteral("pacing-%1-%2").arg(fps).arg(loaded ? "loaded" : "quiet");
    const SideBySide run = recordSideBySide(object, folder, name, seconds, fps, false);
    printLoad("after ");
    stress.kill();
    stress.waitForFinished();
    clock.kill();
    clock.waitForFinished();
    if (!run.started) {
        std::printf("  the recording did not start\n");
        return;
    }
    const clockbars::Pacing ours = clockbars::pacingOf(clockbars::clockReadings(run.ours, kClockRect), fps);
    const clockbars::Pacing theirs = clockbars::pacingOf(clockbars::clockReadings(run.theirs, kClockRect), fps);
    std::printf("  ours:   %s; %.2f CPU s\n", qUtf8Printable(ours.text()), run.ourCpu);
    std::printf("  ffmpeg: %s; %.2f CPU s\n", qUtf8Printable(theirs.text()), run.theirCpu);
    const int ourMisses = ours.repeats + ours.skips;
    const int theirMisses = theirs.repeats + theirs.skips;
    std::printf("  repeats + skips: ours %d, ffmpeg %d (ratio %.2f; target at 30 fps <= 1.5)\n", ourMisses, theirMisses,
        theirMisses ? double(ourMisses) / theirMisses : 0.0);
    if (theirs.distinctPerSecond > 0)
        std::printf("  distinct pictures a second: ours/ffmpeg %.2f (target at 60 fps >= 0.95)\n",
            ours.distinctPerSecond / theirs.distinctPerSecond);
    if (run.theirCpu > 0)
        std::printf("  CPU ratio ours/ffmpeg: %.2f\n", run.ourCpu / run.theirCpu);
    printCaptureStats(object);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (app.arguments().contains("--animate")) {
        // --below leaves the top of the screen to the clock window of the pacing runs.
        const int below = app.arguments().contains("--below") ? kClockRect.bottom() + 1 + kClockMargin : 0;
        Animation animation;
        animation.setGeometry(QGuiApplication::primaryScreen()->geometry().adjusted(0, below, 0, 0));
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
    const bool pacingOnly = arguments.contains("--pacing");
    double seconds = 20.0;
    double loadedSeconds = -1;
    QList<int> rates { 30, 60 };
    for (const QString &argument : arguments) {
        if (argument.startsWith("--fps=")) {
            rates.clear();
            for (const QString &rate : argument.mid(6).split(','))
                rates.append(rate.toInt());
        } else if (argument.startsWith("--loaded-seconds=")) {
            loadedSeconds = argument.mid(17).toDouble();
        } else if (!argument.startsWith("--")) {
            seconds = std::max(1.0, argument.toDouble());
        }
    }
    if (loadedSeconds < 0)
        loadedSeconds = seconds;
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
        if (!movingOnly && !pacingOnly)
            benchFrameTick(*settings, folder.path());
        if (!pacingOnly) {
            settings->mouse.bShow = true;
            benchWholeRecording("2. Whole recording", folder.path(), seconds, true, 0.75);
        }
        settings->mouse.bShow = false;
        if (!movingOnly) {
            // The clock window stands above the moving part of the screen.
            animation.kill();
            animation.waitForFinished();
            animation.start(QCoreApplication::applicationFilePath(), { "--animate", "--below" });
            animation.waitForStarted();
            waitWithEvents(1000);
            for (int rate : rates) {
                benchPacing(folder.path(), seconds, rate, false);
                if (loadedSeconds > 0)
                    benchPacing(folder.path(), loadedSeconds, rate, true);
            }
        }
        animation.kill();
        animation.waitForFinished();
    }
    if (!movingOnly && !pacingOnly) {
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
