// The stamp clock of a captured stream, fed readings as the capture loop takes them (one a 10 ms
// round): a steady source, the server's swing when a stream starts beside an idle sink, a short
// spike, a lasting change of latency, noise, missed readings and a slow clock drift.
#include "record/AudioStampClock.h"

#include <QtTest>

#include <cmath>

namespace {

constexpr int kRate = 48000;
constexpr int64_t kRound = 10000;

// A run of readings, each that many milliseconds off the true anchor; jitter alternates its sign.
struct Segment {
    int readings;
    double offsetMs;
    double jitterMs = 0;
    double slopeMsPerReading = 0;
    bool missed = false; // readings that could not be had
};

} // namespace

Q_DECLARE_METATYPE(QVector<Segment>)

class tst_AudioStampClock : public QObject {
    Q_OBJECT

private slots:
    void followsTheServersSteadyAccount_data();
    void followsTheServersSteadyAccount();
    void stampsFramesGaplesslyFromTheAnchor();
    void standsInWithTheMedianUntilSteady();
};

void tst_AudioStampClock::followsTheServersSteadyAccount_data()
{
    QTest::addColumn<QVector<Segment>>("segments");
    QTest::addColumn<bool>("steady");
    QTest::addColumn<double>("anchorMs"); // at the end, off the true anchor
    QTest::addColumn<double>("worstMs"); // the furthest any anchor taken lay off the true one

    QTest::newRow("steady with jitter: the median") << QVector<Segment> { { 60, 0, 1.2 } } << true << 0.0 << 1.2;
    QTest::newRow("late wake-ups now and then are outliers")
        << QVector<Segment> { { 10, 0 }, { 1, -40 }, { 6, 0 }, { 2, -25 }, { 9, 0 }, { 1, -60 }, { 8, 0 } } << true
        << 0.0 << 0.0;
    QTest::newRow("too few readings") << QVector<Segment> { { AudioStampClock::kWindow - 1, 0 } } << false << 0.0
                                      << 0.0;
    QTest::newRow("a swing at the start is waited out")
        << QVector<Segment> { { 150, -900, 0, 6 }, { 40, 0 } } << true << 0.0 << 0.0;
    QTest::newRow("a short spike is ignored")
        << QVector<Segment> { { 40, 0 }, { 5, 300 }, { 40, 0 } } << true << 0.0 << 0.0;
    QTest::newRow("a lasting change is taken") << QVector<Segment> { { 40, 0 }, { 40, 30 } } << true << 30.0 << 30.0;
    QTest::newRow("noise beyond the spread is never trusted")
        << QVector<Segment> { { 200, 0, 2.5 } } << false << 0.0 << 0.0;
    // A busy machine misses a reading now and then; that must not keep the clock from settling.
    QTest::newRow("a missed reading now and then keeps the window")
        << QVector<Segment> { { 15, 0 }, { 1, 0, 0, 0, true }, { 5, 0 }, { 2, 0, 0, 0, true }, { 10, 0 } } << true
        << 0.0 << 0.0;
    QTest::newRow("a long run of missed readings starts the window again")
        << QVector<Segment> { { 15, 0 }, { AudioStampClock::kLostAfterMisses, 0, 0, 0, true }, { 15, 0 } } << false
        << 0.0 << 0.0;
    // Settled early, then the figures scatter too wide to settle again while they drift 60 ms
    // away: the anchor trails it by no more than the scatter instead of staying where it was.
    QTest::newRow("a drift under wide noise is followed")
        << QVector<Segment> { { 40, 0 }, { 300, 0, 4, 0.2 }, { 1, 60 } } << true << 56.0 << 60.0;
    QTest::newRow("a slow drift is followed") << QVector<Segment> { { 2000, 0, 0.5, 0.005 } } << true << 10.0 << 10.5;
}

