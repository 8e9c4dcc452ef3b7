// Splits of a 1920x1080 30 fps recording made by the main screen in its main window, with the
// library file empty and with 10 000 entries, the two taken in turn split by split. For each
// split: the gap it leaves between the two files (the wall time from one file's start to the
// next less the first file's duration read by ffprobe), the time the split holds the GUI thread,
// and how long the GUI thread is held by the events right after it, where the library write is
// handed on (the new file's first frames wait for them). Medians, p99 and worst cases are printed.
//
// With --between the library is also loaded and saved on the GUI thread inside the split, between
// the two files, as a hand-over written straight into the file would do; without it the entry
// waits for the event loop, so it follows the next file's start, and is written on the main
// screen's library writer thread.
// Usage: tests/harness/run-in-harness.sh -- build/bench/bench_library_handover [splits per library,
// default 40] [--between] [--part ms, default 700]
#include "app/MainWindow.h"
#include "app/base/AppPaths.h"
#include "common/ScreenRecordingSetup.h"
#include "config/CSettingHolder.h"
#include "config/QProjectSetting.h"
#include "library/QHistoryChunk.h"
#include "library/QHistoryManager.h"
#include "mainscreen/QMainWgt.h"
#include "record/QRecordObject.h"
#include "ui/controls/QLVComboBox.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr double kFrameMs = 1000.0 / 30;
constexpr int kLargeLibrary = 10000;

void waitWithEvents(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

QHistoryChunk *videoEntry(const QString &path)
{
    auto *chunk = new QHistoryChunk;
    chunk->setValue(QStringLiteral("FilePath"), path);
    chunk->setValue(QStringLiteral("Duration"), qint64(60000000));
    chunk->setValue(QStringLiteral("FileSize"), qint64(1 << 24));
    chunk->setValue(QStringLiteral("CreateTime"), qint64(1700000000));
    chunk->setValue(QStringLiteral("Title"), QStringLiteral("Recording"));
    chunk->setValue(QStringLiteral("CoverPath"), QString());
    chunk->setValue(QStringLiteral("Width"), 1920);
    chunk->setValue(QStringLiteral("Height"), 1080);
    chunk->setValue(QStringLiteral("FormatType"), QStringLiteral("MP4"));
    chunk->setValue(QStringLiteral("MediaType"), QStringLiteral("Video"));
    chunk->setValue(QStringLiteral("IsNewFile"), true);
    return chunk;
}

bool writeLibrary(const QString &path, int entries)
{
    QHistoryManager manager;
    manager.setAutoSave(false);
    for (int i = 0; i < entries; ++i)
        manager.addChunk(
            videoEntry(QStringLiteral("/home/user/Videos/REC_%1.mp4").arg(i, 17, 10, QLatin1Char('0'))), false);
    return manager.save(path);
}

// What a hand-over straight into the file does between the two files: load, add, save.
void writeEntryNow(const QString &path, const QString &file)
{
    QHistoryManager manager;
    manager.setAutoSave(false);
    manager.load(path, true);
    manager.addChunk(videoEntry(file), false);
    manager.save(path);
}

double durationOf(const QString &file)
{
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"),
        { "-v", "error", "-show_entries", "format=duration", "-of", "default=noprint_wrappers=1:nokey=1", file });
    probe.waitForFinished(30000);
    return probe.readAllStandardOutput().trimmed().toDouble() * 1000;
}

double quantile(std::vector<double> values, double q)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(q * double(values.size() - 1) + 0.5))];
}

void print(const char *label, const std::vector<double> &ms)
{
    std::printf("  %-24s median %7.2f ms (%5.2f frames)  p99 %7.2f ms (%5.2f)  worst %7.2f ms (%5.2f)\n", label,
        quantile(ms, 0.5), quantile(ms, 0.5) / kFrameMs, quantile(ms, 0.99), quantile(ms, 0.99) / kFrameMs,
        quantile(ms, 1.0), quantile(ms, 1.0) / kFrameMs);
}

struct Split {
    int entries = 0; // the library's size when the split ran
    double cutMs = 0; // the split on the GUI thread
    double writeMs = 0; // the events right after it (the library write)
    double startMs = 0; // when the next file started, from the run's start
};

} // namespace

