// Memory and threads of a heavy recording cut into parts while a slow folder still takes the parts
// before: a 1920x1080 picture of moving noise at 30 fps, cut every few seconds as the program's
// split cuts it (the ended part closes on the engine's finishing thread, a new recorder goes on),
// then stopped. Prints the resident memory, the threads and what waits for the folder every second,
// until every part is written and for a while of idleness after.
// Usage: bench_parts <folder> <parts> <seconds a part> [data folder for the journals]
// (put the folder on a throttled mirror: tests/common/stallfs.c with --write-rate)
#include "engine/nxc_record.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kPictures = 16;
constexpr int kIdleSeconds = 15;

using Clock = std::chrono::steady_clock;

// A field of the process's status ("VmRSS", "Threads"), as its number.
long statusField(const char *name)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.compare(0, std::strlen(name), name) == 0 && line[std::strlen(name)] == ':')
            return std::atol(line.c_str() + std::strlen(name) + 1);
    return 0;
}

struct Waiting {
    int files = 0;
    long long bytes = 0;
    long long inMemory = 0;
};

Waiting waiting()
{
    Waiting all;
    std::vector<nxc_pending_write> files(size_t(nxc_recorder_pending_writes(nullptr, 0)) + 4);
    all.files = nxc_recorder_pending_writes(files.data(), int(files.size()));
    for (int i = 0; i < all.files && i < int(files.size()); ++i) {
        all.bytes += files[size_t(i)].bytes_left;
        all.inMemory += files[size_t(i)].bytes_left - files[size_t(i)].bytes_kept;
    }
    return all;
}

void report(double at, const char *what)
{
    const Waiting now = waiting();
    std::printf("%6.1f s  %-9s RSS %5ld MB  threads %3ld  files %d  waiting %6.1f MB (%5.1f MB in memory)\n", at, what,
        statusField("VmRSS") / 1024, statusField("Threads"), now.files, now.bytes / 1048576.0,
        now.inMemory / 1048576.0);
    std::fflush(stdout);
}

nxc_recorder *openPart(const std::string &folder, int part)
{
    nxc_params *params = nxc_params_create();
    nxc_params_set_video_codec(params, 0x1C);
    nxc_params_set_audio_codec(params, -1);
    nxc_params_set_video_size(params, kWidth, kHeight);
    nxc_params_set_output_size(params, kWidth, kHeight);
    nxc_params_set_frame_rate(params, 30, 1);
    nxc_recorder *recorder = nxc_recorder_create(-1);
    const std::string path = folder + "/part-" + std::to_string(part) + ".mp4";
    nxc_source *source = nxc_source_create_from_path(path.c_str(), 1);
    const bool opened = nxc_recorder_open(recorder, source, "mp4", params);
    nxc_source_release(source);
    nxc_params_release(params);
    if (!opened) {
        nxc_recorder_destroy(recorder);
        return nullptr;
    }
    return recorder;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s folder parts seconds-a-part [data-folder]\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    const int parts = std::atoi(argv[2]);
    const double partSeconds = std::atof(argv[3]);
    if (argc > 4)
        nxc_engine_set_data_dir(argv[4]);
    std::vector<std::vector<uint8_t>> pictures(kPictures, std::vector<uint8_t>(size_t(kWidth) * kHeight * 4));
    uint64_t state = 0x9E3779B97F4A7C15ull;
    for (std::vector<uint8_t> &picture : pictures) {
        auto *words = reinterpret_cast<uint64_t *>(picture.data());
        for (size_t i = 0; i < picture.size() / 8; ++i) {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            words[i] = state | 0xFF000000FF000000ull;
        }
    }
    nxc_frame *frame = nxc_frame_create();
    nxc_frame_set_pixel_format(frame, 30);
    nxc_frame_set_video_size(frame, kWidth, kHeight);

    const auto begin = Clock::now();
    const auto since = [begin] { return std::chrono::duration<double>(Clock::now() - begin).count(); };
    report(0, "start");
    nxc_recorder *recorder = openPart(folder, 0);
    if (!recorder)
        return 1;
    long long dropped = 0;
    double nextReport = 1;
    for (int tick = 0;; ++tick) {
        std::this_thread::sleep_until(begin + std::chrono::milliseconds(10 * tick));
        const double at = since();
        if (at >= parts * partSeconds)
            break;
        const int part = int(at / partSeconds);
        static int current = 0;
        if (part != current) {
            nxc_recorder_stats stats {};
            nxc_recorder_get_stats(recorder, &stats);
            dropped += stats.frames_dropped;
            nxc_recorder_close_later(recorder, nullptr, nullptr);
            recorder = openPart(folder, part);
            current = part;
            if (!recorder)
                return 1;
            report(at, "cut");
        }
        if (nxc_recorder_wants_video_frame(recorder)) {
            nxc_frame_set_plane(frame, 0, pictures[size_t(tick / 3) % kPictures].data(), kWidth * 4);
            nxc_recorder_push_video_frame(recorder, frame);
        }
        if (at >= nextReport) {
            report(at, "recording");
            nextReport += 1;
        }
    }
    nxc_recorder_stats stats {};
    nxc_recorder_get_stats(recorder, &stats);
    dropped += stats.frames_dropped;
    nxc_recorder_close_later(recorder, nullptr, nullptr);
    report(since(), "stop");
    std::printf("pictures dropped at the entrance: %lld\n", dropped);
    double writtenAt = -1;
    while (writtenAt < 0 || since() < writtenAt + kIdleSeconds) {
        std::this_thread::sleep_until(begin + std::chrono::duration<double>(nextReport));
        nextReport += 1;
        if (writtenAt < 0 && waiting().files == 0 && nxc_recorder_wait_files_for(0))
            writtenAt = since();
        report(since(), writtenAt < 0 ? "writing" : "idle");
    }
    nxc_frame_release(frame);
    return 0;
}
