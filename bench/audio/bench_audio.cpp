// A/V offset of a whole recording: pictures pushed into the engine flash white exactly while a
// beep plays on the "speaker" sink; the system-sound capture records the beeps. The file is then
// decoded and each flash's first frame is paired with its beep's first sample.
//
// Usage: bench_audio [seconds (60)] [output file]
#include "app/base/GlobalHelpers.h"
#include "engine/nxc_record.h"
#include "record/QRecordAudioObject.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <pulse/error.h>
#include <pulse/simple.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr int kFps = 30;
constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr int64_t kBeepLength = 100000;
constexpr int64_t kBeepEvery = 1000000;

// Beep start times on the monotonic clock, as the sound server plays them.
std::mutex g_beepMutex;
std::vector<int64_t> g_beeps;

bool flashing(int64_t now)
{
    std::lock_guard<std::mutex> lock(g_beepMutex);
    for (auto it = g_beeps.rbegin(); it != g_beeps.rend(); ++it) {
        if (now >= *it)
            return now < *it + kBeepLength;
    }
    return false;
}

// Writes 10 ms blocks to the sink; a block that will start playing at or after the next beep time
// starts the beep, and that playing time is the beep's start.
void playBeeps(int64_t firstBeep, int64_t end, std::atomic<bool> *failed)
{
    pa_sample_spec spec { PA_SAMPLE_S16LE, kRate, 1 };
    pa_buffer_attr attr;
    attr.maxlength = uint32_t(-1);
    attr.tlength = uint32_t(pa_usec_to_bytes(30000, &spec));
    attr.prebuf = attr.minreq = attr.fragsize = uint32_t(-1);
    int error = 0;
    pa_simple *stream
        = pa_simple_new(nullptr, "bench_audio", PA_STREAM_PLAYBACK, "speaker", "beeps", &spec, nullptr, &attr, &error);
    if (!stream) {
        std::fprintf(stderr, "cannot play to \"speaker\": %s\n", pa_strerror(error));
        *failed = true;
        return;
    }
    const int block = kRate / 100;
    std::vector<int16_t> samples(static_cast<size_t>(block));
    int64_t nextBeep = firstBeep;
    long beepSample = -1; // position inside the current beep, -1 when quiet
    while (clockMicroseconds() < end) {
        const pa_usec_t latency = pa_simple_get_latency(stream, &error);
        const int64_t playsAt = clockMicroseconds() + int64_t(latency);
        if (beepSample < 0 && playsAt >= nextBeep) {
            beepSample = 0;
            std::lock_guard<std::mutex> lock(g_beepMutex);
            g_beeps.push_back(playsAt);
            nextBeep += kBeepEvery;
        }
        for (int i = 0; i < block; ++i) {
            if (beepSample >= 0 && beepSample < kRate * kBeepLength / 1000000) {
                samples[size_t(i)] = int16_t(16000 * std::sin(2 * M_PI * 1000 * beepSample / kRate));
                ++beepSample;
            } else {
                samples[size_t(i)] = 0;
                beepSample = -1;
            }
        }
        if (pa_simple_write(stream, samples.data(), samples.size() * 2, &error) < 0) {
            std::fprintf(stderr, "playing failed: %s\n", pa_strerror(error));
            *failed = true;
            break;
        }
    }
    pa_simple_drain(stream, &error);
    pa_simple_free(stream);
}

QByteArray run(const QString &program, const QStringList &args)
{
    QProcess process;
    process.start(program, args);
    process.waitForFinished(600000);
    return process.readAllStandardOutput();
}

std::vector<double> videoOnsets(const QString &path)
{
    const QList<QByteArray> times = run(
        "ffprobe", { "-v", "error", "-select_streams", "v", "-show_entries", "frame=pts_time", "-of", "csv=p=0", path })
                                        .split('\n');
    const QByteArray pixels = run("ffmpeg",
        { "-v", "error", "-i", path, "-map", "0:v", "-fps_mode", "passthrough", "-vf", "scale=4:4,format=gray", "-f",
            "rawvideo", "-" });
    std::vector<double> onsets;
    bool was = false;
    for (int i = 0; i < times.size() && (i + 1) * 16 <= pixels.size(); ++i) {
        int sum = 0;
        for (int p = 0; p < 16; ++p)
            sum += uint8_t(pixels[i * 16 + p]);
        const bool bright = sum / 16 > 128;
        if (bright && !was)
            onsets.push_back(times[i].toDouble());
        was = bright;
    }
    return onsets;
}

