// Figures of the webcam pipeline:
//  1. The chroma key with its automatic key colour on 1280x720 BGRA pictures of a moving red
//     square on a green screen, beside ffmpeg's colorkey filter (one filter thread) on the same
//     pictures in the same run: CPU per picture (ours on the keying thread; ffmpeg's from
//     -benchmark, less a run with the null filter), and our wall time as median, p99, worst.
//  2. The recording transform (rotation 90 and a text watermark) and the preview transform (into
//     640x360 with the circle) on the same pictures.
//  3. The capture thread's work per frame of a 1920x1080 screen recording, first without and then
//     with the webcam picture over it (a 1280x720 file camera, default quarter size, round), as
//     mean and longest; needs the harness's display.
// Usage: tests/harness/run-in-harness.sh -- build/bench/bench_webcam [--stages | --tick]
#include "common/ScreenRecordingSetup.h"
#include "common/TimedRecordObject.h"
#include "config/CSettingHolder.h"
#include "config/QProjectSetting.h"
#include "engine/nxc_record.h"
#include "format/CurrentFormatParams.h"
#include "overlay/QWatermarkPainter.h"
#include "record/QCameraFrameTransformThread.h"
#include "record/QImageExtraProcess.h"
#include "record/QRecordCameraObject.h"
#include "record/QRecordObject.h"
#include "record/WebcamPicture.h"
#include "record/base/CurrentRecordScreen.h"
#include "record/base/FileCamera.h"

#include <QApplication>
#include <QBasicTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFontMetricsF>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QTimerEvent>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

constexpr int kW = 1280;
constexpr int kH = 720;
// Five seconds at 30 pictures per second. One picture is 1280 * 720 * 4 = 3,686,400 bytes, so the
// set takes about 553 MB on disk and as much again in memory.
constexpr int kPictures = 150;

// Wall times are kept one per picture because the percentiles need them, while CPU time is kept
// only as the mean.
struct Figures {
    std::vector<double> wallMs;
    double cpuMs = 0; // per picture
};

// Takes the values by copy, so sorting leaves the caller's order alone. With 150 values, 0.5 picks
// entry 75 and 0.99 entry 148; 1.0 would give 150, one past the end, and is clamped to 149, the
// worst.
double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * values.size()))];
}

// Counts the calling thread only. Work that a step hands to other threads shows up in the wall
// time but not here.
double threadCpuMs()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

void printFigures(const char *what, const Figures &f, double limitMs)
{
    std::printf("  %-44s median %.2f ms, p99 %.2f ms, worst %.2f ms, CPU %.2f ms/picture (target <= %.0f ms)\n", what,
        percentile(f.wallMs, 0.5), percentile(f.wallMs, 0.99), percentile(f.wallMs, 1.0), f.cpuMs, limitMs);
}

// Blocks until ffmpeg ends or ten minutes pass. The channels are merged because ffmpeg writes its
// log, including the benchmark figures, to standard error. The exit code is not passed on: the key
// benchmark notices a failure by an empty picture list or by missing figures in the text.
QString runFfmpeg(const QStringList &args)
{
    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::MergedChannels);
    ffmpeg.start("ffmpeg", args);
    ffmpeg.waitForFinished(600000);
    return QString::fromUtf8(ffmpeg.readAll());
}

// The pictures as raw BGRA, a red square sweeping over ffmpeg's green.
QString makePictures(const QString &folder)
{
    const QString raw = folder + "/green-screen.bgra";
    // The length is 150 / 30 = 5 seconds. The square moves 240 pixels per second, or 8 per
    // picture, and jumps back to the left at 900, so its right edge stays below 1200 and inside
    // the picture. The quotes around the x expression keep its comma from being read as the end of
    // the filter. The byte order B, G, R, A is what Format_ARGB32 has in memory on a little-endian
    // machine.
    runFfmpeg({ "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
        QStringLiteral("color=c=green:s=%1x%2:r=30:d=%3").arg(kW).arg(kH).arg(kPictures / 30.0), "-vf",
        "drawbox=x='mod(t*240,900)':y=200:w=300:h=300:color=red:t=fill,format=bgra", "-f", "rawvideo", raw });
    return raw;
}

