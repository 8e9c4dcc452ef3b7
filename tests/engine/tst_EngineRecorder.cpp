// Recordings made through the engine and checked with ffprobe and ffmpeg: pause, two audio sources,
// inserted sounds, wave data, the Vorbis bit-rate clamp, failures, and recordings that run before
// their encoders are ready.
#include "EngineTestSupport.h"
#include "common/SmallDisk.h"
#include "engine/LengthInPlace.h"
#include "engine/WriteBehind.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtEndian>

#include <algorithm>
#include <memory>

#include <cerrno>

#include <sys/mount.h>
#include <sys/syscall.h>
#include <unistd.h>

extern "C" {
#include <libavformat/avio.h>
#include <libavutil/error.h>
}

using namespace enginetest;

namespace {

QStringList g_logLines;
std::mutex g_logMutex;

void collectLog(void *, const char *line)
{
    std::lock_guard<std::mutex> lock(g_logMutex);
    g_logLines << QString::fromUtf8(line);
}

bool logContains(const QString &text)
{
    std::lock_guard<std::mutex> lock(g_logMutex);
    for (const QString &line : g_logLines) {
        if (line.contains(text))
            return true;
    }
    return false;
}

// Empty when the file's packets hold at least atLeast seconds of media and ffprobe, GStreamer's
// discoverer and MediaInfo all give that length (within a tenth of a second), else what they give.
QString lengthProblem(const QString &path, double atLeast)
{
    const double media = testsupport::packetLength(path);
    const testsupport::MediaLengths lengths = testsupport::mediaLengths(path);
    const QString read = QStringLiteral("media %1 s, %2").arg(media).arg(lengths.text());
    qInfo("%s", qPrintable(read));
    const bool agree = media >= atLeast && qAbs(lengths.ffprobe - media) <= 0.1
        && qAbs(lengths.discoverer - media) <= 0.1 && qAbs(lengths.mediainfo - media) <= 0.1;
    return agree ? QString() : read;
}

} // namespace

class tst_EngineRecorder : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void excludesPausedTimeFromTheFile();
    void mixesBothAudioSourcesAndInsertedSounds();
    void handsWaveDataAsMagnitudes();
    void partGoingOnFromAWholeFrameBeginsOnSound();
    void clampsVorbisBitRateAtLowSampleRates();
    void refusesBadOutputsWithALogLine_data();
    void refusesBadOutputsWithALogLine();
    void openedLaterRecordsFromItsStart_data();
    void openedLaterRecordsFromItsStart();
    void openedLaterFailsAsAFailedWriteDoes_data();
    void openedLaterFailsAsAFailedWriteDoes();
    void reportsAFullDiskThroughStateAndCallback();
    void fullDiskLeavesTheWholeFragments_data();
    void fullDiskLeavesTheWholeFragments();
    void wholeEndBehindAFailedWriteDoesNotCount();
    void lengthInPlaceLeavesAFinishedFileAsItIs_data();
    void lengthInPlaceLeavesAFinishedFileAsItIs();
    void noRoomForTheRegularCopyKeepsTheFragments();
    void wantsOnePicturePerOutputFrame();
    void pausedBeforeItsFirstPictureStillTakesIt();
    void keepsLentPicturesAndRepeatsTheLastOne();
    void lettingGoEndsARecordingAtOnce();
    void copiesAnUnchangedPictureWithoutEncodingIt_data();
    void copiesAnUnchangedPictureWithoutEncodingIt();
    void encodesBelowTheCallersPriority();
    void transportStreamClockLeadsItsStreams();

private:
    QTemporaryDir m_dir;
};

void tst_EngineRecorder::initTestCase()
{
    QVERIFY(testsupport::toolExists("ffprobe"));
    QVERIFY(m_dir.isValid());
    nxc_engine_set_log_function(&collectLog, nullptr);
}

void tst_EngineRecorder::init()
{
    std::lock_guard<std::mutex> lock(g_logMutex);
    g_logLines.clear();
}

void tst_EngineRecorder::excludesPausedTimeFromTheFile()
{
    Clip clip;
    const QString path = m_dir.filePath("paused.mp4");
    Session session(clip);
    QVERIFY(session.open(path));
    session.run(1000000);
    QCOMPARE(nxc_recorder_pause(session.recorder), 1);
    // Pictures and audio keep coming while paused; none of it reaches the file.
    session.run(2000000);
    QCOMPARE(nxc_recorder_get_time(session.recorder), int64_t(1000000));
    QCOMPARE(nxc_recorder_get_state(session.recorder), NXC_STATE_RUNNING);
    QCOMPARE(nxc_recorder_resume(session.recorder), int64_t(1000000));
    session.run(3000000);
    QCOMPARE(nxc_recorder_get_time(session.recorder), int64_t(2000000));
    QVERIFY(session.finish());

    const Inspection file = inspect(path);
    QVERIFY2(std::abs(file.played - 2.0) <= 0.1, qPrintable(QString::number(file.played)));
    QCOMPARE(file.decodeErrors, QByteArray());
    // The tone runs on across the pause without a gap: no silent stretch in the file.
    const QVector<int16_t> samples = decodeMono(path, 44100);
    for (int from = 4410; from + 4410 < samples.size() - 4410; from += 4410)
        QVERIFY2(toneLevel(samples, from, 4410, 440, 44100) > 0.05, qPrintable(QString::number(from)));
}

struct SoundOnFirstFrameAfter {
    int64_t after = 0;
    QByteArray soundFile;
    std::atomic<int64_t> insertedAt { -1 };
    std::atomic<int> frameEvents { 0 };
};

static int insertClick(void *user, nxc_recorder *recorder, int event, nxc_event *object)
{
    auto *state = static_cast<SoundOnFirstFrameAfter *>(user);
    if (event != NXC_EVENT_FRAME)
        return 1;
    ++state->frameEvents;
    const int64_t time = nxc_event_get_time(object);
    if (state->insertedAt < 0 && time >= state->after) {
        nxc_recorder_set_sound_file(recorder, state->soundFile.constData());
        if (nxc_recorder_insert_sound(recorder, time, 0, 0))
            state->insertedAt = time;
    }
    return 1;
}

void tst_EngineRecorder::mixesBothAudioSourcesAndInsertedSounds()
{
    // The click: a short 2500 Hz tone, generated as MP3 like the program's own click sounds.
    const QString click = m_dir.filePath("click.mp3");
    int code = 0;
    testsupport::runTool("ffmpeg",
        { "-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=2500:duration=0.3", "-ac", "1", "-ar", "22050",
            "-c:a", "libmp3lame", click },
        &code);
    QCOMPARE(code, 0);

    // The second source: a 1000 Hz mono float track at 48 kHz, like a microphone with its own track.
    nxc_track *track = nxc_track_create(NXC_MEDIA_AUDIO);
    nxc_track_set_format(track, NXC_TRACK_AUDIO_FRAMES);
    nxc_track_set_sample_rate(track, 48000);
    nxc_track_set_channels(track, 1);
    nxc_track_set_sample_format(track, NXC_SAMPLE_F32);
    Tone microphone(1000, 48000, 1, NXC_SAMPLE_F32);

    Clip clip;
    clip.format = "matroska";
    const QString path = m_dir.filePath("two-sources.mkv");
    Session session(clip);
    SoundOnFirstFrameAfter state;
    state.after = 2000000;
    state.soundFile = click.toUtf8();
    nxc_recorder_set_event_callback(session.recorder, &insertClick, &state);
    QVERIFY(session.open(path, track));
    session.run(3000000, [&](int64_t now) { nxc_track_push_frame(track, microphone.next(now, 10000)); });
    QVERIFY(session.finish());
    nxc_track_release(track);
    QVERIFY(state.frameEvents > 0);
    QVERIFY(state.insertedAt >= 2000000);

    const QVector<int16_t> samples = decodeMono(path, 44100);
    QVERIFY(samples.size() > 44100 * 2);
    const int second = 44100;
    // Both sources sound throughout; a frequency neither carries stays quiet.
    QVERIFY(toneLevel(samples, second / 2, second, 440, 44100) > 0.05);
    QVERIFY(toneLevel(samples, second / 2, second, 1000, 44100) > 0.05);
    QVERIFY(toneLevel(samples, second / 2, second, 1700, 44100) < 0.005);
    // The click is heard right after the time the callback gave, and not before.
    const int clickAt = int(state.insertedAt * 44100 / 1000000);
    QVERIFY(toneLevel(samples, clickAt, 4410, 2500, 44100) > 0.03);
    QVERIFY(toneLevel(samples, clickAt - 8820, 4410, 2500, 44100) < 0.005);
}

