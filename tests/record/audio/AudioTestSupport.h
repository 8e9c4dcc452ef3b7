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

// Audio-only AAC in an M4A file, as the audio recording mode writes it.
inline nxc_params *audioParams()
{
    nxc_params *params = nxc_params_create();
    nxc_params_set_video_codec(params, NXC_CODEC_NONE);
    nxc_params_set_audio_codec(params, 0x15002);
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
    bool start(const QString &path, const char *format = "m4a")
    {
        const bool both = m_system && m_microphone;
        systemAudio.setRecorder(recorder);
        microphoneAudio.setRecorder(both ? nullptr : recorder);
        if (m_microphone)
            microphoneAudio.start();
        if (m_system)
            systemAudio.start();
        nxc_params *params = audioParams();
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

// A stereo sine of the given frequency and length, made by sox.
inline QString makeTone(const QTemporaryDir &dir, int frequency, double seconds)
{
    const QString path = dir.filePath(QStringLiteral("tone%1.wav").arg(frequency));
    int code = -1;
    testsupport::runTool("sox",
        { "-n", "-r", "44100", "-c", "2", path, "synth", QString::number(seconds), "sine", QString::number(frequency),
            "vol", "0.5" },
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

inline double decibels(double amplitude)
{
    return amplitude > 0 ? 20 * std::log10(amplitude) : -200;
}

} // namespace audiotest