std::vector<QImage> loadPictures(const QString &raw)
{
    QFile file(raw);
    std::vector<QImage> pictures;
    if (!file.open(QIODevice::ReadOnly))
        return pictures;
    const qint64 size = qint64(kW) * kH * 4;
    // Takes whole pictures only: a short read ends the loop, so an incomplete last picture is
    // dropped. A file that cannot be opened gives an empty list.
    for (QByteArray bytes = file.read(size); bytes.size() == size; bytes = file.read(size)) {
        // This image only points into bytes, which the next read replaces. The copy stored in the
        // list owns its pixels.
        QImage image(reinterpret_cast<const uchar *>(bytes.constData()), kW, kH, kW * 4, QImage::Format_ARGB32);
        pictures.push_back(image.copy());
    }
    return pictures;
}

// User CPU seconds of one ffmpeg run over the pictures with the filter.
double ffmpegCpuSeconds(const QString &raw, const QString &filter)
{
    // The log level stays at its default, since a quieter one would hide the benchmark line. The
    // null output discards the pictures, so no encoding or writing is counted.
    const QString out
        = runFfmpeg({ "-nostdin", "-benchmark", "-threads", "1", "-filter_threads", "1", "-f", "rawvideo", "-pix_fmt",
            "bgra", "-s", QStringLiteral("%1x%2").arg(kW).arg(kH), "-i", raw, "-vf", filter, "-f", "null", "-" });
    const QRegularExpressionMatch m = QRegularExpression("bench: utime=([0-9.]+)s stime=([0-9.]+)s").match(out);
    // System time is added to user time, as threadCpuMs does for our side. A run without the
    // benchmark line gives -1.
    return m.hasMatch() ? m.captured(1).toDouble() + m.captured(2).toDouble() : -1;
}

// Makes the inherited transform callable from outside the class. The bench calls it directly
// instead of starting the thread, so the work runs on the thread that threadCpuMs measures.
class TransformProbe : public QCameraRecordingImageTransformThread {
public:
    using QCameraRecordingImageTransformThread::transform;
};

// Runs the step once per picture, each time on a private copy, so a step may change or replace its
// picture without affecting later measurements. The list must not be empty, because the CPU sum is
// divided by its size.
template <typename Step> Figures measure(const std::vector<QImage> &pictures, Step step)
{
    Figures f;
    double cpuMs = 0;
    for (const QImage &source : pictures) {
        QImage picture = source;
        picture.detach(); // the bench's own copy stays out of the step's time and CPU
        const double cpuBefore = threadCpuMs();
        QElapsedTimer clock;
        clock.start();
        step(picture);
        f.wallMs.push_back(clock.nsecsElapsed() / 1e6);
        cpuMs += threadCpuMs() - cpuBefore;
    }
    f.cpuMs = cpuMs / double(pictures.size());
    return f;
}

