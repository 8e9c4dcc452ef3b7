// Where the engine puts sound on the recording's time line: a capture source beeps at known
// moments of the recorder's clock, and the beeps must start in the file within a few milliseconds
// of those moments, however the source's blocks are stamped and however its sample clock runs.
// The file is PCM in WAV, so no codec delay stands between the mix and the measurement. Then every
// container and codec pair the format pages offer: a flash and a beep pushed at the same instant
// must play together, and a sound file must hold the sound from its first moment to its last.
#include "EngineTestSupport.h"
#include "engine/Finalise.h"

#include <QTemporaryDir>

#include <functional>
#include <map>

using namespace enginetest;

namespace {

constexpr int kRate = 44100;
constexpr int kBlock = 441; // samples the source hands over at a time

// The catalogue's codec ids of the pairs below.
constexpr int kMpeg4 = 0xD, kXvid = 0x44495658, kSorenson = 0x16, kVp8 = 0x8D, kVp9 = 0xA9, kMpeg2 = 0x2, kWmv1 = 0x12,
              kWmv2 = 0x13;
constexpr int kAac = 0x15002, kMp3 = 0x15001, kAc3 = 0x15003, kPcm16 = 0x10000, kPcm24 = 0x1000C, kFlac = 0x1500C,
              kOpus = 0x1503C, kVorbis = 0x15005, kMp2 = 0x15000, kWma1 = 0x15007, kWma2 = 0x15008, kAlac = 0x15010;

const char *codecName(int id)
{
    static const std::map<int, const char *> names { { NXC_CODEC_NONE, "no video" }, { NXC_CODEC_H264, "H.264" },
        { NXC_CODEC_HEVC, "HEVC" }, { kMpeg4, "MPEG-4" }, { kXvid, "Xvid" }, { kSorenson, "Sorenson" }, { kVp8, "VP8" },
        { kVp9, "VP9" }, { kMpeg2, "MPEG-2" }, { kWmv1, "WMV1" }, { kWmv2, "WMV2" }, { kAac, "AAC" }, { kMp3, "MP3" },
        { kAc3, "AC-3" }, { kPcm16, "PCM" }, { kPcm24, "PCM 24-bit" }, { kFlac, "FLAC" }, { kOpus, "Opus" },
        { kVorbis, "Vorbis" }, { kMp2, "MP2" }, { kWma1, "WMA1" }, { kWma2, "WMA2" }, { kAlac, "ALAC" } };
    const auto found = names.find(id);
    return found == names.end() ? "?" : found->second;
}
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
    // AVI stores no presentation times: the decoder's best guess is the frame's time there.
    QList<double> times;
    const QByteArray field = "best_effort_timestamp_time=";
    const QByteArray probed = testsupport::runTool("ffprobe",
        { "-v", "error", "-select_streams", "v", "-show_entries", "frame=" + field.chopped(1), "-of", "compact=p=0",
            path });
    for (const QByteArray &line : probed.split('\n')) {
        if (line.startsWith(field))
            times << line.mid(field.size()).split('|').first().toDouble();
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
    void soundFilesHoldTheSoundWhole_data();
    void soundFilesHoldTheSoundWhole();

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
    QTest::addColumn<int>("videoCodec");
    QTest::addColumn<int>("audioCodec");
    QTest::addColumn<double>("withinMs");
    // Every pair the format pages offer. A lossy codec smears a beep's first samples (the onset is
    // found a fraction of a millisecond early or late), and FLV and Matroska keep whole
    // milliseconds: 2 ms is far below the 6 to 90 ms that a stream moved by a codec's priming or
    // delay shows.
    struct Pair {
        const char *format;
        int video;
        std::vector<int> audio;
    };
    const Pair pairs[] = {
        { "mp4", NXC_CODEC_H264, { kAac, kMp3 } },
        { "mp4", NXC_CODEC_HEVC, { kAac, kMp3 } },
        { "mp4", kMpeg4, { kAac, kMp3 } },
        { "mkv", NXC_CODEC_H264, { kAac, kAc3, kFlac, kMp3, kOpus, kVorbis } },
        { "mkv", NXC_CODEC_HEVC, { kAac, kAc3, kFlac, kMp3, kOpus, kVorbis } },
        { "mkv", kVp9, { kAac, kOpus, kVorbis } },
        { "webm", kVp8, { kOpus, kVorbis } },
        { "webm", kVp9, { kOpus, kVorbis } },
        { "mov", NXC_CODEC_H264, { kAac, kPcm16 } },
        { "mov", kMpeg4, { kAac, kPcm16 } },
        { "avi", NXC_CODEC_H264, { kAc3, kMp3 } },
        { "avi", kMpeg4, { kAc3, kMp3, kPcm16 } },
        { "avi", kXvid, { kAc3, kMp3, kPcm16 } },
        { "flv", kSorenson, { kMp3 } },
        { "flv", NXC_CODEC_H264, { kAac, kMp3 } },
        { "ts", NXC_CODEC_H264, { kAac, kAc3, kMp2, kMp3 } },
        { "ts", NXC_CODEC_HEVC, { kAac, kAc3 } },
        { "ts", kMpeg2, { kAc3, kMp2 } },
        { "asf", kWmv1, { kWma1, kWma2 } },
        { "asf", kWmv2, { kWma2 } },
    };
    // PCM and AAC in MP4 and MOV land to the millisecond. Matroska keeps whole milliseconds. AVI
    // starts every stream at once: a picture cannot wait there for the audio codec's priming (5.8 ms
    // of AC-3, 25 ms of MP3), and FFmpeg's MP3 decoder drops part of it; the sound is not cut to fit,
    // as a cut would lose that much at every split, so these stay within a third of a frame.
    const std::map<std::pair<QByteArray, int>, double> closer { { { "mp4", kAac }, 1.0 }, { { "mov", kAac }, 1.0 },
        { { "mov", kPcm16 }, 1.0 }, { { "mkv", kAac }, 4.0 }, { { "mkv", kVorbis }, 4.0 }, { { "avi", kAc3 }, 10.0 },
        { { "avi", kMp3 }, 10.0 } };
    for (const Pair &pair : pairs) {
        for (int audio : pair.audio) {
            const auto bound = closer.find({ QByteArray(pair.format), audio });
            QTest::addRow("%s %s %s", pair.format, codecName(pair.video), codecName(audio))
                << QByteArray(pair.format) << pair.video << audio << (bound == closer.end() ? 2.0 : bound->second);
        }
    }
}

void tst_EngineSync::flashesAndBeepsLineUp()
{
    // The picture is white while the sound beeps, both stamped by the recorder's clock. Frames
    // start every 33.3 ms and a second holds 30 of them, so each flash starts a frame exactly
    // when its beep starts: whatever lies between them is the engine's and its codecs' doing.
    QFETCH(QByteArray, format);
    QFETCH(int, videoCodec);
    QFETCH(int, audioCodec);
    QFETCH(double, withinMs);
    Clip clip;
    clip.format = format;
    clip.video = videoCodec;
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
    nxc::waitForFinishing(); // an MP4 is made regular on the engine's finishing thread

    const std::vector<double> flashes = flashOnsets(path);
    const QVector<int16_t> mono = decodeMono(path, kRate);
    // Where the first decoded sample plays: a decoder drops the codec's priming where the file
    // marks it (an edit list, Matroska's codec delay), so that is not always the stream's start.
    const double audioStart = testsupport::runTool("ffprobe",
        { "-v", "error", "-select_streams", "a", "-read_intervals", "%+#8", "-show_entries",
            "frame=best_effort_timestamp_time", "-of", "csv=p=0", path })
                                  .trimmed()
                                  .split('\n')
                                  .first()
                                  .split(',')
                                  .first()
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
    qInfo("beeps after their flashes by, ms:%s", qPrintable(offsets));
    QVERIFY2(worst <= withinMs, qPrintable("beeps after their flashes by, ms:" + offsets));
    if (format == "mp4" || format == "mov") {
        // The first picture lasts one frame, as every other: the file's average rate is the rate set.
        const QByteArray rate = testsupport::runTool("ffprobe",
            { "-v", "error", "-select_streams", "v", "-show_entries", "stream=avg_frame_rate", "-of", "csv=p=0",
                path });
        QCOMPARE(rate.trimmed(), QByteArray("30/1"));
    }
}

void tst_EngineSync::soundFilesHoldTheSoundWhole_data()
{
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<int>("audioCodec");
    // Where the container cannot say that the codec's first or last samples are not sound (ADTS,
    // ASF), they play: the file may start or end with that many milliseconds of silence. WMA's
    // encoder works a frame ahead and cannot be drained: a frame of silence follows the sound,
    // after the last frame's padding, so that the sound's end comes out whole.
    QTest::addColumn<double>("unmarkedStartMs");
    QTest::addColumn<double>("unmarkedEndMs");
    // Whether the file's own length is checked too: an MP4 edit list marks both the priming and the
    // last frame's padding, and FFmpeg's decoder honours only the first.
    QTest::addColumn<bool>("lastsAsLong");
    const double aacFrame = 1024 * 1000.0 / kRate;
    const double wmaFrame = 2048 * 1000.0 / kRate;
    QTest::newRow("WAV") << QByteArray("wav") << kPcm16 << 0.0 << 0.0 << false;
    QTest::newRow("WAV 24-bit") << QByteArray("wav") << kPcm24 << 0.0 << 0.0 << false;
    QTest::newRow("FLAC") << QByteArray("flac") << kFlac << 0.0 << 0.0 << false;
    QTest::newRow("FLAC in Matroska") << QByteArray("mka") << kFlac << 0.0 << 0.0 << false;
    QTest::newRow("M4A, AAC") << QByteArray("m4a") << kAac << 0.0 << aacFrame << true;
    QTest::newRow("M4A, ALAC") << QByteArray("m4a") << kAlac << 0.0 << 0.0 << true;
    QTest::newRow("MP3") << QByteArray("mp3") << kMp3 << 0.0 << 0.0 << false;
    QTest::newRow("OGG, Vorbis") << QByteArray("ogg") << kVorbis << 0.0 << 0.0 << false;
    QTest::newRow("OGG, Opus") << QByteArray("ogg") << kOpus << 0.0 << 0.0 << false;
    QTest::newRow("AAC") << QByteArray("aac") << kAac << aacFrame << aacFrame << false;
    QTest::newRow("WMA1") << QByteArray("wma") << kWma1 << wmaFrame << 2 * wmaFrame << false;
    QTest::newRow("WMA2") << QByteArray("wma") << kWma2 << wmaFrame << 2 * wmaFrame << false;
}

void tst_EngineSync::soundFilesHoldTheSoundWhole()
{
    // A tone from the recording's first moment to its last: decoded, it must start and end within
    // a few milliseconds of the file's, and the file must last as long as the recording. A lossy
    // codec fades in over its first samples, hence the few milliseconds.
    QFETCH(QByteArray, format);
    QFETCH(int, audioCodec);
    QFETCH(double, unmarkedStartMs);
    QFETCH(double, unmarkedEndMs);
    QFETCH(bool, lastsAsLong);
    constexpr double kSlackMs = 3.0;
    Clip clip;
    clip.format = format;
    clip.video = NXC_CODEC_NONE;
    clip.audio = audioCodec;
    Session session(clip);
    const QString path = m_dir.filePath(QString("whole-%1.%2").arg(QTest::currentDataTag(), QString(format)))
                             .replace(' ', '-')
                             .replace(',', "");
    QVERIFY(session.open(path));
    const int64_t length = 3000000;
    session.run(length);
    QVERIFY(session.finish());
    nxc::waitForFinishing();

    const QVector<int16_t> mono = decodeMono(path, kRate);
    QVERIFY(!mono.isEmpty());
    // The tone's amplitude is 0.25; a fifth of it is sound, not a codec's ringing.
    const int loud = 32767 / 20;
    int first = 0;
    while (first < mono.size() && std::abs(int(mono[first])) <= loud)
        ++first;
    int last = mono.size() - 1;
    while (last > first && std::abs(int(mono[last])) <= loud)
        --last;
    // Between them the tone never stops: a 440 Hz sine stays below a fifth of its peak for
    // a few samples around each zero.
    int quiet = 0;
    int longestQuiet = 0;
    for (int i = first; i <= last; ++i) {
        quiet = std::abs(int(mono[i])) <= loud ? quiet + 1 : 0;
        longestQuiet = std::max(longestQuiet, quiet);
    }
    QVERIFY2(longestQuiet <= kRate / 1000, qPrintable(QString("a gap of %1 samples in the tone").arg(longestQuiet)));
    const double leadingMs = first * 1000.0 / kRate;
    const double trailingMs = (mono.size() - 1 - last) * 1000.0 / kRate;
    const double lengthMs = mono.size() * 1000.0 / kRate;
    const QString figures = QString("silence before the tone %1 ms, after it %2 ms, file %3 ms")
                                .arg(leadingMs, 0, 'f', 1)
                                .arg(trailingMs, 0, 'f', 1)
                                .arg(lengthMs, 0, 'f', 1);
    qInfo("%s", qPrintable(figures));
    QVERIFY2(leadingMs <= unmarkedStartMs + kSlackMs, qPrintable(figures));
    QVERIFY2(trailingMs <= unmarkedEndMs + kSlackMs, qPrintable(figures));
    if (lastsAsLong) {
        const QJsonObject format = inspect(path).probed.value("format").toObject();
        const double declaredMs = format.value("duration").toString().toDouble() * 1000;
        QVERIFY2(std::abs(declaredMs - length / 1000.0) <= kSlackMs,
            qPrintable(QString("the file says it lasts %1 ms").arg(declaredMs, 0, 'f', 1)));
    }
    QVERIFY2(lengthMs >= length / 1000.0 - kSlackMs
            && lengthMs <= length / 1000.0 + unmarkedStartMs + unmarkedEndMs + kSlackMs,
        qPrintable(figures));
}

QTEST_GUILESS_MAIN(tst_EngineSync)
#include "tst_EngineSync.moc"
