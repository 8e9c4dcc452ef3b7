// Splits of a running recording as the main screen makes them, on a 1920x1080 screen at 30 fps that
// shows a clock (the clock_window test helper, drawn by another process) while a stepped tone plays
// to the default sink and system sound is recorded. Two measures:
//
// The seam of one split after a short and a long first part, each `repeats` times: how long the GUI
// thread is held from the split until the next part records (the longest pause of a 1 ms timer),
// the picture seam, how far the clock moves from the first part's last frame to the second part's
// first (decoded by ffmpeg), in frames, and the sound seam, how much of the tone is in neither part
// (above 0) or in both (below 0), in milliseconds (one AAC block is 21.3 ms).
//
// Fast cuts beside a busy loop on every processor (nice'd): a cut every second for a while, then a
// burst of faster ones, as a user pressing the cut key. For each part: the time between the presses
// that bound it against its file's length (ffprobe), the GUI thread's longest hold from its press to
// the next, and its picture and sound seams with the part before; then medians and tails (p99,
// worst) of each, and the parts' lengths added up against the wall time. A part's length is the
// file's (ffprobe's format duration, which an AAC stream makes up to two blocks longer: its
// opening block and its last whole one) and its pictures' (the video stream's duration).
//
// Usage: tests/harness/run-in-harness.sh -- build/bench/bench_split [first-part seconds...]
//   [--repeats N] [--cuts N] [--burst N]
// First-part lengths alone run only the seam table (default 10 300, 3 repeats each); --cuts or
// --burst alone run only the fast cuts (default 30 cuts 1000 ms apart, then 5 cuts 250 ms apart);
// no argument runs both with their defaults.
#include "app/base/AppPaths.h"
#include "app/base/GlobalHelpers.h"
#include "common/BusyLoops.h"
#include "common/LoopWatch.h"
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
#include <cmath>
#include <cstdio>
#include <memory>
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
// The fast cuts: a press every kCutEveryMs, then the burst a press every kBurstEveryMs; the
// recording runs kLeadMs before the first press and stops kLeadMs after the last.
constexpr int kCutEveryMs = 1000;
constexpr int kBurstEveryMs = 250;
constexpr int kLeadMs = 1500;

