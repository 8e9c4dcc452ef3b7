// The recorder's audio: blocks pushed by the program and by an attached track, requested sounds,
// and the thread that mixes them (AudioMixer) a little behind real time and encodes the mix.
#include "engine/Recorder.h"

#include <algorithm>
#include <cstdlib>

namespace nxc {

bool Recorder::pushAudio(const nxc_frame &frame)
{
    std::shared_lock<std::shared_mutex> gate(m_pushGate);
    if (m_state != NXC_STATE_RUNNING || !m_withAudio)
        return false;
    int64_t recorded;
    {
        // Stamps count from activation and still include paused time: drop what was captured
        // while paused and move the rest back by the pauses before it.
        const auto clock = m_time.lock();
        const int64_t stamp = frame.time;
        if (clock->paused && stamp >= clock->pauseStart - clock->start) {
            ++m_counters.audioDropped;
            return true;
        }
        int64_t removed = 0;
        for (const auto &pause : clock->pauses) {
            if (stamp >= pause.second) {
                removed += pause.second - pause.first;
            } else if (stamp >= pause.first) {
                ++m_counters.audioDropped;
                return true;
            }
        }
        recorded = stamp - removed;
    }
    return pushAudioItem(0, frame, recorded);
}

void Recorder::trackFrame(const nxc_frame &frame)
{
    // The track's owner has already taken the paused time out of its stamps. While paused, only
    // what was captured before the pause began is still taken: it comes a little after its time.
    if (m_state != NXC_STATE_RUNNING)
        return;
    {
        const auto clock = m_time.lock();
        if (clock->paused && frame.time >= clock->pauseStart - clock->start - clock->pausedTotal) {
            ++m_counters.audioDropped;
            return;
        }
    }
    pushAudioItem(1, frame, frame.time);
}

bool Recorder::pushAudioItem(int source, const nxc_frame &frame, int64_t recordedTime)
{
    const int bytes = sampleCodeBytes(frame.sampleCode);
    if (!bytes || frame.sampleRate <= 0 || frame.channels <= 0 || !frame.audio || frame.sampleFrames <= 0)
        return false;
    AudioBlock block;
    block.source = source;
    block.time = recordedTime;
    block.format = SampleFormat { frame.sampleCode, frame.sampleRate, frame.channels, frame.channelMask };
    block.sampleFrames = frame.sampleFrames;
    const auto *data = static_cast<const uint8_t *>(frame.audio);
    block.bytes.assign(data, data + size_t(frame.sampleFrames) * frame.channels * bytes);
    {
        const auto inbox = m_audioInbox.lock();
        if (inbox->blocks.size() >= kAudioQueueLimit) {
            ++m_counters.audioDropped;
            return true;
        }
        inbox->blocks.push_back(std::move(block));
    }
    m_audioWake.notify_one();
    return true;
}

bool Recorder::setSoundFile(const char *path)
{
    m_sounds.lock()->file = path;
    return true;
}

bool Recorder::insertSound(int64_t time)
{
    if (m_state != NXC_STATE_RUNNING || !m_withAudio || time < 0)
        return false;
    const auto sounds = m_sounds.lock();
    if (sounds->file.empty())
        return false;
    sounds->pending.emplace_back(time, sounds->file);
    return true;
}

nxc_wave_buffer *Recorder::takeWave(int kind)
{
    // The opening thread sets the mixer up: until then there is nothing to give.
    if (m_opening.lock()->readiness != Readiness::Ready)
        return nullptr;
    return m_mixer.takeWave(kind);
}

void Recorder::audioLoop()
{
    if (!waitUntilReady())
        return;
    if (m_audioEncoder.openingSamples() > 0)
        encodeSilence(m_audioEncoder.openingSamples(), -m_audioEncoder.openingSamples());
    for (;;) {
        std::deque<AudioBlock> blocks;
        bool stopping;
        {
            const auto inbox = m_audioInbox.lockAfterWait(m_audioWake, std::chrono::milliseconds(10),
                [](const AudioInbox &waiting) { return waiting.stop || !waiting.blocks.empty(); });
            blocks.swap(inbox->blocks);
            stopping = inbox->stop;
        }
        if (m_muxer.failed()) {
            if (stopping)
                return;
            continue;
        }
        for (const AudioBlock &block : blocks)
            m_mixer.place(block);
        insertRequestedSounds();
        if (stopping)
            m_mixer.drainConverters();
        const int64_t target = stopping ? mixEnd() : m_mixer.samplesAt(time() - m_mixBehind);
        const int frameSize = m_audioEncoder.frameSize();
        while (!m_muxer.failed() && m_mixer.position() + frameSize <= target)
            encodeMix(frameSize, false);
        if (stopping) {
            int64_t end = m_mixer.position();
            if (!m_muxer.failed() && end < target)
                end = encodeMix(int(target - end), m_audioEncoder.padsLastFrame());
            if (!m_muxer.failed() && m_audioEncoder.closingSamples() > 0)
                encodeSilence(m_audioEncoder.closingSamples(), end);
            break;
        }
    }
    if (!m_muxer.failed())
        m_audioEncoder.finish();
}

// The sound of a recording ends with its time, or with the last sample its sources gave when that
// lies within a moment of it: a part cut from a running capture holds the sound captured before
// the cut, to the sample, and the next part the sound from there on, so that the two join without
// silence padded in between or sound left out.
int64_t Recorder::mixEnd() const
{
    const int64_t end = m_mixer.samplesAt(m_finalTime);
    const int64_t sound = m_mixer.soundEnd();
    if (sound >= 0 && std::llabs(sound - end) <= m_mixer.samplesAt(AudioMixer::kSeamSlack))
        return sound;
    return end;
}

void Recorder::insertRequestedSounds()
{
    std::vector<std::pair<int64_t, std::string>> requests;
    requests.swap(m_sounds.lock()->pending);
    for (const auto &request : requests)
        m_mixer.insertSound(request.second, request.first);
}

int64_t Recorder::encodeMix(int sampleFrames, bool padToFrame)
{
    const int64_t pts = m_mixer.position();
    const int length = padToFrame ? std::max(sampleFrames, m_audioEncoder.frameSize()) : sampleFrames;
    m_mixer.mix(sampleFrames, &m_mix);
    m_audioEncoder.encodeSamples(m_mix.data(), sampleFrames, pts, length);
    return pts + length;
}

void Recorder::encodeSilence(int sampleFrames, int64_t pts)
{
    const int frameSize = m_audioEncoder.frameSize();
    for (int done = 0; done < sampleFrames && !m_muxer.failed(); done += frameSize) {
        const int count = std::min(frameSize, sampleFrames - done);
        m_mix.assign(size_t(count) * m_audioEncoder.context()->ch_layout.nb_channels, 0.0f);
        m_audioEncoder.encodeSamples(m_mix.data(), count, pts + done, m_audioEncoder.padsLastFrame() ? frameSize : 0);
    }
}

} // namespace nxc
