// Catalogue presets, filled into the current output format record, through the recording's job
// record into real engine parameter sets; and a short recording per a few presets, read back.
#include "app/base/Log.h"
#include "engine/EngineTestSupport.h"
#include "engine/Handles.h"
#include "format/QLVFormatManager.h"
#include "format/QReadFormatConfigFile.h"
#include "record/RecordEncoderParams.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace MEDIA_FORMAT;

namespace {

// What one engine parameter set received.
struct EngineValues {
    // Rows, valuesOf and listOf fill and read these fields by position, and all are int, so two
    // swapped fields still compile. Change the order in all of them together.
    int videoCodec, audioCodec, profile, width, height, rateNum, rateDen, quality, bitRate;
    int channels, sampleRate, audioBitRate;
    int op955, op221, op377; // -1: not called
};

// Looks the option number up in the map the parameter set keeps of its numbered options. A missing
// entry gives -1, so a stored -1 would look the same as an option that was not set.
int numbered(const nxc_params *params, int op)
{
    const auto found = params->numbered.find(op);
    return found == params->numbered.end() ? -1 : found->second;
}

EngineValues valuesOf(const nxc_params *params)
{
    return { params->videoCodec, params->audioCodec, params->videoProfile, params->width, params->height,
        params->frameRateNum, params->frameRateDen, params->videoQuality, params->videoBitRate, params->audioChannels,
        params->audioSampleRate, params->audioBitRate, numbered(params, 955), numbered(params, 221),
        numbered(params, 377) };
}

// EngineValues has no operator==, so the comparison goes through a list. QCOMPARE then reports the
// first differing index, counted in field order: index 7 is the quality, index 10 the sample rate.
QList<int> listOf(const EngineValues &v)
{
    return { v.videoCodec, v.audioCodec, v.profile, v.width, v.height, v.rateNum, v.rateDen, v.quality, v.bitRate,
        v.channels, v.sampleRate, v.audioBitRate, v.op955, v.op221, v.op377 };
}

// The record the main screen fills for a catalogue preset (quality preset mode 0).
CurrentFormatParams presetRecord(const QStringList &names)
{
    // Lives only for this call. The manager gets its custom, recent and current files from here,
    // so no row sees what another one selected, and the folder is gone once the record has been
    // copied out.
    QTemporaryDir dir;
    const bool audio = names.first() == "Audio";
    // The three names select the preset: category, media type, encoder. They must match the
    // catalogue's spelling, since they go into the XML as they are.
    testsupport::writeFile(dir.filePath("current.xml"),
        QStringLiteral("<root><Current><format categorie=\"%1\" mediaType=\"%2\" encoder=\"%3\"/></Current></root>")
            .arg(names.at(0), names.at(1), names.at(2))
            .toUtf8());
    QLVFormatManager manager(nullptr,
        audio ? QReadFormatConfigFile::AudioManagerMode : QReadFormatConfigFile::VideoManagerMode,
        QStringLiteral(VIDORRA_STAGE_DIR "/config/FormatConfig.xml"), dir.filePath("custom.xml"),
        dir.filePath("recent.xml"), dir.filePath("current.xml"));
    // Only the manager of the preset's own kind is passed, the other is null. The result lands in
    // global records, which is why the next line picks the audio or the video one.
    applyCurrentFormats(audio ? nullptr : &manager, audio ? &manager : nullptr, FormatSetHighQuality);
    // A copy by value, taken before the globals it comes from are released on the next line. A
    // reference or pointer here would outlive its record.
    const CurrentFormatParams record = *(audio ? audioFormatParams() : videoFormatParams());
    releaseFormatSettingGlobals();
    return record;
}

// Builds a record without the catalogue, for combinations no preset offers. NXC_CODEC_NONE as the
// video codec makes it a sound-only record, and the frame rate and video bit rate then stay at
// their defaults.
CurrentFormatParams handMade(const QString &format, int videoCodec, const QString &audioTag, int audioCodec,
    int sampleRate, int audioBitRate, int depth)
{
    CurrentFormatParams record;
    record.format = format;
    record.videoCodecId = videoCodec;
    record.noVideo = videoCodec == NXC_CODEC_NONE;
    record.audioCodec = audioTag;
    record.audioCodecId = audioCodec;
    record.sampleRate = sampleRate;
    record.audioBitRate = audioBitRate;
    record.bitDepth = depth;
    // Marks that no quality is given. The video rows built on this expect quality 0 and the bit
    // rate of 2000000, while the catalogue's video rows expect a quality such as 80 and bit rate
    // 0.
    record.quality = -1;
    if (!record.noVideo) {
        record.fps = 30;
        record.scale = 1;
        record.videoBitRate = 2000000;
    }
    return record;
}

} // namespace

