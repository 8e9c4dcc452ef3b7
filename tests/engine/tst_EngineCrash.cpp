// A recording killed with SIGKILL midway leaves a file that opens and plays up to near the kill;
// one killed as its stop begins keeps what was recorded, even when that is less than a fragment.
// What a killed recording left is made whole afterwards, in every container the format pages
// offer, so that every reader finds its length; a file without media is told apart from one with,
// the header alone that a kill right after the file was made leaves too, in every container. What
// waited for a disk that did not take it is kept on the local disk and written into the file
// afterwards.
#include "EngineTestSupport.h"
#include "common/LeftRecording.h"
#include "common/SmallDisk.h"

#include "engine/nxc_player.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtEndian>

#include <map>
#include <memory>

using namespace enginetest;

namespace {
// The container as the format pages name it, the file's suffix, and the codecs (catalogue ids, -1
// for none) of the page's usual preset.
struct LeftRecording {
    const char *format, *suffix, *video, *audio;
};
const LeftRecording kLeftRecordings[] = {
    { "mp4", "mp4", "0x1C", "0x15002" },
    { "mkv", "mkv", "0x1C", "0x15002" },
    { "webm", "webm", "0xA9", "0x1503C" },
    { "mov", "mov", "0x1C", "0x15002" },
    { "avi", "avi", "0x1C", "0x15001" },
    { "flv", "flv", "0x1C", "0x15002" },
    { "ts", "ts", "0x1C", "0x15002" },
    { "asf", "wmv", "0x13", "0x15026" },
    { "gif", "gif", "0x62", "-1" },
    { "mp3", "mp3", "-1", "0x15001" },
    { "aac", "aac", "-1", "0x15002" },
    { "ipod", "m4a", "-1", "0x15002" },
    { "wav", "wav", "-1", "0x10000" },
    { "flac", "flac", "-1", "0x1500C" },
    { "ogg", "ogg", "-1", "0x15005" },
    { "asf", "wma", "-1", "0x15026" },
};
// The stream header of an AVI's sound (its "strh" of type "auds"), as a reader that believes it
// finds it: with a sample size of 0 each chunk is one frame of the codec's and the length counts
// chunks; with another, the length counts blocks of that many bytes.
struct AviSoundHeader {
    bool found = false;
    quint32 length = 0;
    quint32 sampleSize = 0;
};

AviSoundHeader aviSoundHeader(const QString &path)
{
    // The fields after the stream's type: handler, flags, priority and language, initial frames,
    // scale, rate, start, then the length; quality and buffer size, then the sample size.
    constexpr int kLengthAt = 32;
    constexpr int kSampleSizeAt = 44;
    QFile file(path);
    const QByteArray head = file.open(QIODevice::ReadOnly) ? file.read(64 * 1024) : QByteArray();
    for (int at = head.indexOf("strh"); at >= 0 && at + 8 + kSampleSizeAt + 4 <= head.size();
         at = head.indexOf("strh", at + 4)) {
        const char *header = head.constData() + at + 8;
        if (QByteArray(header, 4) == "auds")
            return { true, qFromLittleEndian<quint32>(header + kLengthAt),
                qFromLittleEndian<quint32>(header + kSampleSizeAt) };
    }
    return {};
}

// Each row waits for its own child to record three seconds. The children of the next rows start
// this many rows ahead, so that they record while the rows before them check their files.
constexpr int kRecordingsAhead = 4;
} // namespace

class tst_EngineCrash : public QObject {
    Q_OBJECT

private slots:
    void killedRecordingStaysPlayable_data();
    void killedRecordingStaysPlayable();
    void killedAsTheStopBeginsKeepsTheMedia_data();
    void killedAsTheStopBeginsKeepsTheMedia();
    void killedRecordingIsMadeWhole_data();
    void killedRecordingIsMadeWhole();
    void leftFileWithoutMediaIsToldApart_data();
    void leftFileWithoutMediaIsToldApart();
    void headerLeftByAKillHoldsNoMedia_data();
    void headerLeftByAKillHoldsNoMedia();
    void keptWritesMakeTheFileWholeAfterAKill_data();
    void keptWritesMakeTheFileWholeAfterAKill();
    void refusedJournalKeepsWhatWaitsInMemory();
    void lastPictureCutShortIsLeftOut_data();
    void lastPictureCutShortIsLeftOut();
    void cutShortFileWaitingForRoomReadsWhole_data();
    void cutShortFileWaitingForRoomReadsWhole();

private:
    // The recording child of kLeftRecordings[row], started now unless it was already.
    QProcess *leftRecordingChild(int row);

