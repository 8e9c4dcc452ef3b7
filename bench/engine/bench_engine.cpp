// Figures of the recording engine:
//  1. BGRA 1920x1080 to YUV 4:2:0 with libyuv, against one memcpy of the frame and swscale.
//  2. Pictures pushed every 10 ms into a 30 fps H.264 recording ("veryfast"), against ffmpeg
//     encoding the same raw BGRA pictures with the same x264 settings: CPU seconds per recorded
//     second, frames in the file and the longest push.
// Usage: bench_engine [seconds of recording, default 20]
#include "engine/nxc_record.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <libyuv.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern "C" {
#include <libswscale/swscale.h>
}

namespace {

// The picture size and kFps are repeated as text in the ffmpeg arguments ("1920x1080", "30") in
// encodeWithFfmpeg, so they have to change together.
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kFps = 30;
// At 30 fps the pictures repeat after one second. makePicture moves its window by the picture's
// number without a bounds check: number 29 puts it at x 1260 to 1859 and y 490 to 889, and number
// 31 would already run past the right edge.
constexpr int kPictures = 30;
// The same x264 settings the engine uses for an H.264 recording.
const char *const kX264[] = { "-c:v", "libx264", "-preset", "veryfast", "-tune", "zerolatency", "-profile:v",
    "baseline", "-crf", "23", "-g", "30", "-pix_fmt", "yuv420p" };

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Runs the work and times each run alone, then takes the element at half the count of the sorted
// times: the 26th smallest of 50. A few slow runs, such as a first one with cold caches, hardly
// move it. The count must be at least 1.
template <typename Work> double medianMs(int runs, Work work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        work();
        times.push_back(msSince(start));
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

double cpuSeconds(const rusage &usage)
{
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double processCpu()
{
    rusage usage;
    // RUSAGE_SELF adds up all threads of this process, so work the engine does on other threads
    // counts, while ffmpeg and ffprobe, being child processes, do not.
    getrusage(RUSAGE_SELF, &usage);
    return cpuSeconds(usage);
}

// A desktop-like picture: static blocks of "text" on a gradient, and a window that moves.
std::vector<uint8_t> makePicture(int index)
{
    std::vector<uint8_t> pixels(size_t(kWidth) * kHeight * 4);
    uint32_t *p = reinterpret_cast<uint32_t *>(pixels.data());
    // The seed is the same in every call, so all pictures carry the same "text" and only the
    // window differs between them.
    uint32_t seed = 12345;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            uint32_t colour
                = 0xFF000000u | uint32_t(40 + y * 60 / kHeight) << 16 | uint32_t(60 + x * 60 / kWidth) << 8 | 90u;
            if ((y / 14) % 3 == 1 && (x / 9) % 7 != 0) {
                seed = seed * 1103515245u + 12345u;
                if ((seed >> 16) & 1)
                    colour = 0xFFE0E0E0u;
            }
            p[size_t(y) * kWidth + x] = colour;
        }
    }
    const int left = 100 + index * 40;
    const int top = 200 + index * 10;
    for (int y = top; y < top + 400; ++y) {
        for (int x = left; x < left + 600; ++x)
            p[size_t(y) * kWidth + x] = 0xFFF8F8F0u - uint32_t((x - left) & 0x3F);
    }
    return pixels;
}

void conversionFigures(const std::vector<uint8_t> &bgra)
{
    std::vector<uint8_t> copy(bgra.size());
    std::vector<uint8_t> yuv(size_t(kWidth) * kHeight * 3 / 2);
    uint8_t *y = yuv.data();
    // The three planes lie one after the other: 2073600 bytes of Y, then 518400 each of U and V,
    // which fill the 3110400 bytes exactly.
    uint8_t *u = y + size_t(kWidth) * kHeight;
    uint8_t *v = u + size_t(kWidth) * kHeight / 4;
    const double memcpyMs = medianMs(50, [&] { std::memcpy(copy.data(), bgra.data(), bgra.size()); });
    // libyuv names the format by its 32-bit word; on a little-endian machine ARGB is stored as the
    // bytes B, G, R, A, the layout makePicture writes.
    const double libyuvMs = medianMs(50,
        [&] { libyuv::ARGBToI420(bgra.data(), kWidth * 4, y, kWidth, u, kWidth / 2, v, kWidth / 2, kWidth, kHeight); });
    SwsContext *sws = sws_getContext(
        kWidth, kHeight, AV_PIX_FMT_BGRA, kWidth, kHeight, AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr, nullptr);
    const uint8_t *src[4] = { bgra.data() };
    const int srcStride[4] = { kWidth * 4 };
    uint8_t *dst[4] = { y, u, v };
    const int dstStride[4] = { kWidth, kWidth / 2, kWidth / 2 };
    const double swscaleMs = medianMs(20, [&] { sws_scale(sws, src, srcStride, 0, kHeight, dst, dstStride); });
    sws_freeContext(sws);
    std::printf("BGRA %dx%d to I420 (median):\n", kWidth, kHeight);
    std::printf("  memcpy of the frame  %6.2f ms\n", memcpyMs);
    std::printf("  libyuv ARGBToI420    %6.2f ms  (%.2f x memcpy; target <= 1.5)\n", libyuvMs, libyuvMs / memcpyMs);
    std::printf("  swscale              %6.2f ms  (%.1f x libyuv)\n", swscaleMs, swscaleMs / libyuvMs);
}

int framesInFile(const std::string &path)
{
    // Counting packets reads the file without decoding it. The answer is -1 when ffprobe cannot be
    // started or prints no number.
    const std::string command = "ffprobe -v error -select_streams v:0 -count_packets -show_entries "
                                "stream=nb_read_packets -of csv=p=0 '"
        + path + "'";
    FILE *pipe = popen(command.c_str(), "r");
    int frames = -1;
    if (pipe) {
        if (std::fscanf(pipe, "%d", &frames) != 1)
            frames = -1;
        pclose(pipe);
    }
    return frames;
}

struct EngineRun {
    double cpu = 0;
    double recorded = 0;
    int frames = 0;
    int64_t maxPushUs = 0;
    int64_t dropped = 0;
    std::vector<double> pushMs;
};

// Pushes pictures in real time for the given seconds, keeping the time of each push, and reads the
// file's frame count once the recorder is closed. A recorder that does not open ends the whole
// program.
EngineRun recordWithEngine(const std::vector<std::vector<uint8_t>> &pictures, double seconds, const std::string &path)
{
    EngineRun run;
    // Read before the engine's first object is made and again after the last is released, so
    // opening, encoding and finishing the file all count.
    const double cpuBefore = processCpu();
    nxc_params *params = nxc_params_create();
    nxc_params_set_video_codec(params, NXC_CODEC_H264);
    nxc_params_op_221(params, 2);
    nxc_params_set_video_profile(params, 66);
    nxc_params_set_video_size(params, kWidth, kHeight);
    nxc_params_set_output_size(params, kWidth, kHeight);
    nxc_params_set_frame_rate(params, kFps, 1);
    nxc_recorder *recorder = nxc_recorder_create(-1);
    nxc_source *desc = nxc_source_create_from_path(path.c_str(), 1);
    if (!nxc_recorder_open(recorder, desc, "mp4", params)) {
        std::fprintf(stderr, "the engine does not open %s\n", path.c_str());
        std::exit(1);
    }
    nxc_source_release(desc);
    nxc_params_release(params);
    nxc_frame *frame = nxc_frame_create();
    nxc_frame_set_pixel_format(frame, NXC_PIXEL_BGRA);
    nxc_frame_set_video_size(frame, kWidth, kHeight);
    const auto start = Clock::now();
    for (int tick = 0;; ++tick) {
        // Each wake-up is reckoned from the start, not from the last push, so one late push does
        // not delay the rest; overdue ticks then follow without a pause.
        std::this_thread::sleep_until(start + std::chrono::milliseconds(10 * tick));
        // The measured time, not the tick, picks the picture: 0.05 s gives slot 1, and 1.02 s
        // gives 30, which wraps to 0.
        const double elapsed = msSince(start) / 1000.0;
        if (elapsed >= seconds)
            break;
        // The picture of the output frame this push falls in: ffmpeg gets the same sequence.
        const int slot = int(elapsed * kFps) % kPictures;
        nxc_frame_set_plane(frame, 0, pictures[slot].data(), kWidth * 4);
        const auto pushStart = Clock::now();
        nxc_recorder_push_video_frame(recorder, frame);
        run.pushMs.push_back(msSince(pushStart));
    }
    run.recorded = nxc_recorder_get_time(recorder) / 1e6;
    nxc_recorder_stop(recorder);
    nxc_recorder_stats stats {};
    nxc_recorder_get_stats(recorder, &stats);
    nxc_recorder_close(recorder);
    nxc_recorder_destroy(recorder);
    nxc_frame_release(frame);
    run.cpu = processCpu() - cpuBefore;
    run.maxPushUs = stats.max_push_microseconds;
    run.dropped = stats.frames_dropped;
    run.frames = framesInFile(path);
    return run;
}

// Feeds the pictures through a pipe to ffmpeg's standard input as fast as it takes them. Returns
// the child's CPU seconds, or -1 when no pipe can be made or ffmpeg does not exit with 0.
double encodeWithFfmpeg(const std::vector<std::vector<uint8_t>> &pictures, double seconds, const std::string &path)
{
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    const pid_t child = fork();
    if (child == 0) {
        dup2(fds[0], 0);
        close(fds[0]);
        // With its own copy of the write end open, ffmpeg would wait for more input even after the
        // parent closes its end.
        close(fds[1]);
        std::vector<const char *> args = { "ffmpeg", "-v", "error", "-y", "-f", "rawvideo", "-pix_fmt", "bgra", "-s",
            "1920x1080", "-r", "30", "-i", "-" };
        args.insert(args.end(), std::begin(kX264), std::end(kX264));
        args.push_back(path.c_str());
        args.push_back(nullptr);
        execvp("ffmpeg", const_cast<char **>(args.data()));
        // Reached only when execvp fails. _exit leaves out the flush of output buffers inherited
        // from the parent, which would print their text a second time.
        _exit(127);
    }
    close(fds[0]);
    const int frames = int(seconds * kFps);
    for (int i = 0; i < frames; ++i) {
        const std::vector<uint8_t> &picture = pictures[i % kPictures];
        size_t written = 0;
        // A write to a pipe can take only part of the 8294400 bytes, so the rest is offered again
        // from where it stopped.
        while (written < picture.size()) {
            const ssize_t n = write(fds[1], picture.data() + written, picture.size() - written);
            if (n <= 0)
                break;
            written += size_t(n);
        }
    }
    // This is the end of input for ffmpeg; it must come before wait4, or both processes would wait
    // for each other.
    close(fds[1]);
    int status = 0;
    rusage usage {};
    // The usage is that of this one child, so the ffprobe run before it is not included.
    wait4(child, &status, 0, &usage);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? cpuSeconds(usage) : -1;
}

} // namespace

