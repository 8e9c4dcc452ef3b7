// Shared pieces of the engine tests: a clock the test moves, generated pictures and tones, and
// what ffprobe says about a file.
#pragma once

#include "common/TestSupport.h"
#include "engine/nxc_record.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QVector>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace enginetest {

// A sanitized child records several times slower: its reports come that much further apart.
inline int slowness()
{
    return qMax(1, qEnvironmentVariableIntValue("VIDORRA_TEST_TIMEOUT_SCALE"));
}

struct FakeClock {
    std::atomic<int64_t> now { 0 };
    static int64_t read(void *user) { return static_cast<FakeClock *>(user)->now.load(); }
};

// A BGRA picture with a bar that moves with each frame.
class Picture {
public:
    Picture(int width, int height)
        : m_width(width)
        , m_height(height)
        , m_pixels(size_t(width) * height)
        , m_frame(nxc_frame_create())
    {
        nxc_frame_set_pixel_format(m_frame, NXC_PIXEL_BGRA);
        nxc_frame_set_video_size(m_frame, width, height);
        nxc_frame_set_plane(m_frame, 0, m_pixels.data(), width * 4);
    }
    ~Picture() { nxc_frame_release(m_frame); }
    nxc_frame *next()
    {
        const int bar = (m_tick++ * 7) % m_width;
        for (int y = 0; y < m_height; ++y) {
            uint32_t *row = m_pixels.data() + size_t(y) * m_width;
            for (int x = 0; x < m_width; ++x)
                row[x] = std::abs(x - bar) < 8 ? 0xFFF0F0F0u : 0xFF000000u | uint32_t((y * 255 / m_height) << 8);
        }
        return m_frame;
    }

private:
    int m_width;
    int m_height;
    int m_tick = 0;
    std::vector<uint32_t> m_pixels;
    nxc_frame *m_frame;
};

// Blocks of a sine tone in one sample format, handed out as engine frames stamped by the caller.
class Tone {
public:
    Tone(double frequency, int sampleRate, int channels, int sampleCode, double amplitude = 0.25)
        : m_frequency(frequency)
        , m_rate(sampleRate)
        , m_channels(channels)
        , m_code(sampleCode)
        , m_amplitude(amplitude)
        , m_frame(nxc_frame_create())
    {
        nxc_frame_set_sample_format(m_frame, sampleCode);
        nxc_frame_set_sample_rate(m_frame, sampleRate);
        nxc_frame_set_channels(m_frame, channels);
    }
    ~Tone() { nxc_frame_release(m_frame); }
    // The next block of the given length, stamped at time.
    nxc_frame *next(int64_t time, int64_t lengthMicroseconds)
    {
        const int frames = int(lengthMicroseconds * m_rate / 1000000);
        m_s16.resize(size_t(frames) * m_channels);
        m_f32.resize(size_t(frames) * m_channels);
        for (int i = 0; i < frames; ++i, ++m_sample) {
            const double value = m_amplitude * std::sin(2 * M_PI * m_frequency * double(m_sample) / m_rate);
            for (int c = 0; c < m_channels; ++c) {
                m_s16[size_t(i) * m_channels + c] = int16_t(std::lround(value * 32767));
                m_f32[size_t(i) * m_channels + c] = float(value);
            }
        }
        nxc_frame_set_audio_data(m_frame,
            m_code == NXC_SAMPLE_F32 ? static_cast<const void *>(m_f32.data())
                                     : static_cast<const void *>(m_s16.data()),
            frames);
        nxc_frame_set_time(m_frame, time);
        return m_frame;
    }

private:
    double m_frequency;
    int m_rate;
    int m_channels;
    int m_code;
    double m_amplitude;
    long m_sample = 0;
    std::vector<int16_t> m_s16;
    std::vector<float> m_f32;
    nxc_frame *m_frame;
};

// What ffprobe and a full decode say about a file. Both tools run side by side: their start-up
// dominates the time of these tests.
struct Inspection {
    QJsonObject probed; // streams and format; empty when ffprobe does not open the file
    // Where the last packet ends, in seconds from the file's start (a transport stream's stamps
    // begin after its clock's lead), whatever the header claims.
    double played = 0;
    // The same for the picture or sound stream that ends first: what every stream of the file
    // holds (0 when one holds no packet).
    double everyStream = 0;
    QByteArray decodeErrors; // what "ffmpeg -v error -i file -f null -" prints: empty for a sound file
};

