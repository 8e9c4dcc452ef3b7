// The split of a running recording as the main screen makes it, on a 1920x1080 screen at 30 fps
// that shows a clock (the clock_window test helper, drawn by another process): how long the GUI
// thread is held from the split until the next part records (the longest pause of a 1 ms timer),
// the picture seam, how far the clock moves from the first part's last frame to the second part's
// first (decoded by ffmpeg), in frames, and the sound seam: with system sound recorded while a
// stepped tone plays to the default sink, how much of the tone is in neither part (above 0) or in
// both (below 0), in milliseconds (one AAC block is 21.3 ms). Each first part length runs
// `repeats` times; medians and worst cases are printed.
// Usage: tests/harness/run-in-harness.sh -- build/bench/bench_split [first-part seconds...]
// (default 10 300) [--repeats N, default 3]
#include "app/base/AppPaths.h"
#include "common/ScreenRecordingSetup.h"
#include "config/CSettingHolder.h"
#include "config/QProjectSetting.h"
#include "engine/nxc_record.h"
#include "format/CurrentFormatParams.h"
#include "record/QRecordObject.h"
#include "record/audio/SteppedTone.h"
#include "record/base/CurrentRecordScreen.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr double kFrameMs = 1000.0 / 30;
constexpr int kSecondPartMs = 3000;
// The clock helper draws the milliseconds since it was mapped, modulo 2^16, as 16 bars across a
// strip at the top of the screen, white for 1.
constexpr int kClockBits = 16;
constexpr int kClockHeight = 48;
// The GUI thread is watched until this long after the next part took over.
constexpr int kWatchAfterMs = 300;

void waitWithEvents(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// The clock's reading in the first or last frame of a recording; -1 when it does not read.
int clockIn(const QString &file, bool last)
{
    QStringList args { "-nostdin", "-v", "error" };
    if (last)
        args << "-sseof"
             << "-1";
    args << "-i" << file << "-vf" << QString("crop=%1:%2:0:0").arg(kWidth).arg(kClockHeight) << "-f"
         << "rawvideo"
         << "-pix_fmt"
         << "gray"
         << "-";
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", args);
    ffmpeg.waitForFinished(60000);
    const QByteArray grey = ffmpeg.readAllStandardOutput();
    const int frameBytes = kWidth * kClockHeight;
    if (grey.size() < frameBytes)
        return -1;
    const auto *row = reinterpret_cast<const uchar *>(grey.constData())
        + (last ? grey.size() / frameBytes - 1 : 0) * frameBytes + kClockHeight / 2 * kWidth;
    const int bar = kWidth / kClockBits;
    int value = 0;
    for (int bit = 0; bit < kClockBits; ++bit) {
        const int level = row[bit * bar + bar / 2];
        if (level > 64 && level < 192)
            return -1;
        value = value * 2 + (level >= 192 ? 1 : 0);
    }
    return value;
}

// The longest time between two turns of the event loop while it is watched.
class LoopWatch : public QObject {
public:
    LoopWatch()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            m_longest = std::max(m_longest, m_since.nsecsElapsed() / 1e6);
            m_since.restart();
        });
    }
    void start()
    {
        m_longest = 0;
        m_since.start();
        m_timer.start(1);
    }
    double stop()
    {
        m_timer.stop();
        return std::max(m_longest, m_since.nsecsElapsed() / 1e6);
    }

private:
    QTimer m_timer;
    QElapsedTimer m_since;
    double m_longest = 0;
};