void waitWithEvents(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(std::max(0, ms), Qt::PreciseTimer, &loop, &QEventLoop::quit);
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

// How far the clock moves from the end of one part to the start of the next, in frames; a large
// figure when it does not read.
double pictureSeamFrames(const QString &before, const QString &after)
{
    const int end = clockIn(before, true);
    const int start = clockIn(after, false);
    if (end < 0 || start < 0)
        return 1e9;
    return ((start - end) & ((1 << kClockBits) - 1)) / kFrameMs;
}

// The file's length as ffprobe gives it, or with what = "stream=duration" its first video stream's:
// its pictures' length.
double durationOf(const QString &file, const char *what = "format=duration")
{
    QProcess ffprobe;
    QStringList args { "-v", "error" };
    if (QByteArray(what).startsWith("stream"))
        args << "-select_streams"
             << "v:0";
    ffprobe.start("ffprobe",
        args << "-show_entries" << what << "-of"
             << "default=noprint_wrappers=1:nokey=1" << file);
    ffprobe.waitForFinished(60000);
    return QString::fromUtf8(ffprobe.readAllStandardOutput()).trimmed().toDouble();
}

// The split as the main screen makes it; returns once the second part records (the object's
// recorder is the next part's).
bool splitInto(QRecordObject &object, const QString &second)
{
    nxc_recorder *before = object.recorder();
    if (!object.splitRecord(second))
        return false;
    QElapsedTimer waited;
    waited.start();
    while (object.recorder() == before && waited.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    return object.recorder() != before;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// The value that share of the values do not exceed (nearest rank).
double quantile(std::vector<double> values, double share)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t rank = size_t(std::ceil(share * double(values.size())));
    return values[std::clamp<size_t>(rank, 1, values.size()) - 1];
}

std::vector<double> magnitudes(std::vector<double> values)
{
    for (double &value : values)
        value = std::abs(value);
    return values;
}

void printTails(const char *what, const std::vector<double> &values)
{
    std::printf("  %-44s median %8.1f   p99 %8.1f   worst %8.1f\n", what, median(values), quantile(values, 0.99),
        values.empty() ? 0.0 : *std::max_element(values.begin(), values.end()));
}

bool startRecording(QRecordObject &object, const QString &path)
{
    object.setRecordMode(RecordModeScreen);
    object.setupWindowFilter();
    if (object.startRecord(path, 100, true))
        return true;
    std::printf("the recording did not start\n");
    return false;
}

bool seamTable(const std::vector<double> &lengths, int repeats, const QTemporaryDir &folder)
{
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
            if (!startRecording(object, first))
                return false;
            waitWithEvents(int(length * 1000));
            LoopWatch watch;
            watch.start();
            if (!splitInto(object, second)) {
                std::printf("the second file did not start\n");
                return false;
            }
            waitWithEvents(kWatchAfterMs);
            holds.push_back(watch.stop());
            waitWithEvents(kSecondPartMs - kWatchAfterMs);
            object.stopRecord();
            nxc_recorder_wait_files();
            const double seam = pictureSeamFrames(first, second);
            if (seam > 1e8) {
                std::printf("the clock does not read in the recorded frames\n");
                return false;
            }
            seams.push_back(seam);
            sounds.push_back(steppedtone::seamGapMs(steppedtone::read(first), steppedtone::read(second)));
        }
        // The worst sound seam is the one furthest from none, missing or doubled.
        const double worstSound = *std::max_element(
            sounds.begin(), sounds.end(), [](double a, double b) { return std::abs(a) < std::abs(b); });
        std::printf("%10.0f %14.1f %14.1f %16.2f %16.2f %14.1f %14.1f\n", length, median(holds),
            *std::max_element(holds.begin(), holds.end()), median(seams), *std::max_element(seams.begin(), seams.end()),
            median(sounds), worstSound);
    }
    return true;
}