    QTemporaryDir m_dir;
    // The header each container's recording starts with, by format and suffix: made once.
    QHash<QString, QByteArray> m_headers;
    std::map<int, std::unique_ptr<QProcess>> m_leftRecordings;
};

QProcess *tst_EngineCrash::leftRecordingChild(int row)
{
    std::unique_ptr<QProcess> &child = m_leftRecordings[row];
    if (!child) {
        const LeftRecording &left = kLeftRecordings[row];
        child = std::make_unique<QProcess>();
        child->start(testsupport::testBinary("recorder_child"),
            { m_dir.filePath(QString("left.") + left.suffix), left.format, left.video, left.audio, "320", "240",
                "30" });
    }
    return child.get();
}

void tst_EngineCrash::killedRecordingStaysPlayable_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("screen");
    QTest::newRow("mp4") << "mp4"
                         << "moving";
    QTest::newRow("mkv") << "matroska"
                         << "moving";
    // Repeats written as copies of the last frame, the encoder's frames renumbered after them.
    QTest::newRow("mp4, still screen") << "mp4"
                                       << "still";
    QTest::newRow("mkv, still screen") << "matroska"
                                       << "still";
}

void tst_EngineCrash::killedRecordingStaysPlayable()
{
    QFETCH(QString, format);
    QFETCH(QString, screen);
    const QString path = m_dir.filePath("killed-" + screen + "." + format);
    QProcess child;
    child.start(
        testsupport::testBinary("recorder_child"), { path, format, "0x1C", "0x15002", "320", "240", "30", screen });
    QVERIFY(child.waitForStarted());
    // The child reports its recorded time every tenth of a second; kill it past three seconds.
    int64_t recorded = 0;
    while (recorded < 3000000) {
        QVERIFY2(
            child.canReadLine() || child.waitForReadyRead(10000 * slowness()), "the recording child stopped reporting");
        while (child.canReadLine()) {
            const QByteArray line = child.readLine().trimmed();
            if (line.startsWith("recorded "))
                recorded = line.mid(9).toLongLong();
        }
    }
    child.kill();
    QVERIFY(child.waitForFinished());
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);

    const Inspection file = inspect(path);
    QVERIFY2(!file.probed.isEmpty(), "ffprobe does not open the killed recording");
    QCOMPARE(streamOf(file.probed, "video").value("codec_name").toString(), QString("h264"));
    QCOMPARE(streamOf(file.probed, "audio").value("codec_name").toString(), QString("aac"));
    // Up to about a second may be lost: the last fragment or cluster in progress.
    QVERIFY2(file.played >= recorded / 1e6 - 1.5, qPrintable(QString("%1 of %2").arg(file.played).arg(recorded)));
    QCOMPARE(file.decodeErrors, QByteArray());
}

void tst_EngineCrash::killedAsTheStopBeginsKeepsTheMedia_data()
{
    QTest::addColumn<QString>("format");
    QTest::newRow("mp4") << "mp4";
    QTest::newRow("mkv") << "matroska";
}

void tst_EngineCrash::killedAsTheStopBeginsKeepsTheMedia()
{
    QFETCH(QString, format);
    const QString path = m_dir.filePath("stopped-" + format + "." + format);
    // Shorter than one fragment or cluster: before the stop, all of it is in the muxer's memory.
    QProcess child;
    child.start(testsupport::testBinary("recorder_child"),
        { path, format, "0x1C", "0x15002", "320", "240", "0.8", "hold-at-stop" });
    QVERIFY(child.waitForStarted());
    bool stopping = false;
    while (!stopping) {
        QVERIFY2(child.canReadLine() || child.waitForReadyRead(20000 * slowness()),
            "the recording child never reached its stop");
        while (child.canReadLine())
            stopping = stopping || child.readLine().trimmed() == "stopping";
    }
    child.kill();
    QVERIFY(child.waitForFinished());

    const Inspection file = inspect(path);
    QVERIFY2(!file.probed.isEmpty(), "ffprobe does not open the recording killed at its stop");
    QCOMPARE(streamOf(file.probed, "video").value("codec_name").toString(), QString("h264"));
    // The frames encoded by the stop are in the file: most of the 0.8 seconds.
    QVERIFY2(file.played >= 0.4, qPrintable(QString("%1 s in the file").arg(file.played)));
}

