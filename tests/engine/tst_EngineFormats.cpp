// Three seconds of generated pictures and a tone, recorded with a moving clock into each kind of
// container and codec the catalogue offers, and checked with ffprobe and a full decode.
#include "EngineTestSupport.h"
#include "engine/Finalise.h"

#include <QTemporaryDir>

using namespace enginetest;

// Drives one recording per table row through the engine and judges the result from the written
// file alone. The data function supplies what to ask for next to what ffprobe should report, and
// the test function turns a row into a Clip, runs a Session on it, then compares the inspected
// streams, length and decode errors. All rows write into one temporary directory, which lives as
// long as the test object. Request and expectation differ on purpose in some rows, where the
// container has no place for a stream or the picture size has to change.
class tst_EngineFormats : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void recordsEachContainerAndCodec_data();
    void recordsEachContainerAndCodec();

private:
    QTemporaryDir m_dir;
};

// Qt Test runs this before any row, and a failure here skips them all, so a machine without
// ffprobe gives one clear failure instead of one for each format.
void tst_EngineFormats::initTestCase()
{
    QVERIFY(testsupport::toolExists("ffprobe"));
    QVERIFY(m_dir.isValid());
}

void tst_EngineFormats::recordsEachContainerAndCodec_data()
{
    // Each row must stream its values in this column order and with these types, and QFETCH looks
    // the columns up by the same names. A new column therefore needs a change in every row and in
    // the test function.
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<int>("video");
    QTest::addColumn<int>("audio");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("fps");
    QTest::addColumn<QString>("videoCodec"); // empty: no video stream expected
    QTest::addColumn<QSize>("encodedSize");
    QTest::addColumn<QString>("audioCodec"); // empty: no audio stream expected
    QTest::addColumn<int>("sampleRate");

    const QSize small(320, 240);
    QTest::newRow("mp4 h264 aac") << QByteArray("mp4") << 0x1C << 0x15002 << small << 30 << "h264" << small << "aac"
                                  << 44100;
    // Both odd sides are expected to grow by one pixel to an even number, 801x601 to 802x602,
    // instead of being cropped. The GIF row keeps its odd 321x241.
    QTest::newRow("mp4 odd size") << QByteArray("mp4") << 0x1C << 0x15002 << QSize(801, 601) << 30 << "h264"
                                  << QSize(802, 602) << "aac" << 44100;
    QTest::newRow("mkv hevc mp3") << QByteArray("matroska") << 0x48323635 << 0x15001 << small << 25 << "hevc" << small
                                  << "mp3" << 44100;
    QTest::newRow("webm vp8 vorbis") << QByteArray("webm") << 0x8D << 0x15005 << small << 30 << "vp8" << small
                                     << "vorbis" << 44100;
    QTest::newRow("webm vp9 opus") << QByteArray("webm") << 0xA9 << 0x1503C << small << 30 << "vp9" << small << "opus"
                                   << 48000;
    QTest::newRow("mov prores pcm") << QByteArray("mov") << 0x95 << 0x10000 << small << 30 << "prores" << small
                                    << "pcm_s16le" << 44100;
    QTest::newRow("avi xvid mp3") << QByteArray("avi") << 0x44495658 << 0x15001 << small << 30 << "mpeg4" << small
                                  << "mp3" << 44100;
    QTest::newRow("flv sorenson mp3") << QByteArray("flv") << 0x16 << 0x15001 << small << 30 << "flv1" << small << "mp3"
                                      << 44100;
    QTest::newRow("ts mpeg2 mp2") << QByteArray("mpegts") << 0x2 << 0x15000 << small << 30 << "mpeg2video" << small
                                  << "mp2" << 44100;
    QTest::newRow("asf wmv2 wma") << QByteArray("asf") << 0x13 << 0x15008 << small << 30 << "wmv2" << small << "wmav2"
                                  << 44100;
    // Audio is requested but must be left out of the file without making the recording fail. The
    // rate of 0 is a filler, since an empty codec name skips the rate comparison.
    QTest::newRow("gif takes no audio") << QByteArray("gif") << 0x62 << 0x15002 << QSize(321, 241) << 10 << "gif"
                                        << QSize(321, 241) << "" << 0;
    // In the sound-only rows -1 asks for no video, and the default QSize() is invalid, which makes
    // the test fall back to a 320x240 clip.
    QTest::newRow("mp3") << QByteArray("mp3") << -1 << 0x15001 << QSize() << 30 << "" << QSize() << "mp3" << 44100;
    QTest::newRow("aac") << QByteArray("adts") << -1 << 0x15002 << QSize() << 30 << "" << QSize() << "aac" << 44100;
    QTest::newRow("m4a") << QByteArray("ipod") << -1 << 0x15002 << QSize() << 30 << "" << QSize() << "aac" << 44100;
    QTest::newRow("wav") << QByteArray("wav") << -1 << 0x10000 << QSize() << 30 << "" << QSize() << "pcm_s16le"
                         << 44100;
    QTest::newRow("flac") << QByteArray("flac") << -1 << 0x1500C << QSize() << 30 << "" << QSize() << "flac" << 44100;
    QTest::newRow("ogg") << QByteArray("ogg") << -1 << 0x15005 << QSize() << 30 << "" << QSize() << "vorbis" << 44100;
    QTest::newRow("wma") << QByteArray("asf") << -1 << 0x15008 << QSize() << 30 << "" << QSize() << "wmav2" << 44100;
    // The reverse of the GIF row: a video codec and a valid size are given, yet only the sound may
    // reach the file.
    QTest::newRow("wav takes no video") << QByteArray("wav") << 0x1C << 0x10000 << small << 30 << "" << QSize()
                                        << "pcm_s16le" << 44100;
}

