// The split of a running recording as the main screen does it (stop into the first file, start
// the second at once), on a 1920x1080 screen at 30 fps: how long the split holds the GUI thread,
// and the wall time of the run less the two files' durations (ffprobe), in frames. Each first
// part length runs `repeats` times; medians and worst cases are printed.
// Usage: tests/harness/run-in-harness.sh -- build/bench/bench_split [first-part seconds...]
// (default 10 300) [--repeats N, default 3]
#include "app/base/AppPaths.h"
#include "common/ScreenRecordingSetup.h"
#include "config/CSettingHolder.h"
#include "config/QProjectSetting.h"
#include "engine/nxc_record.h"
#include "format/CurrentFormatParams.h"
#include "record/QRecordObject.h"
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

void waitWithEvents(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

double durationOf(const QString &file)
{
    QProcess probe;
    probe.start("ffprobe",
        { "-v", "error", "-show_entries", "format=duration", "-of", "default=noprint_wrappers=1:nokey=1", file });
    probe.waitForFinished(30000);
    return probe.readAllStandardOutput().trimmed().toDouble();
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
    setCurrentRecordScreenName(QGuiApplication::primaryScreen()->name());
    setCurrentRecordScreenRect(0, 0, kWidth - 1, kHeight - 1);

    QTemporaryDir folder;
    std::printf(
        "Split of a 1920x1080 30 fps H.264 recording (second part %d ms), %d run(s) each:\n", kSecondPartMs, repeats);
    std::printf("%10s %14s %14s %16s %16s\n", "first (s)", "split ms med", "split ms worst", "gap frames med",
        "gap frames worst");
    for (double length : lengths) {
        std::vector<double> splits;
        std::vector<double> gaps;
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
            QElapsedTimer wall;
            wall.start();
            waitWithEvents(int(length * 1000));
            QElapsedTimer split;
            split.start();
            object.stopRecord();
            const bool restarted = object.startRecord(second, 100, true);
            splits.push_back(split.nsecsElapsed() / 1e6);
            if (!restarted) {
                std::printf("the second file did not start\n");
                return 1;
            }
            waitWithEvents(kSecondPartMs);
            const double wallMs = wall.nsecsElapsed() / 1e6;
            object.stopRecord();
            // The files are complete on disk only once their regular form is in place; ffprobe
            // reads either form, so the durations are the same.
            const double filesMs = (durationOf(first) + durationOf(second)) * 1000;
            gaps.push_back((wallMs - filesMs) / kFrameMs);
        }
        std::printf("%10.0f %14.1f %14.1f %16.2f %16.2f\n", length, median(splits),
            *std::max_element(splits.begin(), splits.end()), median(gaps), *std::max_element(gaps.begin(), gaps.end()));
    }
    releaseFormatSettingGlobals();
    CSettingHolder::release();
    return 0;
}
