// Conversion jobs of the engine on clips made by ffmpeg: a cut by stream copy keeps the source's
// packets and starts at a key frame, a re-encoded cut starts with a key frame at the start, both
// last the run asked for; a trim in every format the format pages offer holds the range asked for
// and nothing else, picture and sound as much in step as in the source; tags and covers reach the
// output; an abort or a failure leaves no file, and a full disk is told as such.
#include "engine/nxc_converter.h"
#include "engine/nxc_record.h"

#include "common/ClockClip.h"
#include "common/TestSupport.h"
#include "engine/nxc_info.h"
#include "engine/nxc_player.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

namespace {

// Fixtures are made by ffmpeg while other tests load the machine.
constexpr int kFixtureTimeoutMs = 300000;

using testsupport::runTool;

QJsonObject probe(const QString &path)
{
    int code = -1;
    const QByteArray out
        = runTool("ffprobe", { "-v", "error", "-show_streams", "-show_format", "-of", "json", path }, &code);
    return code == 0 ? QJsonDocument::fromJson(out).object() : QJsonObject();
}

QStringList codecsOf(const QJsonObject &probed)
{
    QStringList codecs;
    for (const QJsonValue &stream : probed.value("streams").toArray()) {
        const QJsonObject s = stream.toObject();
        if (!s.value("disposition").toObject().value("attached_pic").toInt())
            codecs << s.value("codec_name").toString();
    }
    return codecs;
}

// The flags of the first video packet in file order ("K_" for a key frame).
QString firstVideoPacketFlags(const QString &path)
{
    const QByteArray out = runTool("ffprobe",
        { "-v", "error", "-select_streams", "v:0", "-show_entries", "packet=flags", "-read_intervals", "%+#1", "-of",
            "csv=p=0", path });
    return QString::fromLatin1(out).trimmed().section('\n', 0, 0);
}

// The hash of each video packet, as ffmpeg's framemd5 muxer writes them.
QStringList videoPacketHashes(const QString &path)
{
    const QByteArray out = runTool(
        "ffmpeg", { "-nostdin", "-v", "error", "-i", path, "-map", "0:v:0", "-c", "copy", "-f", "framemd5", "-" });
    QStringList hashes;
    for (const QByteArray &line : out.split('\n')) {
        if (!line.isEmpty() && !line.startsWith('#'))
            hashes << QString::fromLatin1(line.split(',').last().trimmed());
    }
    return hashes;
}

const QStringList &audioOnlyKinds()
{
    static const QStringList kinds { "mp3", "aac", "m4a", "wav", "flac", "ogg", "wma" };
    return kinds;
}

bool runToEnd(nxc_converter *converter, int timeoutMs = 60000)
{
    QElapsedTimer timer;
    timer.start();
    while (!nxc_converter_is_finished(converter) && !nxc_converter_is_aborted(converter)) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QThread::msleep(10);
    }
    return nxc_converter_is_finished(converter) == 1;
}

} // namespace

class tst_EngineConverter : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cutsAClip_data();
    void cutsAClip();
    void copiedPacketsAreTheSources();
    void trimHoldsTheRangeInEveryFormat_data();
    void trimHoldsTheRangeInEveryFormat();
    void trimOfAnOddWavIsWellFormed_data();
    void trimOfAnOddWavIsWellFormed();
    void writesTagsAndCover();
    void abortLeavesNoFile();
    void refusesWhatCannotBeWritten();
    void neverWritesOverAFile();

private:
    QString file(const QString &name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
    // What each clock clip shows when, read once for all the rows that trim it.
    QHash<QString, clockclip::Timeline> m_clipTimelines;
};

