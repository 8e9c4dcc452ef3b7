// The player's sound thread: decodes, resamples to 16-bit stereo, applies both volumes and writes
// to the audio sink, whose latency then sets the master clock. Without a sink the sound is paced by
// the clock instead, so levels still flow.
#include "engine/Player.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

namespace nxc {

namespace {

constexpr int kChannels = 2;
constexpr int kWriteFrames = 1024; // about 20 ms at 48 kHz per write
// Levels kept for a reader who stopped asking: two seconds.
constexpr int kLevelSeconds = 2;
// 12 bytes of RIFF header, 24 of the format chunk and 8 of the data chunk's head.
constexpr int kWaveHeaderBytes = 44;

// swr_free wants the address of a pointer and sets it to null; here that is the parameter's own
// copy.
struct SwrFree {
    void operator()(SwrContext *context) const { swr_free(&context); }
};

} // namespace

// Used by the sound thread alone, so it needs no lock. Offset and time move together: whoever
// skips or writes frames must advance both, or the clock drifts from what is heard.
struct Playback::SoundBuffer {
    std::unique_ptr<SwrContext, SwrFree> resampler;
    std::vector<int16_t> samples; // interleaved stereo
    size_t offset = 0; // frames already written
    int64_t time = 0; // time of the frame at offset
    int rate = 44100;
    AVFrame *frame = av_frame_alloc();
    ~SoundBuffer() { av_frame_free(&frame); }
    // The samples hold both channels: 2048 of them with an offset of 1000 leave 24 frames.
    size_t framesLeft() const { return samples.size() / kChannels - offset; }
};

// Replaces the buffer with the next piece that reaches past skipUntil, with the volume applied.
// Runs without m_mutex so that slow decoding does not hold up the API thread. False means the
// stream gave no more frames or cannot be converted.
bool Playback::decodeSound(SoundBuffer &sound, int64_t skipUntil)
{
    for (;;) {
        if (m_audio.next(sound.frame) < 0)
            return false;
        const AVFrame *frame = sound.frame;
        // Built from the first frame after a seek, because the layout, format and rate to convert
        // from are read off the frame itself.
        if (!sound.resampler) {
            AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
            SwrContext *context = nullptr;
            if (swr_alloc_set_opts2(&context, &stereo, AV_SAMPLE_FMT_S16, sound.rate,
                    const_cast<AVChannelLayout *>(&frame->ch_layout), AVSampleFormat(frame->format), frame->sample_rate,
                    0, nullptr)
                    < 0
                || swr_init(context) < 0) {
                swr_free(&context);
                engineLog("player: no conversion for the sound of \"%s\"", m_path.c_str());
                return false;
            }
            sound.resampler.reset(context);
        }
        // This is an upper bound that counts samples the resampler still holds, so the buffer is
        // cut to the real number after converting.
        const int room = swr_get_out_samples(sound.resampler.get(), frame->nb_samples);
        sound.samples.resize(size_t(std::max(room, 0)) * kChannels);
        uint8_t *out[1] = { reinterpret_cast<uint8_t *>(sound.samples.data()) };
        const int made = swr_convert(
            sound.resampler.get(), out, room, const_cast<const uint8_t **>(frame->extended_data), frame->nb_samples);
        sound.samples.resize(size_t(std::max(made, 0)) * kChannels);
        sound.offset = 0;
        // The time has to be read before the frame is unreferenced below.
        sound.time = m_audio.frameTime(frame);
        av_frame_unref(sound.frame);
        // The resampler may keep its input and give nothing yet; the next frame is then fetched.
        if (made <= 0)
            continue;
        // An exact seek starts the sound at the sought time, not at the packet before it.
        const int64_t end = sound.time + int64_t(made) * 1000000 / sound.rate;
        // At 48000 Hz, 1024 frames from 1000000 end at 1021333. A target of 1021333 or later drops
        // the whole piece; with 1010000 the first 480 frames are skipped and the time becomes
        // 1010000.
        if (end <= skipUntil)
            continue;
        if (sound.time < skipUntil) {
            sound.offset = size_t((skipUntil - sound.time) * sound.rate / 1000000);
            sound.time = skipUntil;
        }
        // m_volume is applied either by the sink or here, not twice, while the renderer volume
        // goes into the samples in both cases. 80 and 50 percent make a gain of 4000, which turns
        // a sample of 10000 into 4000; 10000 is full volume and needs no pass.
        const int volume = m_sinkVolume ? 100 : m_volume.load();
        const int gain = volume * m_rendererVolume.load(); // percent times percent
        if (gain != 10000) {
            for (int16_t &sample : sound.samples)
                sample = int16_t(std::clamp(int64_t(sample) * gain / 10000, int64_t(-32768), int64_t(32767)));
        }
        return true;
    }
}

// The count is in samples, not frames. At 44100 Hz the limit is 176400: with 176000 held and 2048
// coming, the oldest 1648 are dropped first.
void Playback::keepLevels(const int16_t *samples, int count)
{
    std::lock_guard<std::mutex> lock(m_levelMutex);
    const size_t limit = size_t(m_levelRate) * kChannels * kLevelSeconds;
    if (m_levels.size() + count > limit)
        m_levels.erase(m_levels.begin(), m_levels.begin() + std::min(m_levels.size(), m_levels.size() + count - limit));
    // The magnitude of -32768 does not fit 16 bits, so it is held at 32767.
    for (int i = 0; i < count; ++i)
        m_levels.push_back(int16_t(std::min(std::abs(int(samples[i])), 32767)));
}

// Writes one piece of the buffer; called and returning with the lock held.
void Playback::writeSound(SoundBuffer &sound, void *stream, std::unique_lock<std::mutex> &lock)
{
    const int frames = int(std::min<size_t>(sound.framesLeft(), kWriteFrames));
    const int16_t *samples = sound.samples.data() + sound.offset * kChannels;
    // Remembered under the lock, to tell afterwards whether a seek came in while the lock was
    // released.
    const uint64_t seek = m_seekSerial;
    int written = 0;
    if (stream) {
        // The sink may block, so it is called unlocked and the API thread can still place
        // requests. Small pieces keep the time until those are noticed short.
        lock.unlock();
        written = std::max(0, m_output.sink.write(stream, samples, frames));
        lock.lock();
        if (seek != m_seekSerial)
            return; // the sink was flushed; this piece no longer counts
        // The sink may take fewer frames than offered; the rest stays in the buffer for the next
        // pass.
        sound.offset += written;
        sound.time += int64_t(written) * 1000000 / sound.rate;
        // The clock may run up to the end of what was written. It is set to what is being heard:
        // written up to 2000000 with a latency of 150000 gives 1850000. If playback was paused
        // during the write, the clock is left where it is.
        m_clock.setCeiling(sound.time);
        if (written > 0 && m_playing)
            m_clock.set(sound.time - m_output.sink.latency(stream));
    } else {
        // No sink: the piece is "played" once the clock reaches it.
        for (int64_t wait; m_playing && seek == m_seekSerial && !m_quit && (wait = sound.time - m_clock.now()) > 0;)
            m_wake.wait_for(lock, std::chrono::microseconds(std::min<int64_t>(wait, 20000)));
        // The wait above is cut into slices of at most 20 ms so the clock is read again regularly.
        // After a pause the piece is left unplayed at the same offset and goes on from there;
        // after a seek the loop discards it.
        if (seek != m_seekSerial || !m_playing)
            return;
        written = frames;
        sound.offset += written;
        sound.time += int64_t(written) * 1000000 / sound.rate;
    }
    if (written > 0)
        keepLevels(samples, written * kChannels);
}

// One job per pass, in this order: volume, seek or resync, sleep, decode, write. Any step that
// released the lock goes back to the top, because every request may have changed meanwhile.
void Playback::audioLoop()
{
    SoundBuffer sound;
    sound.rate = m_audio.codec()->sample_rate > 0 ? m_audio.codec()->sample_rate : 44100;
    const nxc_audio_sink &sink = m_output.sink;
    // The sink gets the rate by pointer and may change it; the resampler then converts to whatever
    // rate it settled on.
    void *stream = sink.open ? sink.open(sink.user, &sound.rate, kChannels) : nullptr;
    if (sink.open && !stream)
        engineLog("player: no sound device; \"%s\" plays without sound", m_path.c_str());
    m_soundDevice = stream != nullptr;
    m_sinkVolume = stream && sink.set_volume;
    if (sound.rate <= 0)
        sound.rate = 44100;
    {
        std::lock_guard<std::mutex> lock(m_levelMutex);
        m_levelRate = sound.rate;
    }
    bool sinkPaused = false;
    uint64_t seenSeek = 0;
    uint64_t seenResync = 0;
    uint64_t seenChoice = 0;
    // All ones differs from any serial reached in practice, so the sink gets the volume on the
    // first pass even if it was never changed.
    uint64_t seenVolume = ~uint64_t(0);
    int64_t skipUntil = 0;
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_quit) {
        // Stands before the pause test, so a volume change reaches the sink while paused too.
        if (m_sinkVolume && seenVolume != m_volumeSerial) {
            seenVolume = m_volumeSerial;
            const int volume = m_volume;
            lock.unlock();
            sink.set_volume(stream, volume);
            lock.lock();
            continue;
        }
        if (seenSeek != m_seekSerial || seenResync != m_resyncSerial) {
            // When a seek and a resync are both pending, the seek's target is used and both count
            // as handled.
            const int64_t target = seenSeek != m_seekSerial ? m_seekTarget : m_resyncTarget;
            seenSeek = m_seekSerial;
            seenResync = m_resyncSerial;
            const bool reopen = seenChoice != m_audioChoiceSerial;
            seenChoice = m_audioChoiceSerial;
            const int choice = m_audioChoice;
            lock.unlock();
            // Discards what the sink has queued from the old place, which would otherwise still be
            // heard.
            if (stream)
                sink.flush(stream);
            if (reopen) {
                m_audio.close();
                if (!m_audio.open(m_path, AVMEDIA_TYPE_AUDIO, choice)) {
                    engineLog(
                        "player: sound stream %d of \"%s\" does not play; the main one does", choice, m_path.c_str());
                    m_audio.open(m_path, AVMEDIA_TYPE_AUDIO);
                }
            }
            m_audio.seek(target);
            // The resampler holds samples of the old place and, after a reopen, the format of the
            // old stream, so it is built anew.
            sound.resampler.reset();
            sound.samples.clear();
            sound.offset = 0;
            skipUntil = target;
            lock.lock();
            // A resync does not clear this flag as a seek request does, so without this line a
            // step back from the end would stay silent.
            m_audioEnd = false;
            continue;
        }
        if (!m_playing || m_audioEnd) {
            // At the end of the sound the sink is not paused while playback goes on, so what it
            // has queued can play out.
            if (stream && !m_playing && !sinkPaused) {
                sink.set_paused(stream, 1);
                sinkPaused = true;
            }
            // Waiting without a condition is enough, since requests are made under the mutex and
            // the loop tests everything again after each wake.
            m_wake.wait(lock);
            continue;
        }
        if (stream && sinkPaused) {
            sink.set_paused(stream, 0);
            sinkPaused = false;
        }
        if (sound.framesLeft() == 0) {
            lock.unlock();
            const bool more = decodeSound(sound, skipUntil);
            lock.lock();
            // The end time feeds checkEndLocked. If a seek arrived during the decoding, the next
            // pass handles it and clears the flag again.
            if (!more) {
                m_audioEnd = true;
                m_audioEndTime = sound.time;
                m_clock.setCeiling(PlayerClock::kNoCeiling); // pictures after the sound's end run on
            }
            continue;
        }
        writeSound(sound, stream, lock);
    }
    lock.unlock();
    if (stream)
        sink.close(stream);
}

