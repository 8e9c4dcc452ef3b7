// Figures of the embedded player, under the test harness (X display, "speaker" sink):
//  1. CPU: 20 s of a 1080p30 H.264 + AAC file played into a 1280x720 window with sound, beside
//     `ffmpeg -re -i f -vf scale=1280:720 -pix_fmt bgra -f null -` (the same decoding at real-time
//     pace) run at the same time; CPU seconds of each, pictures shown and dropped.
//  2. Seek: 20 random points of the same file (a key frame every 2 s), from the seek call to the
//     sought picture put on the screen; median, 95th and 99th percentile, longest.
//  3. Sound against picture: a white flash and a 1 kHz beep together every 2 s. Flashes are found
//     by probing a pixel of the window, beeps in the speaker's monitor (its latency subtracted), both
//     stamped on CLOCK_MONOTONIC; ffplay playing the same file is measured alike.
// Usage: tests/harness/run-in-harness.sh -- build/bench/bench_player [seconds, default 20]
#include "media/ui/QBasePlayWidget.h"
#include "media/ui/QBaseVideoWindow.h"
#include "platform/EngineOutput.h"
#include "ui/controls/QLVVideoShowWidget.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <pulse/error.h>
#include <pulse/simple.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <random>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

int64_t monotonicMicroseconds()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

double cpuSeconds(const rusage &usage)
{
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double ownCpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return cpuSeconds(usage);
}

bool runFfmpeg(const QStringList &args)
{
    QProcess process;
    process.start("ffmpeg", QStringList { "-v", "error", "-y" } + args);
    return process.waitForFinished(600000) && process.exitCode() == 0;
}

// Runs the event loop for a while, so the widget's timers run (sleeping between events: a spinning
// wait would be counted as the player's CPU).
void turnFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

struct Quantiles {
    double median, p95, p99, worst;
};

Quantiles quantiles(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    auto at = [&](double q) { return values[std::min(values.size() - 1, size_t(q * (values.size() - 1) + 0.5))]; };
    return { at(0.5), at(0.95), at(0.99), values.back() };
}

// 1. CPU beside ffmpeg.
void cpuFigure(QBasePlayWidget &widget, const QString &clip, int seconds)
{
    if (!widget.openFile(clip, 0, 0, nullptr)) {
        std::printf("cannot open %s\n", qPrintable(clip));
        return;
    }
    turnFor(300);
    const pid_t child = fork();
    if (child == 0) {
        execlp("ffmpeg", "ffmpeg", "-v", "error", "-re", "-t", qPrintable(QString::number(seconds)), "-i",
            qPrintable(clip), "-vf", "scale=1280:720", "-pix_fmt", "bgra", "-f", "null", "-", nullptr);
        _exit(127);
    }
    const double before = ownCpuSeconds();
    widget.OnPlay();
    turnFor(seconds * 1000);
    const double ours = ownCpuSeconds() - before;
    const double reached = nxc_player_get_position(widget.playerHandle()) / 1e6;
    widget.OnPause();
    int status = 0;
    rusage usage {};
    wait4(child, &status, 0, &usage);
    const double theirs = WIFEXITED(status) && WEXITSTATUS(status) == 0 ? cpuSeconds(usage) : -1;
    int64_t shown = 0, dropped = 0;
    nxc_player_get_frame_counts(widget.playerHandle(), &shown, &dropped);
    std::printf("1. CPU, %d s of 1080p30 into 1280x720 with sound\n", seconds);
    std::printf("  ours:   %.2f CPU s, %lld pictures shown, %lld dropped, played to %.2f s\n", ours,
        static_cast<long long>(shown), static_cast<long long>(dropped), reached);
    std::printf("  ffmpeg: %.2f CPU s\n", theirs);
    if (theirs > 0)
        std::printf("  ratio ours/ffmpeg: %.2f (target <= 1.3)\n", ours / theirs);
}