void tst_EngineRecorder::handsWaveDataAsMagnitudes()
{
    Clip clip;
    clip.format = "wav";
    clip.video = NXC_CODEC_NONE;
    clip.audio = 0x10000;
    Session session(clip);
    QVERIFY(session.open(m_dir.filePath("wave.wav")));
    session.run(1000000);
    // The mix trails the clock a little; wait until the engine has mixed the first blocks.
    nxc_wave_buffer *buffer = nullptr;
    QTRY_VERIFY((buffer = buffer ? buffer : nxc_recorder_get_wave_buffer(session.recorder, NXC_WAVE_MAGNITUDES)));
    QCOMPARE(nxc_wave_get_channels(buffer), 2u);
    const uint32_t count = nxc_wave_get_sample_count(buffer);
    QVERIFY(count > 4410);
    const auto *values = reinterpret_cast<const uint16_t *>(
        reinterpret_cast<const uint8_t *>(buffer) + nxc_wave_get_data_offset(buffer));
    // A sine of amplitude 0.25 averages 0.25 * 2 / pi in magnitude: about 5200 in 16 bits.
    // The newest 100 ms are measured: on a busy machine the mix may start with a little silence
    // before the first pushed block arrives.
    uint64_t sum = 0;
    for (uint32_t i = 0; i < count * 2; ++i)
        QVERIFY(values[i] <= 32767);
    const uint32_t tail = 4410 * 2;
    for (uint32_t i = count * 2 - tail; i < count * 2; ++i)
        sum += values[i];
    const double mean = double(sum) / tail;
    QVERIFY2(mean > 4500 && mean < 5900, qPrintable(QString::number(mean)));
    nxc_recorder_release_wave_buffer(session.recorder, buffer);
    QVERIFY(session.finish());
}

