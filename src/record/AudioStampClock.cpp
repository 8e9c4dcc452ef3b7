#include "record/AudioStampClock.h"

#include <algorithm>
#include <array>

AudioStampClock::AudioStampClock(int sampleRate)
    : m_rate(sampleRate > 0 ? sampleRate : 1)
{
    m_window.reserve(kWindow);
}

void AudioStampClock::addReading(int64_t now, int64_t latency, int64_t takenFrames)
{
    const int64_t reading = now - latency - takenFrames * 1000000 / m_rate;
    m_missesInRow = 0;
    if (m_window.size() < size_t(kWindow)) {
        m_window.push_back(reading);
    } else {
        m_window[m_next] = reading;
        m_next = (m_next + 1) % m_window.size();
    }
    const size_t count = m_window.size();
    std::array<int64_t, kWindow> sorted;
    std::copy(m_window.begin(), m_window.end(), sorted.begin());
    std::sort(sorted.begin(), sorted.begin() + count);
    if (!m_anchored && count >= size_t(kFirstEstimate)) {
        m_estimate = (sorted[(count - 1) / 2] + sorted[count / 2]) / 2;
        m_estimated = true;
    }
    if (count < size_t(kWindow))
        return;
    const int64_t median = (sorted[kWindow / 2 - 1] + sorted[kWindow / 2]) / 2;
    if (sorted[kWindow * 3 / 4 - 1] - sorted[kWindow / 4] > kSteadySpread) {
        // Too wide to settle on. Noise about the anchor keeps it; readings whose middle half has
        // all moved past it (the server's figures still drifting on a busy machine) take it along.
        if (m_anchored && (m_anchor < sorted[kWindow / 4] || m_anchor > sorted[kWindow * 3 / 4 - 1]))
            m_anchor = median;
        return;
    }
    m_anchor = median;
    m_anchored = true;
}

void AudioStampClock::missReading()
{
    if (++m_missesInRow < kLostAfterMisses)
        return;
    m_window.clear();
    m_next = 0;
}

int64_t AudioStampClock::stampOf(int64_t position) const
{
    return anchor() + position * 1000000 / m_rate;
}
