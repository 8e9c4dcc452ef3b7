// The library's trim export against ffmpeg. A 10-minute 1080p30 H.264 + AAC recording (a key frame
// every 2 s) is cut to the minute 4:01.5 - 5:01.5 as the library exports an MP4 entry: by stream
// copy into MP4. The engine's work runs from open to finished (the job thread joined, no caller's
// polling, no dialogs); the tag step that the export job runs on the finished file is timed apart.
// ffmpeg's command line does the same copy; the two take turns in one run. Apart from that, the
// library's own part on the new file: its duration probe, its thumbnail, and the save of a library
// of 10 000 entries that the new entry causes. Each figure: median, 99th percentile and worst.
//   bench_library_trim [rounds=7] [folder=/tmp/vidorra-bench/library_trim]
// The source is made once with ffmpeg and kept in the folder for later runs.
#include "app/base/AppPaths.h"
#include "engine/nxc_converter.h"
#include "library/QHistoryChunk.h"
#include "library/QHistoryManager.h"
#include "media/CAVConverter.h"
#include "media/LVConverterObject.h"
#include "media/records/MediaDuration.h"
#include "media/records/MediaJobParams.h"
#include "record/SnapshotInfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace {

constexpr int64_t kStart = 241500000; // microseconds: not on a key frame, as a user's cut is not
constexpr int64_t kLength = 60000000;
constexpr int kLibraryEntries = 10000;
// The figure asked of the engine: at most this many times ffmpeg's wall time.
constexpr double kLimit = 1.2;