int main(int argc, char **argv)
{
    // The program's files go to a folder of the run's own, never the user's library.
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_CACHE_HOME", home.filePath(QStringLiteral("cache")).toUtf8());
    QApplication app(argc, argv);
    int splitsEach = 40;
    int partMs = 700;
    bool between = false;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--between"))
            between = true;
        else if (args[i] == QLatin1String("--part") && i + 1 < args.size())
            partMs = std::max(200, args[++i].toInt());
        else
            splitsEach = std::max(1, args[i].toInt());
    }
    // The format catalogue, images and default files are staged beside the program, not beside
    // the benches: without them no format is current and no recording starts.
    setResourceFolder(QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../bin")));

    QTemporaryDir output;
    QStringList files;
    QMainWgt::setOutputPathFilter([&files](const QString &path) {
        files << path;
        return path;
    });
    MainWindow window;
    window.show();
    QMainWgt *screen = window.mainScreen();
    const QSize size = QGuiApplication::primaryScreen()->size();
    QProjectSetting *s = currentProjectSetting();
    configureScreenRecording(*s, size);
    s->outputPath.strVideoOPath = output.path();
    s->general.bShowCount = false;
    s->general.bOpenHistory = false;
    s->general.bHideToolBar = false;
    s->autoStop.bAutoStop = false;
    s->autoStop.eRecordComplete = 0;
    s->oneOffAutoStop.bOneOffSet = false;
    QLVComboBox *combo = screen->modeCombo();
    combo->setCurrentIndex(combo->findData(int(RecordModeScreen)));
    screen->AreaRectChange();
    waitWithEvents(500);

    const QString library = QMainWgt::historyFilePath();
    const QString largeLibrary = home.filePath(QStringLiteral("large.xml"));
    QDir().mkpath(QFileInfo(library).path());
    if (!writeLibrary(largeLibrary, kLargeLibrary)) {
        std::printf("the %d-entry library could not be written\n", kLargeLibrary);
        return 1;
    }
    if (between)
        QObject::connect(screen->recordObject(), &QRecordObject::sigRecordStopAndSaveFileInfo, screen,
            [&] { writeEntryNow(library, files.value(files.size() - 1)); });

    std::printf("bench_library_handover: %dx%d at 30 fps, %d splits per library, parts of %d ms, the library "
                "written %s\n",
        size.width(), size.height(), splitsEach, partMs,
        between ? "between the two files" : "after the next file's start");
    QFile::remove(library);
    QElapsedTimer run;
    screen->StartRecord(false);
    run.start();
    if (screen->getRecordState() != 1) {
        std::printf("the recording did not start\n");
        return 1;
    }
    std::vector<Split> splits;
    for (int i = 0; i < 2 * splitsEach; ++i) {
        Split split;
        split.entries = i % 2 ? kLargeLibrary : 0;
        // The library the split finds: prepared off the clock, during the part, once the entry
        // of the split before is written.
        screen->finishHistoryWrites();
        QFile::remove(library);
        if (split.entries)
            QFile::copy(largeLibrary, library);
        waitWithEvents(partMs);
        QElapsedTimer cut;
        cut.start();
        screen->cutRecord();
        split.cutMs = cut.nsecsElapsed() / 1e6;
        split.startMs = run.nsecsElapsed() / 1e6;
        QElapsedTimer write;
        write.start();
        QCoreApplication::processEvents();
        split.writeMs = write.nsecsElapsed() / 1e6;
        if (screen->getRecordState() != 1) {
            std::printf("the recording stopped at split %d\n", i + 1);
            return 1;
        }
        splits.push_back(split);
    }
    waitWithEvents(partMs);
    screen->StopRecord(false);
    waitWithEvents(1000);
    QMainWgt::setOutputPathFilter(nullptr);
    if (files.size() != int(splits.size()) + 1) {
        std::printf("%d files for %d splits\n", int(files.size()), int(splits.size()));
        return 1;
    }

    // The gap of split i: the wall time from file i's start to file i + 1's less file i's length.
    std::vector<double> previousStart { 0 };
    for (const Split &split : splits)
        previousStart.push_back(split.startMs);
    double medians[2] = { 0, 0 };
    for (int entries : { 0, kLargeLibrary }) {
        std::vector<double> gaps, cuts, writes;
        for (size_t i = 0; i < splits.size(); ++i) {
            if (splits[i].entries != entries)
                continue;
            gaps.push_back(previousStart[i + 1] - previousStart[i] - durationOf(files[int(i)]));
            cuts.push_back(splits[i].cutMs);
            writes.push_back(splits[i].writeMs);
        }
        std::printf("library of %d entries (%d splits):\n", entries, int(gaps.size()));
        medians[entries ? 1 : 0] = quantile(gaps, 0.5);
        print("gap between the files", gaps);
        print("split (GUI thread)", cuts);
        print("GUI held after", writes);
    }
    std::printf("gap medians differ by %.2f frames (at most 2 wanted)\n", (medians[1] - medians[0]) / kFrameMs);
    QFile::remove(library);
    return 0;
}