void tst_EngineConverter::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(testsupport::toolExists("ffmpeg") && testsupport::toolExists("ffprobe"));
    const QStringList common { "-v", "error", "-nostdin", "-y", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=30",
        "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000", "-t", "10" };
    int code = -1;
    // Key frames every 2 s, as a recording's.
    runTool("ffmpeg",
        common
            + QStringList { "-c:v", "libx264", "-preset", "ultrafast", "-g", "60", "-keyint_min", "60", "-sc_threshold",
                "0", "-c:a", "aac", file("clip.mp4") },
        &code, kFixtureTimeoutMs);
    QCOMPARE(code, 0);
    runTool("ffmpeg",
        common
            + QStringList { "-c:v", "libvpx", "-deadline", "realtime", "-cpu-used", "8", "-g", "60", "-c:a",
                "libvorbis", file("clip.webm") },
        &code, kFixtureTimeoutMs);
    QCOMPARE(code, 0);
    runTool("ffmpeg",
        { "-v", "error", "-nostdin", "-y", "-f", "lavfi", "-i", "color=c=red:size=64x48", "-frames:v", "1",
            file("cover.png") },
        &code, kFixtureTimeoutMs);
    QCOMPARE(code, 0);
    // Sound alone in an AVI: its header gives MP3 the frame's length as its block alignment.
    runTool("ffmpeg",
        { "-v", "error", "-nostdin", "-y", "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100", "-t", "10",
            "-c:a", "libmp3lame", file("sound.avi") },
        &code, kFixtureTimeoutMs);
    QCOMPARE(code, 0);
}

void tst_EngineConverter::cutsAClip_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QStringList>("codecs"); // what ffprobe must find in the output
    QTest::addColumn<QString>("formatName"); // ffprobe's container name, a prefix
    QTest::addColumn<qint64>("start");
    QTest::addColumn<qint64>("length");
    QTest::addColumn<double>("expected"); // seconds

    QTest::newRow("mp4 copy") << "clip.mp4"
                              << "mp4"
                              << "copy.mp4" << QStringList { "h264", "aac" } << "mov,mp4" << qint64(3500000)
                              << qint64(5000000) << 5.0;
    // Matroska keeps no edit list: the cut is encoded again, from the picture shown at the start.
    QTest::newRow("mkv is matroska") << "clip.mp4"
                                     << "mkv"
                                     << "copy.mkv" << QStringList { "h264", "aac" } << "matroska" << qint64(2000000)
                                     << qint64(3000000) << 3.0;
    QTest::newRow("to the end") << "clip.mp4"
                                << "mp4"
                                << "tail.mp4" << QStringList { "h264", "aac" } << "mov,mp4" << qint64(6000000)
                                << qint64(0) << 4.0;
    QTest::newRow("webm re-encoded as mp4")
        << "clip.webm"
        << "mp4"
        << "encoded.mp4" << QStringList { "h264", "aac" } << "mov,mp4" << qint64(2500000) << qint64(4000000) << 4.0;
    QTest::newRow("sound only, mp3") << "clip.mp4"
                                     << "mp3"
                                     << "sound.mp3" << QStringList { "mp3" } << "mp3" << qint64(1000000)
                                     << qint64(2000000) << 2.0;
    // A stream copy: its stream header counts MP3 frames, as the source's does.
    QTest::newRow("sound only, AVI copy")
        << "sound.avi"
        << "avi"
        << "sound-copy.avi" << QStringList { "mp3" } << "avi" << qint64(1000000) << qint64(2000000) << 2.0;
}