void benchStages(QProjectSetting &settings, const QString &folder)
{
    std::printf("1. Chroma key, %dx%d BGRA, automatic key colour:\n", kW, kH);
    const QString raw = makePictures(folder);
    const std::vector<QImage> pictures = loadPictures(raw);
    if (pictures.empty()) {
        std::printf("  ffmpeg made no pictures\n");
        return;
    }
    QImageExtraProcess keyer(kW, kH);
    QKeyColorSetting key;
    key.enabled = true;
    key.automatic = true;
    keyer.setKeyColorSetting(key);
    const Figures ours = measure(pictures, [&](QImage &p) { keyer.processImage(p); });
    printFigures("ours (feed, key, copy back):", ours, 4);
    // 0x008000 is the value of ffmpeg's colour name green, which makePictures uses for the
    // background.
    const double withKey = ffmpegCpuSeconds(raw, "colorkey=0x008000:0.1:0.1");
    const double withNull = ffmpegCpuSeconds(raw, "null");
    // Both runs start up, read the same file and discard the output, so the difference leaves the
    // filter's own cost. For example, 1.5 s less 0.9 s over 150 pictures is 4 ms each.
    const double ffmpegMs = (withKey - withNull) * 1000 / double(pictures.size());
    std::printf("  ffmpeg colorkey, one thread: %.2f ms CPU/picture (run %.2f s less %.2f s without the filter)\n",
        ffmpegMs, withKey, withNull);
    // A difference of zero or less, from noise or a failed run, gives no usable ratio.
    if (ffmpegMs > 0)
        std::printf("  ours / ffmpeg CPU: %.2f (target <= 1.5)\n", ours.cpuMs / ffmpegMs);

    std::printf("2. Transforms of the same pictures:\n");
    WatermarkTextSetting &text = settings.textWatermark;
    text.strText = QStringLiteral("Lumivane Vidorra");
    text.strFontName = QStringLiteral("DejaVu Sans");
    text.colorText = Qt::white;
    text.dPointSize = 28;
    QFont font(text.strFontName);
    font.setPointSizeF(text.dPointSize);
    const QFontMetricsF metrics(font);
    // The box is measured from the text in its own font; adding 0.5 before the cut to int rounds
    // to the nearest pixel.
    text.nWidth = int(metrics.horizontalAdvance(text.strText) + 0.5);
    text.nHeight = int(metrics.height() + 0.5);
    text.setting.alpha = 200;
    QWatermarkPainter painter;
    // The factor from a 530 pixel wide preview to the picture, 1280 / 530 or about 2.42.
    painter.setScale(double(kW) / 530);
    painter.setTextSetting(&settings.textWatermark);
    painter.setImageSetting(&settings.imageWatermark);
    painter.loadWatermarkImage();
    // Declared after the painter it is given a pointer to, so it is destroyed first.
    TransformProbe recording;
    CameraTransformSettings turned;
    turned.rotation = 90;
    recording.setTransformSettings(turned);
    recording.setWatermarkPainter(&painter);
    printFigures("recording: rotation 90 + text watermark:",
        measure(pictures, [&](QImage &p) { p = recording.transform(p); }), 8);
    CameraTransformSettings preview;
    preview.target = QRect(0, 0, 640, 360);
    preview.shape = 1;
    QImage screen(1920, 1080, QImage::Format_RGB32);
    screen.fill(Qt::darkBlue);
    // A copy, so the position and shape set here do not reach the project settings.
    CameraSetting overlay = settings.camera;
    overlay.eShape = 1;
    overlay.dOverlayLeft = 0.7;
    overlay.dOverlayTop = 0.7;
    // Every picture is drawn into the same screen image, which is not cleared in between, so the
    // figure holds the drawing alone.
    printFigures("overlay: drawn into 1920x1080, quarter, round:",
        measure(pictures, [&](QImage &p) { drawWebcamPicture(screen, p, overlay); }), 4);
    printFigures("preview: into 640x360 with the circle:",
        measure(pictures, [&](QImage &p) { p = previewTransform(p, preview); }), 4);
}

// A block sweeping across the whole screen, so that every tick grabs a new picture.
class Animation : public QWidget {
public:
    // Bypassing the window manager keeps it from moving, resizing or framing the window, so the
    // geometry set here covers the 1920x1080 area exactly.
    Animation()
        : QWidget(nullptr, Qt::X11BypassWindowManagerHint | Qt::FramelessWindowHint)
    {
        // Qt may skip erasing the background, which holds only as long as paintEvent fills the
        // whole rectangle.
        setAttribute(Qt::WA_OpaquePaintEvent);
        setGeometry(0, 0, 1920, 1080);
        m_timer.start(16, this);
    }

protected:
    void timerEvent(QTimerEvent *) override
    {
        // The step runs from 0 to 1788 in 150 ticks, about 2.4 seconds at 16 ms. The block is 120
        // wide, so it ends at 1908 at most and never leaves the window.
        m_step = (m_step + 12) % 1800;
        update();
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(40, 60, 90));
        p.fillRect(m_step, 300, 120, 480, QColor(230, 200, 40));
    }

private:
    QBasicTimer m_timer;
    int m_step = 0;
};