void tst_EngineCrash::killedRecordingIsMadeWhole_data()
{
    QTest::addColumn<int>("row"); // in kLeftRecordings
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("video");
    QTest::addColumn<QString>("audio");
    for (int row = 0; row < int(std::size(kLeftRecordings)); ++row) {
        const LeftRecording &left = kLeftRecordings[row];
        QTest::newRow(left.suffix) << row << left.format << left.suffix << left.video << left.audio;
    }
    // (The player's seek into this MPEG-TS file, a plain stream copy of what the muxer wrote, shows
    // the next key frame's picture rather than the one at the time asked: only its position is
    // checked there.)
}

// Killed past three seconds (an Ogg file holds its first page of sound by then, and GStreamer
// gives a length for MPEG-TS files of two seconds and more only): the file is rewritten in its
// container, every packet kept, and its length as ffprobe, GStreamer and (for sound) mutagen read
// it is the length its packets span, which the engine reports.
void tst_EngineCrash::killedRecordingIsMadeWhole()
{
    QFETCH(int, row);
    QFETCH(QString, format);
    QFETCH(QString, suffix);
    QFETCH(QString, video);
    QFETCH(QString, audio);
    const QString path = m_dir.filePath("left." + suffix);
    for (int ahead = row + 1; ahead <= row + kRecordingsAhead && ahead < int(std::size(kLeftRecordings)); ++ahead)
        leftRecordingChild(ahead);
    QProcess &child = *leftRecordingChild(row);
    QVERIFY(child.waitForStarted());
    int64_t recorded = 0;
    while (recorded < 3000000) {
        QVERIFY2(
            child.canReadLine() || child.waitForReadyRead(10000 * slowness()), "the recording child stopped reporting");
        while (child.canReadLine()) {
            const QByteArray line = child.readLine().trimmed();
            if (line.startsWith("recorded "))
                recorded = line.mid(9).toLongLong();
        }
    }
    child.kill();
    QVERIFY(child.waitForFinished());
    const double before = inspect(path).played;

    int64_t duration = 0;
    QCOMPARE(nxc_recorder_recover_file(path.toUtf8().constData(), format.toUtf8().constData(), &duration),
        NXC_LEFT_MADE_WHOLE);
    const double seconds = duration / 1e6;
    QVERIFY2(seconds > 0.5 && seconds <= recorded / 1e6 + 0.5,
        qPrintable(QString("%1 s of %2 s recorded").arg(seconds).arg(recorded / 1e6)));
    const Inspection file = inspect(path);
    QCOMPARE(file.decodeErrors, QByteArray());
    // Nothing the killed file held is lost in the copy.
    QVERIFY2(file.played >= before - 0.1, qPrintable(QString("%1 s after, %2 s before").arg(file.played).arg(before)));
    const testsupport::MediaLengths lengths = testsupport::mediaLengths(path);
    const QString read = QString("engine %1, ffprobe %2, discoverer %3, mutagen %4")
                             .arg(seconds)
                             .arg(lengths.ffprobe)
                             .arg(lengths.discoverer)
                             .arg(lengths.mutagen);
    QVERIFY2(qAbs(lengths.ffprobe - seconds) <= 0.5, qPrintable(read));
    if (testsupport::toolExists("gst-discoverer-1.0"))
        QVERIFY2(qAbs(lengths.discoverer - seconds) <= 0.5, qPrintable(read));
    if (video == "-1")
        QVERIFY2(qAbs(lengths.mutagen - seconds) <= 0.5, qPrintable(read));
    // MediaInfo takes the sound's length from its stream's header: it is what the packets hold. (A
    // raw ADTS stream has no header, and MediaInfo gives it no length.)
    const QByteArray soundLength = audio == "-1" || !testsupport::toolExists("mediainfo")
        ? QByteArray()
        : testsupport::runTool("mediainfo", { "--Inform=Audio;%Duration%", path }).trimmed();
    if (!soundLength.isEmpty() && suffix != "aac") {
        const double sound = soundLength.toDouble() / 1000;
        QVERIFY2(qAbs(sound - seconds) <= 0.5, qPrintable(QString("MediaInfo's sound lasts %1 s").arg(sound)));
    }
    // An AVI's sound header says what a stopped recording's does: a frame per chunk, and as many.
    if (suffix == "avi") {
        const AviSoundHeader sound = aviSoundHeader(path);
        QVERIFY(sound.found);
        QCOMPARE(sound.sampleSize, 0u);
        const QByteArray packets = testsupport::runTool("ffprobe",
            { "-v", "error", "-select_streams", "a", "-count_packets", "-show_entries", "stream=nb_read_packets", "-of",
                "csv=p=0", path });
        QCOMPARE(sound.length, packets.trimmed().toUInt());
    }
    QCOMPARE(QDir(m_dir.path()).entryList({ ".left." + suffix + "*" }, QDir::Files | QDir::Hidden), QStringList());

    // The library's player finds the same length and seeks into the middle of it.
    std::unique_ptr<nxc_player, void (*)(nxc_player *)> player(nxc_player_create(-1), nxc_player_release);
    QVERIFY(nxc_player_open_path(player.get(), path.toUtf8().constData(), 0, 0, 0, 0));
    QVERIFY2(qAbs(nxc_player_get_length(player.get()) / 1e6 - seconds) <= 0.5,
        qPrintable(QString("the player reads %1 s").arg(nxc_player_get_length(player.get()) / 1e6)));
    const uint64_t middle = uint64_t(duration / 2);
    QVERIFY(nxc_player_seek(player.get(), middle));
    QCOMPARE(nxc_player_get_position(player.get()), middle);
    if (video != "-1") {
        QVERIFY(nxc_player_show_current_frame(player.get()));
        if (format == "ts")
            return;
        const double shown = int64_t(nxc_player_get_frame_time(player.get())) / 1e6;
        QVERIFY2(qAbs(shown - middle / 1e6) <= 0.25,
            qPrintable(QString("%1 s shown for %2 s").arg(shown).arg(middle / 1e6)));
    }
}