void tst_EngineConverter::cutsAClip()
{
    QFETCH(QString, source);
    QFETCH(QString, format);
    QFETCH(QString, output);
    QFETCH(QStringList, codecs);
    QFETCH(QString, formatName);
    QFETCH(qint64, start);
    QFETCH(qint64, length);
    QFETCH(double, expected);

    nxc_converter *converter = nxc_converter_create(-1);
    QCOMPARE(nxc_converter_open(converter, file(source).toUtf8(), file(output).toUtf8(), format.toUtf8(), nullptr), 1);
    QCOMPARE(nxc_converter_add_input(converter, start, length), 1);
    QCOMPARE(nxc_converter_start(converter), 1);
    QVERIFY(runToEnd(converter));
    QCOMPARE(nxc_converter_get_time(converter), nxc_converter_get_total_time(converter));
    QVERIFY(qAbs(double(nxc_converter_get_total_time(converter)) - expected * 1e6) < 50000);
    nxc_converter_release(converter);

    QVERIFY(!QFile::exists(file(output) + ".part"));
    const QJsonObject probed = probe(file(output));
    QCOMPARE(codecsOf(probed), codecs);
    QVERIFY2(probed.value("format").toObject().value("format_name").toString().startsWith(formatName),
        qPrintable(probed.value("format").toObject().value("format_name").toString()));
    // What plays: an MP3's time line starts after the encoder's priming samples.
    const QJsonObject container = probed.value("format").toObject();
    const double duration = container.value("duration").toString().toDouble()
        - qMax(0.0, container.value("start_time").toString().toDouble());
    // Within one picture of the run (a sound packet may reach a little past the last picture).
    QVERIFY2(qAbs(duration - expected) <= 1.0 / 30 + 0.001, qPrintable(QString::number(duration)));
    // MediaInfo takes the sound's length from its stream's header.
    const QByteArray sound = testsupport::toolExists("mediainfo")
        ? runTool("mediainfo", { "--Inform=Audio;%Duration%", file(output) }).trimmed()
        : QByteArray();
    QVERIFY2(sound.isEmpty() || qAbs(sound.toDouble() / 1000 - expected) <= 0.1,
        qPrintable("MediaInfo's sound lasts " + sound + " ms"));
    if (codecs.contains("h264"))
        QVERIFY(firstVideoPacketFlags(file(output)).startsWith('K'));
    // Pictures keep the source's form (chroma size and range): they need no conversion.
    auto pictureFormat = [](const QJsonObject &probedFile) {
        for (const QJsonValue &stream : probedFile.value("streams").toArray()) {
            const QJsonObject s = stream.toObject();
            if (s.value("codec_type").toString() == "video"
                && !s.value("disposition").toObject().value("attached_pic").toInt())
                return s.value("pix_fmt").toString() + " " + s.value("color_range").toString("tv");
        }
        return QString();
    };
    if (codecs.contains("h264"))
        QCOMPARE(pictureFormat(probed), pictureFormat(probe(file(source))));
}

void tst_EngineConverter::copiedPacketsAreTheSources()
{
    nxc_converter *converter = nxc_converter_create(-1);
    const QString output = file("packets.mp4");
    QCOMPARE(nxc_converter_open(converter, file("clip.mp4").toUtf8(), output.toUtf8(), "mp4", nullptr), 1);
    // 3.3 s is after the key frame at 2 s: the copy starts there, the edit list at 3.3 s.
    nxc_converter_add_input(converter, 3300000, 4000000);
    QCOMPARE(nxc_converter_start(converter), 1);
    QVERIFY(runToEnd(converter));
    nxc_converter_release(converter);

    const QStringList source = videoPacketHashes(file("clip.mp4"));
    const QStringList copied = videoPacketHashes(output);
    QVERIFY(copied.size() >= 4 * 30);
    // The copy is a run of the source's packets, from the key frame at 2 s (packet 60).
    QCOMPARE(copied, source.mid(60, copied.size()));
}

void tst_EngineConverter::trimHoldsTheRangeInEveryFormat_data()
{
    QTest::addColumn<QString>("kind"); // the file's ending
    QTest::addColumn<QString>("format"); // the catalogue's format name
    QTest::addColumn<double>("start"); // seconds
    // Every media type of the format pages.
    const QList<QPair<QString, QString>> kinds { { "mp4", "mp4" }, { "mkv", "mkv" }, { "webm", "webm" },
        { "mov", "mov" }, { "avi", "avi" }, { "flv", "flv" }, { "ts", "ts" }, { "wmv", "asf" }, { "gif", "gif" },
        { "mp3", "mp3" }, { "aac", "aac" }, { "m4a", "ipod" }, { "wav", "wav" }, { "flac", "flac" }, { "ogg", "ogg" },
        { "wma", "asf" } };
    for (const auto &kind : kinds) {
        QTest::newRow(qPrintable(kind.first)) << kind.first << kind.second << 1.5;
        // A start between two pictures of every clip.
        if (!audioOnlyKinds().contains(kind.first))
            QTest::newRow(qPrintable(kind.first + " from 1.51 s")) << kind.first << kind.second << 1.51;
    }
}