// A part of a recording into raw ADTS whose sound ends right on the end of a frame, cut: nothing is
// left past its last frame, and still the part that goes on from it starts its encoder on those
// last frames. A cold encoder meets the sudden tone with short windows, and the first frame of
// the next part, which a player decodes with no frame before it, would begin with silence.
void tst_EngineRecorder::partGoingOnFromAWholeFrameBeginsOnSound()
{
    // At 32 kHz a frame of 1024 samples lasts 32 ms: 800 ms of sound end on the end of one.
    constexpr int kRate = 32000;
    constexpr int64_t kCut = 800000;
    constexpr int64_t kStep = 10000;
    Tone tone(440, kRate, 2, NXC_SAMPLE_S16);
    FakeClock clock;
    const QString paths[2] = { m_dir.filePath("whole-frames-0.aac"), m_dir.filePath("whole-frames-1.aac") };
    nxc_recorder *parts[2] = { nxc_recorder_create(-1), nxc_recorder_create(-1) };
    const auto release = qScopeGuard([&parts] {
        for (nxc_recorder *part : parts)
            nxc_recorder_destroy(part);
    });
    const auto open = [&](int part) {
        nxc_recorder_set_clock(parts[part], &FakeClock::read, &clock);
        nxc_params *params = nxc_params_create();
        nxc_params_set_video_codec(params, NXC_CODEC_NONE);
        nxc_params_set_audio_codec(params, 0x15002);
        nxc_params_set_audio_channels(params, 2);
        nxc_params_set_audio_sample_rate(params, kRate);
        nxc_source *desc = nxc_source_create_from_path(paths[part].toUtf8().constData(), 1);
        const int opened = nxc_recorder_open_later(parts[part], desc, "aac", params, clock.now);
        nxc_source_release(desc);
        nxc_params_release(params);
        return opened == 1;
    };
    // The tone in 10 ms blocks until the clock reads until, stamped on the part's time from start.
    const auto record = [&](nxc_recorder *part, int64_t start, int64_t until) {
        for (; clock.now < until; clock.now += kStep) {
            nxc_recorder_push_audio_frame(part, tone.next(clock.now - start, kStep));
            nxc_recorder_stats stats {};
            while (nxc_recorder_get_stats(part, &stats) && stats.audio_frames_waiting > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    };
    QVERIFY(open(0));
    record(parts[0], 0, kCut);
    QVERIFY(nxc_recorder_pause(parts[0]) == 1);
    QVERIFY(open(1));
    QVERIFY(nxc_recorder_continue_sound(parts[1], parts[0]) == 1);
    QVERIFY(nxc_recorder_stop(parts[0]) == 1);
    QVERIFY(nxc_recorder_close(parts[0]) == 1);
    record(parts[1], kCut, 2 * kCut);
    QVERIFY(nxc_recorder_stop(parts[1]) == 1);
    QVERIFY(nxc_recorder_close(parts[1]) == 1);

    const QVector<int16_t> sound = decodeMono(paths[1], kRate);
    QVERIFY(sound.size() > kRate / 2);
    int longest = 0;
    for (int i = 0, run = 0; i < kRate / 20; ++i) {
        run = sound[i] == 0 ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    // A decoder's first frame rises from nothing: its first few samples round to 0.
    QVERIFY2(longest < 16, qPrintable(QStringLiteral("%1 samples of silence at the start").arg(longest)));
}

void tst_EngineRecorder::clampsVorbisBitRateAtLowSampleRates()
{
    Clip clip;
    clip.format = "ogg";
    clip.video = NXC_CODEC_NONE;
    clip.audio = 0x15005;
    clip.sampleRate = 22050;
    clip.audioBitRate = 192000;
    const QString path = m_dir.filePath("low-rate.ogg");
    Session session(clip);
    QVERIFY(session.open(path));
    QVERIFY(logContains("refuses 192000 bit/s"));
    session.run(1000000);
    QVERIFY(session.finish());
    const Inspection file = inspect(path);
    QCOMPARE(streamOf(file.probed, "audio").value("sample_rate").toString(), QString("22050"));
    QCOMPARE(file.decodeErrors, QByteArray());
}

static int countErrors(void *user, nxc_recorder *, int event, nxc_event *)
{
    if (event == NXC_EVENT_ERROR)
        ++*static_cast<std::atomic<int> *>(user);
    return 1;
}

void tst_EngineRecorder::refusesBadOutputsWithALogLine_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<int>("video");
    QTest::addColumn<QString>("logged");
    QTest::addColumn<int>("opening");

    // An open that returns once the file is made refuses the same outputs at once.
    for (const Session::Opening opening : { Session::Ready, Session::FileMade }) {
        const char *how = opening == Session::Ready ? "ready" : "file made";
        QTest::addRow("parent is a file, %s", how)
            << "blocker/out.mp4" << QByteArray("mp4") << 0x1C << "cannot create" << int(opening);
        QTest::addRow("unknown format, %s", how)
            << "out.xyz" << QByteArray("xyz") << 0x1C << "unknown output format" << int(opening);
        QTest::addRow("unknown codec, %s", how)
            << "out.mkv" << QByteArray("matroska") << 0x7777 << "unknown video codec" << int(opening);
        QTest::addRow("codec without encoder, %s", how)
            << "out.amr" << QByteArray("amr") << -1 << "no encoder" << int(opening);
    }
}

void tst_EngineRecorder::refusesBadOutputsWithALogLine()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, format);
    QFETCH(int, video);
    QFETCH(QString, logged);
    QFETCH(int, opening);

    QFile blocker(m_dir.filePath("blocker"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Clip clip;
    clip.format = format;
    clip.video = video;
    clip.audio = format == "amr" ? 0x12000 : 0x15002;
    Session session(clip);
    QVERIFY(!session.open(m_dir.filePath(path), nullptr, Session::Opening(opening)));
    QCOMPARE(nxc_recorder_get_state(session.recorder), NXC_STATE_IDLE);
    QVERIFY2(logContains(logged), qPrintable(g_logLines.join('\n')));
    QVERIFY(!QFile::exists(m_dir.filePath(path)));
    // The recorder stays usable: the next open of a good output works.
    Clip good;
    Session again(good);
    QVERIFY(again.open(m_dir.filePath(QString("after-%1.mp4").arg(QTest::currentDataTag()).replace(' ', '-')), nullptr,
        Session::Opening(opening)));
    again.run(500000);
    QVERIFY(again.finish());
}

void tst_EngineRecorder::openedLaterRecordsFromItsStart_data()
{
    QTest::addColumn<bool>("letGoWhileOpening");
    QTest::newRow("stopped once ready") << false;
    QTest::newRow("let go while opening") << true;
}

// A recording opened to return once its file is made records from the moment it is given, before
// its encoders are ready; here they are held back for as long as the test pushes (as a machine too
// busy to open them would hold them). Its time counts from that moment, a fifth of a second before
// the open, whose frames show the first picture over silence; the pictures and the sound pushed
// meanwhile wait in its queues, and the file holds the whole time with the tone unbroken from the
// open on: pictures that found the queue full were dropped, and their output frames repeat the last
// one kept. A recording let go while it is still being made ready is finished once it is ready.
void tst_EngineRecorder::openedLaterRecordsFromItsStart()
{
    QFETCH(bool, letGoWhileOpening);
    constexpr int64_t kOpenedAt = 200000;
    Clip clip;
    Session session(clip);
    const QString path = m_dir.filePath(QStringLiteral("later-%1.mp4").arg(letGoWhileOpening));
    HeldOpens held(0, 60000, &collectLog);
    session.clock.now = kOpenedAt;
    QVERIFY(session.open(path, nullptr, Session::FileMade, 0));
    QVERIFY(QFileInfo(path).isFile());
    QCOMPARE(nxc_recorder_get_time(session.recorder), kOpenedAt);
    QCOMPARE(nxc_recorder_wants_video_frame(session.recorder), 1);
    session.pushUntil(kOpenedAt + 1000000);
    QCOMPARE(nxc_recorder_get_time(session.recorder), kOpenedAt + 1000000);
    nxc_recorder_stats waiting {};
    QVERIFY(nxc_recorder_get_stats(session.recorder, &waiting));
    QCOMPARE(waiting.audio_frames_waiting, int64_t(100));
    QVERIFY(waiting.frames_waiting > 0 && waiting.frames_dropped > 0);
    QVERIFY(!nxc_recorder_get_wave_buffer(session.recorder, NXC_WAVE_MAGNITUDES));
    double expected = 2.0;
    if (letGoWhileOpening) {
        nxc_recorder_close_later(session.recorder, nullptr, nullptr);
        session.recorder = nullptr; // the engine destroys it
        expected = 1.2;
        held.release();
    } else {
        held.release();
        session.run(2000000);
        QVERIFY(session.finish());
    }
    nxc_recorder_wait_files();
    QCOMPARE(held.held(), 1);

    const Inspection file = inspect(path);
    QCOMPARE(file.decodeErrors, QByteArray());
    QVERIFY2(std::abs(file.played - expected) <= 0.05, qPrintable(QString::number(file.played)));
    QVERIFY2(std::abs(streamOf(file.probed, "video").value("duration").toString().toDouble() - expected) <= 0.04,
        qPrintable(streamOf(file.probed, "video").value("duration").toString()));
    const QVector<int16_t> samples = decodeMono(path, 44100);
    QVERIFY(toneLevel(samples, 0, 6615, 440, 44100) < 0.005);
    for (int from = 11025; from + 4410 <= int(expected * 44100) - 2205; from += 4410)
        QVERIFY2(toneLevel(samples, from, 2205, 440, 44100) > 0.05, qPrintable(QString::number(from)));
}

void tst_EngineRecorder::openedLaterFailsAsAFailedWriteDoes_data()
{
    QTest::addColumn<bool>("ownFile");
    QTest::newRow("file on a full disk") << true;
    QTest::newRow("the always-full device") << false;
}

// The file of a recording opened to return once it is made is made, but its header does not fit:
// the open has returned, and the recording fails on the engine's thread as a failed write does,
// through its state and one error event, with the disk's error. A file of its own that no media
// reached is gone by the close; a device stays.
void tst_EngineRecorder::openedLaterFailsAsAFailedWriteDoes()
{
    QFETCH(bool, ownFile);
    QTemporaryDir folder;
    std::unique_ptr<testsupport::SmallDisk> disk;
    if (ownFile) {
        disk = std::make_unique<testsupport::SmallDisk>(folder.path(), 64 * 1024, 0);
        if (!disk->mounted())
            QSKIP("needs to mount a tmpfs (root)");
    }
    const QString path = ownFile ? folder.filePath("full.mkv") : QStringLiteral("/dev/full");
    Clip clip;
    clip.format = "matroska";
    Session session(clip);
    std::atomic<int> errors { 0 };
    nxc_recorder_set_event_callback(session.recorder, &countErrors, &errors);
    QVERIFY(session.open(path, nullptr, Session::FileMade));
    QTRY_COMPARE(nxc_recorder_get_state(session.recorder), NXC_STATE_FAILED);
    QCOMPARE(errors.load(), 1);
    QCOMPARE(nxc_recorder_get_write_error(session.recorder), ENOSPC);
    session.pushUntil(500000);
    QVERIFY(!session.finish());
    QCOMPARE(nxc_recorder_get_state(session.recorder), NXC_STATE_IDLE);
    QCOMPARE(QFileInfo::exists(path), !ownFile);
}

void tst_EngineRecorder::reportsAFullDiskThroughStateAndCallback()
{
    Clip clip;
    clip.format = "matroska";
    Session session(clip);
    std::atomic<int> errors { 0 };
    nxc_recorder_set_event_callback(session.recorder, &countErrors, &errors);
    if (!session.open("/dev/full")) {
        // The header already met the full disk: a refused open with its log line is the right answer.
        QVERIFY(logContains("/dev/full"));
        return;
    }
    session.run(2000000);
    QTRY_COMPARE(nxc_recorder_get_state(session.recorder), NXC_STATE_FAILED);
    QCOMPARE(errors.load(), 1);
    QVERIFY(logContains("No space left"));
    QVERIFY(!session.finish());
    QCOMPARE(nxc_recorder_get_state(session.recorder), NXC_STATE_IDLE);
}

void tst_EngineRecorder::fullDiskLeavesTheWholeFragments_data()
{
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<int>("video");
    QTest::addColumn<int>("audio");
    QTest::newRow("MP4 in fragments") << QByteArray("mp4") << QStringLiteral("mp4") << NXC_CODEC_H264 << 0x15002;
    // Whole clusters; its segment's size, Duration and seek index written in place.
    QTest::newRow("Matroska in clusters")
        << QByteArray("matroska") << QStringLiteral("mkv") << NXC_CODEC_H264 << 0x15002;
    QTest::newRow("WebM of VP8 and Vorbis") << QByteArray("webm") << QStringLiteral("webm") << 0x8D << 0x15005;
    // Whole sample frames; its RIFF and data sizes are written in place.
    QTest::newRow("WAV of 16-bit samples") << QByteArray("wav") << QStringLiteral("wav") << NXC_CODEC_H264 << 0x10000;
    // Whole chunks, with no index; its frame count, stream lengths and list sizes written in place.
    QTest::newRow("AVI of H.264 and MP3") << QByteArray("avi") << QStringLiteral("avi") << NXC_CODEC_H264 << 0x15001;
    // Whole frames; its sample count written in place.
    QTest::newRow("FLAC") << QByteArray("flac") << QStringLiteral("flac") << NXC_CODEC_H264 << 0x1500C;
    // Whole packets of one size; its sizes, packet counts and lengths written in place.
    QTest::newRow("WMA") << QByteArray("asf") << QStringLiteral("wma") << NXC_CODEC_H264 << 0x15026;
    // Whole frames; the counts of its Xing tag written in place.
    QTest::newRow("MP3") << QByteArray("mp3") << QStringLiteral("mp3") << NXC_CODEC_H264 << 0x15001;
    // Whole tags; its metadata's duration and file size written in place.
    QTest::newRow("FLV of H.264 and AAC") << QByteArray("flv") << QStringLiteral("flv") << NXC_CODEC_H264 << 0x15002;
    // Whole pages; the last one marked as its stream's end in place.
    QTest::newRow("Ogg Vorbis") << QByteArray("ogg") << QStringLiteral("ogg") << NXC_CODEC_NONE << 0x15005;
}

// A recording fills its small disk (a tmpfs of 256 KiB) part way through a fragment: the failure
// is the disk's (ENOSPC), and the file is cut back to its last whole fragment, cluster or chunk, so that
// ffmpeg reads it to the end without a word and it holds the seconds that reached the disk. While
// the disk stays full its header gives the length of that media, without a byte more: ffprobe,
// GStreamer's discoverer and MediaInfo all read it, and the readers of its container find it ends
// where it should (testsupport::cutFileProblem).
void tst_EngineRecorder::fullDiskLeavesTheWholeFragments()
{
    QFETCH(QByteArray, format);
    QFETCH(QString, suffix);
    QFETCH(int, video);
    QFETCH(int, audio);
    QTemporaryDir disk;
    const QByteArray folder = disk.path().toLocal8Bit();
    if (::mount("tmpfs", folder.constData(), "tmpfs", 0, "size=256k") != 0)
        QSKIP("needs to mount a tmpfs (root)");
    const auto unmount = qScopeGuard([&] { ::umount2(folder.constData(), MNT_DETACH); });
    Clip clip;
    clip.format = format;
    clip.video = video;
    clip.audio = audio;
    Session session(clip);
    const QString path = disk.filePath(QStringLiteral("full.") + suffix);
    QVERIFY(session.open(path));
    // Second by second of the fake clock until the disk is full; well within three minutes of media
    // (Vorbis takes a tone at some 2 KB a second).
    for (int64_t until = 1000000; until <= 180000000 && nxc_recorder_get_state(session.recorder) == NXC_STATE_RUNNING;
         until += 1000000)
        session.run(until);
    QTRY_COMPARE(nxc_recorder_get_state(session.recorder), NXC_STATE_FAILED);
    QCOMPARE(nxc_recorder_get_write_error(session.recorder), ENOSPC);
    QVERIFY(!session.finish());
    QCOMPARE(nxc_recorder_get_write_error(session.recorder), ENOSPC);
    QCOMPARE(nxc_recorder_closed_whole(session.recorder), 0);

    const Inspection file = inspect(path);
    QCOMPARE(file.decodeErrors, QByteArray());
    QVERIFY2(file.played >= 1.0, qPrintable(QString::number(file.played)));
    // The piece that did not fit is gone, and with it the room it took.
    QVERIFY(QFileInfo(path).size() < 256 * 1024);

    nxc_recorder_wait_files();
    const QString problem = lengthProblem(path, 1.0);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    const QString cut = testsupport::cutFileProblem(path);
    QVERIFY2(cut.isEmpty(), qPrintable(cut));
    if (suffix == "wav") {
        // Its sizes are those of the file: a reader that believes them (mutagen) finds its length.
        QFile cut(path);
        QVERIFY(cut.open(QIODevice::ReadOnly));
        QCOMPARE(qint64(qFromLittleEndian<quint32>(cut.read(8).constData() + 4)), cut.size() - 8);
        const double strict = testsupport::mediaLengths(path).mutagen;
        QVERIFY2(qAbs(strict - file.played) <= 0.1, qPrintable(QString("mutagen reads %1 s").arg(strict)));
    }
}

// The writer of a recording's file is handed two clusters, each followed by the mark of its whole
// end, while the disk does not take them; once it does, the first cluster fits and the second
// does not, its first chunks written and a later one meeting the full disk. The file is cut back
// to the last mark every byte before which reached it, the first cluster's end: the second
// cluster's mark is not taken where the writing stopped, in the middle of that cluster.
void tst_EngineRecorder::wholeEndBehindAFailedWriteDoesNotCount()
{
    constexpr int kChunk = 64 * 1024;
    constexpr int64_t kFirstCluster = 2 * kChunk;
    constexpr int kSecondClusterChunks = 8;
    QTemporaryDir folder;
    testsupport::SmallDisk disk(folder.path(), 2 << 20, kFirstCluster + 2 * kChunk);
    if (!disk.mounted())
        QSKIP("needs to mount a tmpfs (root)");
    const QString hold = m_dir.filePath("hold-writes");
    QVERIFY(testsupport::writeFile(hold, "held"));
    qputenv("VIDORRA_HOLD_WRITES", QFile::encodeName(hold));
    const auto unhold = qScopeGuard([&] {
        QFile::remove(hold);
        qunsetenv("VIDORRA_HOLD_WRITES");
    });
    std::atomic<int> failure { 0 };
    nxc::WriteBehind writer(folder.filePath("cut.mkv").toStdString(), [&](int error) { failure = error; });
    AVIOContext *file = writer.context();
    const QByteArray chunk(kChunk, 'x');
    const auto cluster = [&](int chunks) {
        for (int i = 0; i < chunks; ++i) {
            avio_write(file, reinterpret_cast<const unsigned char *>(chunk.constData()), chunk.size());
            avio_flush(file);
        }
        writer.markWholeEnd(avio_tell(file));
    };
    cluster(int(kFirstCluster / kChunk));
    cluster(kSecondClusterChunks);
    QVERIFY(QFile::remove(hold));
    QCOMPARE(writer.close(), AVERROR(ENOSPC));
    QCOMPARE(failure.load(), ENOSPC);
    QCOMPARE(writer.wholeEndWritten(), kFirstCluster);
}

void tst_EngineRecorder::lengthInPlaceLeavesAFinishedFileAsItIs_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QStringList>("codecs"); // ffmpeg's options
    QTest::newRow("WAV") << "wav" << QStringList { "-c:a", "pcm_s16le" };
    // Its index follows the movi list, inside the RIFF list.
    QTest::newRow("AVI") << "avi" << QStringList { "-c:v", "mpeg4", "-c:a", "libmp3lame" };
    QTest::newRow("FLAC") << "flac" << QStringList { "-c:a", "flac" };
    QTest::newRow("WMV") << "wmv" << QStringList { "-c:v", "wmv2", "-c:a", "wmav2" };
    QTest::newRow("MP3") << "mp3" << QStringList { "-c:a", "libmp3lame" };
    // Its segment's size, seek index, Duration and tracks' lengths written.
    QTest::newRow("Matroska") << "mkv" << QStringList { "-c:v", "libx264", "-c:a", "aac" };
    QTest::newRow("WebM") << "webm" << QStringList { "-c:v", "libvpx", "-c:a", "libvorbis" };
    QTest::newRow("FLV") << "flv" << QStringList { "-c:v", "libx264", "-c:a", "aac" };
    // Its last page marked as its stream's end.
    QTest::newRow("Ogg") << "ogg" << QStringList { "-c:a", "libvorbis" };
}

// The length written in place of a cut file is for a header its muxer has not finished: a file
// whose stop wrote its sizes and counts (ffmpeg's own, here) keeps every byte, its index too.
void tst_EngineRecorder::lengthInPlaceLeavesAFinishedFileAsItIs()
{
    QFETCH(QString, suffix);
    QFETCH(QStringList, codecs);
    const QString path = m_dir.filePath("finished." + suffix);
    int code = -1;
    testsupport::runTool("ffmpeg",
        QStringList { "-v", "error", "-nostdin", "-y", "-f", "lavfi", "-i", "testsrc=size=160x120:rate=30", "-f",
            "lavfi", "-i", "sine=frequency=440:sample_rate=44100", "-t", "2" }
            + (codecs.contains("-c:v") ? QStringList() : QStringList { "-vn" }) + codecs + QStringList { path },
        &code);
    QCOMPARE(code, 0);
    const QByteArray before = testsupport::readFile(path);
    nxc::writeLengthInPlace(path.toStdString());
    QCOMPARE(testsupport::readFile(path), before);
}

// An MP4 recorded whole on a disk (a tmpfs of 1 MiB) that has no room for its regular copy: the
// close succeeds but says the file is not whole, no copy is started, and the file stays in
// fragments, its header giving the length of its media to ffprobe, GStreamer's discoverer and
// MediaInfo until there is room to make it whole.
void tst_EngineRecorder::noRoomForTheRegularCopyKeepsTheFragments()
{
    QTemporaryDir disk;
    const QByteArray folder = disk.path().toLocal8Bit();
    if (::mount("tmpfs", folder.constData(), "tmpfs", 0, "size=1m") != 0)
        QSKIP("needs to mount a tmpfs (root)");
    const auto unmount = qScopeGuard([&] { ::umount2(folder.constData(), MNT_DETACH); });
    Clip clip;
    Session session(clip);
    const QString path = disk.filePath(QStringLiteral("no-room.mp4"));
    QVERIFY(session.open(path));
    QCOMPARE(nxc_recorder_closed_whole(session.recorder), 0); // nothing closed yet
    session.run(2000000);
    QVERIFY(session.finish());
    QCOMPARE(nxc_recorder_get_write_error(session.recorder), 0);
    QCOMPARE(nxc_recorder_closed_whole(session.recorder), 0);
    QCOMPARE(nxc_recorder_has_room_to_recover(path.toUtf8().constData()), 0);
    nxc_recorder_wait_files();
    QVERIFY(testsupport::isFragmentedMp4(path));
    QVERIFY(logContains("stays in fragments: its disk has no room to make it regular"));
    const QString problem = lengthProblem(path, 1.9);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));

    // With room on a disk of its own, the same recording is whole at its close.
    const QString roomy = m_dir.filePath(QStringLiteral("roomy.mp4"));
    Session other(clip);
    QVERIFY(other.open(roomy));
    other.run(2000000);
    QVERIFY(other.finish());
    QCOMPARE(nxc_recorder_closed_whole(other.recorder), 1);
    nxc_recorder_wait_files();
    QVERIFY(!testsupport::isFragmentedMp4(roomy));
}