int main(int argc, char **argv)
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 20.0;
    std::vector<std::vector<uint8_t>> pictures;
    for (int i = 0; i < kPictures; ++i)
        pictures.push_back(makePicture(i));
    conversionFigures(pictures[0]);

    char folder[] = "/tmp/bench_engine.XXXXXX";
    if (!mkdtemp(folder))
        return 1;
    const std::string ours = std::string(folder) + "/engine.mp4";
    const std::string theirs = std::string(folder) + "/ffmpeg.mp4";
    const EngineRun run = recordWithEngine(pictures, seconds, ours);
    const double ffmpegCpu = encodeWithFfmpeg(pictures, seconds, theirs);
    const double oursPerSecond = run.cpu / run.recorded;
    const double theirsPerSecond = ffmpegCpu / seconds;
    std::printf("\nH.264 %dx%d at %d fps, pushed every 10 ms for %.1f s:\n", kWidth, kHeight, kFps, seconds);
    std::printf("  engine: %.3f CPU s per recorded s (%.2f CPU s over %.2f s)\n", oursPerSecond, run.cpu, run.recorded);
    std::printf("  ffmpeg: %.3f CPU s per recorded s (%.2f CPU s, same raw BGRA pictures, same x264 settings)\n",
        theirsPerSecond, ffmpegCpu);
    std::printf("  ratio engine/ffmpeg: %.2f (target <= 0.85)\n", oursPerSecond / theirsPerSecond);
    std::printf("  frames in the file: %d for %.2f s (expected %.0f +- 1); dropped at push: %lld\n", run.frames,
        run.recorded, run.recorded * kFps, (long long)run.dropped);
    // Pushes into an output frame that already has its picture return at once; the others copy.
    std::vector<double> pushes;
    std::copy_if(run.pushMs.begin(), run.pushMs.end(), std::back_inserter(pushes), [](double ms) { return ms > 0.02; });
    std::sort(pushes.begin(), pushes.end());
    if (pushes.empty())
        pushes.push_back(0);
    // With 600 copying pushes the 99.9th percentile is element 599, the last, so a short run shows
    // the longest push of the list there. The longest figure comes from the engine's own count in
    // microseconds instead.
    std::printf(
        "  copying push: median %.2f ms, 99.9th percentile %.2f ms, longest %.2f ms (target <= 2; wall time, so a\n"
        "        busy machine's scheduling shows in the longest)\n",
        pushes[pushes.size() / 2], pushes[pushes.size() * 999 / 1000], run.maxPushUs / 1000.0);
    std::remove(ours.c_str());
    std::remove(theirs.c_str());
    rmdir(folder);
    return 0;
}