// 2 s from 1.5 s of a clip with a clock, a flash and a beep each second: the export lasts 2 s as
// ffprobe, mutagen and the engine's reader and player (the library's list and player) say; its first
// picture is the one shown at the start; the sound starts there too, and the flash falls as near
// the beep as in the source.
void tst_EngineConverter::trimHoldsTheRangeInEveryFormat()
{
    QFETCH(QString, kind);
    QFETCH(QString, format);
    QFETCH(double, start);
    const QString source = file("clock." + kind);
    QVERIFY(QFile::exists(source) || clockclip::make(source, kind, kFixtureTimeoutMs));
    const bool picture = !audioOnlyKinds().contains(kind);
    const bool sound = kind != "gif";
    constexpr double kLength = 2.0;
    // Within a picture or 50 ms, whichever is longer.
    constexpr double kRangeTolerance = 0.05;
    // Picture against sound: a little more than the rounding of a picture's time to the
    // millisecond stamps of some containers, on both sides.
    constexpr double kSyncTolerance = 0.005;

    const QString output = file("trimmed." + kind);
    QFile::remove(output);
    nxc_converter *converter = nxc_converter_create(-1);
    QCOMPARE(nxc_converter_open(converter, source.toUtf8(), output.toUtf8(), format.toUtf8(), nullptr), 1);
    nxc_converter_add_input(converter, qint64(start * 1e6), qint64(kLength * 1e6));
    QCOMPARE(nxc_converter_start(converter), 1);
    QVERIFY(runToEnd(converter));
    nxc_converter_release(converter);

    if (!m_clipTimelines.contains(source))
        m_clipTimelines.insert(source, clockclip::measure(source, picture, sound));
    const clockclip::Timeline before = m_clipTimelines.value(source);
    const clockclip::Timeline after = clockclip::measure(output, picture, sound);
    nxc_info *info = nxc_info_create(-1);
    QCOMPARE(nxc_info_open(info, output.toUtf8()), 1);
    const double listed = nxc_info_get_duration(info) / 1e6;
    nxc_info_close(info);
    nxc_info_release(info);
    nxc_player *player = nxc_player_create(-1);
    QVERIFY(nxc_player_open_path(player, output.toUtf8(), 0, 0, 0, 0));
    const double played = double(nxc_player_get_length(player)) / 1e6;
    nxc_player_release(player);
    const double tagged = picture ? kLength : clockclip::mutagenLength(output);
    // The source's time of the picture the export shows first.
    const double shown = after.pictures.isEmpty() ? -1 : before.timeOfClock(after.pictures.first().clock);
    // The beep of 2 s in the source (the first one is at 1 s) falls at 0.5 s.
    const double beepPlace = after.beep - (before.beep + 1 - start);
    const double sync = (after.flash - after.beep) - (before.flash - before.beep);
    qInfo("%s: ffprobe %.3f s, list %.3f s, player %.3f s, mutagen %.3f s, first picture from %.4f s at %.4f s, beep "
          "%+.1f ms "
          "from its place, flash-beep %+.1f ms against the source's",
        qPrintable(kind), after.length, listed, played, picture ? -1.0 : tagged, shown,
        after.pictures.isEmpty() ? -1.0 : after.pictures.first().time, sound ? beepPlace * 1000 : 0.0,
        picture && sound ? sync * 1000 : 0.0);

    QVERIFY2(std::abs(after.length - kLength) <= kRangeTolerance, qPrintable(QString::number(after.length)));
    QVERIFY2(std::abs(listed - kLength) <= kRangeTolerance, qPrintable(QString::number(listed)));
    QVERIFY2(std::abs(played - kLength) <= kRangeTolerance, qPrintable(QString::number(played)));
    QVERIFY2(std::abs(tagged - kLength) <= kRangeTolerance, qPrintable(QString::number(tagged)));
    if (picture) {
        QVERIFY(!after.pictures.isEmpty());
        QVERIFY2(std::abs(shown - start) <= 1.0 / clockclip::kFrameRate + 0.001, qPrintable(QString::number(shown)));
        QVERIFY2(after.pictures.first().time <= 1.0 / clockclip::kFrameRate,
            qPrintable(QString::number(after.pictures.first().time)));
    }
    if (sound) {
        QVERIFY(before.beep >= 0 && after.beep >= 0);
        QVERIFY2(std::abs(beepPlace) <= kRangeTolerance, qPrintable(QString::number(beepPlace)));
    }
    if (picture && sound) {
        QVERIFY(before.flash >= 0 && after.flash >= 0);
        QVERIFY2(std::abs(sync) <= kSyncTolerance, qPrintable(QString::number(sync)));
    }
}

