// Placement of an audio source's blocks on the output's time line, against a source whose true
// position is known: stamps late by the capture thread's waits, samples lost or padded on the way,
// a device clock that runs fast, a gap. A stand-in for the source's resampler makes each block as
// long as the stretch asks. Each case says how far from the truth a block may land once the
// placement has had time to notice, how often the source may be corrected, and how often one
// block may fail to follow on from the last (a run of silence or a piece cut out: a click).
#include "engine/SourcePlacement.h"

#include <QtTest>

#include <functional>

using nxc::SourcePlacement;

namespace {

constexpr int kRate = 44100;
constexpr int kBlock = 441; // 10 ms, as the sound server hands them over

struct Block {
    int64_t truth; // where the block's first sample belongs
    int64_t stamp; // what the capture thread stamped it with
};

// Waits of a loaded capture thread: one to five milliseconds, every 7th block 30 ms, and every
// 50th block taken at once.
int64_t loadedWait(int n)
{
    if (n % 50 == 0)
        return 0;
    return n % 7 == 0 ? 1323 : 44 * (n % 5) + 40;
}
constexpr int64_t kLoadedMedian = 128; // of loadedWait, 2.9 ms

// The n-th block of a capture whose samples are all there.
Block steady(int n, int64_t lateness)
{
    const int64_t truth = int64_t(n) * kBlock;
    return Block { truth, truth + lateness };
}

// Gains (or loses) a stretch's samples evenly over the blocks it makes, as swresample does; a
// block it makes longer or shorter moves everything after it, truth included.
class StretchingResampler {
public:
    void set(const SourcePlacement::Stretch &stretch)
    {
        m_pending = stretch.samples;
        m_left = stretch.over;
    }
    int make()
    {
        if (m_left <= 0)
            return kBlock;
        const int64_t part = std::min<int64_t>(kBlock, m_left);
        const int64_t gained = m_pending * part / m_left;
        m_pending -= gained;
        m_left -= part;
        return kBlock + int(gained);
    }

private:
    int64_t m_pending = 0;
    int64_t m_left = 0;
};

struct Case {
    std::function<Block(int)> block;
    int blocks;
    int settledAfter; // blocks after which the error bound holds
    int64_t maxError; // samples
    int maxCorrections; // jumps and corrections together
    int maxBreaks = 0; // blocks not placed right after the one before
};

struct Outcome {
    int64_t worst = 0;
    int64_t moves = 0;
    int breaks = 0;
    QString firstBreak;
};

// A block belongs where its first sample was played, however much the resampler has gained.
Outcome run(const Case &scenario)
{
    SourcePlacement placement(SourcePlacement::rulesFor(kRate));
    StretchingResampler resampler;
    Outcome outcome;
    int64_t next = -1;
    for (int n = 0; n < scenario.blocks; ++n) {
        const Block block = scenario.block(n);
        const int count = resampler.make();
        const int64_t at = placement.place(block.stamp, count);
        if (next >= 0 && at != next && outcome.breaks++ == 0)
            outcome.firstBreak = QString("block %1 at %2, not %3").arg(n).arg(at).arg(next);
        next = at + count;
        SourcePlacement::Stretch stretch;
        if (placement.takeStretch(&stretch))
            resampler.set(stretch);
        if (n >= scenario.settledAfter)
            outcome.worst = std::max(outcome.worst, std::abs(at - block.truth));
    }
    outcome.moves = placement.jumps() + placement.corrections();
    return outcome;
}

} // namespace

Q_DECLARE_METATYPE(Case)

class tst_SourcePlacement : public QObject {
    Q_OBJECT

private slots:
    void followsTheTrueTimeLine_data();
    void followsTheTrueTimeLine();
    void waitsForAWindowOfLateStampsBeforeMovingLater();
    void stretchesALargeCorrectionToo();
};

