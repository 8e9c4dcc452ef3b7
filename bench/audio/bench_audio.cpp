// A/V offset of a whole recording: pictures pushed into the engine flash white exactly while a
// beep plays. System-sound beeps (1 kHz) go to the "speaker" sink and are captured as system
// sound; with --hd, microphone beeps (2.5 kHz, half a second after each system beep) go to the
// "mic" sink and are captured by the microphone, as a recording of both does it (the microphone
// through its own track). The file is then decoded, each flash's first frame is paired with the
// nearest beep's first sample, and the beep's pitch tells which source carried it.
//
// Usage: bench_audio [seconds (60)] [output file]
//        bench_audio [--minutes M | --seconds S] [--hd] [--output file] [--sink NAME] [--split S]
//   --hd: 1920x1080 with system sound and microphone both on (default: 320x240, system sound).
//   --sink: where the system-sound beeps play (default "speaker"); system sound is always the
//           default sink's monitor, so this names the default sink.
//   --split: the mean offsets before S s into the recording against those from S + 2 s on, for
//            a source whose latency is changed at S s.
#include "app/base/GlobalHelpers.h"
#include "engine/nxc_record.h"
#include "record/QRecordAudioObject.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <time.h>

namespace {

constexpr int kRate = 44100;
constexpr int kFps = 30;
constexpr int64_t kBeepLength = 100000;
// Not a whole number of frames (1 s is 30), so the beeps fall on every phase of the frame tick and
// the one-frame spread of a flash's onset averages out instead of biasing the whole run.
constexpr int64_t kBeepEvery = 1007000;
constexpr int kSystemPitch = 1000;
constexpr int kMicrophonePitch = 2500;
// A beep sample is louder than this (of 32767); the quiet between beeps is silence.
constexpr int kBeepThreshold = 4000;
// Zero crossings in the first 4 ms of a beep: 8 at 1 kHz, 20 at 2.5 kHz.
constexpr int kPitchWindow = kRate * 4 / 1000;
constexpr int kHighPitchCrossings = 14;
// A flash and a beep further apart than this are not a pair (the two sources beep half a second apart).
constexpr double kPairWindow = 0.25;

struct Options {
    int seconds = 60;
    bool hd = false;
    QString output;
    std::string sink = "speaker";
    double split = -1;
};

struct Beeps {
    std::mutex mutex;
    std::vector<int64_t> starts; // on the monotonic clock, as the sound server plays them
};

Beeps g_beeps[2];

constexpr int64_t kNoBeep = INT64_MIN;

// The start of the latest beep of either source that has started by now, kNoBeep before the first.
int64_t lastBeepStart(int64_t now)
{
    int64_t latest = kNoBeep;
    for (Beeps &beeps : g_beeps) {
        std::lock_guard<std::mutex> lock(beeps.mutex);
        for (auto it = beeps.starts.rbegin(); it != beeps.starts.rend(); ++it) {
            if (now >= *it) {
                latest = std::max(latest, *it);
                break;
            }
        }
    }
    return latest;
}

// A playback stream on a main loop of its own, turned by its caller. It says when a sample it
// wrote plays from the server's timing figures as the server took them: the sample the sink took
// last plays once the sink's latency has passed, and each later one a sample's time after it. The
// library's interpolation of those figures starts tens of milliseconds off on a sink that renders
// ahead and takes seconds to settle, which would misplace the first beeps.
class BeepStream {
public:
    ~BeepStream()
    {
        if (m_stream) {
            pa_stream_disconnect(m_stream);
            pa_stream_unref(m_stream);
        }
        if (m_context) {
            pa_context_disconnect(m_context);
            pa_context_unref(m_context);
        }
        if (m_loop)
            pa_mainloop_free(m_loop);
    }