namespace {

// The chunks of a RIFF file ("data 16001"), walked with their pad bytes, and the block size of its
// samples; a line saying so where the RIFF size is not the file's or the chunks do not end with it.
QStringList riffChunks(const QByteArray &bytes, int *blockAlign = nullptr)
{
    QStringList found;
    auto le32 = [&bytes](qint64 at) { return qFromLittleEndian<quint32>(bytes.constData() + at); };
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || le32(4) != quint32(bytes.size() - 8))
        found << "bad RIFF size";
    qint64 at = 12;
    while (at + 8 <= bytes.size()) {
        const quint32 size = le32(at + 4);
        found << QString::fromLatin1(bytes.mid(int(at), 4)) + " " + QString::number(size);
        if (blockAlign && bytes.mid(int(at), 4) == "fmt " && at + 22 <= bytes.size())
            *blockAlign = qFromLittleEndian<quint16>(bytes.constData() + at + 20);
        at += 8 + qint64(size) + (size & 1);
    }
    if (at != bytes.size())
        found << "ends at " + QString::number(at) + " of " + QString::number(bytes.size());
    return found;
}

} // namespace

void tst_EngineConverter::trimOfAnOddWavIsWellFormed_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<qint64>("length");
    for (const char *kind : { "8-bit mono, odd sample count", "16-bit stereo cut short mid-sample" }) {
        QTest::newRow(qPrintable(QString(kind) + ", to the end")) << QString(kind) << qint64(0);
        QTest::newRow(qPrintable(QString(kind) + ", 1 s")) << QString(kind) << qint64(1000000);
    }
}

// A WAV whose data chunk has an odd size: 8-bit mono with an odd number of samples (a pad byte
// follows it), or 16-bit stereo cut short in the middle of a sample, with no pad byte. Trimmed from
// 1 s, to its end and for 1 s: every chunk of the export is followed by its pad byte where its size
// is odd, the RIFF size is the file's, the data holds whole samples, and it lasts what was asked.
void tst_EngineConverter::trimOfAnOddWavIsWellFormed()
{
    QFETCH(QString, kind);
    QFETCH(qint64, length);
    const bool damaged = kind.startsWith("16-bit");
    const QString source = file(damaged ? "cut-short.wav" : "odd.wav");
    int code = -1;
    runTool("ffmpeg",
        { "-v", "error", "-nostdin", "-y", "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=8000", "-af",
            "atrim=end_sample=24001", "-ac", damaged ? "2" : "1", "-c:a", damaged ? "pcm_s16le" : "pcm_u8", "-bitexact",
            source },
        &code, kFixtureTimeoutMs);
    QCOMPARE(code, 0);
    if (damaged) {
        // One byte less, the sizes of the data chunk (the last) and of the file made to match.
        QByteArray bytes = testsupport::readFile(source);
        bytes.chop(1);
        const int data = bytes.indexOf("data");
        QVERIFY(data > 0);
        qToLittleEndian<quint32>(quint32(bytes.size() - data - 8), bytes.data() + data + 4);
        qToLittleEndian<quint32>(quint32(bytes.size() - 8), bytes.data() + 4);
        QVERIFY(testsupport::writeFile(source, bytes));
    }
    const QStringList before = riffChunks(testsupport::readFile(source));
    QVERIFY2(before.filter(damaged ? "data 96003" : "data 24001").size() == 1, qPrintable(before.join(", ")));

    const QString output = file(QStringLiteral("trimmed-%1-%2.wav").arg(damaged).arg(length));
    QFile::remove(output);
    nxc_converter *converter = nxc_converter_create(-1);
    QCOMPARE(nxc_converter_open(converter, source.toUtf8(), output.toUtf8(), "wav", nullptr), 1);
    nxc_converter_add_input(converter, 1000000, length);
    QCOMPARE(nxc_converter_start(converter), 1);
    QVERIFY(runToEnd(converter));
    nxc_converter_release(converter);
    int blockAlign = 0;
    const QStringList found = riffChunks(testsupport::readFile(output), &blockAlign);
    const QStringList data = found.filter(QRegularExpression("^data "));
    QVERIFY2(data.size() == 1 && found.filter(QRegularExpression("bad|ends")).isEmpty(), qPrintable(found.join(", ")));
    QVERIFY2(
        blockAlign > 0 && data.first().section(' ', 1).toLongLong() % blockAlign == 0, qPrintable(found.join(", ")));
    const double seconds = clockclip::probedLength(output);
    QVERIFY2(std::abs(seconds - (length ? 1.0 : 2.0)) < 0.01, qPrintable(QString::number(seconds)));
}