std::vector<double> audioOnsets(const QString &path)
{
    const double start = run("ffprobe",
        { "-v", "error", "-select_streams", "a", "-show_entries", "stream=start_time", "-of", "csv=p=0", path })
                             .trimmed()
                             .toDouble();
    const QByteArray bytes = run("ffmpeg",
        { "-v", "error", "-i", path, "-map", "0:a", "-f", "s16le", "-ac", "1", "-ar", QString::number(kRate), "-" });
    const auto *samples = reinterpret_cast<const int16_t *>(bytes.constData());
    const long count = bytes.size() / 2;
    std::vector<double> onsets;
    long quietSince = 0;
    for (long i = 0; i < count; ++i) {
        if (std::abs(int(samples[i])) > 4000) {
            if (i - quietSince > kRate / 5)
                onsets.push_back(start + double(i) / kRate);
            quietSince = i;
        }
    }
    return onsets;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(3, atoi(argv[1])) : 60;
    QTemporaryDir dir;
    const QString path = argc > 2 ? QString::fromLocal8Bit(argv[2]) : dir.filePath("offset.mp4");

    nxc_recorder *recorder = nxc_recorder_create(-1);
    QRecordAudioObject systemAudio(QRecordAudioObject::SystemSound);
    systemAudio.setRecorder(recorder);
    systemAudio.start();

    nxc_params *params = nxc_params_create();
    nxc_params_set_video_codec(params, NXC_CODEC_H264);
    nxc_params_set_audio_codec(params, 0x15002);
    nxc_params_set_video_size(params, kWidth, kHeight);
    nxc_params_set_output_size(params, kWidth, kHeight);
    nxc_params_set_frame_rate(params, kFps, 1);
    nxc_params_set_audio_sample_rate(params, kRate);
    nxc_params_set_audio_channels(params, 2);
    nxc_source *desc = nxc_source_create_from_path(path.toUtf8().constData(), 1);
    const bool opened = nxc_recorder_open(recorder, desc, "mp4", params) == 1;
    nxc_source_release(desc);
    nxc_params_release(params);
    if (!opened) {
        systemAudio.stop();
        std::fprintf(stderr, "the recorder does not open %s\n", qPrintable(path));
        return 1;
    }
    systemAudio.setActive(true);

    const int64_t begin = clockMicroseconds();
    const int64_t end = begin + int64_t(seconds) * 1000000;
    std::atomic<bool> playFailed { false };
    std::thread player(playBeeps, begin + 500000, end - 500000, &playFailed);

    std::vector<uint32_t> white(size_t(kWidth) * kHeight, 0xFFFFFFFFu);
    std::vector<uint32_t> black(size_t(kWidth) * kHeight, 0xFF000000u);
    nxc_frame *frame = nxc_frame_create();
    nxc_frame_set_pixel_format(frame, NXC_PIXEL_BGRA);
    nxc_frame_set_video_size(frame, kWidth, kHeight);
    // Pictures every 10 ms, as the recording object's frame tick pushes them.
    for (int64_t tick = begin; tick < end; tick += 10000) {
        sleepMicroseconds(std::max<int64_t>(0, tick - clockMicroseconds()));
        nxc_frame_set_plane(frame, 0, flashing(clockMicroseconds()) ? white.data() : black.data(), kWidth * 4);
        nxc_recorder_push_video_frame(recorder, frame);
    }
    player.join();
    systemAudio.stop();
    nxc_recorder_stop(recorder);
    nxc_recorder_close(recorder);
    nxc_frame_release(frame);
    nxc_recorder_destroy(recorder);
    if (playFailed)
        return 1;

    const std::vector<double> video = videoOnsets(path);
    const std::vector<double> audio = audioOnsets(path);
    std::vector<double> offsets;
    for (double v : video) {
        double best = 1e9;
        for (double a : audio) {
            if (std::abs(a - v) < std::abs(best))
                best = a - v;
        }
        if (std::abs(best) < 0.5)
            offsets.push_back(best * 1000);
    }
    std::printf("recording: %d s, %dx%d at %d fps, flashes %zu, beeps %zu, pairs %zu\n", seconds, kWidth, kHeight, kFps,
        video.size(), audio.size(), offsets.size());
    if (offsets.empty())
        return 1;
    std::sort(offsets.begin(), offsets.end());
    double sum = 0;
    for (double o : offsets)
        sum += o;
    const double mean = sum / double(offsets.size());
    const double frame_ms = 1000.0 / kFps;
    std::printf("A/V offset (audio after video), ms: mean %.1f, median %.1f, min %.1f, max %.1f\n", mean,
        offsets[offsets.size() / 2], offsets.front(), offsets.back());
    std::printf("one frame is %.1f ms: mean offset %s one frame, worst %s\n", frame_ms,
        std::abs(mean) < frame_ms ? "below" : "NOT below",
        std::max(std::abs(offsets.front()), std::abs(offsets.back())) < frame_ms ? "below too" : "above");
    return 0;
}
