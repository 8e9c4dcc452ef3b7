// A recording driven the way the recording object drives it: system sound pushes into the
// recorder, the microphone feeds its own track when both record, both objects start before the
// output opens and are activated right after. Tones are made by sox and played by paplay.
#pragma once

#include "engine/EngineTestSupport.h"
#include "record/QRecordAudioObject.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <atomic>
#include <memory>

namespace audiotest {

// Turns true on the capture thread once it has sent its finishing signal. Spies on that thread's
// signals fill their lists on that thread: a test reads them only after it saw this turn true
// (connect the spies first, so that they are filled before it turns).
inline std::shared_ptr<std::atomic<bool>> watchEnd(QRecordAudioObject &audio)
{
    auto ended = std::make_shared<std::atomic<bool>>(false);
    QObject::connect(&audio, &QRecordAudioObject::sigAudioRecordObjectFinished, [ended] { *ended = true; });
    return ended;
}

constexpr int kAacCodec = 0x15002;
constexpr int kFloatPcmCodec = 0x10015;

// Audio-only AAC in an M4A file, as the audio recording mode writes it (or another codec).
inline nxc_params *audioParams(int codec = kAacCodec)
{
    nxc_params *params = nxc_params_create();
    nxc_params_set_video_codec(params, NXC_CODEC_NONE);
    nxc_params_set_audio_codec(params, codec);
    nxc_params_set_audio_sample_rate(params, 44100);
    nxc_params_set_audio_channels(params, 2);
    return params;
}

class Recording {
public:
    Recording(bool system, bool microphone, const QString &microphoneSource = QStringLiteral("mic.monitor"))
        : recorder(nxc_recorder_create(-1))
        , systemAudio(QRecordAudioObject::SystemSound)
        , microphoneAudio(QRecordAudioObject::Microphone)
        , m_system(system)
        , m_microphone(microphone)
    {
        systemAudio.setMeteringEnabled(true);
        microphoneAudio.setMeteringEnabled(true);
        microphoneAudio.setSourceName(microphoneSource);
    }
    ~Recording()
    {
        stop();
        nxc_recorder_destroy(recorder);
    }

    // Starts capture and opens the output; false (with capture stopped again) when the output
    // does not open.
    bool start(const QString &path, const char *format = "m4a", int codec = kAacCodec)
    {
        const bool both = m_system && m_microphone;
        systemAudio.setRecorder(recorder);
        microphoneAudio.setRecorder(both ? nullptr : recorder);
        if (m_microphone)
            microphoneAudio.start();
        if (m_system)
            systemAudio.start();
        nxc_params *params = audioParams(codec);
        if (both)
            nxc_params_op_1025(params, microphoneAudio.track());
        nxc_source *desc = nxc_source_create_from_path(path.toUtf8().constData(), 1);
        const bool opened = nxc_recorder_open(recorder, desc, format, params) == 1;
        nxc_source_release(desc);
        nxc_params_release(params);
        if (!opened) {
            systemAudio.stop();
            microphoneAudio.stop();
            return false;
        }
        systemAudio.setActive(true);
        microphoneAudio.setActive(true);
        return nxc_recorder_get_state(recorder) == NXC_STATE_RUNNING;
    }

    bool stop()
    {
        systemAudio.stop();
        microphoneAudio.stop();
        if (nxc_recorder_get_state(recorder) == NXC_STATE_IDLE)
            return false;
        const bool stopped = nxc_recorder_stop(recorder) == 1;
        return nxc_recorder_close(recorder) == 1 && stopped;
    }