void tst_EngineConverter::writesTagsAndCover()
{
    nxc_params *params = nxc_params_create();
    nxc_params_set_metadata(params, "title", "A Cut");
    nxc_params_set_metadata(params, "artist", "Someone");
    nxc_params_set_metadata(params, "comment", "");
    const QByteArray png = testsupport::readFile(file("cover.png"));
    nxc_blob *cover = nxc_blob_create(png.constData(), uint32_t(png.size()));
    nxc_params_set_metadata(params, "cover_image", cover);
    nxc_blob_release(cover);
    nxc_params_set_volume(params, 50); // a gain: the sound is encoded again

    nxc_converter *converter = nxc_converter_create(-1);
    const QString output = file("tagged.m4a");
    QCOMPARE(nxc_converter_open(converter, file("clip.mp4").toUtf8(), output.toUtf8(), "m4a", params), 1);
    nxc_params_release(params);
    nxc_converter_add_input(converter, 0, 1000000);
    QCOMPARE(nxc_converter_start(converter), 1);
    QVERIFY(runToEnd(converter));
    nxc_converter_release(converter);

    const QJsonObject probed = probe(output);
    const QJsonObject tags = probed.value("format").toObject().value("tags").toObject();
    QCOMPARE(tags.value("title").toString(), QString("A Cut"));
    QCOMPARE(tags.value("artist").toString(), QString("Someone"));
    QVERIFY(!tags.contains("comment"));
    bool coverFound = false;
    for (const QJsonValue &stream : probed.value("streams").toArray())
        coverFound |= stream.toObject().value("disposition").toObject().value("attached_pic").toInt() == 1;
    QVERIFY(coverFound);

    // Half the volume: the tone's level (RMS away from the codec's start-up) halves.
    auto level = [](const QString &path) {
        const QByteArray out = runTool("ffmpeg",
            { "-nostdin", "-v", "error", "-ss", "0.2", "-i", path, "-t", "0.6", "-map", "0:a", "-f", "s16le", "-ac",
                "1", "-" });
        double sum = 0;
        const int count = out.size() / 2;
        for (int i = 0; i < count; ++i) {
            const double v = int16_t(uint8_t(out[2 * i]) | uint8_t(out[2 * i + 1]) << 8);
            sum += v * v;
        }
        return count ? std::sqrt(sum / count) : 0.0;
    };
    const double ratio = level(output) / level(file("clip.mp4"));
    QVERIFY2(ratio > 0.4 && ratio < 0.6, qPrintable(QString::number(ratio)));
}

void tst_EngineConverter::abortLeavesNoFile()
{
    nxc_converter *converter = nxc_converter_create(-1);
    const QString output = file("aborted.mkv");
    // Re-encoding the whole clip takes long enough to be stopped on its way; a gain makes it
    // re-encode (a plain stream copy may be done before the abort comes).
    nxc_params *params = nxc_params_create();
    nxc_params_set_volume(params, 50);
    QCOMPARE(nxc_converter_open(converter, file("clip.webm").toUtf8(), output.toUtf8(), "webm", params), 1);
    nxc_params_release(params);
    QCOMPARE(nxc_converter_start(converter), 1);
    QCOMPARE(nxc_converter_abort(converter), 1);
    nxc_converter_stop(converter);
    QCOMPARE(nxc_converter_is_aborted(converter), 1);
    QCOMPARE(nxc_converter_is_finished(converter), 0);
    QCOMPARE(nxc_converter_abort(converter), 0);
    nxc_converter_release(converter);
    QVERIFY(!QFile::exists(output));
    QVERIFY(!QFile::exists(output + ".part"));
}