    bool open(const char *sink)
    {
        const int64_t deadline = clockMicroseconds() + 5000000;
        m_loop = pa_mainloop_new();
        m_context = m_loop ? pa_context_new(pa_mainloop_get_api(m_loop), "bench_audio") : nullptr;
        if (!m_context || pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
            return false;
        while (pa_context_get_state(m_context) != PA_CONTEXT_READY) {
            if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(m_context)) || clockMicroseconds() > deadline || !turn(10))
                return false;
        }
        m_stream = pa_stream_new(m_context, "beeps", &m_spec, nullptr);
        pa_buffer_attr attr;
        attr.maxlength = uint32_t(-1);
        attr.tlength = uint32_t(pa_usec_to_bytes(30000, &m_spec));
        attr.prebuf = attr.minreq = attr.fragsize = uint32_t(-1);
        if (!m_stream
            || pa_stream_connect_playback(m_stream, sink, &attr,
                   pa_stream_flags_t(PA_STREAM_ADJUST_LATENCY | PA_STREAM_AUTO_TIMING_UPDATE), nullptr, nullptr)
                < 0)
            return false;
        while (pa_stream_get_state(m_stream) != PA_STREAM_READY) {
            if (!PA_STREAM_IS_GOOD(pa_stream_get_state(m_stream)) || clockMicroseconds() > deadline || !turn(10))
                return false;
        }
        return true;
    }

    // Turns the main loop once, waiting up to ms milliseconds; asks for fresh timing every 50 ms.
    bool turn(int ms)
    {
        if (m_stream && clockMicroseconds() - m_lastTimingRequest >= 50000) {
            m_lastTimingRequest = clockMicroseconds();
            if (pa_operation *operation = pa_stream_update_timing_info(m_stream, nullptr, nullptr))
                pa_operation_unref(operation);
        }
        return pa_mainloop_prepare(m_loop, ms * 1000) >= 0 && pa_mainloop_poll(m_loop) >= 0
            && pa_mainloop_dispatch(m_loop) >= 0 && (!m_stream || PA_STREAM_IS_GOOD(pa_stream_get_state(m_stream)));
    }

    size_t writableSamples() const
    {
        if (pa_stream_get_state(m_stream) != PA_STREAM_READY)
            return 0;
        const size_t bytes = pa_stream_writable_size(m_stream);
        return bytes == size_t(-1) ? 0 : bytes / 2;
    }

    bool write(const std::vector<int16_t> &samples)
    {
        if (pa_stream_write(m_stream, samples.data(), samples.size() * 2, nullptr, 0, PA_SEEK_RELATIVE) < 0)
            return false;
        m_written += int64_t(samples.size());
        return true;
    }

    // When the next sample written will play, on the monotonic clock; false until the server has
    // sent its timing.
    bool nextPlaysAt(int64_t *at) const
    {
        const pa_timing_info *timing = pa_stream_get_timing_info(m_stream);
        if (!timing || timing->read_index_corrupt)
            return false;
        timespec wall;
        clock_gettime(CLOCK_REALTIME, &wall);
        const int64_t gap = clockMicroseconds() - (int64_t(wall.tv_sec) * 1000000 + wall.tv_nsec / 1000);
        const int64_t taken = int64_t(timing->timestamp.tv_sec) * 1000000 + timing->timestamp.tv_usec + gap;
        *at = taken + int64_t(timing->sink_usec) + (m_written - timing->read_index / 2) * 1000000 / kRate;
        return true;
    }

    void drain(int64_t deadline)
    {
        pa_operation *operation = pa_stream_drain(m_stream, nullptr, nullptr);
        while (operation && pa_operation_get_state(operation) == PA_OPERATION_RUNNING && clockMicroseconds() < deadline
            && turn(10)) { }
        if (operation)
            pa_operation_unref(operation);
    }

private:
    pa_sample_spec m_spec { PA_SAMPLE_S16LE, kRate, 1 };
    pa_mainloop *m_loop = nullptr;
    pa_context *m_context = nullptr;
    pa_stream *m_stream = nullptr;
    int64_t m_written = 0; // samples
    int64_t m_lastTimingRequest = 0;
};