    nxc_recorder *recorder;
    QRecordAudioObject systemAudio;
    QRecordAudioObject microphoneAudio;

private:
    bool m_system;
    bool m_microphone;
};

// A stereo sine of the given frequency, length and amplitude, made by sox.
inline QString makeTone(const QTemporaryDir &dir, int frequency, double seconds, double amplitude = 0.5)
{
    const QString path = dir.filePath(QStringLiteral("tone%1.wav").arg(frequency));
    int code = -1;
    testsupport::runTool("sox",
        { "-n", "-r", "44100", "-c", "2", path, "synth", QString::number(seconds), "sine", QString::number(frequency),
            "vol", QString::number(amplitude) },
        &code);
    return code == 0 ? path : QString();
}

// Plays a sound file to a sink of the harness's sound server until destroyed.
class Player {
public:
    Player(const QString &device, const QString &file)
    {
        m_process.start("paplay", { "--device=" + device, file });
        m_process.waitForStarted(5000);
    }
    ~Player()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

private:
    QProcess m_process;
};

// What "sox stat" says about a stretch of a file's audio: RMS amplitude and rough frequency.
struct ToneStat {
    double rms = 0;
    double frequency = 0;
};

inline ToneStat soxStat(const QTemporaryDir &dir, const QString &path, double from, double length)
{
    const QString wav = dir.filePath(QStringLiteral("stat.wav"));
    testsupport::runTool("ffmpeg",
        { "-y", "-v", "error", "-i", path, "-ss", QString::number(from), "-t", QString::number(length), "-ac", "1",
            wav });
    QProcess sox;
    sox.start("sox", { wav, "-n", "stat" });
    sox.waitForFinished(30000);
    ToneStat stat;
    for (const QByteArray &line : sox.readAllStandardError().split('\n')) {
        const QList<QByteArray> parts = line.split(':');
        if (parts.size() != 2)
            continue;
        const QByteArray key = parts[0].simplified();
        if (key == "RMS amplitude")
            stat.rms = parts[1].trimmed().toDouble();
        else if (key == "Rough frequency")
            stat.frequency = parts[1].trimmed().toDouble();
    }
    return stat;
}

// The file's audio as mono float samples, exactly as a lossless file holds them.
inline QVector<float> decodeFloatMono(const QString &path)
{
    const QByteArray out
        = testsupport::runTool("ffmpeg", { "-v", "error", "-i", path, "-vn", "-f", "f32le", "-ac", "1", "-" });
    QVector<float> samples(out.size() / int(sizeof(float)));
    memcpy(samples.data(), out.constData(), size_t(samples.size()) * sizeof(float));
    return samples;
}

// Where a recording of steady tones breaks: a run of exact zeros, or a stretch that the tones do
// not fit (a piece of silence or a cut, a step of their phase), found by fitting the tones anew
// to each 10 ms of the sound and following their phase from one stretch to the next.
struct ToneBreaks {
    int count = 0;
    QString first;
    double seconds = 0; // of sound looked at
    void note(const QString &what)
    {
        if (count++ == 0)
            first = what;
    }
};

inline ToneBreaks findToneBreaks(const QVector<float> &samples, int rate, const QVector<double> &frequencies)
{
    ToneBreaks breaks;
    // From where the tones have started (a player's first moment is not the recording's) to where
    // they end with the recording, less a little at each end.
    int begin = 0;
    while (begin < samples.size() && std::abs(samples[begin]) < 0.05f)
        ++begin;
    int end = samples.size();
    while (end > begin && std::abs(samples[end - 1]) < 0.05f)
        --end;
    begin += rate / 5;
    end -= rate / 5;
    if (end <= begin)
        return breaks;
    breaks.seconds = double(end - begin) / rate;
    const auto at = [rate](int index) { return QString::number(double(index) / rate, 'f', 3) + " s"; };

    // A sine of a few hundred hertz has no run of exact zeros.
    for (int i = begin; i < end;) {
        int j = i;
        while (j < end && samples[j] == 0.0f)
            ++j;
        if (j - i >= 8)
            breaks.note(QStringLiteral("%1 zeros at %2").arg(j - i).arg(at(i)));
        i = j + 1;
    }

    // Least squares of the tones' sines and cosines over each window.
    const int window = rate / 100;
    const int terms = 2 * frequencies.size();
    QVector<double> previousPhase(frequencies.size(), 0.0);
    QVector<QVector<double>> steps(frequencies.size());
    for (int from = begin; from + window <= end; from += window) {
        std::vector<double> normal(size_t(terms) * terms, 0.0);
        std::vector<double> right(size_t(terms), 0.0);
        std::vector<double> basis(size_t(terms), 0.0);
        double energy = 0;
        for (int i = from; i < from + window; ++i) {
            for (int f = 0; f < frequencies.size(); ++f) {
                const double angle = 2 * M_PI * frequencies[f] * i / rate;
                basis[size_t(2 * f)] = std::sin(angle);
                basis[size_t(2 * f + 1)] = std::cos(angle);
            }
            for (int r = 0; r < terms; ++r) {
                right[size_t(r)] += basis[size_t(r)] * samples[i];
                for (int c = 0; c < terms; ++c)
                    normal[size_t(r * terms + c)] += basis[size_t(r)] * basis[size_t(c)];
            }
            energy += double(samples[i]) * samples[i];
        }
        // Gaussian elimination; the basis is well apart, so no pivoting is needed.
        for (int r = 0; r < terms; ++r) {
            for (int below = r + 1; below < terms; ++below) {
                const double factor = normal[size_t(below * terms + r)] / normal[size_t(r * terms + r)];
                for (int c = r; c < terms; ++c)
                    normal[size_t(below * terms + c)] -= factor * normal[size_t(r * terms + c)];
                right[size_t(below)] -= factor * right[size_t(r)];
            }
        }
        std::vector<double> fit(size_t(terms), 0.0);
        for (int r = terms - 1; r >= 0; --r) {
            double sum = right[size_t(r)];
            for (int c = r + 1; c < terms; ++c)
                sum -= normal[size_t(r * terms + c)] * fit[size_t(c)];
            fit[size_t(r)] = sum / normal[size_t(r * terms + r)];
        }
        double residual = 0;
        for (int i = from; i < from + window; ++i) {
            double model = 0;
            for (int f = 0; f < frequencies.size(); ++f) {
                const double angle = 2 * M_PI * frequencies[f] * i / rate;
                model += fit[size_t(2 * f)] * std::sin(angle) + fit[size_t(2 * f + 1)] * std::cos(angle);
            }
            residual += (samples[i] - model) * (samples[i] - model);
        }
        if (energy <= 0 || residual > 0.02 * energy)
            breaks.note(QStringLiteral("the tones do not fit 10 ms at %1 (%2 % left over)")
                            .arg(at(from))
                            .arg(energy > 0 ? 100 * residual / energy : 100, 0, 'f', 1));
        for (int f = 0; f < frequencies.size(); ++f) {
            const double phase = std::atan2(fit[size_t(2 * f + 1)], fit[size_t(2 * f)]);
            if (from > begin)
                steps[f].append(std::remainder(phase - previousPhase[f], 2 * M_PI));
            previousPhase[f] = phase;
        }
    }
    // A tone a little fast or slow (a device's drift, the correction of it) turns its phase a
    // little from one window to the next, and about the same from each to the next; a step of its
    // phase stands out of that.
    for (int f = 0; f < frequencies.size(); ++f) {
        for (int k = 1; k < steps[f].size(); ++k) {
            const double change = std::remainder(steps[f][k] - steps[f][k - 1], 2 * M_PI);
            if (std::abs(change) > 0.5)
                breaks.note(QStringLiteral("the %1 Hz tone's phase steps by %2 rad at %3")
                                .arg(frequencies[f])
                                .arg(change, 0, 'f', 2)
                                .arg(at(begin + (k + 1) * window)));
        }
    }
    return breaks;
}

inline double decibels(double amplitude)
{
    return amplitude > 0 ? 20 * std::log10(amplitude) : -200;
}

} // namespace audiotest