inline Inspection inspect(const QString &path)
{
    QProcess probe;
    probe.start("ffprobe",
        { "-v", "error", "-show_streams", "-show_format", "-show_entries",
            "packet=stream_index,pts_time,dts_time,duration_time", "-of", "json", path });
    QProcess decode;
    decode.setProcessChannelMode(QProcess::MergedChannels);
    decode.start("ffmpeg", { "-nostdin", "-v", "error", "-i", path, "-f", "null", "-" });
    probe.waitForFinished(60000);
    decode.waitForFinished(60000);
    Inspection result;
    if (probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0)
        result.probed = QJsonDocument::fromJson(probe.readAllStandardOutput()).object();
    const QJsonArray streams = result.probed.value("streams").toArray();
    QVector<double> streamEnds(streams.size(), 0);
    const double start
        = std::max(0.0, result.probed.value("format").toObject().value("start_time").toString().toDouble());
    for (const QJsonValue &packet : result.probed.value("packets").toArray()) {
        const QJsonObject p = packet.toObject();
        const double duration = p.value("duration_time").toString().toDouble();
        if (p.contains("pts_time"))
            result.played = std::max(result.played, p.value("pts_time").toString().toDouble() + duration);
        // An AVI's packets carry their decoding stamp alone.
        const QString stamp = p.contains("pts_time") ? "pts_time" : "dts_time";
        const int index = p.value("stream_index").toInt(-1);
        if (p.contains(stamp) && index >= 0 && index < streams.size())
            streamEnds[index] = std::max(streamEnds[index], p.value(stamp).toString().toDouble() + duration);
    }
    result.played = std::max(0.0, result.played - start);
    bool first = true;
    for (int i = 0; i < streams.size(); ++i) {
        const QString type = streams.at(i).toObject().value("codec_type").toString();
        if (type != "video" && type != "audio")
            continue;
        const double end = std::max(0.0, streamEnds[i] - start);
        result.everyStream = first ? end : std::min(result.everyStream, end);
        first = false;
    }
    result.decodeErrors = decode.readAll();
    return result;
}

inline QJsonObject streamOf(const QJsonObject &probed, const QString &type)
{
    for (const QJsonValue &stream : probed.value("streams").toArray()) {
        if (stream.toObject().value("codec_type").toString() == type)
            return stream.toObject();
    }
    return QJsonObject();
}

// The file's audio as mono 16-bit samples at the given rate.
inline QVector<int16_t> decodeMono(const QString &path, int rate)
{
    const QByteArray out = testsupport::runTool(
        "ffmpeg", { "-v", "error", "-i", path, "-vn", "-f", "s16le", "-ac", "1", "-ar", QString::number(rate), "-" });
    QVector<int16_t> samples(out.size() / 2);
    memcpy(samples.data(), out.constData(), size_t(samples.size()) * 2);
    return samples;
}

struct Rgb {
    int red, green, blue;
};

// Each frame of the file's video as its average colour.
inline QVector<Rgb> frameColours(const QString &path)
{
    const QByteArray bytes = testsupport::runTool(
        "ffmpeg", { "-v", "error", "-i", path, "-vf", "scale=1:1", "-f", "rawvideo", "-pix_fmt", "rgb24", "-" });
    QVector<Rgb> colours;
    for (int i = 0; i + 2 < bytes.size(); i += 3)
        colours.append(Rgb { uchar(bytes[i]), uchar(bytes[i + 1]), uchar(bytes[i + 2]) });
    return colours;
}

inline bool near(const Rgb &colour, int red, int green, int blue)
{
    const int tolerance = 12;
    return std::abs(colour.red - red) <= tolerance && std::abs(colour.green - green) <= tolerance
        && std::abs(colour.blue - blue) <= tolerance;
}

// Strength of one frequency in a stretch of samples (Goertzel), normalised to the sample count.
inline double toneLevel(const QVector<int16_t> &samples, int from, int count, double frequency, int rate)
{
    const double k = 2 * std::cos(2 * M_PI * frequency / rate);
    double s1 = 0, s2 = 0;
    const int end = std::min(samples.size(), from + count);
    for (int i = std::max(0, from); i < end; ++i) {
        const double s = samples[i] / 32768.0 + k * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    const double power = s1 * s1 + s2 * s2 - k * s1 * s2;
    return std::sqrt(std::max(0.0, power)) / std::max(1, end - from);
}

// Runs the event loop until the recorder has recorded the time (seconds); false when that takes
// ten seconds longer than it should.
inline bool recordFor(nxc_recorder *recorder, double seconds)
{
    QDeadlineTimer deadline(qint64(seconds * 1000) + 10000);
    while (nxc_recorder_get_time(recorder) < int64_t(seconds * 1e6)) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(10);
    }
    return true;
}

struct Clip {
    QByteArray format = "mp4";
    int video = NXC_CODEC_H264;
    int audio = 0x15002;
    int width = 320;
    int height = 240;
    int fps = 30;
    int sampleRate = 44100;
    int channels = 2;
    int audioBitRate = 0;
    int videoProfile = 0; // the encoder's own when 0
};

// One recording driven by a clock the test moves: each 10 ms step pushes a picture and a tone block.
class Session {
public:
    explicit Session(const Clip &clip)
        : m_clip(clip)
        , m_picture(clip.width, clip.height)
        , m_tone(440, 44100, 2, NXC_SAMPLE_S16)
        , recorder(nxc_recorder_create(-1))
    {
        nxc_recorder_set_clock(recorder, &FakeClock::read, &clock);
    }
    ~Session() { nxc_recorder_destroy(recorder); }

