// A recording in real time that runs until it is killed or its time is up; the crash tests kill it.
// Usage: recorder_child <output> <format> <video codec id> <audio codec id> <width> <height> <seconds>
//        [still: a baseline H.264 screen whose picture changes once a second and repeats between |
//         hold-at-stop: the stop halts at its first look at the clock, after saying "stopping", so
//         the test can kill the process at that moment |
//         keep-at-stop: the stop goes on in the background while what waits for the disk is kept
//         on the local disk, as the program's exit does; it says "kept" then and waits to be killed |
//         exit: as keep-at-stop, then what the local disk did not keep is written to the folder as
//         the program's exit writes it; it says "written <1 or 0> <bytes lost>" and ends]
//        [noise: every picture is new noise, a heavy recording of many MB a second]
// With VIDORRA_ENGINE_DATA_DIR set, the engine keeps its journals in that folder.
// Prints "recorded <microseconds>" after each tenth of a second, and "pending <bytes left> <bytes
// kept on the local disk>" for its file while some wait for its disk, with "waits <bytes in memory
// alone> <ms the oldest has waited> <1 while the local disk refuses the journal>", and "dropped
// <pictures>" at the end of the recording.
#include "engine/nxc_record.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

std::atomic<bool> g_holdAtStop { false };
std::thread::id g_mainThread;

