// Where a captured stream's samples belong on the monotonic clock, from the sound server's own
// account of the stream's latency.
//
// Each of the server's timing updates gives one reading: the latency of the oldest sample not yet
// taken at the moment the server took its figures, and how many sample frames were taken before
// it. A reading names the moment frame 0 of the stream belongs to (its anchor); every frame after
// it follows gaplessly at the stream's rate. A source whose server latency changes (a sink that
// renders further ahead, a deeper device buffer) moves that latency and the readings together, so
// the anchor stays put where stamping back from "now" by the waiting audio would step.
//
// Readings are trusted only when steady: the anchor is the median of the last readings once their
// middle half agrees within a few milliseconds. A reading now and then is off by a late wake-up on
// a busy machine, and falls outside that half. The server's figures swing for a second or so when
// a stream starts beside an idle sink; such a swing never agrees with itself and is waited out,
// and a lasting change of latency is taken once it fills three quarters of the window.
//
// On a loaded machine the figures can stay wider than that for seconds. Until the clock is steady
// the median of the readings so far stands in for the anchor: a few milliseconds of noise, where
// stamping back from now would step with every change of the server's latency. Once anchored,
// noise about the anchor keeps it, and readings whose middle half has all moved past it take it
// along: a device's clock runs some tens of parts per million off the monotonic clock, which a
// held anchor would fall behind by. A reading that could not be had now and then leaves the window
// as it is; only a long run of them, where the stream's timing is plainly lost, starts it again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class AudioStampClock {
public:
    // Readings in the window and how far apart its middle half may lie to count as steady, in
    // microseconds.
    static constexpr int kWindow = 24;
    static constexpr int64_t kSteadySpread = 3000;
    // Readings needed before their median stands in for the anchor, and how many missed in a row
    // start the window again.
    static constexpr int kFirstEstimate = kWindow / 2;
    static constexpr int kLostAfterMisses = kWindow;

    explicit AudioStampClock(int sampleRate);

    // One reading at now: the oldest untaken sample is latency microseconds old (negative when it
    // is still to be played, as on the monitor of a sink that renders ahead), takenFrames frames
    // came before it. Give readings only once audio flows: before that they say nothing of it.
    void addReading(int64_t now, int64_t latency, int64_t takenFrames);
    // A reading that could not be had (the server has not sent its timing yet). A long run of
    // them starts the window again.
    void missReading();

    bool isSteady() const { return m_anchored; }
    // Steady, or enough readings for their median to stand in.
    bool canStamp() const { return m_anchored || m_estimated; }
    // The moment frame position of the stream belongs to; only once canStamp().
    int64_t stampOf(int64_t position) const;
    // The steady anchor, or the stand-in until then.
    int64_t anchor() const { return m_anchored ? m_anchor : m_estimate; }

private:
    const int m_rate;
    std::vector<int64_t> m_window;
    size_t m_next = 0;
    int m_missesInRow = 0;
    bool m_anchored = false;
    int64_t m_anchor = 0;
    bool m_estimated = false;
    int64_t m_estimate = 0;
};