    // How open returns: once the recorder is ready (nxc_recorder_open) or once its file is made
    // (nxc_recorder_open_later, recording from the clock's reading start, its now when below 0).
    enum Opening { Ready, FileMade };
    bool open(const QString &path, nxc_track *secondSource = nullptr, Opening opening = Ready, int64_t start = -1)
    {
        nxc_params *params = nxc_params_create();
        nxc_params_set_video_codec(params, m_clip.video);
        nxc_params_set_audio_codec(params, m_clip.audio);
        nxc_params_set_video_size(params, m_clip.width, m_clip.height);
        nxc_params_set_output_size(params, m_clip.width, m_clip.height);
        nxc_params_set_frame_rate(params, m_clip.fps * 100, 100);
        nxc_params_set_audio_channels(params, m_clip.channels);
        nxc_params_set_audio_sample_rate(params, m_clip.sampleRate);
        if (m_clip.audioBitRate)
            nxc_params_set_audio_bit_rate(params, m_clip.audioBitRate);
        if (m_clip.videoProfile)
            nxc_params_set_video_profile(params, m_clip.videoProfile);
        if (secondSource)
            nxc_params_op_1025(params, secondSource);
        nxc_source *desc = nxc_source_create_from_path(path.toUtf8().constData(), 1);
        const int opened = opening == Ready ? nxc_recorder_open(recorder, desc, m_clip.format.constData(), params)
                                            : nxc_recorder_open_later(recorder, desc, m_clip.format.constData(), params,
                                                start < 0 ? clock.now.load() : start);
        nxc_source_release(desc);
        nxc_params_release(params);
        return opened == 1 && nxc_recorder_get_state(recorder) == NXC_STATE_RUNNING;
    }

    // Moves the clock to until in 10 ms steps; step is called at each one before the pushes.
    template <typename Step> void run(int64_t until, Step step)
    {
        while (clock.now < until) {
            const int64_t now = clock.now;
            step(now);
            push(now);
            // The clock runs faster than real time: let the engine's threads keep up, as they would.
            nxc_recorder_stats stats {};
            while (nxc_recorder_get_stats(recorder, &stats)
                && (stats.frames_waiting > 1 || stats.audio_frames_waiting > 0))
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            clock.now += 10000;
        }
    }
    void run(int64_t until)
    {
        run(until, [](int64_t) {});
    }
    // As run, without waiting for the engine's threads: what is pushed stays queued while they
    // cannot take it.
    void pushUntil(int64_t until)
    {
        for (; clock.now < until; clock.now += 10000)
            push(clock.now);
    }

    bool finish()
    {
        const bool stopped = nxc_recorder_stop(recorder) == 1;
        return nxc_recorder_close(recorder) == 1 && stopped;
    }

    FakeClock clock;

private:
    void push(int64_t now)
    {
        nxc_recorder_push_video_frame(recorder, m_picture.next());
        nxc_recorder_push_audio_frame(recorder, m_tone.next(now, 10000));
    }

    Clip m_clip;
    Picture m_picture;
    Tone m_tone;

public:
    nxc_recorder *recorder;
};

// Holds the engine's opens of recordings on the thread that opens them, as a machine too busy to
// open the encoders would. The engine logs each recording it opens ("recorder: recording ...")
// from that thread once the encoders are open and the file's header is written, before the
// recording takes what waits in its queues. While the holder lives it is the engine's log
// function: every line goes on to forward, and the lines of the opens after the first `passed`
// wait there until release() or until holdMs have passed.
class HeldOpens {
public:
    HeldOpens(int passed, int holdMs, nxc_log_function forward = nullptr, void *forwardUser = nullptr)
        : m_passed(passed)
        , m_holdMs(holdMs)
        , m_forward(forward)
        , m_forwardUser(forwardUser)
    {
        nxc_engine_set_log_function(&HeldOpens::line, this);
    }
    ~HeldOpens()
    {
        nxc_engine_set_log_function(m_forward, m_forwardUser);
        release();
        // A line already handed to this holder is let out before the holder goes.
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return m_inside == 0; });
    }
    HeldOpens(const HeldOpens &) = delete;
    HeldOpens &operator=(const HeldOpens &) = delete;

    void release()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_released = true;
        }
        m_changed.notify_all();
    }
    // Opens held so far (those let out included).
    int held() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_held;
    }

private:
    static void line(void *user, const char *text)
    {
        auto *self = static_cast<HeldOpens *>(user);
        std::unique_lock<std::mutex> lock(self->m_mutex);
        ++self->m_inside;
        lock.unlock();
        if (self->m_forward)
            self->m_forward(self->m_forwardUser, text);
        lock.lock();
        if (std::strncmp(text, "recorder: recording \"", 21) == 0 && self->m_opens++ >= self->m_passed) {
            ++self->m_held;
            self->m_changed.wait_for(
                lock, std::chrono::milliseconds(self->m_holdMs), [self] { return self->m_released; });
        }
        --self->m_inside;
        self->m_changed.notify_all();
    }

    const int m_passed;
    const int m_holdMs;
    const nxc_log_function m_forward;
    void *const m_forwardUser;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_released = false;
    int m_opens = 0;
    int m_held = 0;
    int m_inside = 0; // calls of line() under way
};

} // namespace enginetest