void tst_EngineCrash::leftFileWithoutMediaIsToldApart_data()
{
    QTest::addColumn<QByteArray>("bytes"); // the file's bytes, or "header" for a WAV header alone
    QTest::addColumn<int>("outcome");
    QTest::newRow("empty") << QByteArray() << NXC_LEFT_NO_MEDIA;
    QTest::newRow("header alone") << QByteArray("header") << NXC_LEFT_NO_MEDIA;
    // Cut off within its header, or not media at all: nothing tells whether media would follow.
    QTest::newRow("not media") << QByteArray(4096, 'x') << NXC_LEFT_UNREADABLE;
}

// A file that holds no media packet is told as such, whatever its header says; one that does not
// open as media is told apart from it, and stays as it is.
void tst_EngineCrash::leftFileWithoutMediaIsToldApart()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, outcome);
    const QString path = m_dir.filePath(QString("nothing-%1.wav").arg(QTest::currentDataTag()));
    if (bytes == "header") {
        int code = -1;
        testsupport::runTool("ffmpeg",
            { "-nostdin", "-v", "error", "-f", "lavfi", "-i", "anullsrc", "-frames:a", "0", "-y", path }, &code);
        QCOMPARE(code, 0);
        bytes = testsupport::readFile(path);
        QVERIFY(!bytes.isEmpty());
    } else {
        QVERIFY(testsupport::writeFile(path, bytes));
    }
    int64_t duration = -1;
    QCOMPARE(nxc_recorder_recover_file(path.toUtf8().constData(), "wav", &duration), outcome);
    QCOMPARE(duration, int64_t(0));
    QCOMPARE(testsupport::readFile(path), bytes);
}