void tst_SourcePlacement::followsTheTrueTimeLine_data()
{
    QTest::addColumn<Case>("scenario");
    const int64_t tolerance = SourcePlacement::rulesFor(kRate).tolerance; // 2 ms, 88 samples
    const int64_t window = kRate * 2 / kBlock; // blocks

    // Samples all there: the source lands where the median stamp says, a loaded thread's 2.9 ms
    // late; a late first stamp holds until a window of others outvotes it, and is then stretched
    // out at the fast rate.
    const int64_t fastRatio = SourcePlacement::rulesFor(kRate).fastStretchRatio;
    QTest::newRow("prompt stamps") << Case { [](int n) { return steady(n, 0); }, 1000, 0, 0, 0 };
    QTest::newRow("loaded capture thread")
        << Case { [](int n) { return steady(n, loadedWait(n)); }, 6000, 0, kLoadedMedian, 1 };
    QTest::newRow("late first stamp") << Case { [](int n) { return steady(n, n == 0 ? 2205 : loadedWait(n)); }, 6000,
        int(window + 2205 * fastRatio / kBlock + 10), kLoadedMedian, 1 };
    // A block lost on the way: the samples after it lag 10 ms until half a window of stamps says
    // so; that is more than drift, and the source is stretched back at the fast rate (five
    // seconds), never moved at once.
    QTest::newRow("lost block") << Case {
        [](int n) {
            const int64_t lost = n >= 1000 ? kBlock : 0;
            return Block { int64_t(n) * kBlock + lost, int64_t(n) * kBlock + lost + loadedWait(n) };
        },
        3000, int(1000 + window / 2 + 10 + kBlock * fastRatio / kBlock), kLoadedMedian, 3
    };
    // The capture's first stamps come before its clock has settled, 8 ms earlier than the truth;
    // the settled ones after half a second outvote them at the first full window, and the
    // source is stretched later without a run of silence.
    QTest::newRow("stamps settling after the start")
        << Case { [](int n) {
                     const int64_t truth = int64_t(n) * kBlock + 353;
                     return Block { truth, n < 50 ? truth - 353 : truth + loadedWait(n) };
                 },
               2000, int(window + (353 + kLoadedMedian) * fastRatio / kBlock + 10), kLoadedMedian, 2 };
    // Every 1500th block comes with 64 samples of silence ahead of it (a capture thread that woke
    // late and thought the device silent): the samples run late, and once they are the tolerance
    // late the source is stretched back.
    QTest::newRow("padded blocks") << Case { [](int n) {
                                                const int64_t padding = 64 * (n / 1500);
                                                const int64_t truth = int64_t(n) * kBlock - padding;
                                                return Block { truth, truth + loadedWait(n) };
                                            },
        30000, 0, kLoadedMedian + tolerance + 64, 60 };
    // A device clock 100 ppm fast: its samples lag behind the monotonic clock by 4.4 samples a
    // second, 2 ms every 20 s; what accrues while the window agrees and the correction is
    // stretched in (six seconds in all) comes on top of the tolerance.
    QTest::newRow("fast device clock") << Case { [](int n) {
                                                    const int64_t truth
                                                        = int64_t(n) * kBlock + int64_t(n) * kBlock / 10000;
                                                    return Block { truth, truth + loadedWait(n) };
                                                },
        60000, 0, kLoadedMedian + tolerance + 30, 60 };
    // The device stopped for half a second: the source moves at once.
    QTest::newRow("gap") << Case {
        [](int n) {
            const int64_t gap = n >= 500 ? kRate / 2 : 0;
            return Block { int64_t(n) * kBlock + gap, int64_t(n) * kBlock + gap + loadedWait(n) };
        },
        2000, 500, kLoadedMedian, 3, 1
    };
}

void tst_SourcePlacement::followsTheTrueTimeLine()
{
    QFETCH(Case, scenario);
    const Outcome outcome = run(scenario);
    QVERIFY2(outcome.worst <= scenario.maxError, qPrintable(QString("%1 samples off").arg(outcome.worst)));
    QVERIFY2(outcome.moves <= scenario.maxCorrections, qPrintable(QString("%1 moves").arg(outcome.moves)));
    QVERIFY2(outcome.breaks <= scenario.maxBreaks,
        qPrintable(QString("%1 breaks, the first %2").arg(outcome.breaks).arg(outcome.firstBreak)));
}

void tst_SourcePlacement::waitsForAWindowOfLateStampsBeforeMovingLater()
{
    // A thread that takes every block 3.4 ms late: nothing moves until a whole window says so,
    // and then the 150 samples are stretched in at the slow rate.
    const SourcePlacement::Rules rules = SourcePlacement::rulesFor(kRate);
    SourcePlacement placement(rules);
    SourcePlacement::Stretch stretch;
    placement.place(0, kBlock);
    int n = 1;
    for (; int64_t(n) * kBlock < rules.window * 9 / 10; ++n) {
        QCOMPARE(placement.place(int64_t(n) * kBlock + 150, kBlock), int64_t(n) * kBlock);
        QVERIFY(!placement.takeStretch(&stretch));
    }
    for (; !placement.takeStretch(&stretch); ++n)
        placement.place(int64_t(n) * kBlock + 150, kBlock);
    QCOMPARE(stretch.samples, int64_t(150));
    QCOMPARE(stretch.over, 150 * rules.stretchRatio);
}

void tst_SourcePlacement::stretchesALargeCorrectionToo()
{
    // 30 ms too late, as a window of stamps says: too much for drift, and still stretched back,
    // at the fast rate, so that no piece of the sound is cut out.
    const SourcePlacement::Rules rules = SourcePlacement::rulesFor(kRate);
    SourcePlacement placement(rules);
    placement.place(1323, kBlock);
    SourcePlacement::Stretch stretch;
    int n = 1;
    for (; !placement.takeStretch(&stretch); ++n)
        QCOMPARE(placement.place(int64_t(n) * kBlock, kBlock), int64_t(n) * kBlock + 1323);
    QVERIFY(int64_t(n) * kBlock >= rules.window * 9 / 10);
    QCOMPARE(stretch.samples, int64_t(-1323));
    QCOMPARE(stretch.over, 1323 * rules.fastStretchRatio);
    QCOMPARE(placement.place(int64_t(n) * kBlock, kBlock), int64_t(n) * kBlock + 1323);
    QCOMPARE(placement.corrections(), int64_t(1));
}

QTEST_GUILESS_MAIN(tst_SourcePlacement)
#include "tst_SourcePlacement.moc"