// Writes 10 ms blocks to the sink as it takes them; a block that will start playing at or after
// the next beep time starts the beep, and that playing time is the beep's start.
void playBeeps(const char *sink, int pitch, Beeps *beeps, int64_t firstBeep, int64_t end, std::atomic<bool> *failed)
{
    BeepStream stream;
    if (!stream.open(sink)) {
        std::fprintf(stderr, "cannot play to \"%s\"\n", sink);
        *failed = true;
        return;
    }
    const int block = kRate / 100;
    std::vector<int16_t> samples(static_cast<size_t>(block));
    int64_t nextBeep = firstBeep;
    long beepSample = -1; // position inside the current beep, -1 when quiet
    while (clockMicroseconds() < end && !*failed) {
        if (!stream.turn(5)) {
            std::fprintf(stderr, "playing to \"%s\" failed\n", sink);
            *failed = true;
            break;
        }
        while (stream.writableSamples() >= size_t(block)) {
            int64_t playsAt = 0;
            if (beepSample < 0 && stream.nextPlaysAt(&playsAt) && playsAt >= nextBeep) {
                beepSample = 0;
                std::lock_guard<std::mutex> lock(beeps->mutex);
                beeps->starts.push_back(playsAt);
                nextBeep += kBeepEvery;
            }
            for (int i = 0; i < block; ++i) {
                if (beepSample >= 0 && beepSample < kRate * kBeepLength / 1000000) {
                    samples[size_t(i)] = int16_t(16000 * std::sin(2 * M_PI * pitch * beepSample / kRate));
                    ++beepSample;
                } else {
                    samples[size_t(i)] = 0;
                    beepSample = -1;
                }
            }
            if (!stream.write(samples)) {
                *failed = true;
                break;
            }
        }
    }
    stream.drain(clockMicroseconds() + 2000000);
}