// 2. Seek to picture on screen: the picture time changes once the presenter's put-image request
// has been answered by the X server.
void seekFigure(QBasePlayWidget &widget, const QString &clip)
{
    if (!widget.openFile(clip, 0, 0, nullptr))
        return;
    nxc_player *player = widget.playerHandle();
    const int64_t length = int64_t(nxc_player_get_length(player));
    std::mt19937 random(34);
    std::vector<double> latencies;
    for (int i = 0; i < 20; ++i) {
        // Picture times of a 30 fps file: k * 1e6 / 30, at a point inside the picture.
        const int64_t picture = int64_t(random() % uint64_t(length * 30 / 1000000 - 1));
        const int64_t target = picture * 1000000 / 30 + 5000;
        const int64_t expected = picture * 1000000 / 30;
        const int64_t start = monotonicMicroseconds();
        nxc_player_seek(player, uint64_t(target));
        while (std::llabs(int64_t(nxc_player_get_frame_time(player)) - expected) > 1000
            && monotonicMicroseconds() - start < 5000000)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        latencies.push_back((monotonicMicroseconds() - start) / 1000.0);
    }
    const Quantiles q = quantiles(latencies);
    std::printf("2. Seek to picture on screen, 20 points: median %.1f ms, p95 %.1f ms, p99 %.1f ms, worst %.1f ms "
                "(targets: median <= 150, p95 <= 300)\n",
        q.median, q.p95, q.p99, q.worst);
}

// One pixel of a window as the X server has it; -1 when it cannot be read.
int pixelBrightness(xcb_connection_t *connection, xcb_window_t window, int x, int y)
{
    xcb_get_image_reply_t *reply = xcb_get_image_reply(connection,
        xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, int16_t(x), int16_t(y), 1, 1, ~0u), nullptr);
    if (!reply)
        return -1;
    const uint8_t *bytes = xcb_get_image_data(reply);
    const int value = (bytes[0] + bytes[1] + bytes[2]) / 3;
    free(reply);
    return value;
}

// Times when the probed window turns bright, and when the beep starts in the speaker's monitor.
struct Onsets {
    std::vector<int64_t> flashes;
    std::vector<int64_t> beeps;
};

