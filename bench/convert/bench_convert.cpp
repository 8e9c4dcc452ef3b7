// Conversion speed against ffmpeg. A 60 s 1080p30 source with a key frame every 2 s is cut to the
// run 12.5 s - 42.5 s (a) by stream copy from H.264 + AAC MP4 to MP4 and (b) by re-encoding a VP8 +
// Vorbis WEBM to MP4 (H.264 + AAC with the engine's settings, printed, and ffmpeg told the same).
// Engine and ffmpeg take turns within one run; each figure is wall and CPU seconds from open to
// finished, printed as median, 99th percentile and worst, with the load average.
//   bench_convert [rounds=5] [folder]
#include "engine/nxc_converter.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int64_t kStart = 12500000;
constexpr int64_t kLength = 30000000;

struct Cost {
    double wall = 0;
    double cpu = 0;
};

double cpuSeconds(int who)
{
    rusage usage {};
    getrusage(who, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

bool run(const std::string &command)
{
    return std::system(command.c_str()) == 0;
}

Cost runFfmpeg(const std::string &arguments)
{
    const double cpu = cpuSeconds(RUSAGE_CHILDREN);
    const double start = now();
    if (!run("ffmpeg -v error -nostdin -y " + arguments))
        std::fprintf(stderr, "ffmpeg failed: %s\n", arguments.c_str());
    return { now() - start, cpuSeconds(RUSAGE_CHILDREN) - cpu };
}

Cost runEngine(const std::string &input, const std::string &output)
{
    // The engine never writes over a file: the previous round's output goes first.
    std::remove(output.c_str());
    const double cpu = cpuSeconds(RUSAGE_SELF);
    const double start = now();
    nxc_converter *converter = nxc_converter_create(-1);
    bool ok = nxc_converter_open(converter, input.c_str(), output.c_str(), "mp4", nullptr) == 1;
    nxc_converter_add_input(converter, kStart, kLength);
    ok = ok && nxc_converter_start(converter) == 1;
    // The engine's own end, not a caller's poll: stop joins the job thread.
    nxc_converter_stop(converter);
    ok = ok && nxc_converter_is_finished(converter) == 1;
    nxc_converter_release(converter);
    if (!ok)
        std::fprintf(stderr, "engine failed on %s\n", input.c_str());
    return { now() - start, cpuSeconds(RUSAGE_SELF) - cpu };
}

struct Figures {
    double median, p99, worst;
};

Figures figures(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return { values[n / 2], values[std::min(n - 1, size_t(std::ceil(0.99 * n)) - 1)], values.back() };
}

void print(const char *what, const std::vector<Cost> &engine, const std::vector<Cost> &ffmpeg, double limit)
{
    std::vector<double> ew, ec, fw, fc;
    for (const Cost &c : engine) {
        ew.push_back(c.wall);
        ec.push_back(c.cpu);
    }
    for (const Cost &c : ffmpeg) {
        fw.push_back(c.wall);
        fc.push_back(c.cpu);
    }
    const Figures a = figures(ew), b = figures(ec), c = figures(fw), d = figures(fc);
    std::printf("%s (n=%zu)\n", what, engine.size());
    std::printf(
        "  engine wall: median %.3f s  p99 %.3f s  worst %.3f s   CPU: median %.3f s  p99 %.3f s  worst %.3f s\n",
        a.median, a.p99, a.worst, b.median, b.p99, b.worst);
    std::printf(
        "  ffmpeg wall: median %.3f s  p99 %.3f s  worst %.3f s   CPU: median %.3f s  p99 %.3f s  worst %.3f s\n",
        c.median, c.p99, c.worst, d.median, d.p99, d.worst);
    const double wallRatio = a.median / c.median;
    const double cpuRatio = b.median / d.median;
    std::printf("  engine / ffmpeg (medians): wall %.2f  CPU %.2f  (limit %.1f)%s\n", wallRatio, cpuRatio, limit,
        wallRatio <= limit && cpuRatio <= limit ? "" : "  OVER");
}

void printLoad(const char *when)
{
    double load[3] = {};
    if (getloadavg(load, 3) == 3)
        std::printf("load average %s: %.2f %.2f %.2f (%ld cores)\n", when, load[0], load[1], load[2],
            sysconf(_SC_NPROCESSORS_ONLN));
}

} // namespace

int main(int argc, char **argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    char pattern[] = "/tmp/bench_convert.XXXXXX";
    const std::string folder = argc > 2 ? argv[2] : (mkdtemp(pattern) ? pattern : ".");
    const std::string mp4 = folder + "/in.mp4";
    const std::string webm = folder + "/in.webm";
    const std::string source = "-f lavfi -i testsrc2=size=1920x1080:rate=30 -f lavfi -i "
                               "sine=frequency=440:sample_rate=48000 -t 60 -g 60 -keyint_min 60 ";
    std::printf("making the 60 s 1080p30 sources in %s ...\n", folder.c_str());
    std::fflush(stdout);
    if (access(mp4.c_str(), R_OK) != 0
        && !run(
            "ffmpeg -v error -nostdin -y " + source + "-sc_threshold 0 -c:v libx264 -preset veryfast -c:a aac " + mp4))
        return 1;
    if (access(webm.c_str(), R_OK) != 0
        && !run("ffmpeg -v error -nostdin -y " + source
            + "-c:v libvpx -deadline realtime -cpu-used 8 -b:v 8M -c:a libvorbis " + webm))
        return 1;

    printLoad("before");
    const std::string copyOut = folder + "/copy.mp4";
    const std::string encodeOut = folder + "/encoded.mp4";
    std::vector<Cost> copyEngine, copyFfmpeg, encodeEngine, encodeFfmpeg;
    for (int i = 0; i < rounds; ++i) {
        copyEngine.push_back(runEngine(mp4, copyOut));
        copyFfmpeg.push_back(runFfmpeg("-ss 12.5 -i " + mp4 + " -t 30 -map 0 -c copy " + folder + "/ffcopy.mp4"));
    }
    // The engine's H.264 and AAC settings for a conversion without a quality: libx264 veryfast,
    // tune zerolatency, CRF 23, a key frame each second, automatic threads; AAC at its default rate.
    const char *settings = "-c:v libx264 -preset veryfast -tune zerolatency -crf 23 -g 30 -pix_fmt yuv420p -c:a aac";
    for (int i = 0; i < rounds; ++i) {
        encodeEngine.push_back(runEngine(webm, encodeOut));
        encodeFfmpeg.push_back(
            runFfmpeg("-ss 12.5 -i " + webm + " -t 30 " + settings + " " + folder + "/ffencoded.mp4"));
    }
    printLoad("after");
    print("stream copy, H.264 + AAC MP4 to MP4, 12.5-42.5 s", copyEngine, copyFfmpeg, 1.2);
    std::printf("re-encode settings: %s\n", settings);
    print("re-encode, VP8 + Vorbis WEBM to MP4, 12.5-42.5 s", encodeEngine, encodeFfmpeg, 1.1);
    return 0;
}