void tst_EngineCrash::headerLeftByAKillHoldsNoMedia_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<int>("video");
    QTest::addColumn<int>("audio");
    QTest::addColumn<QString>("change"); // what is done to the header before it is read
    QTest::addColumn<int>("outcome");
    const struct {
        const char *format, *suffix;
        int video, audio;
    } rows[] = {
        { "mp4", "mp4", 0x1C, 0x15002 },
        { "mkv", "mkv", 0x1C, 0x15002 },
        { "webm", "webm", 0xA9, 0x1503C },
        { "mov", "mov", 0x1C, 0x15002 },
        { "avi", "avi", 0x1C, 0x15001 },
        { "flv", "flv", 0x1C, 0x15002 },
        { "ts", "ts", 0x1C, 0x15002 },
        { "asf", "wmv", 0x13, 0x15026 },
        { "gif", "gif", 0x62, -1 },
        { "mp3", "mp3", -1, 0x15001 },
        { "aac", "aac", -1, 0x15002 },
        { "ipod", "m4a", -1, 0x15002 },
        { "wav", "wav", -1, 0x10000 },
        { "flac", "flac", -1, 0x1500C },
        { "ogg", "ogg", -1, 0x15005 },
        { "asf", "wma", -1, 0x15026 },
    };
    for (const auto &row : rows)
        QTest::newRow(row.suffix) << row.format << row.suffix << row.video << row.audio << QString()
                                  << NXC_LEFT_NO_MEDIA;
    // The containers whose header FFmpeg does not open: a header cut short, or one byte after it,
    // and nothing tells that no media was in the making.
    for (const auto &row : rows) {
        if (qstrcmp(row.suffix, "webm") != 0 && qstrcmp(row.suffix, "ogg") != 0 && qstrcmp(row.suffix, "mp3") != 0)
            continue;
        for (const char *change : { "one byte short", "one byte more" })
            QTest::addRow("%s, %s", row.suffix, change)
                << row.format << row.suffix << row.video << row.audio << change << NXC_LEFT_UNREADABLE;
    }
}

// A recording killed right after its file was made (at a start, or in the next part a moment after
// a cut) leaves its container's header alone: whatever the container, that is told as a file
// without media, which the caller may remove. Nothing is changed in it, and no reader finds a packet
// in it. Where the header is all the engine has to go by, a file that is not that header to the
// byte stays: it may hold media.
void tst_EngineCrash::headerLeftByAKillHoldsNoMedia()
{
    QFETCH(QString, format);
    QFETCH(QString, suffix);
    QFETCH(int, video);
    QFETCH(int, audio);
    QFETCH(QString, change);
    QFETCH(int, outcome);
    const QString path = m_dir.filePath("header." + suffix);
    if (!m_headers.contains(suffix)) {
        QVERIFY(testsupport::writeHeaderLeftByAKill(path, format, video, audio));
        m_headers.insert(suffix, testsupport::readFile(path));
    }
    QByteArray bytes = m_headers.value(suffix);
    if (change == "one byte short")
        bytes.chop(1);
    else if (change == "one byte more")
        bytes.append('\0');
    QVERIFY(testsupport::writeFile(path, bytes));
    int code = -1;
    const QByteArray packets = testsupport::runTool(
        "ffprobe", { "-v", "error", "-show_entries", "packet=stream_index", "-of", "csv", path }, &code);
    QVERIFY2(packets.trimmed().isEmpty(), packets.constData());

    int64_t duration = -1;
    QCOMPARE(nxc_recorder_recover_file(path.toUtf8().constData(), format.toUtf8().constData(), &duration), outcome);
    QCOMPARE(duration, int64_t(0));
    QCOMPARE(testsupport::readFile(path), bytes);
}

QTEST_GUILESS_MAIN(tst_EngineCrash)
void tst_EngineCrash::keptWritesMakeTheFileWholeAfterAKill_data()
{
    QTest::addColumn<QString>("format");
    // "recording": killed while it records; "stop": killed after the stop, once what waited was
    // kept on the local disk, as the program's exit leaves it.
    QTest::addColumn<QString>("end");
    // The disk takes the writes for a while in the middle, then stops again: the file holds a part
    // and the journal the rest, from a chunk that part may hold already.
    QTest::addColumn<bool>("tookSome");
    // What the kill may take from the end, in seconds: a fragment in progress and what waited in
    // memory while recording; nothing (but a last frame on its way) after the stop.
    QTest::addColumn<double>("lostAtMost");
    QTest::newRow("mp4, killed while recording") << "mp4"
                                                 << "recording" << false << 3.0;
    QTest::newRow("mp4, killed while recording, the disk took a part") << "mp4"
                                                                       << "recording" << true << 3.0;
    QTest::newRow("mkv, killed while recording, the disk took a part") << "matroska"
                                                                       << "recording" << true << 3.0;
    QTest::newRow("mp4, killed after the stop") << "mp4"
                                                << "stop" << false << 0.3;
    QTest::newRow("mkv, killed after the stop, the disk took a part") << "matroska"
                                                                      << "stop" << true << 0.3;
}