double now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double cpuSeconds(int who)
{
    rusage usage {};
    getrusage(who, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct Cost {
    double wall = 0;
    double cpu = 0;
};

struct Figures {
    double median, p99, worst;
};

Figures figures(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return { values[n / 2], values[std::min(n - 1, size_t(std::ceil(0.99 * double(n))) - 1)], values.back() };
}

void printLine(const char *what, const std::vector<double> &values, const char *unit, double scale)
{
    const Figures f = figures(values);
    std::printf("  %-28s median %8.3f %s  p99 %8.3f %s  worst %8.3f %s\n", what, f.median * scale, unit, f.p99 * scale,
        unit, f.worst * scale, unit);
}

void printCosts(const char *what, const std::vector<Cost> &costs)
{
    std::vector<double> wall, cpu;
    for (const Cost &c : costs) {
        wall.push_back(c.wall);
        cpu.push_back(c.cpu);
    }
    std::printf("%s (n=%zu)\n", what, costs.size());
    printLine("wall", wall, "s ", 1);
    printLine("CPU", cpu, "s ", 1);
}

double medianWall(const std::vector<Cost> &costs)
{
    std::vector<double> wall;
    for (const Cost &c : costs)
        wall.push_back(c.wall);
    return figures(wall).median;
}

void printLoad(const char *when)
{
    double load[3] = {};
    if (getloadavg(load, 3) == 3)
        std::printf("load average %s: %.2f %.2f %.2f (%ld cores)\n", when, load[0], load[1], load[2],
            sysconf(_SC_NPROCESSORS_ONLN));
}

bool shell(const std::string &command)
{
    return std::system(command.c_str()) == 0;
}

Cost runEngine(const std::string &input, const std::string &output)
{
    std::remove(output.c_str()); // the engine never writes over a file
    const double cpu = cpuSeconds(RUSAGE_SELF);
    const double start = now();
    nxc_converter *converter = nxc_converter_create(-1);
    bool ok = nxc_converter_open(converter, input.c_str(), output.c_str(), "mp4", nullptr) == 1;
    ok = ok && nxc_converter_add_input(converter, kStart, kLength) == 1;
    ok = ok && nxc_converter_start(converter) == 1;
    // The job's own end: stop joins the job thread, so no poll interval is counted.
    nxc_converter_stop(converter);
    ok = ok && nxc_converter_is_finished(converter) == 1;
    nxc_converter_release(converter);
    if (!ok)
        std::fprintf(stderr, "the engine failed on %s\n", input.c_str());
    return { now() - start, cpuSeconds(RUSAGE_SELF) - cpu };
}

Cost runTagStep(const std::string &output)
{
    const double cpu = cpuSeconds(RUSAGE_SELF);
    const double start = now();
    CAVConverter::writeOutputTags(output, AudioTagParams());
    return { now() - start, cpuSeconds(RUSAGE_SELF) - cpu };
}

Cost runFfmpeg(const std::string &input, const std::string &output)
{
    std::remove(output.c_str());
    char arguments[512];
    std::snprintf(arguments, sizeof arguments,
        "ffmpeg -v error -nostdin -y -ss %.3f -i '%s' -t %.3f -map 0 -c copy '%s'", kStart / 1e6, input.c_str(),
        kLength / 1e6, output.c_str());
    const double cpu = cpuSeconds(RUSAGE_CHILDREN);
    const double start = now();
    if (!shell(arguments))
        std::fprintf(stderr, "ffmpeg failed: %s\n", arguments);
    return { now() - start, cpuSeconds(RUSAGE_CHILDREN) - cpu };
}

double timed(const std::function<void()> &work)
{
    const double start = now();
    work();
    return now() - start;
}

QHistoryChunk *entryFor(const QString &path, int index)
{
    auto *chunk = new QHistoryChunk;
    chunk->setValue("FilePath", path);
    chunk->setValue("MediaType", "Video");
    chunk->setValue("FormatType", "MP4");
    chunk->setValue("Title", QStringLiteral("Recording %1").arg(index));
    chunk->setValue("Duration", quint64(60000000));
    chunk->setValue("FileSize", quint64(150000000));
    chunk->setValue("CreateTime", quint64(1700000000 + index));
    chunk->setValue("Width", 1920);
    chunk->setValue("Height", 1080);
    chunk->setValue("CoverPath", QStringLiteral("/tmp/thumbs/%1.JPG").arg(index));
    return chunk;
}

void libraryPart(const std::string &folder, const QString &newFile, int rounds)
{
    const QString thumbnail = QString::fromStdString(folder) + "/thumbnail.JPG";
    const QString libraryFile = QString::fromStdString(folder) + "/RecordHistory.xml";
    QHistoryManager manager;
    manager.setAutoSave(false);
    for (int i = 0; i < kLibraryEntries; ++i)
        manager.chunks().push_back(entryFor(QStringLiteral("/home/user/Videos/REC_%1.mp4").arg(i), i));
    manager.save(libraryFile);
    manager.load(libraryFile, true);

    std::vector<double> probe, cover, save;
    for (int i = 0; i < rounds; ++i) {
        qint64 duration = 0;
        probe.push_back(timed([&] { duration = mediaDurationOfFile(newFile); }));
        QFile::remove(thumbnail);
        cover.push_back(timed([&] { saveThumbnailOnce(mediaCoverImage(newFile), thumbnail, "JPG"); }));
        // The new entry as the export adds it: the manager saves the whole library.
        manager.setAutoSave(true);
        QHistoryChunk *added = entryFor(newFile, kLibraryEntries + i);
        save.push_back(timed([&] { manager.addChunk(added, false); }));
        manager.setAutoSave(false);
        manager.removeChunk(added, true);
        if (i == 0)
            std::printf("  (new file: %.3f s long; thumbnail %s; library file %lld bytes)\n", duration / 1e6,
                QFile::exists(thumbnail) ? "written" : "MISSING", qint64(QFileInfo(libraryFile).size()));
    }
    std::printf("library's own part on the new file (n=%d)\n", rounds);
    printLine("duration probe", probe, "ms", 1000);
    printLine("thumbnail (cover + 60x45)", cover, "ms", 1000);
    printLine("save, 10 000 entries", save, "ms", 1000);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv); // image format plug-ins for the thumbnail
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    const std::string folder = argc > 2 ? argv[2] : "/tmp/vidorra-bench/library_trim";
    QDir().mkpath(QString::fromStdString(folder));
    const std::string source = folder + "/recording-10min-1080p.mp4";
    if (access(source.c_str(), R_OK) != 0) {
        std::printf("making the 10-minute 1080p30 source in %s (once) ...\n", folder.c_str());
        std::fflush(stdout);
        const std::string partial = source + ".making.mp4";
        if (!shell("ffmpeg -v error -nostdin -y -f lavfi -i testsrc2=size=1920x1080:rate=30 -f lavfi -i "
                   "sine=frequency=440:sample_rate=48000 -t 600 -c:v libx264 -preset ultrafast -g 60 -keyint_min 60 "
                   "-sc_threshold 0 -pix_fmt yuv420p -c:a aac '"
                + partial + "'")
            || std::rename(partial.c_str(), source.c_str()) != 0) {
            std::fprintf(stderr, "cannot make the source\n");
            return 1;
        }
    }
    std::printf("source: %s, %.1f s; cut %.1f s from %.1f s, %d rounds\n", source.c_str(),
        mediaDurationOfFile(QString::fromStdString(source)) / 1e6, kLength / 1e6, kStart / 1e6, rounds);
    // One untimed pass of each, so both read the source from the page cache.
    const std::string engineOut = folder + "/engine-cut.mp4";
    const std::string ffmpegOut = folder + "/ffmpeg-cut.mp4";
    runEngine(source, engineOut);
    runFfmpeg(source, ffmpegOut);

    printLoad("before");
    std::vector<Cost> engine, tags, ffmpeg;
    for (int i = 0; i < rounds; ++i) {
        if (i % 2 == 0) {
            engine.push_back(runEngine(source, engineOut));
            ffmpeg.push_back(runFfmpeg(source, ffmpegOut));
        } else {
            ffmpeg.push_back(runFfmpeg(source, ffmpegOut));
            engine.push_back(runEngine(source, engineOut));
        }
        tags.push_back(runTagStep(engineOut));
    }
    printLoad("after");
    std::printf("outputs: engine %.3f s, %lld bytes; ffmpeg %.3f s, %lld bytes\n",
        mediaDurationOfFile(QString::fromStdString(engineOut)) / 1e6,
        qint64(QFileInfo(QString::fromStdString(engineOut)).size()),
        mediaDurationOfFile(QString::fromStdString(ffmpegOut)) / 1e6,
        qint64(QFileInfo(QString::fromStdString(ffmpegOut)).size()));
    printCosts("engine, open to finished (stream copy into MP4)", engine);
    printCosts("ffmpeg -ss -i -t -map 0 -c copy", ffmpeg);
    printCosts("the export job's tag step on the finished file", tags);
    const double ratio = medianWall(engine) / medianWall(ffmpeg);
    std::printf("engine / ffmpeg, median wall: %.2f (limit %.1f)%s\n", ratio, kLimit, ratio <= kLimit ? "" : "  OVER");
    std::vector<Cost> withTags;
    for (size_t i = 0; i < engine.size(); ++i)
        withTags.push_back({ engine[i].wall + tags[i].wall, engine[i].cpu + tags[i].cpu });
    const double jobRatio = medianWall(withTags) / medianWall(ffmpeg);
    std::printf("engine + tag step / ffmpeg, median wall: %.2f (limit %.1f)%s\n", jobRatio, kLimit,
        jobRatio <= kLimit ? "" : "  OVER");

    libraryPart(folder, QString::fromStdString(engineOut), rounds);
    return 0;
}