void tst_EngineRecorder::wantsOnePicturePerOutputFrame()
{
    Clip clip;
    clip.width = 64;
    clip.height = 48;
    Session session(clip);
    QCOMPARE(nxc_recorder_wants_video_frame(session.recorder), 0); // nothing open
    QCOMPARE(nxc_recorder_wants_video_frame(nullptr), 0);
    QVERIFY(session.open(m_dir.filePath("wants.mp4")));
    Picture picture(clip.width, clip.height);

    // At 30 fps an output frame lasts 33.3 ms: the first push in it is taken, later ones are not wanted.
    struct Step {
        int64_t at;
        bool push;
        int wanted;
    };
    const Step steps[] = { { 0, false, 1 }, { 0, true, 0 }, { 10000, false, 0 }, { 30000, false, 0 },
        { 34000, false, 1 }, { 34000, true, 0 }, { 66000, false, 0 }, { 67000, false, 1 } };
    for (const Step &step : steps) {
        session.clock.now = step.at;
        if (step.push)
            nxc_recorder_push_video_frame(session.recorder, picture.next());
        QCOMPARE(nxc_recorder_wants_video_frame(session.recorder), step.wanted);
    }
    // Paused, the output frame the pause fell in still takes the picture that was being made as
    // the pause came, until that frame would have ended.
    nxc_recorder_pause(session.recorder);
    QCOMPARE(nxc_recorder_wants_video_frame(session.recorder), 1);
    session.clock.now = 100000;
    QCOMPARE(nxc_recorder_wants_video_frame(session.recorder), 0);
    nxc_recorder_resume(session.recorder);
    QCOMPARE(nxc_recorder_wants_video_frame(session.recorder), 1);
    QVERIFY(session.finish());
    QCOMPARE(nxc_recorder_wants_video_frame(session.recorder), 0);
}

