// Where each block of one audio source goes on the output's sample time line.
//
// Two clocks meet here. The sample count is exact from one sample to the next, but a capture
// device's count drifts from the monotonic clock the pictures are stamped with (by a hundred parts
// per million and more), and a capture path that loses or pads a block shifts it at once. The
// stamps come from the monotonic clock but jitter: each is taken when the capture thread got the
// block, after a real device captured it (later still when the thread woke late) and before a
// monitor of the speakers plays it (the sound server renders ahead). So the samples follow each
// other, and the median difference between stamp and sample count over a window of two seconds
// says how far the source has drifted. Neither the earliest nor the latest stamp would do: one is
// a monitor's render-ahead, the other a late wake-up; and sound a few milliseconds late is far
// less noticeable than sound early.
//
// Past a tolerance the source is corrected, always by stretching the coming samples in its
// resampler, so that the sound runs on without a gap or a jump: moving it at once would put a run
// of silence into the sound (or cut a piece out of it), a click in every recording whose first
// stamps the later ones outvote. Drift is stretched in slowly, with a pitch change nobody hears;
// a larger correction (a lost or padded block, stamps taken before the capture's clock settled)
// somewhat faster, still under what an ear can tell from a steady tone. Only a stamp very far off
// (a gap in the capture, a device change) moves the source to that stamp at once.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

namespace nxc {

class SourcePlacement {
public:
    // All in samples of the output rate.
    struct Rules {
        int64_t tolerance = 0; // drift left alone
        int64_t window = 0; // how much audio late stamps must agree over
        int64_t jump = 0; // a stamp this far off moves the source to it at once
        int64_t stretchLimit = 0; // larger corrections are stretched at the fast ratio
        int64_t stretchMinimum = 0; // the least audio a stretch is spread over
        int64_t stretchRatio = 0; // and at least this many samples per sample gained or lost
        int64_t fastStretchRatio = 0; // the same for corrections past stretchLimit
    };
    static Rules rulesFor(int sampleRate);

    // What the resampler is to do from the next block on: gain samples (lose them, when negative)
    // evenly over the next `over` samples it makes; {0, 0} ends a stretch.
    struct Stretch {
        int64_t samples = 0;
        int64_t over = 0;
    };

    explicit SourcePlacement(const Rules &rules)
        : m_rules(rules)
    {
    }

    // The time line position of a block of count samples stamped at position stamp. The block
    // was made with the stretch last taken.
    int64_t place(int64_t stamp, int count);
    // The position of count samples that follow the last block without a stamp of their own (what
    // a resampler still held).
    int64_t follow(int count);
    bool started() const { return m_started; }
    // True once when the last place() changed the stretch.
    bool takeStretch(Stretch *stretch);
    // The resampler was made anew and does not stretch: neither does the placement.
    void stretchLost();

    int64_t jumps() const { return m_jumps; }
    int64_t corrections() const { return m_corrections; }
    // Sum of the corrections' sizes (positive: the source moved later).
    int64_t corrected() const { return m_corrected; }

private:
    struct Sample {
        int64_t at; // time line position of the block, once the stretch is done
        int64_t drift; // its stamp less that position
    };
    void jumpTo(int64_t stamp);
    void noteDrift(int64_t settled, int64_t drift);
    void correct(int64_t drift);
    void setStretch(int64_t samples, int64_t over);
    void realiseStretch(int count);

    Rules m_rules;
    bool m_started = false;
    int64_t m_next = 0; // where the next sample goes
    int64_t m_pending = 0; // what the running stretch has still to gain
    int64_t m_stretchLeft = 0; // samples left in the running stretch
    bool m_stretchChanged = false;
    std::deque<Sample> m_recent; // within the window, oldest first
    std::vector<int64_t> m_drifts; // room to find their median
    int64_t m_jumps = 0;
    int64_t m_corrections = 0;
    int64_t m_corrected = 0;
};

} // namespace nxc
