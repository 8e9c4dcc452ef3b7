// Where the engine puts sound on the recording's time line: a capture source beeps at known
// moments of the recorder's clock, and the beeps must start in the file within a few milliseconds
// of those moments, however the source's blocks are stamped and however its sample clock runs.
// The file is PCM in WAV, so no codec delay stands between the mix and the measurement.
#include "EngineTestSupport.h"

#include <QTemporaryDir>

#include <functional>

using namespace enginetest;

namespace {

constexpr int kRate = 44100;
constexpr int kBlock = 441; // samples the source hands over at a time
constexpr int64_t kBeepEvery = 1000000;
constexpr int64_t kBeepLength = 100000;
// The engine puts a source where its median stamp says, and leaves 2 ms of drift alone: a beep may
// start that much early, and that much plus the capture thread's median wait (2.9 ms in
// loadedWait) plus what a poor device clock drifts while a correction is stretched in, late.
constexpr double kEarlyMs = 2.5;
constexpr double kLateMs = 2.5 + 2.9 + 1.0;

// A capture device: its samples carry beeps at whole seconds of true time, and it makes
// kRate * (1 + ppm / 1e6) samples a true second.
class BeepingDevice {
public:
    explicit BeepingDevice(double ppm)
        : m_rate(kRate * (1 + ppm / 1e6))
    {
    }
    // True time of the next sample, in microseconds.
    int64_t now() const { return int64_t(double(m_sample) / m_rate * 1e6); }
    // The next count samples, stereo 16-bit.
    const std::vector<int16_t> &take(int count)
    {
        m_block.resize(size_t(count) * 2);
        for (int i = 0; i < count; ++i, ++m_sample) {
            const double t = double(m_sample) / m_rate; // seconds of true time
            const double intoBeep = std::fmod(t, kBeepEvery / 1e6);
            const bool beeping = t >= 1.0 && intoBeep < kBeepLength / 1e6;
            const int16_t value = beeping ? int16_t(12000 * std::sin(2 * M_PI * 1000 * intoBeep)) : 0;
            m_block[size_t(i) * 2] = m_block[size_t(i) * 2 + 1] = value;
        }
        return m_block;
    }
    // Samples lost on the way: the device moves on without them.
    void skip(int count) { m_sample += count; }

private:
    double m_rate;
    long m_sample = 0;
    std::vector<int16_t> m_block;
};

// How the capture thread stamps and hands over a block, given its index and true time.
struct Capture {
    double ppm = 0;
    std::function<int64_t(int)> lateness = [](int) { return 0; }; // microseconds
    std::function<bool(int)> losesBlock = [](int) { return false; };
    std::function<bool(int)> padsBlock = [](int) { return false; }; // 64 samples of silence ahead
};

// Waits of a loaded capture thread: mostly a few milliseconds, every 7th block 30 ms, every 50th
// block taken at once.
int64_t loadedWait(int n)
{
    if (n % 50 == 0)
        return 0;
    return n % 7 == 0 ? 30000 : 1000 * (n % 5) + 900;
}

// Records seconds of the device and returns where each beep starts in the file, in seconds.
std::vector<double> record(const QString &path, const Capture &capture, int seconds)
{
    Clip clip;
    clip.format = "wav";
    clip.video = NXC_CODEC_NONE;
    clip.audio = 0x10000;
    Session session(clip);
    if (!session.open(path))
        return {};
    BeepingDevice device(capture.ppm);
    nxc_frame *frame = nxc_frame_create();
    nxc_frame_set_sample_format(frame, NXC_SAMPLE_S16);
    nxc_frame_set_sample_rate(frame, kRate);
    nxc_frame_set_channels(frame, 2);
    const std::vector<int16_t> padding(64 * 2, 0);
    for (int n = 0; device.now() < int64_t(seconds) * 1000000; ++n) {
        const int64_t start = device.now();
        const std::vector<int16_t> &samples = device.take(kBlock);
        if (capture.losesBlock(n))
            continue;
        // The block is there once its last sample is; the thread takes it when it wakes.
        const int64_t takenAt = device.now() + capture.lateness(n);
        session.clock.now = std::max<int64_t>(session.clock.now, takenAt);
        const int64_t stamp = takenAt - (device.now() - start);
        if (capture.padsBlock(n)) {
            nxc_frame_set_audio_data(frame, padding.data(), 64);
            nxc_frame_set_time(frame, stamp);
            nxc_recorder_push_audio_frame(session.recorder, frame);
        }
        nxc_frame_set_audio_data(frame, samples.data(), kBlock);
        nxc_frame_set_time(frame, stamp);
        nxc_recorder_push_audio_frame(session.recorder, frame);
        nxc_recorder_stats stats {};
        while (nxc_recorder_get_stats(session.recorder, &stats) && stats.audio_frames_waiting > 0)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    nxc_frame_release(frame);
    session.finish();

    const QVector<int16_t> mono = decodeMono(path, kRate);
    std::vector<double> onsets;
    int quietSince = -kRate;
    for (int i = 0; i < mono.size(); ++i) {
        if (std::abs(int(mono[i])) > 3000) {
            if (i - quietSince > kRate / 5)
                onsets.push_back(double(i) / kRate);
            quietSince = i;
        }
    }
    return onsets;
}

// Where the picture turns bright, in seconds, each time it does.
std::vector<double> flashOnsets(const QString &path)
{
    // One line a frame; a frame with side data adds a line of its own, which is left out.
    QList<double> times;
    const QByteArray probed = testsupport::runTool("ffprobe",
        { "-v", "error", "-select_streams", "v", "-show_entries", "frame=pts_time", "-of", "compact=p=0", path });
    for (const QByteArray &line : probed.split('\n')) {
        if (line.startsWith("pts_time="))
            times << line.mid(9).split('|').first().toDouble();
    }
    const QByteArray pixels = testsupport::runTool("ffmpeg",
        { "-v", "error", "-i", path, "-map", "0:v", "-fps_mode", "passthrough", "-vf", "scale=1:1,format=gray", "-f",
            "rawvideo", "-" });
    std::vector<double> onsets;
    for (int i = 1; i < pixels.size() && i < times.size(); ++i) {
        if (uint8_t(pixels[i]) > 128 && uint8_t(pixels[i - 1]) <= 128)
            onsets.push_back(times[i]);
    }
    return onsets;
}

} // namespace

Q_DECLARE_METATYPE(Capture)

class tst_EngineSync : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }
    void beepsStartWhereTheyWerePlayed_data();
    void beepsStartWhereTheyWerePlayed();
    void flashesAndBeepsLineUp_data();
    void flashesAndBeepsLineUp();