// A part cut again before its first picture came is paused with none: it still takes that one
// picture, however late it comes, and no other, so that its file holds a video a reader can play.
void tst_EngineRecorder::pausedBeforeItsFirstPictureStillTakesIt()
{
    Clip clip;
    clip.format = "matroska";
    clip.width = 64;
    clip.height = 48;
    clip.audio = 0;
    Session session(clip);
    const QString path = m_dir.filePath("paused-first.mkv");
    QVERIFY(session.open(path, nullptr, Session::FileMade));
    session.clock.now = 1000;
    nxc_recorder_pause(session.recorder);
    session.clock.now = 300000;
    QCOMPARE(nxc_recorder_wants_video_frame(session.recorder), 1);
    Picture picture(clip.width, clip.height);
    QCOMPARE(nxc_recorder_push_video_frame(session.recorder, picture.next()), 1);
    QCOMPARE(nxc_recorder_wants_video_frame(session.recorder), 0);
    QCOMPARE(nxc_recorder_push_video_frame(session.recorder, picture.next()), 1);
    QVERIFY(session.finish());
    nxc_recorder_stats stats {};
    nxc_recorder_get_stats(session.recorder, &stats);
    QCOMPARE(stats.frames_accepted, int64_t(1));

    const Inspection file = inspect(path);
    QCOMPARE(file.decodeErrors, QByteArray());
    QVERIFY(!streamOf(file.probed, "video").isEmpty());
}