// QFETCH and addColumn carry these types in a QVariant, which needs the declaration. The macro
// specialises a Qt template, so it has to stay outside the anonymous namespace.
Q_DECLARE_METATYPE(CurrentFormatParams)
Q_DECLARE_METATYPE(RecordJobSource)
Q_DECLARE_METATYPE(EngineValues)

class tst_RecordEncoderParams : public QObject {
    Q_OBJECT

    QTemporaryDir m_logDir;

private slots:
    // Qt Test runs this before the other slots, so the log is open by the time fillJobParams
    // writes the lines that jobValuesAreLogged looks for.
    void initTestCase()
    {
        setLogEnabled(true);
        QVERIFY(initLog(m_logDir.path().toUtf8().constData(), "log.txt"));
    }

    void presetsIntoEngineParameters_data()
    {
        QTest::addColumn<CurrentFormatParams>("format");
        QTest::addColumn<RecordJobSource>("source");
        QTest::addColumn<QByteArray>("formatName");
        QTest::addColumn<int>("frameRateFlag");
        QTest::addColumn<EngineValues>("expected");
        // The first value is the recording mode: 0 for an area, 1 for sound only, 2 for the
        // webcam. Then come the area's size, the camera's size and the camera's rate.
        const RecordJobSource area { 0, QSize(320, 240), QSize(), 0 };
        const RecordJobSource audio { 1, QSize(320, 240), QSize(), 0 };

        // Expected values follow the field order of EngineValues: H.264 with profile 66, 320 x 240
        // from the area, 30/1 frames, quality 80 in place of a bit rate, then two channels at
        // 48000 Hz and 192000 bit/s. Option 955 stays unset.
        QTest::newRow("MP4 same as source")
            << presetRecord({ "Video", "MP4", "Same as source" }) << area << QByteArray("mp4") << 0
            << EngineValues { 0x1C, 0x15002, 66, 320, 240, 30, 1, 80, 0, 2, 48000, 192000, -1, 2, 2 };
        QTest::newRow("MKV high quality")
            << presetRecord({ "Video", "MKV", "High Quality" }) << area << QByteArray("matroska") << 0
            << EngineValues { 0x1C, 0x15002, 66, 320, 240, 30, 1, 80, 0, 2, 48000, 256000, -1, 2, 2 };
        // The engine's format name differs from the catalogue's: TS becomes "mpegts", as MKV
        // becomes "matroska" above. The frame rate flag is 1 here and for AVI, but 0 for MP4, MKV
        // and WEBM.
        QTest::newRow("TS small size") << presetRecord({ "Video", "TS", "Small Size" }) << area << QByteArray("mpegts")
                                       << 1
                                       << EngineValues { 0x1C, 0x15002, 66, 320, 240, 15, 1, 50, 0, 2, 44100, 96000, -1,
                                              2, 2 };
        QTest::newRow("WEBM small size") << presetRecord({ "Video", "WEBM", "Small Size" }) << area
                                         << QByteArray("webm") << 0
                                         << EngineValues { 0x8D, 0x15005, 0, 320, 240, 15, 1, 50, 0, 2, 44100, 96000,
                                                -1, -1, 2 };
        QTest::newRow("AVI same as source")
            << presetRecord({ "Video", "AVI", "Same as source" }) << area << QByteArray("avi") << 1
            << EngineValues { 0x44495658, 0x15001, 0, 320, 240, 30, 1, 80, 0, 2, 48000, 192000, -1, -1, 2 };
        // The source still carries 320 x 240, yet size, rate and quality are expected as 0: a
        // sound-only record must not pass the area on to the engine.
        QTest::newRow("MP3 high quality, audio mode")
            << presetRecord({ "Audio", "MP3", "High Quality" }) << audio << QByteArray("mp3") << 0
            << EngineValues { -1, 0x15001, 0, 0, 0, 0, 0, 0, 0, 2, 48000, 320000, -1, -1, 2 };
        // For PCM the audio bit rate stays 0 and option 955 is set as well. Across the four WAV
        // rows it is 1 for 8 and 16 bits and 2 for 24 and 32 bits.
        QTest::newRow("WAV 24 bit") << presetRecord({ "Audio", "WAV", "High Quality" }) << audio << QByteArray("wav")
                                    << 0 << EngineValues { -1, 0x1000C, 0, 0, 0, 0, 0, 0, 0, 2, 48000, 0, 2, -1, 2 };
        QTest::newRow("WAV 16 bit") << presetRecord({ "Audio", "WAV", "Same as source" }) << audio << QByteArray("wav")
                                    << 0 << EngineValues { -1, 0x10000, 0, 0, 0, 0, 0, 0, 0, 2, 48000, 0, 1, -1, 2 };

        // The rules the catalogue's presets do not reach.
        QTest::newRow("PCM of 8 bits by depth")
            << handMade("wav", NXC_CODEC_NONE, "PL16", 0x10000, 0, 0, 8) << audio << QByteArray("wav") << 0
            << EngineValues { -1, 0x10005, 0, 0, 0, 0, 0, 0, 0, 2, 44100, 0, 1, -1, 2 };
        // The record names the 16 bit codec 0x10000, but its depth of 32 turns that into 0x10008.
        // The 8 bit row above likewise ends at 0x10005, and its sample rate of 0 becomes 44100.
        QTest::newRow("PCM of 32 bits by depth")
            << handMade("wav", NXC_CODEC_NONE, "PL16", 0x10000, 96000, 0, 32) << audio << QByteArray("wav") << 0
            << EngineValues { -1, 0x10008, 0, 0, 0, 0, 0, 0, 0, 2, 96000, 0, 2, -1, 2 };
        // The record holds 192 and the engine gets 160000, so at this sample rate the value is
        // replaced, not limited to the smaller of the two. The next row shows 192 passing through
        // unchanged at 44100 Hz.
        QTest::newRow("OGG at 22050 Hz is held to 160 kbit/s")
            << handMade("ogg", NXC_CODEC_NONE, "OGG", 0x15005, 22050, 192, 0) << audio << QByteArray("ogg") << 0
            << EngineValues { -1, 0x15005, 0, 0, 0, 0, 0, 0, 0, 2, 22050, 160000, -1, -1, 2 };
        QTest::newRow("OGG at 44100 Hz keeps its rate")
            << handMade("ogg", NXC_CODEC_NONE, "OGG", 0x15005, 44100, 192, 0) << audio << QByteArray("ogg") << 0
            << EngineValues { -1, 0x15005, 0, 0, 0, 0, 0, 0, 0, 2, 44100, 192, -1, -1, 2 };
        QTest::newRow("HEVC by bit rate, size of the format")
            <<
            [] {
                // Sample rate and audio bit rate are both 0, but only the rate gets a default:
                // 44100 Hz is expected, while the bit rate stays 0.
                CurrentFormatParams f = handMade("MP4", NXC_CODEC_HEVC, "AAC ", 0x15002, 0, 0, 0);
                // A size in the record wins over the source's 320 x 240, so 640 x 360 is expected.
                f.width = 640;
                f.height = 360;
                // 30000/1001 is about 29.97 frames a second. Both parts must arrive as they are,
                // without rounding to 30/1.
                f.fps = 30000;
                f.scale = 1001;
                return f;
            }()
            << area << QByteArray("mp4") << 0
            << EngineValues { NXC_CODEC_HEVC, 0x15002, 1, 640, 360, 30000, 1001, 0, 2000000, 2, 44100, 0, -1, 2, 2 };
        QTest::newRow("webcam mode takes the camera's size and rate")
            <<
            [] {
                CurrentFormatParams f = handMade("MPEG1VIDEO", NXC_CODEC_H264, "AAC ", 0x15002, 0, 0, 0);
                // The odd scale of 7 would show up in the result if the record's rate were used.
                // Expected is 25/1 from the camera, along with its 640 x 480 in place of the
                // area's size.
                f.fps = 0;
                f.scale = 7;
                return f;
            }()
            << RecordJobSource { 2, QSize(320, 240), QSize(640, 480), 25 } << QByteArray("mpeg1video") << 1
            << EngineValues { 0x1C, 0x15002, 66, 640, 480, 25, 1, 0, 2000000, 2, 44100, 0, -1, 2, 2 };
    }

