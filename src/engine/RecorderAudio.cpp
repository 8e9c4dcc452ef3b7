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

bool SoundCarry::give(const std::vector<float> &samples)
{
    {
        const auto state = m_state.lock();
        if (state->given || state->taken)
            return false;
        state->samples = samples;
        state->given = true;
    }
    m_given.notify_all();
    return true;
}

std::vector<float> SoundCarry::take(std::chrono::milliseconds timeout)
{
    auto state = m_state.lockAfterWait(m_given, timeout, [](const State &now) { return now.given; });
    state->taken = true;
    return std::move(state->samples);
}

bool Recorder::continueSoundFrom(Recorder &previous)
{
    if (&previous == this || !m_withAudio || !previous.m_withAudio)
        return false;
    auto carry = std::make_shared<SoundCarry>();
    {
        const auto before = previous.m_soundLinks.lock();
        if (before->out)
            return false;
        const auto links = m_soundLinks.lock();
        if (links->began || links->in)
            return false;
        links->in = carry;
        before->out = carry;
    }
    return true;
}

void Recorder::takeLead()
{
    m_leadTaken = true;
    std::shared_ptr<SoundCarry> carry;
    {
        const auto links = m_soundLinks.lock();
        links->began = true;
        carry = links->in;
    }
    if (!carry)
        return;
    // Where the container marks a last frame's padding, the part before ends on its sound's end
    // and leaves nothing over: the link is only closed.
    const bool wanted = m_audioEncoder.padding() == Muxer::AudioPadding::LeftOut;
    std::vector<float> lead = carry->take(wanted ? kLeadWait : std::chrono::milliseconds(0));
    const int channels = m_audioEncoder.context()->ch_layout.nb_channels;
    const int frameSize = m_audioEncoder.frameSize();
    const size_t frames = lead.size() / size_t(channels);
    if (lead.size() % size_t(channels) != 0 || frames >= size_t((kPreRollFrames + 1) * frameSize)) {
        engineLog("recorder: the sound left over by the part before does not fit; it is left out");
        return;
    }
    // Whole frames first are the part before's last ones again: the encoder starts on them, so that
    // the sound after them is no sudden sound to it (which it would meet with short windows, and
    // the first frame a reader decodes would begin with silence), and begins as smoothly as a
    // first frame can. They lie wholly before the part's time and are left out as priming is (see
    // Encoder::markPadding).
    int64_t pts = m_mixer.position() - int64_t(frames);
    while (lead.size() >= size_t(frameSize) * channels) {
        m_audioEncoder.encodeSamples(lead.data(), frameSize, pts, frameSize);
        lead.erase(lead.begin(), lead.begin() + ptrdiff_t(frameSize) * channels);
        pts += frameSize;
    }
    m_lead = std::move(lead);
}

bool Recorder::carryOver(int sampleFrames)
{
    const std::shared_ptr<SoundCarry> carry = m_soundLinks.lock()->out;
    if (!carry || m_audioEncoder.padding() != Muxer::AudioPadding::LeftOut)
        return false;
    const int total = leadFrames() + sampleFrames;
    const int64_t pts = mixAfterLead(sampleFrames);
    std::vector<float> carried = m_lastFrames;
    carried.insert(carried.end(), m_mix.begin(), m_mix.end());
    if (!carry->give(carried) && total > 0)
        m_audioEncoder.encodeSamples(
            m_mix.data(), total, pts, m_audioEncoder.padsLastFrame() ? m_audioEncoder.frameSize() : total);
    return true;
}

void Recorder::endSoundLinks()
{
    SoundLinks links;
    {
        const auto now = m_soundLinks.lock();
        links = *now;
        now->began = true;
    }
    if (links.out)
        links.out->give({});
    if (links.in)
        links.in->take(std::chrono::milliseconds(0));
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
        if (!m_leadTaken && (stopping || m_mixer.position() + m_audioEncoder.frameSize() <= target)) {
            // The wait for the part before may have been long: the blocks that came meanwhile are
            // placed before anything is mixed, or they would come too late for their place.
            takeLead();
            continue;
        }
        const int frameSize = m_audioEncoder.frameSize();
        while (!m_muxer.failed() && m_mixer.position() + frameSize - leadFrames() <= target)
            encodeMix(frameSize - leadFrames(), false);
        if (stopping) {
            int64_t end = m_mixer.position();
            const int left = int(std::max<int64_t>(0, target - end));
            // A part that goes on from here starts its encoder on this one's last frames, also where
            // nothing is left past them.
            if (!m_muxer.failed() && !carryOver(left) && (left > 0 || leadFrames() > 0))
                end = encodeMix(left, m_audioEncoder.padsLastFrame());
            if (!m_muxer.failed() && m_audioEncoder.closingSamples() > 0)
                encodeSilence(m_audioEncoder.closingSamples(), end);
            break;
        }
    }
    if (!m_muxer.failed())
        m_audioEncoder.finish();
    endSoundLinks();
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

int Recorder::leadFrames() const
{
    return int(m_lead.size() / size_t(m_audioEncoder.context()->ch_layout.nb_channels));
}

int64_t Recorder::mixAfterLead(int sampleFrames)
{
    const int64_t pts = m_mixer.position() - leadFrames();
    m_mixer.mix(sampleFrames, &m_mix);
    m_mix.insert(m_mix.begin(), m_lead.begin(), m_lead.end());
    m_lead.clear();
    return pts;
}

int64_t Recorder::encodeMix(int sampleFrames, bool padToFrame)
{
    const int total = leadFrames() + sampleFrames;
    const int length = padToFrame ? std::max(total, m_audioEncoder.frameSize()) : total;
    const int64_t pts = mixAfterLead(sampleFrames);
    m_audioEncoder.encodeSamples(m_mix.data(), total, pts, length);
    // The last whole frames, for a part that goes on from here to start its encoder on.
    if (total == m_audioEncoder.frameSize() && m_audioEncoder.padding() == Muxer::AudioPadding::LeftOut) {
        m_lastFrames.insert(m_lastFrames.end(), m_mix.begin(), m_mix.end());
        const size_t kept = m_mix.size() * kPreRollFrames;
        if (m_lastFrames.size() > kept)
            m_lastFrames.erase(m_lastFrames.begin(), m_lastFrames.end() - ptrdiff_t(kept));
    }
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