Onsets watch(xcb_window_t window, int x, int y, int seconds)
{
    Onsets onsets;
    std::atomic<bool> done { false };
    std::thread listener([&] {
        pa_sample_spec spec { PA_SAMPLE_S16LE, 44100, 1 };
        pa_buffer_attr attributes { uint32_t(-1), uint32_t(-1), uint32_t(-1), uint32_t(-1), 441 * 2 };
        int error = 0;
        pa_simple *record = pa_simple_new(nullptr, "bench_player", PA_STREAM_RECORD, "speaker.monitor", "monitor",
            &spec, nullptr, &attributes, &error);
        if (!record) {
            std::printf("  no monitor: %s\n", pa_strerror(error));
            return;
        }
        int16_t block[441];
        bool loud = false;
        int64_t quietSince = 0;
        while (!done) {
            if (pa_simple_read(record, block, sizeof block, &error) < 0)
                break;
            const int64_t now = monotonicMicroseconds();
            const int64_t latency = int64_t(pa_simple_get_latency(record, &error));
            int first = -1;
            for (int i = 0; i < 441 && first < 0; ++i)
                if (std::abs(block[i]) > 3000)
                    first = i;
            if (first >= 0 && !loud) {
                // The block's last sample was captured `latency` ago; the onset is earlier in it.
                onsets.beeps.push_back(now - latency - int64_t(441 - first) * 1000000 / 44100);
                loud = true;
            }
            if (first < 0 && loud && (quietSince = quietSince ? quietSince : now, now - quietSince > 300000)) {
                loud = false;
            }
            if (first >= 0)
                quietSince = 0;
        }
        pa_simple_free(record);
    });
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    bool bright = false;
    const int64_t end = monotonicMicroseconds() + int64_t(seconds) * 1000000;
    while (monotonicMicroseconds() < end) {
        const int value = pixelBrightness(connection, window, x, y);
        const int64_t now = monotonicMicroseconds();
        if (value > 128 && !bright)
            onsets.flashes.push_back(now);
        if (value >= 0)
            bright = value > 128;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    done = true;
    listener.join();
    xcb_disconnect(connection);
    return onsets;
}

void printOffsets(const char *who, const Onsets &onsets)
{
    std::vector<double> offsets;
    for (int64_t flash : onsets.flashes) {
        int64_t best = INT64_MAX;
        for (int64_t beep : onsets.beeps)
            if (std::llabs(beep - flash) < std::llabs(best))
                best = beep - flash;
        if (std::llabs(best) < 500000)
            offsets.push_back(best / 1000.0);
    }
    if (offsets.empty()) {
        std::printf("  %s: no flash and beep pairs found (%zu flashes, %zu beeps)\n", who, onsets.flashes.size(),
            onsets.beeps.size());
        return;
    }
    double mean = 0, worst = 0;
    for (double offset : offsets) {
        mean += offset;
        worst = std::max(worst, std::abs(offset));
    }
    mean /= offsets.size();
    std::printf("  %s: %zu pairs, sound minus picture mean %.1f ms, worst |%.1f| ms (targets: mean within 33, "
                "none beyond 66)\n",
        who, offsets.size(), mean, worst);
}

// 3. Sound against picture, ours then ffplay's.
void syncFigure(QBasePlayWidget &widget, const QString &clip, int seconds)
{
    std::printf("3. Sound against picture, flash and beep every 2 s\n");
    if (!widget.openFile(clip, 0, 0, nullptr))
        return;
    const xcb_window_t surface = xcb_window_t(widget.videoWindow()->renderWindowId());
    const QSize size = widget.videoWindow()->renderSurface()->size();
    widget.OnPlay();
    printOffsets("ours  ", watch(surface, size.width() / 2, size.height() / 2, seconds));
    widget.OnPause();
    widget.hide();

    QProcess ffplay;
    ffplay.start("ffplay",
        { "-v", "error", "-autoexit", "-noborder", "-left", "0", "-top", "0", "-x", "640", "-y", "360", "-window_title",
            "ffplay-sync", clip });
    if (!ffplay.waitForStarted(5000)) {
        std::printf("  ffplay: not started\n");
        return;
    }
    turnFor(500);
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    xcb_disconnect(connection);
    printOffsets("ffplay", watch(root, 320, 180, seconds - 1));
    ffplay.kill();
    ffplay.waitForFinished(3000);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(4, atoi(argv[1])) : 20;
    installEngineOutput();
    QTemporaryDir dir;
    const QString clip = dir.filePath("1080p.mp4");
    const QString sync = dir.filePath("sync.mp4");
    std::printf("making the clips...\n");
    std::fflush(stdout);
    if (!runFfmpeg(
            { "-f", "lavfi", "-i", QStringLiteral("testsrc2=size=1920x1080:rate=30:duration=%1").arg(seconds + 2), "-f",
                "lavfi", "-i", QStringLiteral("sine=frequency=440:sample_rate=48000:duration=%1").arg(seconds + 2),
                "-c:v", "libx264", "-preset", "veryfast", "-g", "60", "-pix_fmt", "yuv420p", "-c:a", "aac", clip })
        || !runFfmpeg({ "-f", "lavfi", "-i",
            QStringLiteral("color=black:size=640x360:rate=30:duration=%1,drawbox=color=white:t=fill:"
                           "enable='lt(mod(t\\,2)\\,0.1)'")
                .arg(seconds + 2),
            "-f", "lavfi", "-i",
            QStringLiteral("aevalsrc='if(lt(mod(t\\,2)\\,0.1)\\,0.8*sin(2*PI*1000*t)\\,0)':s=48000:d=%1")
                .arg(seconds + 2),
            "-c:v", "libx264", "-g", "60", "-pix_fmt", "yuv420p", "-c:a", "aac", sync })) {
        std::printf("ffmpeg could not make the clips\n");
        return 1;
    }
    QBasePlayWidget widget(nullptr, false);
    widget.setVideoMargins(0, 0, 0, 0);
    widget.resize(1280, 720);
    widget.move(0, 0);
    widget.show();
    turnFor(500);
    cpuFigure(widget, clip, seconds);
    seekFigure(widget, clip);
    syncFigure(widget, sync, std::min(seconds, 12));
    return 0;
}