namespace {

// A picture of one colour whose pixels the engine borrows; counts how often they come back.
struct LentPicture {
    LentPicture(int width, int height, uint32_t colour)
        : pixels(size_t(width) * height, colour)
        , frame(nxc_frame_create())
    {
        nxc_frame_set_pixel_format(frame, NXC_PIXEL_BGRA);
        nxc_frame_set_video_size(frame, width, height);
        nxc_frame_set_plane(frame, 0, pixels.data(), width * 4);
    }
    ~LentPicture() { nxc_frame_release(frame); }
    const nxc_frame *lend()
    {
        ++lent;
        nxc_frame_set_owner(
            frame, [](void *user) { ++static_cast<LentPicture *>(user)->returned; }, this);
        return frame;
    }
    std::vector<uint32_t> pixels;
    nxc_frame *frame;
    int lent = 0;
    std::atomic<int> returned { 0 };
};

} // namespace

// A lent picture is converted where it lies and handed back once, also when it is not taken; an
// unchanged screen repeats the last picture without a push, and the file shows it.
void tst_EngineRecorder::keepsLentPicturesAndRepeatsTheLastOne()
{
    Clip clip;
    clip.width = 64;
    clip.height = 48;
    clip.audio = 0;
    Session session(clip);
    LentPicture orange(clip.width, clip.height, 0xFFE08020u);
    LentPicture blue(clip.width, clip.height, 0xFF2040C0u);
    QCOMPARE(nxc_recorder_push_video_frame(nullptr, orange.lend()), 0);
    QCOMPARE(orange.returned.load(), 1); // refused at once, still handed back
    QVERIFY(session.open(m_dir.filePath("lent.mp4")));
    QCOMPARE(nxc_recorder_repeat_video_frame(session.recorder), 0); // nothing to repeat yet

    for (session.clock.now = 0; session.clock.now < 2000000; session.clock.now += 10000) {
        const bool second = session.clock.now >= 1000000;
        LentPicture &picture = second ? blue : orange;
        if (session.clock.now == 0 || session.clock.now == 1000000) {
            QCOMPARE(nxc_recorder_push_video_frame(session.recorder, picture.lend()), 1);
            // The output frame has its picture: a second one is handed back during the push.
            const int before = picture.returned;
            QCOMPARE(nxc_recorder_push_video_frame(session.recorder, picture.lend()), 1);
            QCOMPARE(picture.returned.load(), before + 1);
        } else if (nxc_recorder_wants_video_frame(session.recorder)) {
            QCOMPARE(nxc_recorder_repeat_video_frame(session.recorder), 1);
        }
        nxc_recorder_stats stats {};
        while (nxc_recorder_get_stats(session.recorder, &stats) && stats.frames_waiting > 1)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    QVERIFY(session.finish());
    QCOMPARE(orange.returned.load(), orange.lent);
    QCOMPARE(blue.returned.load(), blue.lent);
    nxc_recorder_stats stats {};
    nxc_recorder_get_stats(session.recorder, &stats);
    QCOMPARE(stats.frames_accepted, int64_t(2));
    QCOMPARE(stats.frames_reused, int64_t(58));
    QCOMPARE(nxc_recorder_repeat_video_frame(session.recorder), 0); // stopped

    const QVector<enginetest::Rgb> colours = enginetest::frameColours(m_dir.filePath("lent.mp4"));
    QCOMPARE(colours.size(), 60);
    for (int i = 0; i < colours.size(); ++i) {
        const bool second = i >= 30;
        QVERIFY2(
            second ? enginetest::near(colours[i], 0x20, 0x40, 0xC0) : enginetest::near(colours[i], 0xE0, 0x80, 0x20),
            qPrintable(QStringLiteral("frame %1: %2 %3 %4")
                           .arg(i)
                           .arg(colours[i].red)
                           .arg(colours[i].green)
                           .arg(colours[i].blue)));
    }
}

namespace {

// What the engine told of a file it finished for a recorder closed later, and how the file was
// then.
struct FinishedFile {
    QString path;
    std::atomic<int> calls { 0 };
    int whole = -1;
    qint64 size = -1;
    std::thread::id thread;
};

void noteFinishedFile(void *user, int whole, int)
{
    auto *finished = static_cast<FinishedFile *>(user);
    finished->whole = whole;
    finished->size = QFileInfo(finished->path).size();
    finished->thread = std::this_thread::get_id();
    ++finished->calls;
}

} // namespace

// A recording let go takes nothing more and its time stands from that call, while the next
// recorder already records; what it had taken still reaches its file. The engine tells once, on a
// thread of its own, when that file is in its final form (the MP4 made regular: the size it keeps),
// as nxc_recorder_wait_files finds it. The handle let go is refused.
void tst_EngineRecorder::lettingGoEndsARecordingAtOnce()
{
    Clip clip;
    Session first(clip);
    Session next(clip);
    const QString path = m_dir.filePath("let-go.mp4");
    QVERIFY(first.open(path));
    first.run(1000000);
    LentPicture last(clip.width, clip.height, 0xFF2040C0u);
    first.clock.now += 40000;
    QCOMPARE(nxc_recorder_push_video_frame(first.recorder, last.lend()), 1);
    QVERIFY(next.open(m_dir.filePath("next.mp4")));
    FinishedFile finished;
    finished.path = path;
    QCOMPARE(nxc_recorder_close_later(first.recorder, &noteFinishedFile, &finished), 1);
    QCOMPARE(nxc_recorder_get_state(first.recorder), NXC_STATE_IDLE);
    first.clock.now += 40000;
    QCOMPARE(nxc_recorder_push_video_frame(first.recorder, last.lend()), 0);
    FinishedFile refused;
    QCOMPARE(nxc_recorder_close_later(first.recorder, &noteFinishedFile, &refused), 0);
    first.recorder = nullptr; // the engine destroys it
    first.clock.now += 1000000; // none of this reaches the file
    next.run(500000);
    QVERIFY(next.finish());
    nxc_recorder_wait_files();
    QCOMPARE(finished.calls.load(), 1);
    QCOMPARE(finished.whole, 1);
    QVERIFY(finished.thread != std::this_thread::get_id());
    QCOMPARE(finished.size, QFileInfo(path).size());
    QCOMPARE(refused.calls.load(), 0);

    QCOMPARE(last.returned.load(), last.lent);
    const Inspection file = inspect(path);
    QCOMPARE(file.decodeErrors, QByteArray());
    QVERIFY2(std::abs(file.played - 1.04) <= 0.1, qPrintable(QString::number(file.played)));
    const QVector<enginetest::Rgb> colours = enginetest::frameColours(path);
    QVERIFY(!colours.isEmpty());
    QVERIFY(enginetest::near(colours.last(), 0x20, 0x40, 0xC0));
}

namespace {

// A picture with detail in every block (a still screen's text and edges), in one of two tints.
std::vector<uint32_t> detailedPicture(int width, int height, bool blue)
{
    std::vector<uint32_t> pixels(size_t(width) * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint32_t detail = ((x * 7 + y * 13) ^ (x * y)) & 0x3F;
            pixels[size_t(y) * width + x] = blue ? 0xFF000000u | (detail << 8) | (0xA0 + detail)
                                                 : 0xFF000000u | ((0xA0 + detail) << 16) | (detail << 8);
        }
    }
    return pixels;
}

struct WrittenFrame {
    bool key = false;
    int size = 0;
    QByteArray md5; // of the decoded picture
};

// The file's video packets in order, with the pictures they decode to; empty with a message when
// ffmpeg reports anything while decoding.
QVector<WrittenFrame> writtenFrames(const QString &path, QString *failure)
{
    QProcess probe;
    probe.start("ffprobe",
        { "-v", "error", "-select_streams", "v:0", "-show_entries", "packet=flags,size", "-of", "csv=p=0", path });
    QProcess decode;
    decode.start("ffmpeg", { "-nostdin", "-v", "error", "-i", path, "-map", "0:v", "-f", "framemd5", "-" });
    probe.waitForFinished(60000);
    decode.waitForFinished(60000);
    QVector<WrittenFrame> frames;
    for (const QByteArray &line : probe.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> fields = line.trimmed().split(',');
        if (fields.size() >= 2)
            frames.append(WrittenFrame { fields[1].startsWith('K'), fields[0].toInt(), QByteArray() });
    }
    int i = 0;
    for (const QByteArray &line : decode.readAllStandardOutput().split('\n')) {
        if (line.startsWith('#') || line.trimmed().isEmpty())
            continue;
        if (i < frames.size())
            frames[i].md5 = line.split(',').last().trimmed();
        ++i;
    }
    const QByteArray errors = decode.readAllStandardError();
    if (!errors.isEmpty() || i != frames.size()) {
        *failure = QStringLiteral("%1 packets, %2 pictures decoded: %3")
                       .arg(frames.size())
                       .arg(i)
                       .arg(QString::fromUtf8(errors));
        return {};
    }
    return frames;
}

} // namespace