// The value is stored before the serial rises, so a thread that sees the new serial also reads the
// new volume. It works before the threads exist, which openPlayer relies on.
void Playback::setVolume(int percent)
{
    m_volume = percent;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_volumeSerial;
    }
    m_wake.notify_all();
}

void *Playback::takeAudioData()
{
    std::vector<int16_t> levels;
    int rate = 0;
    {
        std::lock_guard<std::mutex> lock(m_levelMutex);
        // The swap empties the store in one move, so the sound thread is not held up while the
        // block is built.
        levels.swap(m_levels);
        rate = m_levelRate;
    }
    if (levels.empty())
        return nullptr;
    const uint32_t dataBytes = uint32_t(levels.size() * sizeof(int16_t));
    // Allocated with malloc because nxc_player_release_audio_data gives it back with free.
    auto *block = static_cast<uint8_t *>(std::malloc(kWaveHeaderBytes + dataBytes));
    if (!block)
        return nullptr;
    auto put32 = [block](int at, uint32_t value) { std::memcpy(block + at, &value, 4); };
    auto put16 = [block](int at, uint16_t value) { std::memcpy(block + at, &value, 2); };
    std::memcpy(block, "RIFF", 4);
    // The size leaves out the first 8 bytes of the file: 4096 bytes of data give 4132.
    put32(4, 36 + dataBytes);
    std::memcpy(block + 8, "WAVEfmt ", 8);
    put32(16, 16);
    // 1 stands for plain PCM. The byte rate below is rate times 4, so 48000 Hz gives 192000.
    put16(20, 1);
    put16(22, kChannels);
    put32(24, uint32_t(rate));
    put32(28, uint32_t(rate) * kChannels * 2);
    put16(32, kChannels * 2);
    put16(34, 16);
    std::memcpy(block + 36, "data", 4);
    put32(40, dataBytes);
    std::memcpy(block + kWaveHeaderBytes, levels.data(), dataBytes);
    return block;
}

} // namespace nxc