bool fastCuts(int cuts, int burst, const QTemporaryDir &folder)
{
    const auto partPath
        = [&folder](int part) { return folder.filePath(QString("cut_%1.mp4").arg(part, 3, 10, QChar('0'))); };
    QStringList files { partPath(0) };
    std::vector<int64_t> presses; // microseconds of the monotonic clock, as each split was asked
    std::vector<double> holds; // per part: the GUI thread's longest hold from its press to the next
    int64_t zero = 0;
    int64_t stoppedAt = 0;
    int refused = 0;
    int busyCount = 0;
    {
        testsupport::BusyLoops busy;
        busyCount = busy.count();
        QRecordObject object;
        if (!startRecording(object, files.first()))
            return false;
        zero = clockMicroseconds() - nxc_recorder_get_time(object.recorder());
        LoopWatch watch;
        waitWithEvents(kLeadMs);
        watch.start();
        QElapsedTimer schedule;
        schedule.start();
        int64_t due = 0;
        for (int press = 0; press < cuts + burst; ++press) {
            due += press < cuts ? kCutEveryMs : kBurstEveryMs;
            waitWithEvents(int(due - schedule.elapsed()));
            holds.push_back(watch.take());
            presses.push_back(clockMicroseconds());
            const QString next = partPath(files.size());
            if (object.splitRecord(next))
                files << next;
            else
                ++refused;
        }
        waitWithEvents(kLeadMs);
        holds.push_back(watch.stop());
        stoppedAt = clockMicroseconds();
        object.stopRecord();
        nxc_recorder_wait_files();
    }
    std::printf("\nCuts beside a busy loop on %d processors (nice %d): %d cuts %d ms apart, then %d cuts %d ms apart; "
                "%d refused\n",
        busyCount, testsupport::BusyLoops::kNice, cuts, kCutEveryMs, burst, kBurstEveryMs, refused);
    if (refused > 0 || files.size() != int(presses.size()) + 1)
        return false;
    // The GUI hold of a part is the one after its first press; part 0 has none.
    holds.erase(holds.begin());
    std::vector<double> errors;
    std::vector<double> pictureErrors;
    std::vector<double> holdsOfCuts;
    std::vector<double> pictureSeams;
    std::vector<double> soundSeams;
    double total = 0;
    QVector<int> toneBefore = steppedtone::read(files.first());
    total += durationOf(files.first());
    std::printf("%5s %12s %10s %11s %13s %13s %14s %13s\n", "part", "presses (s)", "file (s)", "error (ms)",
        "pictures (s)", "GUI hold (ms)", "seam (frames)", "sound (ms)");
    for (int part = 1; part < files.size(); ++part) {
        const int64_t from = presses[size_t(part - 1)];
        const int64_t to = part < int(presses.size()) ? presses[size_t(part)] : stoppedAt;
        const double interval = double(to - from) / 1e6;
        const double length = durationOf(files[part]);
        const double pictures = durationOf(files[part], "stream=duration");
        total += length;
        const double error = (length - interval) * 1000;
        const double seam = pictureSeamFrames(files[part - 1], files[part]);
        const QVector<int> tone = steppedtone::read(files[part]);
        const double sound = steppedtone::seamGapMs(toneBefore, tone);
        toneBefore = tone;
        const double hold = holds[size_t(part - 1)];
        // The last part ends with the stop, which is no cut: its length is shown, not counted.
        const bool byCuts = part < int(presses.size());
        if (byCuts) {
            errors.push_back(error);
            pictureErrors.push_back((pictures - interval) * 1000);
        }
        holdsOfCuts.push_back(hold);
        pictureSeams.push_back(seam);
        soundSeams.push_back(sound);
        std::printf("%5d %12.3f %10.3f %11.1f %13.3f %13.1f %14.2f %13.1f%s\n", part, interval, length, error, pictures,
            hold, seam, sound, byCuts ? "" : "  (ends with the stop)");
    }
    std::printf("Summary (lengths: the %d parts between two cuts; holds and seams: all %d cuts):\n", int(errors.size()),
        int(holdsOfCuts.size()));
    printTails("GUI thread's longest hold per cut, ms", holdsOfCuts);
    printTails("|part length - its presses' interval|, ms", magnitudes(errors));
    printTails("|pictures' length - presses' interval|, ms", magnitudes(pictureErrors));
    printTails("picture seam, frames", pictureSeams);
    printTails("|sound seam|, ms (+ missing, - doubled)", magnitudes(soundSeams));
    std::printf("  parts add up to %.3f s for %.3f s of wall time\n", total, double(stoppedAt - zero) / 1e6);
    return true;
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
    int cuts = -1;
    int burst = -1;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == "--repeats" && i + 1 < args.size())
            repeats = std::max(1, args[++i].toInt());
        else if (args[i] == "--cuts" && i + 1 < args.size())
            cuts = std::max(0, args[++i].toInt());
        else if (args[i] == "--burst" && i + 1 < args.size())
            burst = std::max(0, args[++i].toInt());
        else
            lengths.push_back(std::max(1.0, args[i].toDouble()));
    }
    const bool cutsAsked = cuts >= 0 || burst >= 0;
    if (lengths.empty() && !cutsAsked)
        lengths = { 10, 300 };
    if (!cutsAsked && args.size() > 1) {
        cuts = 0;
        burst = 0;
    }
    cuts = cuts < 0 ? 30 : cuts;
    burst = burst < 0 ? 5 : burst;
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
    longest += (cuts * kCutEveryMs + burst * kBurstEveryMs + 3 * kLeadMs) / 1000.0 + 10;
    QProcess tone;
    tone.start("paplay", { steppedtone::make(folder, longest) });
    if (!tone.waitForStarted(5000)) {
        std::printf("paplay did not start the tone (run in the harness, with its sound server)\n");
        return 1;
    }
    bool ok = lengths.empty() || seamTable(lengths, repeats, folder);
    if (ok && cuts + burst > 0)
        ok = fastCuts(cuts, burst, folder);
    tone.kill();
    tone.waitForFinished(5000);
    clock.kill();
    clock.waitForFinished(5000);
    releaseFormatSettingGlobals();
    CSettingHolder::release();
    return ok ? 0 : 1;
}