void tst_AudioStampClock::followsTheServersSteadyAccount()
{
    QFETCH(QVector<Segment>, segments);
    QFETCH(bool, steady);
    QFETCH(double, anchorMs);
    QFETCH(double, worstMs);

    // Frame 0 of the stream belongs at 5 s; each round 10 ms of audio is taken.
    const int64_t trueAnchor = 5000000;
    AudioStampClock clock(kRate);
    int64_t now = trueAnchor + 200000;
    int64_t taken = 0;
    double worst = 0;
    for (const Segment &segment : segments) {
        for (int i = 0; i < segment.readings; ++i) {
            now += kRound;
            taken += kRate / 100;
            if (segment.missed) {
                clock.missReading();
                continue;
            }
            const double offset
                = segment.offsetMs + segment.slopeMsPerReading * i + (i % 2 ? -segment.jitterMs : segment.jitterMs);
            // The oldest untaken frame belongs at trueAnchor + taken / rate, shifted by the offset.
            const int64_t belongsAt = trueAnchor + taken * 1000000 / kRate + int64_t(std::lround(offset * 1000));
            clock.addReading(now, now - belongsAt, taken);
            if (clock.isSteady())
                worst = std::max(worst, std::abs(double(clock.anchor() - trueAnchor)) / 1000);
        }
    }
    QCOMPARE(clock.isSteady(), steady);
    if (steady)
        QVERIFY2(std::abs(double(clock.anchor() - trueAnchor) / 1000 - anchorMs) <= 1.0,
            qPrintable(QString("anchor %1 ms off").arg(double(clock.anchor() - trueAnchor) / 1000)));
    QVERIFY2(worst <= worstMs + 0.01, qPrintable(QString("an anchor %1 ms off was taken").arg(worst)));
}

void tst_AudioStampClock::stampsFramesGaplesslyFromTheAnchor()
{
    // A monitor whose sink renders ahead: the server's latency is negative, the frames still to play.
    AudioStampClock clock(kRate);
    for (int i = 0; i < AudioStampClock::kWindow; ++i)
        clock.addReading(1000000 + i * kRound, -20000, int64_t(i) * kRate / 100);
    QVERIFY(clock.isSteady());
    // Reading 0: frame 0 belongs at 1 s + 20 ms.
    QCOMPARE(clock.stampOf(0), int64_t(1020000));
    QCOMPARE(clock.stampOf(kRate), int64_t(2020000));
    QCOMPARE(clock.stampOf(int64_t(kRate) * 3600), int64_t(3601020000));
}

void tst_AudioStampClock::standsInWithTheMedianUntilSteady()
{
    // A loaded machine: the figures scatter by 8 ms either way, too wide ever to be steady, missing
    // one reading in seven, and halfway through the server's latency grows by 350 ms. Stamped back
    // from now the frames would step by all of it; the stand-in stays with the true anchor.
    const int64_t trueAnchor = 5000000;
    AudioStampClock clock(kRate);
    int64_t now = trueAnchor + 200000;
    int64_t taken = 0;
    QVERIFY(!clock.canStamp());
    double worst = 0;
    for (int i = 0; i < 600; ++i) {
        now += kRound;
        taken += kRate / 100;
        // The sink renders 350 ms further ahead: its monitor hands that much over at once, and the
        // oldest untaken frame is that much further still to be played.
        if (i == 300)
            taken += kRate * 350 / 1000;
        if (i % 7 == 6) {
            clock.missReading();
        } else {
            const int64_t jitter = (i * 37 % 17 - 8) * 1000;
            const int64_t belongsAt = trueAnchor + taken * 1000000 / kRate + jitter;
            clock.addReading(now, now - belongsAt, taken);
        }
        QCOMPARE(clock.isSteady(), false);
        if (i >= AudioStampClock::kFirstEstimate)
            QVERIFY(clock.canStamp());
        if (clock.canStamp())
            worst = std::max(worst, std::abs(double(clock.stampOf(0) - trueAnchor)) / 1000);
    }
    QVERIFY2(worst <= 8.0, qPrintable(QString("a stand-in %1 ms off was used").arg(worst)));
}

QTEST_GUILESS_MAIN(tst_AudioStampClock)
#include "tst_AudioStampClock.moc"