void tst_EngineRecorder::copiesAnUnchangedPictureWithoutEncodingIt_data()
{
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<int>("codec");
    QTest::addColumn<int>("profile");
    QTest::addColumn<bool>("copies");
    // Baseline is what a screen recording asks for (no CABAC, no B-frames).
    QTest::newRow("H.264 baseline in MP4") << QByteArray("mp4") << NXC_CODEC_H264 << 66 << true;
    QTest::newRow("H.264 baseline in Matroska") << QByteArray("mkv") << NXC_CODEC_H264 << 66 << true;
    QTest::newRow("H.264 high: encoded every time") << QByteArray("mp4") << NXC_CODEC_H264 << 100 << false;
    QTest::newRow("HEVC: encoded every time") << QByteArray("mp4") << NXC_CODEC_HEVC << 0 << false;
}

// A still screen: one picture for 1.5 s, another for 1.5 s, repeated without pushes. Where the
// stream allows, repeats after the encoder's second pass are copies of the last frame, which
// decode to exactly the picture before them; key frames stay one second apart, and the file
// decodes without a complaint.
void tst_EngineRecorder::copiesAnUnchangedPictureWithoutEncodingIt()
{
    QFETCH(QByteArray, format);
    QFETCH(int, codec);
    QFETCH(int, profile);
    QFETCH(bool, copies);
    // The encoder's slices follow its thread count, which follows the processors unless set.
    struct FixedThreads {
        FixedThreads() { nxc_engine_set_thread_count(4); }
        ~FixedThreads() { nxc_engine_set_thread_count(0); }
    } fixedThreads;
    Clip clip;
    clip.format = format;
    clip.video = codec;
    clip.videoProfile = profile;
    clip.audio = 0;
    Session session(clip);
    const QString file = m_dir.filePath(QStringLiteral("still-%1-%2.%3").arg(codec).arg(profile).arg(QString(format)));
    QVERIFY(session.open(file));
    std::vector<uint32_t> orange = detailedPicture(clip.width, clip.height, false);
    std::vector<uint32_t> blue = detailedPicture(clip.width, clip.height, true);
    nxc_frame *frame = nxc_frame_create();
    nxc_frame_set_pixel_format(frame, NXC_PIXEL_BGRA);
    nxc_frame_set_video_size(frame, clip.width, clip.height);
    for (session.clock.now = 0; session.clock.now < 3000000; session.clock.now += 10000) {
        if (session.clock.now == 0 || session.clock.now == 1500000) {
            nxc_frame_set_plane(frame, 0, (session.clock.now ? blue : orange).data(), clip.width * 4);
            QCOMPARE(nxc_recorder_push_video_frame(session.recorder, frame), 1);
        } else if (nxc_recorder_wants_video_frame(session.recorder)) {
            QCOMPARE(nxc_recorder_repeat_video_frame(session.recorder), 1);
        }
        nxc_recorder_stats stats {};
        while (nxc_recorder_get_stats(session.recorder, &stats) && stats.frames_waiting > 1)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    nxc_frame_release(frame);
    QVERIFY(session.finish());
    nxc_recorder_stats stats {};
    nxc_recorder_get_stats(session.recorder, &stats);
    QCOMPARE(stats.frames_encoded, int64_t(90));

    QString failure;
    const QVector<WrittenFrame> frames = writtenFrames(file, &failure);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QCOMPARE(frames.size(), 90);
    QVector<int> keys;
    int small = 0;
    for (int i = 0; i < frames.size(); ++i) {
        if (frames[i].key)
            keys << i;
        // A copy is a few bytes: one slice header and one run of skipped macroblocks. The encoder
        // writes an unchanged picture small too, but in one slice per thread.
        if (frames[i].size <= 16 && !frames[i].key) {
            ++small;
            QVERIFY2(i > 0 && frames[i].md5 == frames[i - 1].md5, qPrintable(QStringLiteral("frame %1").arg(i)));
        }
    }
    QCOMPARE(frames[44].md5 == frames[45].md5, false); // the second picture shows
    if (copies) {
        // Copies never stretch the distance between key frames (a new picture may bring one early).
        QStringList keyList;
        for (int key : keys)
            keyList << QString::number(key);
        QVERIFY(!keys.isEmpty() && keys.first() == 0);
        for (int i = 1; i <= keys.size(); ++i) {
            const int gap = (i < keys.size() ? keys[i] : frames.size()) - keys[i - 1];
            QVERIFY2(gap <= 30, qPrintable("key frames at " + keyList.join(' ')));
        }
        // Each picture and each key frame is encoded twice (the second pass refines it), the
        // blue picture once more where it falls just before a key frame; the rest are copies.
        QVERIFY2(stats.frames_copied >= 80, qPrintable(QString::number(stats.frames_copied)));
        QCOMPARE(small, int(stats.frames_copied));
    } else {
        QCOMPARE(stats.frames_copied, int64_t(0));
    }
}

namespace {

// The nice value of each of this process's threads, by thread id.
QMap<int, int> threadNiceValues()
{
    QMap<int, int> values;
    for (const QString &task : QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat("/proc/self/task/" + task + "/stat");
        if (!stat.open(QIODevice::ReadOnly))
            continue; // the thread ended meanwhile
        // The name in parentheses may hold spaces: the fields are counted after it (nice is the 19th).
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 16)
            values.insert(task.toInt(), fields[16].toInt());
    }
    return values;
}

} // namespace