    void presetsIntoEngineParameters()
    {
        QFETCH(CurrentFormatParams, format);
        QFETCH(RecordJobSource, source);
        QFETCH(QByteArray, formatName);
        QFETCH(int, frameRateFlag);
        QFETCH(EngineValues, expected);

        MediaJobParams job;
        // Set beforehand to tell apart what fillJobParams leaves alone and what it resets: the
        // font size of 40 must survive, while the volume of 150 and the trim start of 99 must go
        // back to 0.
        job.textWatermark.fontSize = 40;
        job.levels.volume = 150;
        job.trimStart = 99;
        fillJobParams(job, format, source);
        QCOMPARE(job.formatName, formatName);
        QCOMPARE(job.VideoEncParam.nFrameRateFlag, frameRateFlag);
        QCOMPARE(job.textWatermark.fontSize, 40);
        QCOMPARE(job.levels.volume, 0);
        QCOMPARE(job.trimStart, 0);

        nxc_params *params = nxc_params_create();
        applyEncoderParams(params, job, true);
        QCOMPARE(listOf(valuesOf(params)), listOf(expected));
        nxc_params_release(params);

        // Without video the engine gets no video codec, whatever the format.
        params = nxc_params_create();
        // Applied to a fresh set, so the codec written by the first call cannot be mistaken for
        // the result of this one.
        applyEncoderParams(params, job, false);
        QCOMPARE(params->videoCodec, NXC_CODEC_NONE);
        nxc_params_release(params);
    }