// The recording's disk takes nothing once the recording has begun (its writes are held, as a share
// that stops answering holds them), and the process is killed. What waited is in the journal: it
// goes into the file, which is then made whole and decodes without an error, short of no more than
// the kill may take; the journal says how long the recording was.
void tst_EngineCrash::keptWritesMakeTheFileWholeAfterAKill()
{
    QFETCH(QString, format);
    QFETCH(QString, end);
    QFETCH(bool, tookSome);
    QFETCH(double, lostAtMost);
    QTemporaryDir data;
    const QString journals = data.filePath("PendingWrites");
    const QString hold = data.filePath("hold");
    const QString path = m_dir.filePath(QString("kept-%1-%2-%3.%1").arg(format, end).arg(tookSome));
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("VIDORRA_HOLD_WRITES", hold);
    environment.insert("VIDORRA_ENGINE_DATA_DIR", data.path());
    child.setProcessEnvironment(environment);
    const bool atStop = end == "stop";
    child.start(testsupport::testBinary("recorder_child"),
        { path, format, "0x1C", "0x15002", "320", "240", atStop ? "4" : "60", atStop ? "keep-at-stop" : "" });
    QVERIFY(child.waitForStarted());
    int64_t recorded = 0;
    bool kept = false;
    QList<QByteArray> pending; // what waited, and what of it was on the local disk, last
    while (atStop ? !kept : recorded < 5000000) {
        QVERIFY2(child.canReadLine() || child.waitForReadyRead(20000 * slowness()), "the recording child stopped");
        while (child.canReadLine()) {
            const QByteArray line = child.readLine().trimmed();
            if (line.startsWith("recorded "))
                recorded = line.mid(9).toLongLong();
            if (line.startsWith("pending "))
                pending = line.split(' ');
            kept = kept || line == "kept 1";
            QVERIFY2(line != "kept 0", "what waited in memory was not all kept at the stop");
        }
        // The disk takes the writes until the recording has begun (the file is made), then none
        // but from the first second and a half to the second and a half.
        if (recorded > 0 && recorded < 1500000 && !QFile::exists(hold))
            QVERIFY(QFile(hold).open(QIODevice::WriteOnly));
        if (tookSome && recorded >= 1500000 && recorded < 2500000)
            QFile::remove(hold);
        if (tookSome && recorded >= 2500000 && !QFile::exists(hold))
            QVERIFY(QFile(hold).open(QIODevice::WriteOnly));
    }
    child.kill();
    QVERIFY(child.waitForFinished());
    QCOMPARE(QDir(journals).entryList(QDir::Files).size(), 1);
    // Held for seconds, what waits is mostly on the local disk: memory holds the last second.
    if (!atStop && !tookSome) {
        QCOMPARE(pending.size(), 3);
        QVERIFY2(pending.at(2).toLongLong() * 2 > pending.at(1).toLongLong(), pending.join(' ').constData());
    }

    // The next start's steps, in another process than the one that wrote the journal.
    nxc_engine_set_data_dir(data.path().toUtf8().constData());
    int64_t noted = 0;
    QCOMPARE(nxc_recorder_replay_kept_writes(path.toUtf8().constData(), &noted), 1);
    QCOMPARE(QDir(journals).entryList(QDir::Files), QStringList());
    // Noted every half second, from what the muxer was handed, which the encoders may lag behind.
    QVERIFY2(noted > recorded - 1500000 && noted <= recorded + 500000,
        qPrintable(QString("noted %1 of %2 us recorded").arg(noted).arg(recorded)));
    int64_t duration = 0;
    QCOMPARE(nxc_recorder_recover_file(path.toUtf8().constData(), format.toUtf8().constData(), &duration),
        NXC_LEFT_MADE_WHOLE);
    const Inspection file = inspect(path);
    QCOMPARE(file.decodeErrors, QByteArray());
    QVERIFY2(file.played >= recorded / 1e6 - lostAtMost && std::abs(file.played - duration / 1e6) < 0.1,
        qPrintable(QString("%1 s in the file (%2 s made whole) of %3 s recorded")
                       .arg(file.played)
                       .arg(duration / 1e6)
                       .arg(recorded / 1e6)));
    nxc_engine_set_data_dir("");
}