void tst_EngineConverter::refusesWhatCannotBeWritten()
{
    QVERIFY(testsupport::writeFile(file("plain"), "a file, not a folder\n"));
    QVERIFY(testsupport::writeFile(file("notes.mp4"), "not a film\n"));
    struct Case {
        QString input;
        QString output;
        const char *format;
    };
    const QList<Case> cases {
        { file("clip.mp4"), file("plain/out.mp4"), "mp4" }, // the folder is a file: ENOTDIR
        { file("notes.mp4"), file("out1.mp4"), "mp4" }, // not media
        { file("missing.mp4"), file("out2.mp4"), "mp4" },
        { file("clip.mp4"), file("out3.xyz"), "xyz" }, // no such container
    };
    for (const Case &c : cases) {
        nxc_converter *converter = nxc_converter_create(-1);
        QCOMPARE(nxc_converter_open(converter, c.input.toUtf8(), c.output.toUtf8(), c.format, nullptr), 0);
        QCOMPARE(nxc_converter_start(converter), 0);
        nxc_converter_release(converter);
        QVERIFY(!QFile::exists(c.output));
        QVERIFY(!QFile::exists(c.output + ".part"));
    }
    // Stale and null handles are refused.
    nxc_converter *released = nxc_converter_create(-1);
    nxc_converter_release(released);
    QCOMPARE(nxc_converter_start(released), 0);
    QCOMPARE(nxc_converter_is_finished(released), 0);
    nxc_converter_release(released);
    QCOMPARE(nxc_converter_start(nullptr), 0);
    QCOMPARE(nxc_converter_is_finished(nullptr), 0);
    nxc_converter_release(nullptr);
}

// An existing output is refused at open; a file that takes the output's name while the job runs
// ends the job without an output and stays as it was; a file at the temporary name is left alone.
void tst_EngineConverter::neverWritesOverAFile()
{
    const QByteArray mine("the user's own file\n");
    const QString taken = file("taken.mp4");
    QVERIFY(testsupport::writeFile(taken, mine));
    nxc_converter *converter = nxc_converter_create(-1);
    QCOMPARE(nxc_converter_open(converter, file("clip.mp4").toUtf8(), taken.toUtf8(), "mp4", nullptr), 0);
    nxc_converter_release(converter);
    QCOMPARE(testsupport::readFile(taken), mine);
    QVERIFY(!QFile::exists(taken + ".part"));

    const QString late = file("late.mp4");
    converter = nxc_converter_create(-1);
    QCOMPARE(nxc_converter_open(converter, file("clip.mp4").toUtf8(), late.toUtf8(), "mp4", nullptr), 1);
    QVERIFY(testsupport::writeFile(late, mine));
    QCOMPARE(nxc_converter_add_input(converter, 0, 2000000), 1);
    QCOMPARE(nxc_converter_start(converter), 1);
    QVERIFY(!runToEnd(converter));
    QCOMPARE(nxc_converter_is_aborted(converter), 1);
    nxc_converter_release(converter);
    QCOMPARE(testsupport::readFile(late), mine);
    QVERIFY(!QFile::exists(late + ".part"));

    const QString beside = file("beside.mp4");
    QVERIFY(testsupport::writeFile(beside + ".part", mine));
    converter = nxc_converter_create(-1);
    QCOMPARE(nxc_converter_open(converter, file("clip.mp4").toUtf8(), beside.toUtf8(), "mp4", nullptr), 1);
    QCOMPARE(nxc_converter_add_input(converter, 0, 2000000), 1);
    QCOMPARE(nxc_converter_start(converter), 1);
    QVERIFY(runToEnd(converter));
    nxc_converter_release(converter);
    QVERIFY(QFileInfo(beside).size() > 1000);
    QCOMPARE(testsupport::readFile(beside + ".part"), mine);
    QVERIFY(!QFile::exists(beside + ".1.part"));
}

QTEST_GUILESS_MAIN(tst_EngineConverter)
#include "tst_EngineConverter.moc"
