/*
 * Turns the captured blocks of two sources into one stream of mixed samples. place() converts a
 * block to interleaved float, asks the source's SourcePlacement for its index on the time line and
 * has keep() write it into that source's queue. mix() adds the queues and inserted sounds over the
 * next window, clips the sum, drops what it has passed and moves m_position on. start() has to
 * come first, and drainConverters() after the last block but before the last mix. The queues,
 * inserts and position have no lock, so calls that touch them must not overlap.
 */
#include "engine/AudioMixer.h"

#include "engine/SoundFile.h"
#include "engine/nxc_record.h"

#include <algorithm>
#include <cmath>

extern "C" {
#include <libavutil/mathematics.h>
}

namespace nxc {

namespace {

// The most a source may hold ahead of the mix.
constexpr int64_t kAheadSeconds = 10;
constexpr int64_t kWaveSeconds = 2;

AVSampleFormat sampleFormatOf(int code)
{
    // These are all packed formats, so one data pointer is enough for swr_convert. With an unknown
    // code the converter cannot be set up and the block is dropped.
    switch (code) {
    case NXC_SAMPLE_U8:
        return AV_SAMPLE_FMT_U8;
    case NXC_SAMPLE_S16:
        return AV_SAMPLE_FMT_S16;
    case NXC_SAMPLE_S32:
        return AV_SAMPLE_FMT_S32;
    case NXC_SAMPLE_F32:
        return AV_SAMPLE_FMT_FLT;
    case NXC_SAMPLE_F64:
        return AV_SAMPLE_FMT_DBL;
    default:
        return AV_SAMPLE_FMT_NONE;
    }
}

void channelLayoutFor(AVChannelLayout *layout, int channels, uint64_t mask)
{
    // A mask counts when it has one bit per channel: 0x3 is used with 2 channels, but with 6 it
    // gives way to the default layout.
    if (mask && av_popcount64(mask) == channels && av_channel_layout_from_mask(layout, mask) == 0)
        return;
    av_channel_layout_default(layout, channels);
}

} // namespace

AudioMixer::~AudioMixer()
{
    reset();
}

void AudioMixer::start(const AVChannelLayout &layout, int sampleRate)
{
    reset();
    av_channel_layout_copy(&m_layout, &layout);
    m_sampleRate = sampleRate;
    m_channels = layout.nb_channels;
    for (SourceLine &line : m_sources)
        line.placement = SourcePlacement(SourcePlacement::rulesFor(sampleRate));
    m_figures.sampleRate = sampleRate;
}

void AudioMixer::reset()
{
    for (SourceLine &line : m_sources) {
        swr_free(&line.swr);
        line = SourceLine();
    }
    av_channel_layout_uninit(&m_layout);
    m_channels = 0;
    m_position = 0;
    m_soundEnd = -1;
    m_figures.jumps = m_figures.corrections = m_figures.correctedSamples = m_figures.lateSamples = 0;
    m_inserts.clear();
    m_soundCache.clear();
    std::lock_guard<std::mutex> lock(m_waveMutex);
    m_wave.clear();
}

int64_t AudioMixer::samplesAt(int64_t microseconds) const
{
    // Rounds to the nearest sample without overflowing in between: 40000 microseconds at 48000 Hz
    // are 1920 samples.
    return av_rescale(microseconds, m_sampleRate, 1000000);
}

bool AudioMixer::fitConverter(SourceLine &line, const AudioBlock &block)
{
    // The converter is kept while the format stays the same, since it holds the filter's history
    // between blocks.
    if (line.swr && line.in == block.format)
        return true;
    swr_free(&line.swr);
    const SampleFormat &in = block.format;
    AVChannelLayout inLayout {};
    channelLayoutFor(&inLayout, in.channels, in.mask);
    const int result = swr_alloc_set_opts2(
        &line.swr, &m_layout, AV_SAMPLE_FMT_FLT, m_sampleRate, &inLayout, sampleFormatOf(in.code), in.rate, 0, nullptr);
    av_channel_layout_uninit(&inLayout);
    if (result < 0 || swr_init(line.swr) < 0) {
        swr_free(&line.swr);
        engineLog("recorder: audio of %d Hz, %d channels cannot be converted", in.rate, in.channels);
        return false;
    }
    line.in = in;
    // A stretch set on the old converter is gone with it, so the placement must not go on counting
    // on it.
    line.placement.stretchLost();
    return true;
}

bool AudioMixer::stretchConverter(SourceLine &line, const SourcePlacement::Stretch &stretch)
{
    if (swr_set_compensation(line.swr, int(stretch.samples), int(stretch.over)) == 0)
        return true;
    engineLog("recorder: audio of %d Hz cannot be stretched; moving it instead", line.in.rate);
    return false;
}

void AudioMixer::place(const AudioBlock &block)
{
    SourceLine &line = m_sources[block.source];
    if (!fitConverter(line, block))
        return;
    const int capacity = swr_get_out_samples(line.swr, block.sampleFrames);
    if (capacity <= 0)
        return;
    m_converted.resize(size_t(capacity) * m_channels);
    uint8_t *out = reinterpret_cast<uint8_t *>(m_converted.data());
    const uint8_t *in = block.bytes.data();
    const int count = swr_convert(line.swr, &out, capacity, &in, block.sampleFrames);
    // The resampler may hold back a short first block to fill its filter; then nothing is placed,
    // and the next block's stamp counts.
    if (count <= 0)
        return;

    // A source's first block stamped a moment after the start begins the sound at the start: the
    // sound a capture gives the next part of a cut starts at the cut, and a stamp a little late
    // there would put silence into the seam.
    int64_t time = block.time;
    if (!line.placement.started() && time > 0 && time <= kSeamSlack)
        time = 0;
    keep(line, positionOf(line, time, count), count);
}

void AudioMixer::drainConverters()
{
    for (SourceLine &line : m_sources) {
        if (!line.swr || !line.placement.started())
            continue;
        const int capacity = swr_get_out_samples(line.swr, 0);
        if (capacity <= 0)
            continue;
        m_converted.resize(size_t(capacity) * m_channels);
        uint8_t *out = reinterpret_cast<uint8_t *>(m_converted.data());
        // Null input flushes the filter. These samples have no stamp of their own, so follow()
        // gives their index instead of positionOf().
        const int count = swr_convert(line.swr, &out, capacity, nullptr, 0);
        if (count > 0)
            keep(line, line.placement.follow(count), count);
    }
}

void AudioMixer::keep(SourceLine &line, int64_t at, int count)
{
    int skip = 0;
    if (at < m_position) {
        // Mixed already: the block came later than the mix waits.
        skip = int(std::min<int64_t>(count, m_position - at));
        m_figures.lateSamples += skip;
        at += skip;
    }
    if (line.samples.empty())
        line.start = at;
    // The queue does not grow at its front, so samples before it are dropped, without counting as
    // late.
    if (at < line.start) {
        const int64_t before = std::min<int64_t>(count - skip, line.start - at);
        skip += int(before);
        at += before;
    }
    // Silence fills a gap, because a sample's place in the queue is worked out from its index less
    // line.start.
    const int64_t end = line.start + int64_t(line.samples.size()) / m_channels;
    if (at > end)
        line.samples.insert(line.samples.end(), size_t(at - end) * m_channels, 0.0f);
    const int64_t limit = m_position + int64_t(m_sampleRate) * kAheadSeconds;
    size_t offset = size_t(at - line.start) * m_channels;
    // Where the block overlaps samples already queued, it replaces them rather than adding to
    // them. Past ten seconds ahead of the mix the rest is cut, and m_soundEnd does not count it.
    for (int i = skip; i < count && at < limit; ++i, ++at) {
        for (int c = 0; c < m_channels; ++c, ++offset) {
            const float value = m_converted[size_t(i) * m_channels + c];
            if (offset < line.samples.size())
                line.samples[offset] = value;
            else
                line.samples.push_back(value);
        }
    }
    m_soundEnd = std::max(m_soundEnd, at);
}

// The block's place on the time line, as its source's placement has it; the resampler takes on
// the stretch the placement asks for, or the source moves at once if it cannot.
int64_t AudioMixer::positionOf(SourceLine &line, int64_t time, int count)
{
    SourcePlacement &placement = line.placement;
    // The counters are read before and after placing, so the figures gain this block's share and
    // add up over both sources. Sizes go in as absolute values, or moves in opposite directions
    // would cancel out.
    const int64_t jumps = placement.jumps();
    const int64_t corrections = placement.corrections();
    const int64_t corrected = placement.corrected();
    const int64_t at = placement.place(samplesAt(time), count);
    m_figures.jumps += placement.jumps() - jumps;
    m_figures.corrections += placement.corrections() - corrections;
    m_figures.correctedSamples += std::llabs(placement.corrected() - corrected);
    // The block is converted already, so a stretch acts from the next conversion on.
    SourcePlacement::Stretch stretch;
    if (placement.takeStretch(&stretch) && !stretchConverter(line, stretch))
        placement.stretchLost();
    return at;
}

void AudioMixer::insertSound(const std::string &path, int64_t microseconds)
{
    auto cached = std::find_if(
        m_soundCache.begin(), m_soundCache.end(), [&](const auto &entry) { return entry.first == path; });
    // A file that fails is cached too, as a null pointer, so it is tried and logged once per
    // recording.
    if (cached == m_soundCache.end()) {
        auto samples = decodeSoundFile(path, m_layout, m_sampleRate);
        if (!samples)
            engineLog("recorder: sound file \"%s\" does not decode", path.c_str());
        cached = m_soundCache.emplace(m_soundCache.end(), path, std::move(samples));
    }
    if (cached->second)
        m_inserts.push_back(SoundInsert { std::max(samplesAt(microseconds), m_position), cached->second });
}

void AudioMixer::mix(int sampleFrames, std::vector<float> *mix)
{
    mix->assign(size_t(sampleFrames) * m_channels, 0.0f);
    const int64_t from = m_position;
    const int64_t to = from + sampleFrames;
    for (SourceLine &line : m_sources) {
        const int64_t end = line.start + int64_t(line.samples.size()) / m_channels;
        for (int64_t i = std::max(from, line.start); i < std::min(to, end); ++i) {
            const size_t src = size_t(i - line.start) * m_channels;
            const size_t dst = size_t(i - from) * m_channels;
            for (int c = 0; c < m_channels; ++c)
                (*mix)[dst + c] += line.samples[src + c];
        }
        // Afterwards no queue starts before the new position. With a window from 1000 to 1480 and
        // a queue from 1200 to 2160, samples 1200 to 1479 are mixed, 280 are erased and the queue
        // starts at 1480.
        if (end <= to) {
            line.samples.clear();
            line.start = to;
        } else if (line.start < to) {
            line.samples.erase(line.samples.begin(), line.samples.begin() + size_t(to - line.start) * m_channels);
            line.start = to;
        }
    }
    for (auto it = m_inserts.begin(); it != m_inserts.end();) {
        const std::vector<float> &sound = *it->samples;
        const int64_t soundEnd = it->start + int64_t(sound.size()) / m_channels;
        for (int64_t i = std::max(from, it->start); i < std::min(to, soundEnd); ++i) {
            const size_t src = size_t(i - it->start) * m_channels;
            const size_t dst = size_t(i - from) * m_channels;
            for (int c = 0; c < m_channels; ++c)
                (*mix)[dst + c] += sound[src + c];
        }
        it = soundEnd <= to ? m_inserts.erase(it) : it + 1;
    }
    // Sources at 0.8 and 0.5 add up to 1.3 and are cut to 1. keepWave() relies on this range, as
    // value * 32767 has to fit 16 bits.
    for (float &value : *mix)
        value = std::clamp(value, -1.0f, 1.0f);
    keepWave(*mix);
    m_position = to;
}

void AudioMixer::keepWave(const std::vector<float> &mix)
{
    std::lock_guard<std::mutex> lock(m_waveMutex);
    for (float value : mix)
        m_wave.push_back(int16_t(std::lround(value * 32767.0f)));
    // Two seconds of 48000 Hz stereo are 192000 values. Both sizes are multiples of the channel
    // count, so the cut falls between whole frames.
    const size_t limit = size_t(m_sampleRate) * m_channels * kWaveSeconds;
    if (m_wave.size() > limit)
        m_wave.erase(m_wave.begin(), m_wave.begin() + (m_wave.size() - limit));
}

nxc_wave_buffer *AudioMixer::takeWave(int kind)
{
    std::lock_guard<std::mutex> lock(m_waveMutex);
    const uint32_t channels = uint32_t(m_channels);
    if (m_wave.empty() || channels == 0)
        return nullptr;
    // The data is cleared after the copy, so a failed allocation keeps it for the next call.
    nxc_wave_buffer *buffer = allocateWaveBuffer(uint32_t(m_wave.size() / channels), channels);
    if (!buffer)
        return nullptr;
    int16_t *out = waveData(buffer);
    for (size_t i = 0; i < size_t(buffer->sampleCount) * channels; ++i) {
        const int16_t value = m_wave[i];
        // For magnitudes -200 becomes 200; -32768 would be raised to -32767 first, since 32768
        // does not fit int16_t.
        out[i] = kind == NXC_WAVE_MAGNITUDES ? int16_t(value < 0 ? -std::max<int>(value, -32767) : value) : value;
    }
    m_wave.clear();
    return buffer;
}

} // namespace nxc