// The local disk refuses the journal (the data folder is a file): what waits for the held disk
// stays in memory, as it did before journals, and the file gets all of it once the disk answers.
void tst_EngineCrash::refusedJournalKeepsWhatWaitsInMemory()
{
    QTemporaryDir data;
    const QString notAFolder = data.filePath("file");
    QVERIFY(QFile(notAFolder).open(QIODevice::WriteOnly));
    const QString hold = data.filePath("hold");
    const QString path = m_dir.filePath("refused-journal.mp4");
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("VIDORRA_HOLD_WRITES", hold);
    environment.insert("VIDORRA_ENGINE_DATA_DIR", notAFolder);
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(testsupport::testBinary("recorder_child"), { path, "mp4", "0x1C", "0x15002", "320", "240", "3" });
    QVERIFY(child.waitForStarted());
    int64_t recorded = 0;
    QByteArray said;
    while (child.state() != QProcess::NotRunning || child.canReadLine()) {
        if (!child.canReadLine() && !child.waitForReadyRead(20000 * slowness()))
            break;
        while (child.canReadLine()) {
            const QByteArray line = child.readLine();
            said += line;
            if (line.startsWith("recorded "))
                recorded = line.mid(9).trimmed().toLongLong();
        }
        // Held from the recording's first moments to its second and a half.
        if (recorded > 0 && recorded < 1500000 && !QFile::exists(hold))
            QVERIFY(QFile(hold).open(QIODevice::WriteOnly));
        if (recorded >= 1500000)
            QFile::remove(hold);
    }
    QVERIFY(child.state() == QProcess::NotRunning || child.waitForFinished(30000 * slowness()));
    QCOMPARE(child.exitCode(), 0);
    QVERIFY2(said.contains("stays in memory"), said.constData());
    const Inspection file = inspect(path);
    QCOMPARE(file.decodeErrors, QByteArray());
    QVERIFY2(
        file.played >= recorded / 1e6 - 0.3, qPrintable(QString("%1 s of %2").arg(file.played).arg(recorded / 1e6)));
}

namespace {

// Cuts the file at path in the middle of the last packet of its streams of the given type ("v",
// "a"), where ffprobe finds it, as a kill while its disk took that packet leaves it.
bool cutInsideLastPacket(const QString &path, const QString &streams)
{
    QProcess probe;
    probe.start("ffprobe",
        { "-v", "error", "-select_streams", streams, "-show_entries", "packet=pos,size", "-of", "compact=p=0", path });
    if (!probe.waitForFinished(60000))
        return false;
    qint64 lastAt = 0, lastSize = 0;
    for (const QByteArray &packet : probe.readAllStandardOutput().trimmed().split('\n')) {
        qint64 at = 0, size = 0;
        for (const QByteArray &field : packet.split('|')) {
            if (field.startsWith("pos="))
                at = field.mid(4).toLongLong();
            else if (field.startsWith("size="))
                size = field.mid(5).toLongLong();
        }
        if (at > lastAt) {
            lastAt = at;
            lastSize = size;
        }
    }
    return lastAt > 0 && lastSize > 3 && QFile(path).resize(lastAt + lastSize / 2);
}

} // namespace

void tst_EngineCrash::lastPictureCutShortIsLeftOut_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QStringList>("muxing"); // ffmpeg's options for a file written as the engine writes it
    QTest::newRow("mp4") << "mp4"
                         << QStringList { "-movflags", "empty_moov+default_base_moof+frag_keyframe", "-frag_duration",
                                "1000000" };
    QTest::newRow("mkv") << "matroska" << QStringList { "-cluster_time_limit", "1000" };
}