    void jobValuesAreLogged()
    {
        MediaJobParams job;
        fillJobParams(job, presetRecord({ "Video", "MP4", "Same as source" }),
            RecordJobSource { 0, QSize(320, 240), QSize(), 0 });
        const QByteArray log = testsupport::readFile(m_logDir.filePath("log.txt"));
        // The log has numbers in decimal: 28 is 0x1C and 86018 is 0x15002, the codecs of the MP4
        // row above. The text is matched literally, including "nWith" and the space that ends the
        // tag "AAC ".
        for (const char *line : { "[UI] Converter Info:", "[UI] Format:mp4", "[UI] VideoEncParam.nFormatID:28",
                 "[UI] VideoEncParam.nFormatID:86018", "[UI] Video Encoder:H264", "[UI] nWith:320", "[UI] nHeight:240",
                 "[UI] nFrameRate_fps:30", "[UI] nQuality:80", "[UI] Audio Encoder:AAC ", "[UI] nSampleRate:48000",
                 "[UI] nBitRate:192000" })
            QVERIFY2(log.contains(line), line);
    }

    // One second of moving picture and tone per preset, recorded through the engine on a clock
    // the test moves, then read back by ffprobe.
    void recordingsThroughTheEngine_data()
    {
        QTest::addColumn<QStringList>("preset");
        QTest::addColumn<QString>("videoCodec");
        QTest::addColumn<QString>("audioCodec");
        QTest::addColumn<QString>("frameRate");
        QTest::newRow("MP4 same as source") << QStringList({ "Video", "MP4", "Same as source" }) << "h264"
                                            << "aac"
                                            << "30/1";
        QTest::newRow("WEBM small size") << QStringList({ "Video", "WEBM", "Small Size" }) << "vp8"
                                         << "vorbis"
                                         << "15/1";
        // The empty video codec makes the test record sound only, and the empty frame rate is then
        // not compared.
        QTest::newRow("MP3 high quality") << QStringList({ "Audio", "MP3", "High Quality" }) << ""
                                          << "mp3"
                                          << "";
    }