// Waits in an event loop rather than sleeping, so that timers, repaints and queued signals on this
// thread go on during the wait.
void waitWithEvents(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Makes one recording and returns the capture thread's figures. For the webcam case the file
// camera backend must already be installed, as benchTick does.
RecordCaptureThread::Stats recordFrames(const QString &output, bool webcam)
{
    TimedRecordObject object;
    object.setRecordMode(RecordModeScreen);
    object.setupWindowFilter();
    QRecordCameraObject *camera = object.getCameraObject();
    if (webcam) {
        camera->setCamera(CameraInfo(CameraDescription { kFileCameraDevice, kFileCameraName }), true);
        // Waits up to about five seconds for the first picture, so that the recording starts with
        // the webcam already delivering. Without one it says so and still records.
        for (int i = 0; i < 500 && camera->lastImage().isNull(); ++i)
            waitWithEvents(10);
        if (camera->lastImage().isNull())
            std::printf("  the file camera gave no picture\n");
    }
    // The empty figures have no frames, which meanFrameMs turns into 0.
    if (!object.startRecord(output, 100, true)) {
        std::printf("  the recording did not start\n");
        return {};
    }
    // The length is taken from the recorder's own clock, not from the time spent waiting here.
    // Events keep running so that the animation goes on changing the screen.
    while (nxc_recorder_get_time(object.recorder()) < 6000000)
        waitWithEvents(10);
    // The camera is released after the recording has stopped, so it can deliver up to the end, and
    // the figures are read last.
    object.stopRecord();
    camera->releaseCamera();
    return object.captureStats();
}

// workUs is the sum over all frames: 90,000 us over 30 frames gives 3 ms. No frames gives 0
// instead of a division by zero.
double meanFrameMs(const RecordCaptureThread::Stats &stats)
{
    return stats.frames ? stats.workUs / 1000.0 / stats.frames : 0.0;
}

void benchTick(QProjectSetting &settings, const QString &folder)
{
    std::printf(
        "3. Capture thread's frames, 1920x1080 screen, without and with a 1280x720 file camera over it (quarter size, "
        "round):\n");
    const QString clip = folder + "/camera.mp4";
    // The clip is encoded before either recording starts, so that work does not compete with the
    // capture thread.
    runFfmpeg({ "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=s=1280x720:r=30:d=4", "-pix_fmt",
        "yuv420p", "-c:v", "libx264", "-preset", "ultrafast", clip });
    // The backend is a local object registered by address, so it has to be unregistered before
    // this function returns.
    FileCameraBackend backend(clip);
    setCameraBackend(&backend);
    settings.record.posRec = QPoint(0, 0);
    settings.record.szRec = QSize(1920, 1080);
    settings.mouse.bShow = false;
    CameraSetting &camera = settings.camera;
    camera.bShowPreview = true;
    camera.eShape = 1;
    camera.dOverlayLeft = 0.7;
    camera.dOverlayTop = 0.7;
    // Matches the clip made above in size, rate and pixel format.
    camera.curFormat = CameraSettings { QSize(1280, 720), 30, int(QVideoFrame::Format_YUV420P) };
    Animation animation;
    animation.show();
    // Gives the window time to appear and paint before the first recording.
    waitWithEvents(300);
    // The same animation runs behind both recordings, and the webcam flag is the only thing that
    // differs between the calls.
    const RecordCaptureThread::Stats plain = recordFrames(folder + "/plain.mp4", false);
    const RecordCaptureThread::Stats with = recordFrames(folder + "/webcam.mp4", true);
    setCameraBackend(nullptr);
    std::printf("  without: %lld frames, mean %.2f ms, longest %.2f ms\n", static_cast<long long>(plain.frames),
        meanFrameMs(plain), plain.longestWorkUs / 1000.0);
    std::printf("  with:    %lld frames, mean %.2f ms, longest %.2f ms\n", static_cast<long long>(with.frames),
        meanFrameMs(with), with.longestWorkUs / 1000.0);
    const double base = meanFrameMs(plain);
    // With a mean of 4 ms without the webcam and 5 ms with it, the growth is 25%. A base of 0
    // means the first recording has no frames, so there is nothing to compare.
    if (base > 0)
        std::printf("  mean growth: %.0f%% (target <= 25%%)\n", (meanFrameMs(with) / base - 1) * 100);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    QTemporaryDir folder;
    // The holder gets the same object that this pointer refers to, so changes made through the
    // pointer below are seen by code that asks the holder. It must stay alive until both
    // benchmarks are done.
    auto *settings = new QProjectSetting;
    settings->setDefaults();
    CSettingHolder::instance()->setProjectSetting(settings);
    createFormatSettingGlobals();
    configureMp4Recording();
    settings->record.bSystemAudio = false;
    settings->record.bMicAudio = false;
    QString name;
    QRect screen;
    locateScreenAt(QPoint(0, 0), name, screen);
    setCurrentRecordScreenName(name);
    // right() and bottom() of a QRect are the last pixels inside it, so a 1920x1080 screen at the
    // origin gives 1919 and 1079.
    setCurrentRecordScreenRect(screen.left(), screen.top(), screen.right(), screen.bottom());

    // Each option names the part to run by switching the other one off; with no option both run.
    if (!arguments.contains("--tick"))
        benchStages(*settings, folder.path());
    if (!arguments.contains("--stages"))
        benchTick(*settings, folder.path());
    releaseFormatSettingGlobals();
    CSettingHolder::release();
    return 0;
}