void tst_EngineFormats::recordsEachContainerAndCodec()
{
    QFETCH(QByteArray, format);
    QFETCH(int, video);
    QFETCH(int, audio);
    QFETCH(QSize, size);
    QFETCH(int, fps);
    QFETCH(QString, videoCodec);
    QFETCH(QSize, encodedSize);
    QFETCH(QString, audioCodec);
    QFETCH(int, sampleRate);

    Clip clip;
    clip.format = format;
    clip.video = video;
    clip.audio = audio;
    clip.width = size.isValid() ? size.width() : 320;
    clip.height = size.isValid() ? size.height() : 240;
    clip.fps = fps;
    // Row names are unique, so they keep the files apart in the shared directory. The format name
    // serves as the suffix: "mkv hevc mp3" becomes mkv_hevc_mp3.matroska.
    const QString path = m_dir.filePath(QString(QTest::currentDataTag()).replace(' ', '_') + "." + format);
    Session session(clip);
    QVERIFY(session.open(path));
    // Time is in microseconds, so this is the 3.0 seconds that the played length is held against
    // below. The recorder's own clock has to match exactly, while the file gets some slack.
    session.run(3000000);
    QCOMPARE(nxc_recorder_get_time(session.recorder), int64_t(3000000));
    QVERIFY(session.finish());

    const Inspection file = inspect(path);
    QVERIFY2(!file.probed.isEmpty(), "ffprobe does not open the file");
    const QJsonObject videoStream = streamOf(file.probed, "video");
    const QJsonObject audioStream = streamOf(file.probed, "audio");
    // An empty expected name is a check in itself: the stream must be absent, not merely ignored.
    if (videoCodec.isEmpty()) {
        QVERIFY(videoStream.isEmpty());
    } else {
        QCOMPARE(videoStream.value("codec_name").toString(), videoCodec);
        QCOMPARE(videoStream.value("width").toInt(), encodedSize.width());
        QCOMPARE(videoStream.value("height").toInt(), encodedSize.height());
        const QString rate = QString("%1/1").arg(fps);
        // Either rate may match, because containers differ in how they store timing and ffprobe
        // derives the two values differently. At 30 fps the accepted text is "30/1".
        QVERIFY2(videoStream.value("r_frame_rate").toString() == rate
                || videoStream.value("avg_frame_rate").toString() == rate,
            qPrintable(videoStream.value("r_frame_rate").toString()));
    }
    if (audioCodec.isEmpty()) {
        QVERIFY(audioStream.isEmpty());
    } else {
        QCOMPARE(audioStream.value("codec_name").toString(), audioCodec);
        // ffprobe writes sample_rate as a JSON string but channels as a number. Calling toInt()
        // directly on the string value would give 0.
        QCOMPARE(audioStream.value("sample_rate").toString().toInt(), sampleRate);
        QCOMPARE(audioStream.value("channels").toInt(), 2);
    }
    // WMA's encoder cannot be drained: a frame of silence (46 ms) follows the sound so that its
    // end comes out whole, and ASF cannot mark it.
    const double slack = audioCodec.startsWith("wmav") ? 0.15 : 0.1;
    QVERIFY2(std::abs(file.played - 3.0) <= slack, qPrintable(QString::number(file.played)));
    QCOMPARE(file.decodeErrors, QByteArray());
    if (format == "mp4" || format == "ipod") {
        // Written as fragments while recording, a regular MP4 once the finishing thread is done.
        nxc::waitForFinishing();
        QFile written(path);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QVERIFY(!written.readAll().contains("moof"));
    }
}

// Runs the tests under QCoreApplication, so no display is needed. The moc include below is
// required because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(tst_EngineFormats)
#include "tst_EngineFormats.moc"