// A file whose end cuts its last picture short (a kill while its disk took that picture): the file
// made whole leaves that picture out, and decodes without an error to the picture before it.
void tst_EngineCrash::lastPictureCutShortIsLeftOut()
{
    QFETCH(QString, format);
    QFETCH(QStringList, muxing);
    const QString path = m_dir.filePath("cut-short." + format);
    QProcess make;
    make.start("ffmpeg",
        QStringList { "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=320x240:rate=30", "-f",
            "lavfi", "-i", "sine=frequency=440", "-t", "3", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac" }
            + muxing + QStringList { "-f", format, path });
    QVERIFY(make.waitForFinished(60000) && make.exitCode() == 0);
    QVERIFY(cutInsideLastPacket(path, "v"));

    int64_t duration = 0;
    QCOMPARE(nxc_recorder_recover_file(path.toUtf8().constData(), format.toUtf8().constData(), &duration),
        NXC_LEFT_MADE_WHOLE);
    const Inspection file = inspect(path);
    QCOMPARE(file.decodeErrors, QByteArray());
    QVERIFY2(file.played > 2.5, qPrintable(QString("%1 s in the file").arg(file.played)));
}

void tst_EngineCrash::cutShortFileWaitingForRoomReadsWhole_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QStringList>("muxing");
    QTest::addColumn<QString>("streams");
    const QStringList fragments { "-movflags", "empty_moov+default_base_moof+frag_keyframe", "-frag_duration",
        "1000000" };
    const QStringList clusters { "-cluster_time_limit", "1000" };
    QTest::newRow("mp4, last picture cut") << "mp4" << fragments << "v";
    QTest::newRow("mp4, last sound cut") << "mp4" << fragments << "a";
    QTest::newRow("mkv, last picture cut") << "matroska" << clusters << "v";
    QTest::newRow("mkv, last sound cut") << "matroska" << clusters << "a";
}

// A file whose end cuts a packet short, on a disk without room to rewrite it: it stays as it is but
// for its headers, which leave the cut packet out, and decodes without an error to the last whole
// one, the length readers find.
void tst_EngineCrash::cutShortFileWaitingForRoomReadsWhole()
{
    QFETCH(QString, format);
    QFETCH(QStringList, muxing);
    QFETCH(QString, streams);
    const QString made = m_dir.filePath("waiting-" + streams + "." + format);
    QProcess make;
    make.start("ffmpeg",
        QStringList { "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=320x240:rate=30", "-f",
            "lavfi", "-i", "sine=frequency=440", "-t", "3", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac" }
            + muxing + QStringList { "-f", format, made });
    QVERIFY(make.waitForFinished(60000) && make.exitCode() == 0);
    QVERIFY(cutInsideLastPacket(made, streams));
    QByteArray bytes = testsupport::readFile(made);
    // The segment's size as the engine's muxer leaves it until its stop: unknown.
    const int segment = bytes.indexOf(QByteArray::fromHex("18538067"));
    if (format == "matroska") {
        QVERIFY(segment > 0 && bytes.at(segment + 4) == 0x01);
        bytes.replace(segment + 4, 8, QByteArray::fromHex("01ffffffffffffff"));
    }
    const QString folder = m_dir.filePath("small-" + streams + "-" + format);
    testsupport::SmallDisk disk(folder, 16 << 20, bytes.size() + 8192);
    QVERIFY(disk.mounted());
    const QString path = folder + "/cut-short." + format;
    QVERIFY(testsupport::writeFile(path, bytes));

    int64_t duration = 0;
    QCOMPARE(
        nxc_recorder_recover_file(path.toUtf8().constData(), format.toUtf8().constData(), &duration), NXC_LEFT_NO_ROOM);
    QCOMPARE(QFileInfo(path).size(), qint64(bytes.size()));
    const Inspection file = inspect(path);
    QCOMPARE(file.decodeErrors, QByteArray());
    // Readers find the length of the whole packets, which the engine counted.
    QVERIFY2(file.played > 2.5 && qAbs(file.played - duration / 1e6) < 0.05,
        qPrintable(QString("%1 s in the file, %2 s counted").arg(file.played).arg(duration / 1e6)));
}

#include "tst_EngineCrash.moc"
