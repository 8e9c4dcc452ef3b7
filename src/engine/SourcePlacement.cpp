#include "engine/SourcePlacement.h"

#include <algorithm>
#include <cstdlib>

namespace nxc {

SourcePlacement::Rules SourcePlacement::rulesFor(int sampleRate)
{
    Rules rules;
    rules.tolerance = sampleRate / 500; // 2 ms: well inside a frame, above a stamp's rounding
    rules.window = sampleRate * 2; // a median of two seconds of stamps shrugs off a second of stalls
    rules.jump = sampleRate / 10; // a tenth of a second is a gap, not drift
    // Stretching changes the pitch: by at most 0.05 %, under a cent, which nobody hears and which
    // keeps up with the worst device clocks (a few hundred parts per million). It takes four
    // seconds for 2 ms. More than 4 ms is a fault of the capture, not drift: it goes at 0.2 %
    // (3.5 cents, below what anyone tells apart on a held note), 10 ms in five seconds, so the
    // picture and the sound are back together well before anyone could notice.
    rules.stretchLimit = sampleRate / 250;
    rules.stretchMinimum = sampleRate;
    rules.stretchRatio = 2000;
    rules.fastStretchRatio = 500;
    return rules;
}

int64_t SourcePlacement::place(int64_t stamp, int count)
{
    const bool jumped = !m_started || std::llabs(stamp - (m_next + m_pending)) > m_rules.jump;
    if (jumped) {
        if (m_started)
            ++m_jumps;
        jumpTo(stamp);
    }
    // Drift is measured against where the block will be once the running stretch is done.
    const int64_t settled = m_next + m_pending;
    const int64_t at = m_next;
    m_next += count;
    realiseStretch(count);
    if (!jumped)
        noteDrift(settled, stamp - settled);
    return at;
}

int64_t SourcePlacement::follow(int count)
{
    const int64_t at = m_next;
    m_next += count;
    realiseStretch(count);
    return at;
}

void SourcePlacement::noteDrift(int64_t settled, int64_t drift)
{
    m_recent.push_back(Sample { settled, drift });
    while (m_recent.front().at < settled - m_rules.window)
        m_recent.pop_front();
    if (settled - m_recent.front().at < m_rules.window * 9 / 10)
        return; // not a whole window yet
    m_drifts.clear();
    for (const Sample &sample : m_recent)
        m_drifts.push_back(sample.drift);
    const auto middle = m_drifts.begin() + m_drifts.size() / 2;
    std::nth_element(m_drifts.begin(), middle, m_drifts.end());
    if (std::llabs(*middle) > m_rules.tolerance)
        correct(*middle);
}

bool SourcePlacement::takeStretch(Stretch *stretch)
{
    if (!m_stretchChanged)
        return false;
    m_stretchChanged = false;
    *stretch = Stretch { m_pending, m_stretchLeft };
    return true;
}

void SourcePlacement::stretchLost()
{
    m_next += m_pending;
    setStretch(0, 0);
    m_stretchChanged = false;
}

void SourcePlacement::jumpTo(int64_t stamp)
{
    m_started = true;
    m_next = stamp;
    m_recent.clear();
    if (m_pending || m_stretchLeft)
        setStretch(0, 0);
}

void SourcePlacement::correct(int64_t drift)
{
    for (Sample &sample : m_recent) {
        sample.at += drift;
        sample.drift -= drift;
    }
    ++m_corrections;
    m_corrected += drift;
    const int64_t total = m_pending + drift;
    const int64_t ratio = std::llabs(total) > m_rules.stretchLimit ? m_rules.fastStretchRatio : m_rules.stretchRatio;
    setStretch(total, std::max<int64_t>(m_rules.stretchMinimum, std::llabs(total) * ratio));
}

void SourcePlacement::setStretch(int64_t samples, int64_t over)
{
    m_pending = samples;
    m_stretchLeft = over;
    m_stretchChanged = true;
}

// The resampler gains the stretch evenly over its samples; this block made its share of it.
void SourcePlacement::realiseStretch(int count)
{
    if (m_stretchLeft <= 0)
        return;
    const int64_t part = std::min<int64_t>(count, m_stretchLeft);
    m_pending -= m_pending * part / m_stretchLeft;
    m_stretchLeft -= part;
    if (m_stretchLeft == 0)
        m_pending = 0;
}

} // namespace nxc