private:
    QTemporaryDir m_dir;
};

void tst_EngineSync::beepsStartWhereTheyWerePlayed_data()
{
    QTest::addColumn<Capture>("capture");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<int>("settledFrom"); // the first beep that must be in place

    QTest::newRow("prompt stamps") << Capture {} << 5 << 3;
    // The first block is stamped 25 ms late; so would the whole recording be, were it trusted.
    // Once a window of stamps says so (two seconds) it is stretched back at 0.2 % (12.5 s).
    Capture lateFirst;
    lateFirst.lateness = [](int n) { return n == 0 ? 25000 : loadedWait(n); };
    QTest::newRow("late first stamp") << lateFirst << 17 << 16;
    // 300 ppm is a poor device clock: 18 ms a minute apart from the monotonic clock, either way.
    Capture fast;
    fast.ppm = 300;
    fast.lateness = loadedWait;
    QTest::newRow("fast device clock") << fast << 40 << 3;
    Capture slow;
    slow.ppm = -300;
    slow.lateness = loadedWait;
    QTest::newRow("slow device clock") << slow << 40 << 3;
    // Every tenth second a block goes missing on the way, or comes with silence put ahead of it.
    // Padding shows at once (a stamp earlier than its samples); a loss only once the stamps of
    // half a window agree, and its 10 ms are then stretched back over five seconds.
    Capture losing;
    losing.lateness = loadedWait;
    losing.losesBlock = [](int n) { return n % 1000 == 250; };
    QTest::newRow("lost blocks") << losing << 21 << 3;
    Capture padding;
    padding.lateness = loadedWait;
    padding.padsBlock = [](int n) { return n % 1000 == 250; };
    QTest::newRow("padded blocks") << padding << 21 << 3;
}

void tst_EngineSync::beepsStartWhereTheyWerePlayed()
{
    QFETCH(Capture, capture);
    QFETCH(int, seconds);
    QFETCH(int, settledFrom);
    const std::vector<double> onsets
        = record(m_dir.filePath(QString("%1.wav").arg(QTest::currentDataTag()).replace(' ', '-')), capture, seconds);
    QVERIFY2(int(onsets.size()) >= seconds - 1, qPrintable(QString("%1 beeps").arg(onsets.size())));
    QString offsets;
    bool inRange = true;
    bool nearRange = true;
    for (int beep = 1; beep < seconds; ++beep) {
        const double offsetMs = (onsets[size_t(beep - 1)] - beep) * 1000;
        offsets += QString(" %1").arg(offsetMs, 0, 'f', 1);
        // The first beeps may still carry the first stamp's lateness, and the beeps within seven
        // seconds of a lost block may lag by that block, while the sound is stretched back in
        // place; never by a frame.
        const double sinceLoss = std::fmod(beep - 2.5 + 10, 10.0);
        const bool afterLoss = capture.losesBlock(250) && sinceLoss < 7;
        if (beep >= settledFrom && !afterLoss)
            inRange &= offsetMs >= -kEarlyMs && offsetMs <= kLateMs;
        else
            nearRange &= std::abs(offsetMs) <= 1000.0 / 30;
    }
    QVERIFY2(inRange && nearRange, qPrintable("beeps start off by, ms:" + offsets));
}