// A recording's video encoding (its thread and the encoder's own threads) runs a few nice steps
// below the caller, whose own priority stays; when the recording ends, none of them is left.
void tst_EngineRecorder::encodesBelowTheCallersPriority()
{
    const int caller = int(syscall(SYS_gettid));
    const int before = threadNiceValues().value(caller);
    if (before >= 19)
        QSKIP("this test already runs at the lowest priority");
    Clip clip;
    clip.width = 640;
    clip.height = 480;
    Session session(clip);
    QVERIFY(session.open(m_dir.filePath("priority.mp4")));
    session.run(300000);
    const QMap<int, int> during = threadNiceValues();
    QCOMPARE(during.value(caller), before);
    const int lowered = int(std::count(during.begin(), during.end(), std::min(before + 5, 19)));
    QVERIFY2(lowered >= 1, qPrintable(QString("no thread below the caller's nice %1").arg(before)));
    QVERIFY(session.finish());
    const QMap<int, int> after = threadNiceValues();
    QCOMPARE(int(std::count_if(after.begin(), after.end(), [&](int nice) { return nice > before; })), 0);
}

namespace {

// What a transport stream's packets say of its clock: the first clock reference and each
// elementary stream's first decoding stamp (its presentation stamp when it has no other), in
// seconds.
struct TransportClock {
    double firstReference = -1;
    QMap<int, double> firstStamps; // by PID
};

TransportClock readTransportClock(const QByteArray &bytes)
{
    constexpr int kPacket = 188;
    const auto *data = reinterpret_cast<const uchar *>(bytes.constData());
    const auto stampAt = [](const uchar *p) {
        return (int64_t(p[0] >> 1 & 7) << 30 | int64_t(p[1]) << 22 | int64_t(p[2] >> 1) << 15 | int64_t(p[3]) << 7
                   | int64_t(p[4] >> 1))
            / 90000.0;
    };
    TransportClock clock;
    for (int at = 0; at + kPacket <= bytes.size(); at += kPacket) {
        const uchar *packet = data + at;
        if (packet[0] != 0x47)
            break;
        const int pid = (packet[1] & 0x1f) << 8 | packet[2];
        const bool unitStart = packet[1] & 0x40;
        const int control = packet[3] >> 4 & 3;
        int payload = 4;
        if (control & 2) {
            const int length = packet[4];
            if (length > 0 && (packet[5] & 0x10) && clock.firstReference < 0) {
                const uchar *pcr = packet + 6;
                const int64_t base = int64_t(pcr[0]) << 25 | int64_t(pcr[1]) << 17 | int64_t(pcr[2]) << 9
                    | int64_t(pcr[3]) << 1 | pcr[4] >> 7;
                clock.firstReference = double(base * 300 + ((pcr[4] & 1) << 8 | pcr[5])) / 27e6;
            }
            payload += 1 + length;
        }
        const uchar *pes = packet + payload;
        if (!(control & 1) || !unitStart || payload + 19 > kPacket || pes[0] != 0 || pes[1] != 0 || pes[2] != 1
            || pes[3] < 0xc0 || pes[3] > 0xef || clock.firstStamps.contains(pid))
            continue;
        const int flags = pes[7] >> 6;
        if (flags & 2)
            clock.firstStamps[pid] = stampAt(pes + (flags == 3 ? 14 : 9));
    }
    return clock;
}

// The earliest presentation time of each stream ("audio", "video") as GStreamer's demuxer gives
// it, in seconds. Each sink logs the times of every buffer it takes, from its own streaming thread
// as the buffer arrives; fakesink's "last-message" notices are no record of every buffer (the
// first ones go missing now and then).
QMap<QString, double> gstreamerStarts(const QString &path)
{
    QProcess gst;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("GST_DEBUG", "basesink:5");
    environment.insert("GST_DEBUG_NO_COLOR", "1");
    gst.setProcessEnvironment(environment);
    gst.setProcessChannelMode(QProcess::MergedChannels);
    gst.start("gst-launch-1.0",
        { "filesrc", "location=" + path, "!", "tsdemux", "name=d", "d.", "!", "queue", "!", "fakesink", "name=video",
            "sync=false", "d.", "!", "queue", "!", "fakesink", "name=audio", "sync=false" });
    if (!gst.waitForFinished(60000))
        gst.kill();
    static const QRegularExpression chain(
        QStringLiteral(R"(chain_unlocked:<(video|audio)> got times start: (\d+):(\d+):(\d+\.\d+),)"));
    QMap<QString, double> starts;
    for (const QString &line : QString::fromUtf8(gst.readAll()).split('\n')) {
        const QRegularExpressionMatch match = chain.match(line);
        if (!match.hasMatch())
            continue;
        const double time
            = match.captured(2).toInt() * 3600 + match.captured(3).toInt() * 60 + match.captured(4).toDouble();
        const QString stream = match.captured(1);
        starts[stream] = starts.contains(stream) ? std::min(starts[stream], time) : time;
    }
    return starts;
}

} // namespace

// A transport stream's clock reference comes before every stream's first stamp, with a margin, as
// FFmpeg's own tool writes it: a reader has the clock before the first packet it must time, and
// FFmpeg and GStreamer place sound and picture alike.
void tst_EngineRecorder::transportStreamClockLeadsItsStreams()
{
    Clip clip;
    clip.format = "ts";
    const QString path = m_dir.filePath("clock.ts");
    Session session(clip);
    QVERIFY(session.open(path));
    session.run(2000000);
    QVERIFY(session.finish());

    const TransportClock clock = readTransportClock(testsupport::readFile(path));
    QCOMPARE(clock.firstStamps.size(), 2);
    QStringList stamps;
    for (auto it = clock.firstStamps.begin(); it != clock.firstStamps.end(); ++it)
        stamps << QStringLiteral("PID %1 at %2 s").arg(it.key()).arg(it.value(), 0, 'f', 3);
    const QString read = QStringLiteral("first clock reference %1 s, first stamps: %2")
                             .arg(clock.firstReference, 0, 'f', 3)
                             .arg(stamps.join(QLatin1String(", ")));
    QVERIFY2(clock.firstReference >= 0, qPrintable(read));
    for (double stamp : clock.firstStamps)
        QVERIFY2(stamp - clock.firstReference >= 0.1, qPrintable(read));

    if (!testsupport::toolExists("gst-launch-1.0"))
        return;
    const Inspection file = inspect(path);
    const double ffmpegLead = streamOf(file.probed, "video").value("start_time").toString().toDouble()
        - streamOf(file.probed, "audio").value("start_time").toString().toDouble();
    const QMap<QString, double> starts = gstreamerStarts(path);
    QVERIFY2(starts.contains("video") && starts.contains("audio"), qPrintable(QStringList(starts.keys()).join(' ')));
    const double gstreamerLead = starts["video"] - starts["audio"];
    // Both readers put the picture the same time after the sound, to within a millisecond or two.
    QVERIFY2(std::abs(ffmpegLead - gstreamerLead) <= 0.002,
        qPrintable(
            QStringLiteral("picture after sound: FFmpeg %1 s, GStreamer %2 s").arg(ffmpegLead).arg(gstreamerLead)));
}

QTEST_GUILESS_MAIN(tst_EngineRecorder)
#include "tst_EngineRecorder.moc"