// Runs a program and hands its standard output to take as it comes, so an hour of decoded audio
// never sits in memory at once.
bool stream(const QString &program, const QStringList &args, const std::function<void(const QByteArray &)> &take)
{
    QProcess process;
    process.setReadChannel(QProcess::StandardOutput);
    process.start(program, args);
    if (!process.waitForStarted())
        return false;
    while (process.state() != QProcess::NotRunning || process.bytesAvailable() > 0) {
        if (process.bytesAvailable() == 0)
            process.waitForReadyRead(1000);
        const QByteArray chunk = process.readAll();
        if (!chunk.isEmpty())
            take(chunk);
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

QByteArray run(const QString &program, const QStringList &args)
{
    QByteArray all;
    stream(program, args, [&](const QByteArray &chunk) { all += chunk; });
    return all;
}

// The file's flashes: where the picture turns bright, in seconds, each time it does. *shift is how
// much later than the recorder's clock the file has its frames: a container that cannot mark the
// audio codec's priming (1024 samples of AAC) as MP4's edit list does has every stream moved by
// it, so that no time stamp is negative.
std::vector<double> videoOnsets(const QString &path, double *shift)
{
    // One line a frame; a frame with side data (the first) adds a line of its own, which must not
    // shift the times against the pictures by a frame.
    QList<double> times;
    for (const QByteArray &line : run("ffprobe",
             { "-v", "error", "-select_streams", "v", "-show_entries", "frame=pts_time", "-of", "compact=p=0", path })
                                      .split('\n')) {
        if (line.startsWith("pts_time="))
            times << line.mid(9).split('|').first().toDouble();
    }
    std::vector<double> shifts;
    for (int frame = 1; frame < times.size(); ++frame)
        shifts.push_back(times[frame] - double(frame) / kFps);
    std::sort(shifts.begin(), shifts.end());
    *shift = shifts.empty() ? 0 : shifts[shifts.size() / 2];
    std::vector<double> onsets;
    bool was = false;
    int frame = 0;
    QByteArray pending;
    stream("ffmpeg",
        { "-v", "error", "-i", path, "-map", "0:v", "-fps_mode", "passthrough", "-vf", "scale=4:4,format=gray", "-f",
            "rawvideo", "-" },
        [&](const QByteArray &chunk) {
            pending += chunk;
            int used = 0;
            for (; used + 16 <= pending.size() && frame < times.size(); used += 16, ++frame) {
                int sum = 0;
                for (int p = 0; p < 16; ++p)
                    sum += uint8_t(pending[used + p]);
                const bool bright = sum / 16 > 128;
                if (bright && !was)
                    onsets.push_back(times[frame]);
                was = bright;
            }
            pending.remove(0, used);
        });
    return onsets;
}

struct AudioOnset {
    double time = 0;
    int source = 0; // 0 system sound, 1 microphone
};

std::vector<AudioOnset> audioOnsets(const QString &path)
{
    const double start = run("ffprobe",
        { "-v", "error", "-select_streams", "a", "-show_entries", "stream=start_time", "-of", "csv=p=0", path })
                             .trimmed()
                             .toDouble();
    std::vector<AudioOnset> onsets;
    long index = 0; // samples seen
    long quietSince = -kRate;
    long onsetAt = -1; // an onset whose pitch is still being counted
    int crossings = 0;
    int16_t previous = 0;
    QByteArray pending;
    stream("ffmpeg",
        { "-v", "error", "-i", path, "-map", "0:a", "-f", "s16le", "-ac", "1", "-ar", QString::number(kRate), "-" },
        [&](const QByteArray &chunk) {
            pending += chunk;
            const long count = pending.size() / 2;
            const auto *samples = reinterpret_cast<const int16_t *>(pending.constData());
            for (long i = 0; i < count; ++i, ++index) {
                const int16_t value = samples[i];
                if (onsetAt >= 0) {
                    if ((value < 0) != (previous < 0))
                        ++crossings;
                    if (index - onsetAt >= kPitchWindow) {
                        onsets.push_back({ start + double(onsetAt) / kRate, crossings >= kHighPitchCrossings ? 1 : 0 });
                        onsetAt = -1;
                    }
                }
                if (std::abs(int(value)) > kBeepThreshold) {
                    if (index - quietSince > kRate / 5 && onsetAt < 0) {
                        onsetAt = index;
                        crossings = 0;
                    }
                    quietSince = index;
                }
                previous = value;
            }
            pending.remove(0, int(count * 2));
        });
    return onsets;
}

// A flash and its beep, or a played beep and where the file has it.
struct Pair {
    double videoTime = 0; // seconds into the recording
    double offset = 0; // milliseconds: audio after video, or the beep in the file after it played
    int source = 0;
};

double mean(const std::vector<double> &values)
{
    double sum = 0;
    for (double v : values)
        sum += v;
    return values.empty() ? 0 : sum / double(values.size());
}

// The value below which the given fraction of the sorted values lies.
double quantile(const std::vector<double> &sorted, double fraction)
{
    if (sorted.empty())
        return 0;
    const size_t at = std::min(sorted.size() - 1, size_t(std::floor(fraction * double(sorted.size() - 1) + 0.5)));
    return sorted[at];
}

void printRow(const char *name, std::vector<double> offsets)
{
    if (offsets.empty()) {
        std::printf("  %-14s %6d\n", name, 0);
        return;
    }
    std::sort(offsets.begin(), offsets.end());
    const double worst = std::max(std::abs(offsets.front()), std::abs(offsets.back()));
    std::printf("  %-14s %6zu %7.1f %7.1f %7.1f %7.1f %7.1f %7.1f %7.1f\n", name, offsets.size(), mean(offsets),
        quantile(offsets, 0.5), quantile(offsets, 0.01), quantile(offsets, 0.99), offsets.front(), offsets.back(),
        worst);
}

std::string loadAverage()
{
    char text[128] = {};
    if (FILE *file = std::fopen("/proc/loadavg", "r")) {
        if (!std::fgets(text, sizeof text, file))
            text[0] = 0;
        std::fclose(file);
    }
    std::string line = text;
    // The first three fields: 1, 5 and 15 minutes.
    size_t cut = 0;
    for (int field = 0; field < 3 && cut != std::string::npos; ++field)
        cut = line.find(' ', cut + 1);
    return line.substr(0, cut);
}

// Each played beep against the nearest onset in times (seconds into the recording): where the
// path put it, in milliseconds after the moment it played.
std::vector<Pair> pathErrors(
    const std::vector<int64_t> &played, int64_t recordingStart, const std::vector<double> &times, int source)
{
    std::vector<Pair> errors;
    for (int64_t start : played) {
        const double expected = (start - recordingStart) / 1e6;
        const auto nearest = std::min_element(times.begin(), times.end(),
            [&](double a, double b) { return std::abs(a - expected) < std::abs(b - expected); });
        if (nearest != times.end() && std::abs(*nearest - expected) < kPairWindow)
            errors.push_back({ expected, (*nearest - expected) * 1000, source });
    }
    return errors;
}

std::vector<Pair> pairsOf(const std::vector<Pair> &pairs, int source)
{
    std::vector<Pair> chosen;
    std::copy_if(pairs.begin(), pairs.end(), std::back_inserter(chosen),
        [source](const Pair &pair) { return source < 0 || pair.source == source; });
    return chosen;
}

std::vector<double> offsetsOf(const std::vector<Pair> &pairs, int source = -1)
{
    std::vector<double> offsets;
    for (const Pair &pair : pairsOf(pairs, source))
        offsets.push_back(pair.offset);
    return offsets;
}

// The mean of the last window against the first: ten minutes each when the run is long enough.
void printDrift(const char *name, const std::vector<Pair> &pairs, int seconds)
{
    const double window = std::min(600.0, seconds / 3.0);
    std::vector<double> first, last;
    for (const Pair &pair : pairs) {
        if (pair.videoTime < window)
            first.push_back(pair.offset);
        else if (pair.videoTime >= seconds - window)
            last.push_back(pair.offset);
    }
    std::printf("  %-14s first %.0f s %6.1f, last %.0f s %6.1f, difference %6.1f\n", name, window, mean(first), window,
        mean(last), mean(last) - mean(first));
}

void printSteps(const char *name, const std::vector<Pair> &pairs, int seconds)
{
    const int step = seconds > 1200 ? 300 : 60;
    std::printf("  %-14s", name);
    for (int from = 0; from < seconds; from += step) {
        std::vector<double> part;
        for (const Pair &pair : pairs) {
            if (pair.videoTime >= from && pair.videoTime < from + step)
                part.push_back(pair.offset);
        }
        std::printf(" %6.1f", mean(part));
    }
    std::printf("\n");
}

// The offsets before a moment against those from two seconds after it (the change settles): means,
// and medians, which a busy machine's odd late beep does not move.
void printSplit(const char *name, const std::vector<Pair> &pairs, double at)
{
    std::vector<double> before, after;
    for (const Pair &pair : pairs) {
        if (pair.videoTime < at)
            before.push_back(pair.offset);
        else if (pair.videoTime >= at + 2)
            after.push_back(pair.offset);
    }
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    const double medianBefore = quantile(before, 0.5);
    const double medianAfter = quantile(after, 0.5);
    std::printf("  %-14s before %zu %6.1f (median %6.1f), after %zu %6.1f (median %6.1f), difference %6.1f "
                "(median %6.1f)\n",
        name, before.size(), mean(before), medianBefore, after.size(), mean(after), medianAfter,
        mean(after) - mean(before), medianAfter - medianBefore);
}

void printWorst(const char *title, std::vector<Pair> pairs)
{
    const char *names[] = { "system sound", "microphone" };
    std::sort(pairs.begin(), pairs.end(),
        [](const Pair &a, const Pair &b) { return std::abs(a.offset) > std::abs(b.offset); });
    std::printf("%s:", title);
    for (size_t i = 0; i < std::min<size_t>(5, pairs.size()); ++i)
        std::printf(" %.1f ms at %.1f s (%s);", pairs[i].offset, pairs[i].videoTime, names[pairs[i].source]);
    std::printf("\n");
}

void printFigures(const std::vector<Pair> &pairs, const std::vector<Pair> &paths, const std::vector<Pair> &flashes,
    const Options &options)
{
    const char *names[] = { "system sound", "microphone" };
    const int sources = options.hd ? 2 : 1;
    std::printf("A/V offset of each flash and its beep (audio after video), ms:\n");
    std::printf("  %-14s %6s %7s %7s %7s %7s %7s %7s %7s\n", "source", "pairs", "mean", "median", "p1", "p99", "min",
        "max", "worst");
    printRow("all", offsetsOf(pairs));
    for (int source = 0; source < sources; ++source)
        printRow(names[source], offsetsOf(pairs, source));
    const double frameMs = 1000.0 / kFps;
    const std::vector<double> all = offsetsOf(pairs);
    const long outside = std::count_if(all.begin(), all.end(), [&](double o) { return std::abs(o) > frameMs; });
    std::printf("pairs beyond one frame (%.1f ms): %ld of %zu\n", frameMs, outside, all.size());
    printWorst("worst pairs", pairs);

    std::printf("audio path (beep in the file after it played), ms:\n");
    std::printf("  %-14s %6s %7s %7s %7s %7s %7s %7s %7s\n", "source", "beeps", "mean", "median", "p1", "p99", "min",
        "max", "worst");
    for (int source = 0; source < sources; ++source)
        printRow(names[source], offsetsOf(paths, source));
    printWorst("worst beeps", paths);
    std::printf("video path (flash in the file after its beep played; the frame tick puts it from -10 to +33), "
                "ms:\n");
    printRow("flashes", offsetsOf(flashes));

    std::printf("drift (mean offsets), ms:\n");
    printDrift("pairs", pairs, options.seconds);
    for (int source = 0; source < sources; ++source)
        printDrift(names[source], pairsOf(paths, source), options.seconds);
    if (options.split >= 0) {
        std::printf("split at %.1f s (mean offsets), ms:\n", options.split);
        printSplit("pairs", pairs, options.split);
        for (int source = 0; source < sources; ++source)
            printSplit(names[source], pairsOf(paths, source), options.split);
    }
    std::printf("mean offsets by %d s, ms:\n", options.seconds > 1200 ? 300 : 60);
    printSteps("pairs", pairs, options.seconds);
    for (int source = 0; source < sources; ++source)
        printSteps(names[source], pairsOf(paths, source), options.seconds);
}

bool parse(int argc, char **argv, Options *options)
{
    int positional = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--hd") {
            options->hd = true;
        } else if (arg == "--minutes" && hasValue) {
            options->seconds = int(std::lround(std::atof(argv[++i]) * 60));
        } else if (arg == "--seconds" && hasValue) {
            options->seconds = std::atoi(argv[++i]);
        } else if (arg == "--sink" && hasValue) {
            options->sink = argv[++i];
        } else if (arg == "--split" && hasValue) {
            options->split = std::atof(argv[++i]);
        } else if (arg == "--output" && hasValue) {
            options->output = QString::fromLocal8Bit(argv[++i]);
        } else if (arg.rfind("--", 0) != 0 && positional == 0) {
            options->seconds = std::atoi(argv[i]);
            ++positional;
        } else if (arg.rfind("--", 0) != 0 && positional == 1) {
            options->output = QString::fromLocal8Bit(argv[i]);
            ++positional;
        } else {
            return false;
        }
    }
    options->seconds = std::max(3, options->seconds);
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    Options options;
    if (!parse(argc, argv, &options)) {
        std::fprintf(stderr,
            "usage: bench_audio [--minutes M | --seconds S] [--hd] [--output file] [--sink NAME] [--split S]\n");
        return 2;
    }
    const int width = options.hd ? 1920 : 320;
    const int height = options.hd ? 1080 : 240;
    QTemporaryDir dir;
    const QString path = options.output.isEmpty() ? dir.filePath("offset.mp4") : options.output;
    const std::string loadBefore = loadAverage();

    nxc_recorder *recorder = nxc_recorder_create(-1);
    QRecordAudioObject systemAudio(QRecordAudioObject::SystemSound);
    QRecordAudioObject microphone(QRecordAudioObject::Microphone);
    systemAudio.setRecorder(recorder);
    systemAudio.start();
    if (options.hd)
        microphone.start(); // no recorder: it feeds its own track, which the recording mixes in

    nxc_params *params = nxc_params_create();
    nxc_params_set_video_codec(params, NXC_CODEC_H264);
    nxc_params_set_audio_codec(params, 0x15002);
    nxc_params_set_video_size(params, width, height);
    nxc_params_set_output_size(params, width, height);
    nxc_params_set_frame_rate(params, kFps, 1);
    nxc_params_set_audio_sample_rate(params, kRate);
    nxc_params_set_audio_channels(params, 2);
    if (options.hd && microphone.track())
        nxc_params_op_1025(params, microphone.track());
    nxc_source *desc = nxc_source_create_from_path(path.toUtf8().constData(), 1);
    const bool opened = nxc_recorder_open(recorder, desc, "mp4", params) == 1;
    nxc_source_release(desc);
    nxc_params_release(params);
    if (!opened || (options.hd && !microphone.track())) {
        systemAudio.stop();
        microphone.stop();
        std::fprintf(stderr, "the recorder does not open %s\n", qPrintable(path));
        return 1;
    }
    // The recording's time 0 on the monotonic clock, to place each played beep in the file.
    const int64_t recordingStart = clockMicroseconds() - nxc_recorder_get_time(recorder);
    systemAudio.setActive(true);
    microphone.setActive(true);

    const int64_t begin = clockMicroseconds();
    const int64_t end = begin + int64_t(options.seconds) * 1000000;
    std::atomic<bool> playFailed { false };
    std::vector<std::thread> players;
    // The players stream silence for two seconds first: a stream's latency figure, and so the
    // time a beep plays, settles only once it runs.
    players.emplace_back(
        playBeeps, options.sink.c_str(), kSystemPitch, &g_beeps[0], begin + 2000000, end - 500000, &playFailed);
    if (options.hd)
        players.emplace_back(
            playBeeps, "mic", kMicrophonePitch, &g_beeps[1], begin + 2500000, end - 500000, &playFailed);

    std::vector<uint32_t> white(size_t(width) * height, 0xFFFFFFFFu);
    std::vector<uint32_t> black(size_t(width) * height, 0xFF000000u);
    nxc_frame *frame = nxc_frame_create();
    nxc_frame_set_pixel_format(frame, NXC_PIXEL_BGRA);
    nxc_frame_set_video_size(frame, width, height);
    // A tick every 10 ms, as the recording object's frame tick runs, making a picture the way it
    // does: only when the engine wants one for the current output frame, repeating the last one
    // when nothing changed, and lending the pixels rather than having them copied. The two
    // pictures are never written to while lent (there is no overlay to blend into them).
    nxc_frame_set_owner(
        frame, [](void *) {}, nullptr);
    // Every flash is shown: a beep whose flash was not pushed yet (the engine wanted no picture
    // while it played, its queue full behind a busy encoder) turns the next picture white even when
    // the beep is over, so a late picture shows in the figures as a late flash instead of a lost one.
    int shown = -1; // the picture last pushed: 1 white, 0 black
    int64_t flashShown = kNoBeep; // the beep whose flash was pushed last
    long lateFlashes = 0;
    for (int64_t tick = begin; tick < end; tick += 10000) {
        sleepMicroseconds(std::max<int64_t>(0, tick - clockMicroseconds()));
        if (!nxc_recorder_wants_video_frame(recorder))
            continue;
        const int64_t now = clockMicroseconds();
        const int64_t beep = lastBeepStart(now);
        const bool unshown = beep != kNoBeep && beep != flashShown;
        // A beep that comes while the last flash is still up (the engine took no picture in
        // between) gets a black picture first, so that its flash starts on a picture of its own.
        const int bright = unshown ? (shown == 1 ? 0 : 1) : (beep != kNoBeep && now < beep + kBeepLength ? 1 : 0);
        if (bright == shown && nxc_recorder_repeat_video_frame(recorder))
            continue;
        nxc_frame_set_plane(frame, 0, bright ? white.data() : black.data(), width * 4);
        nxc_recorder_push_video_frame(recorder, frame);
        shown = bright;
        if (unshown && bright) {
            flashShown = beep;
            lateFlashes += now >= beep + kBeepLength;
        }
    }
    for (std::thread &player : players)
        player.join();
    systemAudio.stop();
    microphone.stop();
    nxc_recorder_stop(recorder);
    nxc_recorder_stats stats {};
    nxc_recorder_get_stats(recorder, &stats);
    nxc_recorder_close(recorder);
    nxc_frame_release(frame);
    nxc_recorder_destroy(recorder);
    const std::string loadAfter = loadAverage();
    if (playFailed)
        return 1;

    double shift = 0;
    const std::vector<double> video = videoOnsets(path, &shift);
    const std::vector<AudioOnset> audio = audioOnsets(path);
    std::vector<Pair> pairs;
    for (double v : video) {
        const AudioOnset *best = nullptr;
        for (const AudioOnset &a : audio) {
            if (!best || std::abs(a.time - v) < std::abs(best->time - v))
                best = &a;
        }
        if (best && std::abs(best->time - v) < kPairWindow)
            pairs.push_back({ v, (best->time - v) * 1000, best->source });
    }
    const long microphoneBeeps
        = std::count_if(audio.begin(), audio.end(), [](const AudioOnset &a) { return a.source; });
    size_t played = 0;
    for (Beeps &beeps : g_beeps)
        played += beeps.starts.size();
    std::printf("recording: %d s, %dx%d at %d fps, %s; load average %s at the start, %s at the end\n", options.seconds,
        width, height, kFps, options.hd ? "system sound and microphone" : "system sound", loadBefore.c_str(),
        loadAfter.c_str());
    std::printf("beeps played %zu, flashes %zu, beeps heard %zu (microphone %ld), pairs %zu\n", played, video.size(),
        audio.size(), microphoneBeeps, pairs.size());
    std::printf("the file's streams start %.1f ms after the recorder's clock (codec priming)\n", shift * 1000);
    std::printf("engine: pictures dropped %lld, longest push %.1f ms; audio blocks dropped %lld, late audio %.1f ms, "
                "sources moved %lld times to a far stamp and %lld times by drift (%.1f ms in all)\n",
        static_cast<long long>(stats.frames_dropped), stats.max_push_microseconds / 1000.0,
        static_cast<long long>(stats.audio_frames_dropped), stats.audio_late_microseconds / 1000.0,
        static_cast<long long>(stats.audio_jumps), static_cast<long long>(stats.audio_corrections),
        stats.audio_corrected_microseconds / 1000.0);
    std::printf("pictures pushed %lld, taken %lld, repeated for an unchanged picture %lld, frames encoded %lld "
                "(%lld filled in); flashes first shown after their beep ended %ld\n",
        static_cast<long long>(stats.frames_pushed), static_cast<long long>(stats.frames_accepted),
        static_cast<long long>(stats.frames_reused), static_cast<long long>(stats.frames_encoded),
        static_cast<long long>(stats.frames_repeated), lateFlashes);
    if (pairs.empty())
        return 1;
    std::vector<Pair> paths, flashes;
    for (int source = 0; source < (options.hd ? 2 : 1); ++source) {
        std::vector<double> heard;
        for (const AudioOnset &onset : audio) {
            if (onset.source == source)
                heard.push_back(onset.time);
        }
        const std::vector<Pair> errors
            = pathErrors(g_beeps[source].starts, recordingStart - int64_t(shift * 1e6), heard, source);
        paths.insert(paths.end(), errors.begin(), errors.end());
        const std::vector<Pair> seen
            = pathErrors(g_beeps[source].starts, recordingStart - int64_t(shift * 1e6), video, source);
        flashes.insert(flashes.end(), seen.begin(), seen.end());
    }
    printFigures(pairs, paths, flashes, options);
    return 0;
}