    void recordingsThroughTheEngine()
    {
        QFETCH(QStringList, preset);
        QFETCH(QString, videoCodec);
        QFETCH(QString, audioCodec);
        QFETCH(QString, frameRate);
        const bool withVideo = !videoCodec.isEmpty();
        const QSize area(160, 120);
        const CurrentFormatParams format = presetRecord(preset);
        MediaJobParams job;
        fillJobParams(job, format, RecordJobSource { withVideo ? 0 : 1, area, QSize(), 0 });
        nxc_params *params = nxc_params_create();
        applyEncoderParams(params, job, withVideo);
        nxc_params_set_output_size(params, area.width(), area.height());

        QTemporaryDir dir;
        const QString path = dir.filePath("REC." + format.suffix);
        enginetest::FakeClock clock;
        nxc_recorder *recorder = nxc_recorder_create(-1);
        // The recorder keeps reading the clock through this pointer, so the clock must live until
        // the recorder is destroyed.
        nxc_recorder_set_clock(recorder, &enginetest::FakeClock::read, &clock);
        nxc_source *desc = nxc_source_create_from_path(path.toUtf8().constData(), 1);
        const int opened = nxc_recorder_open(recorder, desc, job.formatName.constData(), params);
        // Released before the result is checked, because QCOMPARE returns from the function when
        // it fails.
        nxc_source_release(desc);
        nxc_params_release(params);
        QCOMPARE(opened, 1);

        enginetest::Picture picture(area.width(), area.height());
        // The tone is 48000 Hz whatever the preset asks for. WEBM small size records at 44100 Hz,
        // so its sample rate check below also covers the engine's conversion.
        enginetest::Tone tone(440, 48000, 2, NXC_SAMPLE_S16);
        // Times are in microseconds: 100 steps of 10 ms make one second. That offers 100 pictures
        // to a recording of 30 or 15 frames a second, so the engine has to thin them out.
        for (; clock.now < 1000000; clock.now += 10000) {
            if (withVideo)
                nxc_recorder_push_video_frame(recorder, picture.next());
            nxc_recorder_push_audio_frame(recorder, tone.next(clock.now, 10000));
            nxc_recorder_stats stats {};
            // Waits in real time until the engine has caught up, with at most one picture and no
            // sound left in its queues. Without it the test's clock would run far ahead of the
            // encoding.
            while (nxc_recorder_get_stats(recorder, &stats)
                && (stats.frames_waiting > 1 || stats.audio_frames_waiting > 0))
                QThread::msleep(1);
        }
        // Stop, close and destroy in this order, and before the file is inspected, so that ffprobe
        // reads a finished file.
        QCOMPARE(nxc_recorder_stop(recorder), 1);
        QCOMPARE(nxc_recorder_close(recorder), 1);
        nxc_recorder_destroy(recorder);

        const enginetest::Inspection file = enginetest::inspect(path);
        QVERIFY2(!file.probed.isEmpty(), qPrintable(path));
        const QJsonObject video = enginetest::streamOf(file.probed, "video");
        const QJsonObject audio = enginetest::streamOf(file.probed, "audio");
        // A stream that is not there gives an empty string, so for MP3 this also checks that the
        // file has no video.
        QCOMPARE(video.value("codec_name").toString(), videoCodec);
        QCOMPARE(audio.value("codec_name").toString(), audioCodec);
        // ffprobe writes the sample rate as a string but width and height as numbers, hence the
        // detour through toString.
        QCOMPARE(audio.value("sample_rate").toString().toInt(), format.sampleRate);
        if (withVideo) {
            QCOMPARE(video.value("width").toInt(), area.width());
            QCOMPARE(video.value("height").toInt(), area.height());
            QCOMPARE(video.value("r_frame_rate").toString(), frameRate);
        }
        // One second was recorded; the limit of 0.8 leaves room for what the encoders and the
        // container cut or round at the ends.
        QVERIFY2(file.played > 0.8, qPrintable(QString::number(file.played)));
    }
};

// Starts the tests with a QCoreApplication, so they need no display.
QTEST_GUILESS_MAIN(tst_RecordEncoderParams)
#include "tst_RecordEncoderParams.moc"