void tst_EngineSync::flashesAndBeepsLineUp_data()
{
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<int>("audioCodec");
    QTest::newRow("mp4, AAC") << QByteArray("mp4") << 0x15002;
    QTest::newRow("mkv, AAC") << QByteArray("matroska") << 0x15002;
    QTest::newRow("mkv, Vorbis") << QByteArray("matroska") << 0x15005;
    QTest::newRow("mov, PCM") << QByteArray("mov") << 0x10000;
}

void tst_EngineSync::flashesAndBeepsLineUp()
{
    // The picture is white while the sound beeps, both stamped by the recorder's clock. Frames
    // start every 33.3 ms and a second holds 30 of them, so each flash starts a frame exactly
    // when its beep starts: whatever lies between them is the engine's and its codecs' doing.
    QFETCH(QByteArray, format);
    QFETCH(int, audioCodec);
    Clip clip;
    clip.format = format;
    clip.audio = audioCodec;
    clip.width = 64;
    clip.height = 48;
    Session session(clip);
    const QString path = m_dir.filePath(QString("lineup-%1").arg(QTest::currentDataTag()).replace(' ', '-'));
    QVERIFY(session.open(path));
    BeepingDevice device(0);
    std::vector<uint32_t> white(64 * 48, 0xFFFFFFFFu), black(64 * 48, 0xFF000000u);
    nxc_frame *picture = nxc_frame_create();
    nxc_frame_set_pixel_format(picture, NXC_PIXEL_BGRA);
    nxc_frame_set_video_size(picture, 64, 48);
    nxc_frame *sound = nxc_frame_create();
    nxc_frame_set_sample_format(sound, NXC_SAMPLE_S16);
    nxc_frame_set_sample_rate(sound, kRate);
    nxc_frame_set_channels(sound, 2);
    const int seconds = 5;
    while (device.now() < int64_t(seconds) * 1000000) {
        const int64_t now = device.now();
        const bool flash = now >= 1000000 && now % kBeepEvery < kBeepLength;
        session.clock.now = now;
        nxc_frame_set_plane(picture, 0, flash ? white.data() : black.data(), 64 * 4);
        nxc_recorder_push_video_frame(session.recorder, picture);
        nxc_frame_set_audio_data(sound, device.take(kBlock).data(), kBlock);
        nxc_frame_set_time(sound, now);
        nxc_recorder_push_audio_frame(session.recorder, sound);
        nxc_recorder_stats stats {};
        while (nxc_recorder_get_stats(session.recorder, &stats)
            && (stats.frames_waiting > 0 || stats.audio_frames_waiting > 0))
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    session.clock.now = device.now();
    nxc_frame_release(picture);
    nxc_frame_release(sound);
    QVERIFY(session.finish());

    const std::vector<double> flashes = flashOnsets(path);
    const QVector<int16_t> mono = decodeMono(path, kRate);
    const double audioStart = testsupport::runTool("ffprobe",
        { "-v", "error", "-select_streams", "a", "-show_entries", "stream=start_time", "-of", "csv=p=0", path })
                                  .trimmed()
                                  .toDouble();
    QCOMPARE(int(flashes.size()), seconds - 1);
    QString offsets;
    double worst = 0;
    for (int beep = 1; beep < seconds; ++beep) {
        const int from = int(beep * kRate - kRate / 10);
        int onset = from;
        while (onset < mono.size() && std::abs(int(mono[onset])) <= 3000)
            ++onset;
        const double offsetMs = (audioStart + double(onset) / kRate - flashes[size_t(beep - 1)]) * 1000;
        offsets += QString(" %1").arg(offsetMs, 0, 'f', 1);
        worst = std::max(worst, std::abs(offsetMs));
    }
    // Matroska keeps whole milliseconds, and shifts both streams by the audio codec's priming
    // rounded to them.
    QVERIFY2(worst <= (format == "matroska" ? 4.0 : 1.0), qPrintable("beeps after their flashes by, ms:" + offsets));
}

QTEST_GUILESS_MAIN(tst_EngineSync)
#include "tst_EngineSync.moc"
