// The capture's timing readings, which the stamp clock places the audio by: each names the moment
// frame 0 of the stream belongs to, and they must agree with each other from the first second on,
// on every kind of source the program meets. Sources of a private sound server: the monitor of a
// pipe sink that renders ahead by what its pipe holds (the library's interpolated latency started
// hundreds of milliseconds off there and took over ten seconds to settle), the monitor of a null
// sink, and a source remapped from a monitor, as the test desktop's microphone is.
#include "PipeSpeaker.h"
#include "common/PrivatePulseServer.h"
#include "platform/PulseAudioCapture.h"

#include <QtTest>

#include <algorithm>
#include <functional>
#include <vector>

#include <sys/stat.h>
#include <time.h>

namespace {

int64_t monotonicMicroseconds()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

struct Readings {
    int64_t firstAfter = -1; // microseconds from the open to the first reading
    int64_t latestAge = 0; // the furthest a reading's moment lay behind the time it was had
    int64_t earliestAge = 0; // the least (negative: a moment still to come)
    std::vector<int64_t> anchors; // from 600 ms on
};

// Pumps the capture in 10 ms rounds for the given time, taking what arrives as the recording
// object does, and notes each new reading's anchor from 600 ms on. soundStarts runs a third of a
// second in, as a recording starts before the sound it records.
Readings readFor(PulseAudioCapture &capture, int milliseconds, const std::function<void()> &soundStarts)
{
    Readings readings;
    const int64_t opened = monotonicMicroseconds();
    const int64_t end = opened + int64_t(milliseconds) * 1000;
    int64_t lastAt = 0;
    readings.earliestAge = INT64_MAX;
    for (int round = 0; monotonicMicroseconds() < end && capture.pump(10); ++round) {
        if (round == 30)
            soundStarts();
        const int64_t taken = capture.takenFrames();
        int64_t latency = 0;
        int64_t at = 0;
        if ((taken > 0 || capture.bufferedMicroseconds() > 0) && capture.latencyMicroseconds(&latency, &at)
            && at != lastAt) {
            lastAt = at;
            const int64_t now = monotonicMicroseconds();
            if (readings.firstAfter < 0)
                readings.firstAfter = now - opened;
            readings.latestAge = std::max(readings.latestAge, now - at);
            readings.earliestAge = std::min(readings.earliestAge, now - at);
            if (now - opened >= 600000)
                readings.anchors.push_back(at - latency - taken * 1000000 / capture.sampleRate());
        }
        const void *data = nullptr;
        int frames = 0;
        while (capture.peek(&data, &frames))
            capture.drop();
    }
    return readings;
}

} // namespace

class tst_AudioTimingReadings : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void readingsAgreeFromTheFirstSecond_data();
    void readingsAgreeFromTheFirstSecond();

private:
    QTemporaryDir m_dir;
    testsupport::PrivatePulseServer m_server;
    std::unique_ptr<audiotest::PipeSpeaker> m_speaker;
};