// The split as the main screen makes it; returns once the second part records.
bool splitInto(QRecordObject &object, const QString &second)
{
    QEventLoop loop;
    bool done = false;
    QObject::connect(&object, &QRecordObject::splitDone, &loop, [&] {
        done = true;
        loop.quit();
    });
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    if (!object.splitRecord(second))
        return false;
    if (!done)
        loop.exec();
    return done;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QSize screen = QGuiApplication::primaryScreen()->size();
    if (screen != QSize(kWidth, kHeight)) {
        std::printf("needs a 1920x1080 display (this one is %dx%d)\n", screen.width(), screen.height());
        return 1;
    }
    std::vector<double> lengths;
    int repeats = 3;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == "--repeats" && i + 1 < args.size())
            repeats = std::max(1, args[++i].toInt());
        else
            lengths.push_back(std::max(1.0, args[i].toDouble()));
    }
    if (lengths.empty())
        lengths = { 10, 300 };
    setResourceFolder(QDir(QCoreApplication::applicationDirPath()).absoluteFilePath("../bin"));
    auto *settings = new QProjectSetting;
    CSettingHolder::instance()->setProjectSetting(settings);
    createFormatSettingGlobals();
    configureScreenRecording(*settings, QSize(kWidth, kHeight));
    settings->record.bSystemAudio = true;
    settings->record.bSystemAudioUsable = true;
    setCurrentRecordScreenName(QGuiApplication::primaryScreen()->name());
    setCurrentRecordScreenRect(0, 0, kWidth - 1, kHeight - 1);

    QProcess clock;
    clock.start(QDir(QCoreApplication::applicationDirPath()).absoluteFilePath("../tests/clock_window"),
        { "0", "0", QString::number(kWidth), QString::number(kClockHeight), "time" });
    if (!clock.waitForReadyRead(15000) || !clock.readLine().startsWith("window ")) {
        std::printf("the clock_window helper did not start (build it with the tests)\n");
        return 1;
    }

    QTemporaryDir folder;
    double longest = kSecondPartMs / 1000.0 + 10;
    for (double length : lengths)
        longest += (length + kSecondPartMs / 1000.0 + 5) * repeats;
    QProcess tone;
    tone.start("paplay", { steppedtone::make(folder, longest) });
    if (!tone.waitForStarted(5000)) {
        std::printf("paplay did not start the tone (run in the harness, with its sound server)\n");
        return 1;
    }
    std::printf(
        "Split of a 1920x1080 30 fps H.264 recording (second part %d ms), %d run(s) each:\n", kSecondPartMs, repeats);
    std::printf("%10s %14s %14s %16s %16s %14s %14s\n", "first (s)", "GUI hold ms med", "GUI hold ms worst",
        "seam frames med", "seam frames worst", "sound ms med", "sound ms worst");
    for (double length : lengths) {
        std::vector<double> holds;
        std::vector<double> seams;
        std::vector<double> sounds;
        for (int run = 0; run < repeats; ++run) {
            const QString first = folder.filePath(QString("first_%1_%2.mp4").arg(length).arg(run));
            const QString second = folder.filePath(QString("second_%1_%2.mp4").arg(length).arg(run));
            QRecordObject object;
            object.setRecordMode(RecordModeScreen);
            object.setupWindowFilter();
            if (!object.startRecord(first, 100, true)) {
                std::printf("the recording did not start\n");
                return 1;
            }
            waitWithEvents(int(length * 1000));
            LoopWatch watch;
            watch.start();
            if (!splitInto(object, second)) {
                std::printf("the second file did not start\n");
                return 1;
            }
            waitWithEvents(kWatchAfterMs);
            holds.push_back(watch.stop());
            waitWithEvents(kSecondPartMs - kWatchAfterMs);
            object.stopRecord();
            nxc_recorder_wait_files();
            const int end = clockIn(first, true);
            const int start = clockIn(second, false);
            if (end < 0 || start < 0) {
                std::printf("the clock does not read in the recorded frames\n");
                return 1;
            }
            seams.push_back(((start - end) & ((1 << kClockBits) - 1)) / kFrameMs);
            sounds.push_back(steppedtone::seamGapMs(steppedtone::read(first), steppedtone::read(second)));
        }
        // The worst sound seam is the one furthest from none, missing or doubled.
        const double worstSound = *std::max_element(
            sounds.begin(), sounds.end(), [](double a, double b) { return std::abs(a) < std::abs(b); });
        std::printf("%10.0f %14.1f %14.1f %16.2f %16.2f %14.1f %14.1f\n", length, median(holds),
            *std::max_element(holds.begin(), holds.end()), median(seams), *std::max_element(seams.begin(), seams.end()),
            median(sounds), worstSound);
    }
    tone.kill();
    tone.waitForFinished(5000);
    clock.kill();
    clock.waitForFinished(5000);
    releaseFormatSettingGlobals();
    CSettingHolder::release();
    return 0;
}
