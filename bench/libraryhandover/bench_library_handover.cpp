// Splits of a 640x480 30 fps recording made by the main screen in its main window, side by side
// with an empty library file and one of 10 000 entries: the time each split holds the GUI thread
// (the gap between the two files) and the time of the library write that follows it, in
// milliseconds and in frames. Medians, p99 and worst cases are printed.
// Usage: tests/harness/run-in-harness.sh -- build/bench/bench_library_handover [splits, default 20]
#include "app/MainWindow.h"
#include "app/base/AppPaths.h"
#include "config/CSettingHolder.h"
#include "config/QProjectSetting.h"
#include "library/QHistoryChunk.h"
#include "library/QHistoryManager.h"
#include "mainscreen/QMainWgt.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr double kFrameMs = 1000.0 / 30;

void waitWithEvents(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

void writeLibrary(const QString &path, int entries)
{
    QFile::remove(path);
    if (entries == 0)
        return;
    QHistoryManager manager;
    manager.setAutoSave(false);
    for (int i = 0; i < entries; ++i) {
        auto *chunk = new QHistoryChunk;
        chunk->setValue(QStringLiteral("FilePath"),
            QStringLiteral("/home/user/Videos/REC_%1.mp4").arg(i, 17, 10, QLatin1Char('0')));
        chunk->setValue(QStringLiteral("Duration"), qint64(60000000));
        chunk->setValue(QStringLiteral("FileSize"), qint64(1 << 24));
        chunk->setValue(QStringLiteral("Width"), 1920);
        chunk->setValue(QStringLiteral("Height"), 1080);
        chunk->setValue(QStringLiteral("MediaType"), QStringLiteral("Video"));
        manager.addChunk(chunk, false);
    }
    manager.save(path);
}

struct Figures {
    std::vector<double> splitMs;
    std::vector<double> writeMs;
};

double quantile(std::vector<double> values, double q)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(q * (values.size() - 1) + 0.5))];
}

void print(const char *label, const std::vector<double> &values)
{
    std::printf("  %-22s median %7.2f ms (%5.2f frames)  p99 %7.2f ms  worst %7.2f ms (%5.2f frames)\n", label,
        quantile(values, 0.5), quantile(values, 0.5) / kFrameMs, quantile(values, 0.99), quantile(values, 1.0),
        quantile(values, 1.0) / kFrameMs);
}

Figures run(MainWindow &window, int splits)
{
    Figures figures;
    QMainWgt *screen = window.mainScreen();
    screen->StartRecord(false);
    waitWithEvents(500);
    for (int i = 0; i < splits; ++i) {
        QElapsedTimer split;
        split.start();
        screen->cutRecord(); // the old file is closed and the new one started before it returns
        figures.splitMs.push_back(split.nsecsElapsed() / 1e6);
        QElapsedTimer write;
        write.start();
        QCoreApplication::processEvents(); // the library write that follows the new file's start
        figures.writeMs.push_back(write.nsecsElapsed() / 1e6);
        waitWithEvents(300);
    }
    screen->StopRecord(false);
    waitWithEvents(300);
    return figures;
}

} // namespace

int main(int argc, char **argv)
{
    // The program's files go to a folder of the run's own, never the user's library.
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_DOCUMENTS_DIR", home.filePath(QStringLiteral("Documents")).toUtf8());
    QApplication app(argc, argv);
    const int splits = argc > 1 ? std::max(1, atoi(argv[1])) : 20;
    QTemporaryDir output;
    MainWindow window;
    window.show();
    QProjectSetting *s = currentProjectSetting();
    s->outputPath.strVideoOPath = output.path();
    s->record.posRec = QPoint(0, 0);
    s->record.szRec = QSize(640, 480);
    s->record.bSystemAudio = false;
    s->record.bMicAudio = false;
    s->general.bShowCount = false;
    s->general.bOpenHistory = false;
    window.mainScreen()->AreaRectChange();
    waitWithEvents(500);

    std::printf("bench_library_handover: %d splits of a 640x480 recording each\n", splits);
    for (int entries : { 0, 10000 }) {
        writeLibrary(QMainWgt::historyFilePath(), entries);
        const Figures figures = run(window, splits);
        std::printf("library of %d entries:\n", entries);
        print("split (GUI thread)", figures.splitMs);
        print("library write after", figures.writeMs);
    }
    QFile::remove(QMainWgt::historyFilePath());
    return 0;
}