void tst_AudioTimingReadings::initTestCase()
{
    if (!testsupport::toolExists("pulseaudio"))
        QSKIP("needs pulseaudio");
    QVERIFY(m_dir.isValid());
    const QString fifo = m_dir.filePath("speaker.pipe");
    QCOMPARE(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    m_speaker = std::make_unique<audiotest::PipeSpeaker>(fifo);
    QVERIFY(m_speaker->isOpen());
    QVERIFY(m_server.start());
    int code = -1;
    m_server.pactl({ "load-module", "module-pipe-sink", "sink_name=piped", "file=" + fifo, "format=float32le",
                       "rate=44100", "channels=2" },
        &code);
    QCOMPARE(code, 0);
    m_speaker->start(1e9); // the pipe keeps its size
}

void tst_AudioTimingReadings::cleanupTestCase()
{
    if (m_speaker)
        m_speaker->stop();
}

void tst_AudioTimingReadings::readingsAgreeFromTheFirstSecond_data()
{
    QTest::addColumn<QString>("defaultSink");
    QTest::addColumn<QString>("playTo"); // where something plays meanwhile, as on a desktop in use
    QTest::addColumn<bool>("system");

    QTest::newRow("monitor of a sink rendering ahead into a pipe") << "piped"
                                                                   << "piped" << true;
    QTest::newRow("monitor of a null sink") << "speaker"
                                            << "speaker" << true;
    QTest::newRow("source remapped from a monitor") << "speaker"
                                                    << "mic" << false;
}

void tst_AudioTimingReadings::readingsAgreeFromTheFirstSecond()
{
    QFETCH(QString, defaultSink);
    QFETCH(QString, playTo);
    QFETCH(bool, system);

    int code = -1;
    m_server.pactl({ "set-default-sink", defaultSink }, &code);
    QCOMPARE(code, 0);
    PulseAudioCapture capture;
    const auto kind = system ? PulseAudioCapture::Kind::SystemSound : PulseAudioCapture::Kind::Microphone;
    QVERIFY2(capture.open(kind, QString()), capture.failedStep());
    // Once the capture runs, something starts playing (silence, with a short buffer as a player of
    // sound effects keeps) and goes on for as long as the case runs: the sink starts or changes its
    // latency under the capture's feet (a pipe sink with nothing to play renders nothing at all).
    // The library's interpolated figure was off by -60 to +200 ms there for seconds.
    QProcess player;
    player.setStandardInputFile("/dev/zero");
    auto stopPlayer = qScopeGuard([&player] {
        player.kill();
        player.waitForFinished();
    });
    const Readings readings = readFor(capture, 2500, [&] {
        player.start("pacat", { "--raw", "--latency-msec=30", "--device=" + playTo });
        player.waitForStarted();
    });
    QVERIFY2(player.state() == QProcess::Running, qPrintable(player.readAllStandardError()));

    // A reading comes soon and often (the capture asks for one every 50 ms), and each holds for a
    // moment just past: the server's timestamp, moved onto the monotonic clock. A null sink that
    // was idle hands its monitor the first audio only after its long idle block, 1.4 s here.
    QVERIFY2(readings.firstAfter >= 0 && readings.firstAfter < 2000000,
        qPrintable(QString("first reading after %1 ms").arg(readings.firstAfter / 1000.0)));
    QVERIFY2(readings.anchors.size() >= 10, qPrintable(QString("%1 readings").arg(readings.anchors.size())));
    QVERIFY2(readings.earliestAge >= -2000 && readings.latestAge < 500000,
        qPrintable(QString("readings held for %1 to %2 ms ago")
                       .arg(readings.earliestAge / 1000.0)
                       .arg(readings.latestAge / 1000.0)));

    // Nine in ten lie within 8 ms of their median; a busy machine may put the odd one further. The
    // monitors' lie within 3 ms either way; the remapped source's within 5, as it passes its
    // master's audio on in blocks and counts none of it as latency.
    std::vector<int64_t> sorted = readings.anchors;
    std::sort(sorted.begin(), sorted.end());
    const int64_t median = sorted[sorted.size() / 2];
    qInfo("%zu readings after %.1f ms, off their median from %.1f to %.1f ms (tenth %.1f, ninetieth %.1f)",
        sorted.size(), readings.firstAfter / 1000.0, (sorted.front() - median) / 1000.0,
        (sorted.back() - median) / 1000.0, (sorted[sorted.size() / 10] - median) / 1000.0,
        (sorted[sorted.size() * 9 / 10] - median) / 1000.0);
    const long near = std::count_if(
        sorted.begin(), sorted.end(), [median](int64_t anchor) { return std::llabs(anchor - median) <= 8000; });
    QVERIFY2(near * 10 >= long(sorted.size()) * 9,
        qPrintable(QString("%1 of %2 readings within 8 ms of their median; from %3 to %4 ms off it")
                       .arg(near)
                       .arg(sorted.size())
                       .arg((sorted.front() - median) / 1000.0)
                       .arg((sorted.back() - median) / 1000.0)));
}

QTEST_GUILESS_MAIN(tst_AudioTimingReadings)
#include "tst_AudioTimingReadings.moc"