// The real monotonic clock, until the main thread asks for the time while stopping.
int64_t holdingClock(void *)
{
    if (g_holdAtStop && std::this_thread::get_id() == g_mainThread) {
        std::printf("stopping\n");
        std::fflush(stdout);
        for (;;)
            pause();
    }
    return int64_t(
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

// A bar across the picture at position (so that each position is another picture).
void pushBar(
    nxc_recorder *recorder, nxc_frame *picture, std::vector<uint8_t> &pixels, int width, int height, int position)
{
    const int bar = position % width;
    for (int y = 0; y < height; ++y) {
        uint32_t *row = reinterpret_cast<uint32_t *>(pixels.data()) + size_t(y) * width;
        for (int x = 0; x < width; ++x)
            row[x] = std::abs(x - bar) < 16 ? 0xFFFFFFFFu : 0xFF203040u + uint32_t(y & 0xFF);
    }
    nxc_recorder_push_video_frame(recorder, picture);
}

// Noise over the whole picture, new at every call.
void makeNoise(std::vector<uint8_t> &pixels)
{
    static uint64_t state = 0x9E3779B97F4A7C15ull;
    auto *words = reinterpret_cast<uint64_t *>(pixels.data());
    for (size_t i = 0; i < pixels.size() / 8; ++i) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        words[i] = state | 0xFF000000FF000000ull;
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 8) {
        std::fprintf(stderr, "usage: %s output format video audio width height seconds\n", argv[0]);
        return 2;
    }
    const int width = std::atoi(argv[5]);
    const int height = std::atoi(argv[6]);
    const double seconds = std::atof(argv[7]);
    const bool still = argc > 8 && std::string(argv[8]) == "still";
    const bool holdAtStop = argc > 8 && std::string(argv[8]) == "hold-at-stop";
    const bool exitAtStop = argc > 8 && std::string(argv[8]) == "exit";
    const bool keepAtStop = (argc > 8 && std::string(argv[8]) == "keep-at-stop") || exitAtStop;
    const bool noise = argc > 9 && std::string(argv[9]) == "noise";
    if (const char *data = std::getenv("VIDORRA_ENGINE_DATA_DIR"))
        nxc_engine_set_data_dir(data);
    g_mainThread = std::this_thread::get_id();
    nxc_params *params = nxc_params_create();
    if (still)
        nxc_params_set_video_profile(params, 66);
    nxc_params_set_video_codec(params, std::strtol(argv[3], nullptr, 0));
    nxc_params_set_audio_codec(params, std::strtol(argv[4], nullptr, 0));
    nxc_params_set_video_size(params, width, height);
    nxc_params_set_output_size(params, width, height);
    nxc_params_set_frame_rate(params, 30, 1);
    nxc_recorder *recorder = nxc_recorder_create(-1);
    if (holdAtStop)
        nxc_recorder_set_clock(recorder, holdingClock, nullptr);
    nxc_source *desc = nxc_source_create_from_path(argv[1], 1);
    if (!nxc_recorder_open(recorder, desc, argv[2], params))
        return 1;
    nxc_source_release(desc);
    nxc_params_release(params);

    std::vector<uint8_t> pixels(size_t(width) * height * 4);
    std::vector<int16_t> tone(441 * 2);
    nxc_frame *picture = nxc_frame_create();
    nxc_frame_set_pixel_format(picture, 30);
    nxc_frame_set_video_size(picture, width, height);
    nxc_frame_set_plane(picture, 0, pixels.data(), width * 4);
    nxc_frame *audio = nxc_frame_create();
    nxc_frame_set_sample_format(audio, 1);
    nxc_frame_set_sample_rate(audio, 44100);
    nxc_frame_set_channels(audio, 2);
    nxc_frame_set_audio_data(audio, tone.data(), 441);

    const auto begin = std::chrono::steady_clock::now();
    long sample = 0;
    for (int tick = 0;; ++tick) {
        const auto due = begin + std::chrono::milliseconds(10 * tick);
        std::this_thread::sleep_until(due);
        const long elapsed = long(
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - begin).count());
        if (elapsed > seconds * 1e6)
            break;
        if (still && tick % 100 != 0) {
            if (nxc_recorder_wants_video_frame(recorder))
                nxc_recorder_repeat_video_frame(recorder);
        } else if (noise) {
            // Pushed at every tick, so that what the engine cannot take is counted as dropped.
            if (nxc_recorder_wants_video_frame(recorder))
                makeNoise(pixels);
            nxc_recorder_push_video_frame(recorder, picture);
        } else {
            pushBar(recorder, picture, pixels, width, height, still ? tick / 100 * 40 : tick * 4);
        }
        for (int i = 0; i < 441; ++i, ++sample)
            tone[2 * i] = tone[2 * i + 1] = int16_t(8000 * std::sin(2 * M_PI * 440 * sample / 44100.0));
        nxc_frame_set_time(audio, int64_t(tick) * 10000);
        nxc_recorder_push_audio_frame(recorder, audio);
        if (tick % 10 == 0) {
            nxc_recorder_stats counts {};
            nxc_recorder_get_stats(recorder, &counts);
            std::printf("recorded %lld\ndropped %lld\n", (long long)nxc_recorder_get_time(recorder),
                (long long)counts.frames_dropped);
            nxc_pending_write pending {};
            if (nxc_recorder_pending_writes(&pending, 1) > 0 && pending.bytes_left > 0)
                std::printf("pending %lld %lld\nwaits %lld %lld %d\n", (long long)pending.bytes_left,
                    (long long)pending.bytes_kept, (long long)(pending.bytes_left - pending.bytes_kept),
                    (long long)pending.behind_ms, pending.journal_refused);
            std::fflush(stdout);
        }
    }
    if (holdAtStop) {
        // The stop is held once the video and audio threads have taken every block pushed: on a
        // slow machine (or a sanitized build) the encoder lags behind the pushes, and the test
        // looks for what was encoded by the stop, not for how fast the machine encodes.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        nxc_recorder_stats stats {};
        while (nxc_recorder_get_stats(recorder, &stats) && (stats.frames_waiting > 0 || stats.audio_frames_waiting > 0)
            && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    nxc_recorder_stats stats {};
    nxc_recorder_get_stats(recorder, &stats);
    std::printf("dropped %lld\n", (long long)stats.frames_dropped);
    std::fflush(stdout);
    if (keepAtStop) {
        // As the program's exit: the stop, the exit's wait for the files, then the keeping.
        nxc_recorder_stop_later(recorder, nullptr, nullptr);
        nxc_recorder_wait_files_for(1000);
        std::printf("kept %d\n", nxc_recorder_keep_pending_writes(exitAtStop ? 1000 : 10000));
        std::fflush(stdout);
        if (exitAtStop) {
            int64_t lost = 0;
            const int written = nxc_recorder_write_memory_alone(3000, &lost);
            std::printf("written %d %lld\n", written, (long long)lost);
            std::fflush(stdout);
            _exit(0);
        }
        for (;;)
            pause();
    }
    g_holdAtStop = holdAtStop;
    nxc_recorder_stop(recorder);
    const int closed = nxc_recorder_close(recorder);
    nxc_frame_release(picture);
    nxc_frame_release(audio);
    nxc_recorder_destroy(recorder);
    return closed ? 0 : 1;
}
