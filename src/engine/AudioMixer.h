// The sound of a recording: each source (system sound, the microphone's track) is resampled to the
// output format and placed on the output's sample time line, then the sources and the inserted
// sounds are mixed block by block. The last seconds of the mix stay as wave data for the display.
#pragma once

#include "engine/Handles.h"
#include "engine/SourcePlacement.h"

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

namespace nxc {

// How a source's samples come: sample code (NXC_SAMPLE_*), rate, interleaved channels and mask.
struct SampleFormat {
    int code = -1;
    int rate = 0;
    int channels = 0;
    uint64_t mask = 0;
    bool operator==(const SampleFormat &other) const
    {
        return code == other.code && rate == other.rate && channels == other.channels && mask == other.mask;
    }
};

// One block of samples as a source captured it.
struct AudioBlock {
    int source = 0; // 0 or 1
    int64_t time = 0; // recorded time of the first sample, microseconds
    SampleFormat format;
    int sampleFrames = 0;
    std::vector<uint8_t> bytes;
};

class AudioMixer {
public:
    static constexpr int kSources = 2;
    // How far, in microseconds, a source's first stamp may come after the time line's start, and
    // its sound's end lie from the recording's end, and still be taken for them: a capture's stamps
    // are off by some milliseconds until its clock settles, which between the cuts of a running
    // capture would put silence into a seam or leave sound out of it.
    static constexpr int64_t kSeamSlack = 40000;

    AudioMixer() = default;
    ~AudioMixer();
    AudioMixer(const AudioMixer &) = delete;
    AudioMixer &operator=(const AudioMixer &) = delete;

    // The output format; the time line starts at sample 0.
    void start(const AVChannelLayout &layout, int sampleRate);
    void reset();

    // Samples mixed so far: the output sample the next block starts at.
    int64_t position() const { return m_position; }
    // The time line index after the last sample any source has given, -1 before any has. The
    // sound of a part cut from a running capture ends there, where the next part's begins.
    int64_t soundEnd() const { return m_soundEnd; }
    int64_t samplesAt(int64_t microseconds) const;

    void place(const AudioBlock &block);
    // The samples the sources' resamplers still hold (their filters look ahead) are placed after
    // the rest: at the end of the intake, so that the last sound of a part is not left behind.
    void drainConverters();
    // The sound file's samples mixed in from the given time, or from the next block if that has
    // passed. The file is decoded once per recording.
    void insertSound(const std::string &path, int64_t microseconds);
    // Mixes the next sampleFrames samples into *mix (interleaved float) and moves on.
    void mix(int sampleFrames, std::vector<float> *mix);

    // The wave data mixed since the last call (at most the last few seconds); thread-safe.
    nxc_wave_buffer *takeWave(int kind);

    // How the sources' blocks were placed, over both sources; readable from any thread.
    struct Figures {
        std::atomic<int> sampleRate { 0 }; // of the samples counted below
        std::atomic<int64_t> jumps { 0 }; // moves to a stamp far off
        std::atomic<int64_t> corrections { 0 }; // moves by a drift past the tolerance
        std::atomic<int64_t> correctedSamples { 0 }; // their sizes added up
        std::atomic<int64_t> lateSamples { 0 }; // samples that came after the mix had passed them
    };
    const Figures &figures() const { return m_figures; }

private:
    // One source converted to the output format; samples waits to be mixed.
    struct SourceLine {
        SwrContext *swr = nullptr;
        SampleFormat in; // what swr converts from
        SourcePlacement placement { SourcePlacement::Rules {} };
        int64_t start = 0; // time line index of samples.front()
        std::deque<float> samples;
    };
    struct SoundInsert {
        int64_t start = 0;
        std::shared_ptr<const std::vector<float>> samples;
    };

    bool fitConverter(SourceLine &line, const AudioBlock &block);
    // Keeps the count converted samples on the line from time line index at on.
    void keep(SourceLine &line, int64_t at, int count);
    bool stretchConverter(SourceLine &line, const SourcePlacement::Stretch &stretch);
    int64_t positionOf(SourceLine &line, int64_t time, int count);
    void keepWave(const std::vector<float> &mix);

    AVChannelLayout m_layout {};
    int m_sampleRate = 0;
    int m_channels = 0;
    int64_t m_position = 0;
    int64_t m_soundEnd = -1;
    SourceLine m_sources[kSources];
    std::vector<float> m_converted;
    std::vector<SoundInsert> m_inserts;
    std::vector<std::pair<std::string, std::shared_ptr<const std::vector<float>>>> m_soundCache;

    Figures m_figures;

    std::mutex m_waveMutex;
    std::vector<int16_t> m_wave;
};

} // namespace nxc
