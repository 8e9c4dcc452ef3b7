// The format managers of the two kinds of recording: the published format information with its
// automatic fall-backs, the current format kept across runs, the process-wide current output
// format records and how they are filled from the managers.
#include "FormatTestSupport.h"
#include "app/base/AppPaths.h"
#include "app/base/Log.h"
#include "common/TestSupport.h"
#include "format/CurrentFormatParams.h"
#include "format/QLVFormatManager.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

using namespace MEDIA_FORMAT;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

// Counts how often it is woken. Comparing the counters of several such observers shows who was
// notified of a change and who was left out.
class CountingObserver : public QJXFormatSettingObserver {
public:
    void onFormatInfoChanged() override { ++calls; }
    int calls = 0;
};

// xmllint returns 0 for a well-formed document. With --noout it prints no copy of it, so the exit
// code is the whole answer.
bool passesXmllint(const QString &path)
{
    int code = -1;
    testsupport::runTool("xmllint", { "--noout", path }, &code);
    return code == 0;
}

QByteArray currentStore(const QString &categorie, const QString &mediaType, const QString &encoder)
{
    // The three attributes together name one preset. Nothing checks here that it exists, which
    // lets the tests write stores that point nowhere.
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root><Current><format categorie=\"%1\" "
                          "mediaType=\"%2\" encoder=\"%3\"/></Current></root>\n")
        .arg(categorie, mediaType, encoder)
        .toUtf8();
}

// A custom store holding a changed default of one preset, or one custom encoder "Mine".
QByteArray customStore(const QString &kind, const QString &type, const QString &preset, const QString &block)
{
    // The category stays Video even for a custom encoder, because these attributes name the
    // catalogue preset that the entry is based on.
    const QString names = QStringLiteral("categorie=\"Video\" mediaType=\"%1\" encoder=\"%2\"").arg(type, preset);
    // Only a custom encoder carries a name of its own. A changed default is identified by its
    // preset alone.
    const QString item = QStringLiteral("<item %1 %2><Default>%3</Default></item>")
                             .arg(kind == "Custom" ? QStringLiteral("name=\"Mine\"") : QString(), names, block);
    // The nesting separates the two kinds: a custom encoder sits directly under Custom, a changed
    // default inside CustomDefInfos.
    return QStringLiteral("<root><Custom>%1</Custom></root>")
        .arg(kind == "Custom" ? item : "<CustomDefInfos>" + item + "</CustomDefInfos>")
        .toUtf8();
}

// Every value of a Default block; the codecs by tag, the frame rate as fps/scale.
QString defaultBlock(const QString &video, int width, int height, int fps, int scale, int videoRate, int quality,
    const QString &audio, int channels, int sampleRate, int audioRate, int depth, int autoFlags)
{
    // The text is built in two halves, each numbering its placeholders from %1 again. The value of
    // the frame rate repeats fps and is not the quotient, so 30000/1001 is written with value
    // 30000. Bit rates are given in kbit/s here, while the expected ones are in bit/s.
    return QStringLiteral("<VCode title=\"x\" name=\"%1\"/><Resolution width=\"%2\" height=\"%3\"/>"
                          "<FrameRate value=\"%4\" fps=\"%4\" scale=\"%5\"/><VBitRate value=\"%6\"/>"
                          "<Quality value=\"%7\"/><ACode title=\"x\" name=\"%8\"/><Channels value=\"%9\"/>")
               .arg(video)
               .arg(width)
               .arg(height)
               .arg(fps)
               .arg(scale)
               .arg(videoRate)
               .arg(quality)
               .arg(audio)
               .arg(channels)
        + QStringLiteral("<SampleRate value=\"%1\"/><ABitRate value=\"%2\"/><BitDepth value=\"%3\"/>"
                         "<UseAutoFlags value=\"%4\"/>")
              .arg(sampleRate)
              .arg(audioRate)
              .arg(depth)
              .arg(autoFlags);
}

// The expected information and record of one format, compactly.
struct Expected {
    // The rows below fill this struct by position, so the order of the members is part of the test
    // data. A new member in the middle would shift the values after it.
    QString format, suffix, videoCodec, audioCodec;
    int width, height, fps, scale, videoBitRate, quality;
    int channels, sampleRate, audioBitRate, bitDepth;
    quint32 autoMask;
    // The filled record (preset mode 0) where it differs from the information.
    QString muxer;
    // Codec ids are 0 for an absent codec. The three record values are separate because filling
    // the record can change quality and size.
    int videoCodecId, audioCodecId, recordQuality, recordWidth, recordHeight;
};

} // namespace

// QtTest carries column values in QVariant, which needs the type registered for addColumn and
// QFETCH.
Q_DECLARE_METATYPE(Expected)

class tst_FormatManager : public QObject {
    Q_OBJECT

    QTemporaryDir m_logDir;
    // Reads the complete log, which is opened once for the class and not cleared between tests. A
    // matching line may therefore come from an earlier test, so searches need text specific to
    // their case.
    QByteArray log() const { return readFile(m_logDir.filePath("log.txt")); }
    static QString catalogue() { return formattest::shippedCatalogue(); }
    // The folder that managers made by the create functions use. The tests that construct a
    // manager directly pass paths in a temporary folder instead.
    static QString storeFolder() { return appDataPath() + "/format"; }

private slots:
    void initTestCase()
    {
        QVERIFY(testsupport::toolExists("xmllint"));
        setLogEnabled(true);
        // The log goes to a temporary folder so that the tests can read back the lines the
        // managers write.
        QVERIFY(initLog(m_logDir.path().toUtf8().constData(), "log.txt"));
    }

    // Runs before each test function and each data row, so no stored format leaks from one to the
    // next. A folder that does not exist yet also counts as removed.
    void init() { QVERIFY(QDir(storeFolder()).removeRecursively()); }

    void observersWakeEachOtherOnce()
    {
        QJXFormatSettingSubject subject;
        QJXBaseFormatSetting setting;
        // The subject shares this one setting among its observers, which is how c can read what a
        // has set.
        subject.setSetting(&setting);
        CountingObserver a, b, c, stranger;
        subject.attach(&a);
        subject.attach(&b);
        // Attaching the same observer twice has no effect, so the list holds three entries and not
        // four. Otherwise a would be woken twice per change.
        subject.attach(&a);
        subject.attach(&c);
        QCOMPARE(subject.observers().size(), 3);

        QJXFormatInfo info;
        info.format = "mp4";
        info.videoBitRate = 128000;
        // The observer that makes the change is not woken itself, so a stays at 0 while b and c go
        // to 1.
        a.setFormatInfo(info);
        QCOMPARE(QList<int>({ a.calls, b.calls, c.calls }), QList<int>({ 0, 1, 1 }));
        QCOMPARE(c.formatInfo(), info);
        // The information equals what is already held, so nobody is woken and the counters stay as
        // they were. This is what stops views from waking each other endlessly.
        b.setFormatInfo(info);
        QCOMPARE(QList<int>({ a.calls, b.calls, c.calls }), QList<int>({ 0, 1, 1 }));

        // Without a subject there is no setting to read, and the observer returns default
        // information. Its scale is 1 and not 0, so the rate still forms a valid fraction.
        const QJXFormatInfo unattached = stranger.formatInfo();
        QCOMPARE(unattached.scale, 1);
        QCOMPARE(unattached, QJXFormatInfo());
        QVERIFY(unattached.format.isEmpty() && unattached.videoBitRate == 0 && unattached.autoMask == 0);
        // Setting information while unattached does nothing, and in particular does not call the
        // observer back.
        stranger.setFormatInfo(info);
        QCOMPARE(stranger.calls, 0);
    }

    void managersStartOnDefaultsAndKeepTheCurrentFormat()
    {
        // init() has removed the store folder, so both managers start with nothing saved and must
        // choose their defaults.
        std::unique_ptr<QLVFormatManager> video(createVideoFormatManager(nullptr, catalogue()));
        std::unique_ptr<QLVFormatManager> audio(createAudioFormatManager(nullptr, catalogue()));
        QCOMPARE(QStringList({ video->currentFormat()->categorie, video->currentFormat()->mediaType,
                     video->currentFormat()->encoder }),
            QStringList({ "Video", "MP4", "Same as source" }));
        QVERIFY(video->currentFormat()->encoderNode);
        QCOMPARE(video->formatInfo().format, QString("mp4"));
        QCOMPARE(audio->currentFormat()->mediaType, QString("MP3"));
        // Codec tags are four characters long and padded with spaces, so the trailing one belongs
        // to the value.
        QCOMPARE(audio->formatInfo().audioCodec, QString("MP3 "));
        QVERIFY(audio->formatInfo().audioOnlyPreset);

        // The user picks another format; a view sees it once, and picking it again wakes nobody.
        CountingObserver view;
        // Attaching alone does not wake the view: the count is still 1 after the first real
        // change.
        video->subject()->attach(&view);
        QFEFormatChunk chosen;
        // The encoder node comes from the manager's own tree, so the chosen format must not be
        // used after that manager is gone. The path has to exist in the catalogue, since each
        // lookup result is dereferenced at once.
        chosen.setFromEncoder(dynamic_cast<MediaEncoderChunk *>(
            video->catalogueRoot()->childByName("Video")->childByName("MKV")->childByName("High Quality")));
        video->setCurrentFormat(chosen);
        QCOMPARE(view.calls, 1);
        QCOMPARE(view.formatInfo().format, QString("mkv"));
        video->setCurrentFormat(chosen);
        QCOMPARE(view.calls, 1);
        // The view has to leave before the manager and its subject are destroyed by the reset
        // below.
        video->subject()->detach(&view);

        // Destroying a manager writes its stores, so the files can be inspected only after both
        // resets.
        video.reset();
        audio.reset();
        // Each kind of recording has its own three files, the audio ones marked by a leading A.
        // The file names must match the ones the managers write, spelling included.
        for (const char *name : { "FormatCurrent.xml", "FormatRecent.xml", "FormatCostom.xml", "AFormatCurrent.xml",
                 "AFormatRecent.xml", "AFormatCostom.xml" })
            QVERIFY2(passesXmllint(storeFolder() + "/" + name), name);
        QVERIFY(readFile(storeFolder() + "/FormatCurrent.xml")
                    .contains("<format categorie=\"Video\" mediaType=\"MKV\" encoder=\"High Quality\" />"));

        // New managers read back what the old ones saved. The video choice survives, and the audio
        // manager still has its own default, so the two stores do not mix.
        video.reset(createVideoFormatManager(nullptr, catalogue()));
        audio.reset(createAudioFormatManager(nullptr, catalogue()));
        QCOMPARE(video->currentFormat()->mediaType, QString("MKV"));
        QCOMPARE(video->currentFormat()->encoder, QString("High Quality"));
        QCOMPARE(video->formatInfo().format, QString("mkv"));
        QCOMPARE(audio->currentFormat()->mediaType, QString("MP3"));
    }

    void unusableCurrentStoresFallBackToTheDefault_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QByteArray>("logLine");
        QTest::addColumn<bool>("keptAside");
        // The store is well formed but names a preset the catalogue lacks. The fall-back is logged
        // and the file is not set aside.
        QTest::newRow("vanished preset") << currentStore("Video", "MP4", "Gone")
                                         << QByteArray("Output format Video/MP4/Gone is not offered") << false;
        // The text breaks off inside a tag. A store that cannot be parsed is kept under another
        // name, so its content is not lost when the current format is saved again.
        QTest::newRow("damaged") << QByteArray("<root><Current><format categorie=") << QByteArray("does not parse")
                                 << true;
        // A store with no entry is treated like a first start: the default applies and no log line
        // is expected.
        QTest::newRow("Current without format") << QByteArray("<root><Current/></root>") << QByteArray() << false;
    }

    void unusableCurrentStoresFallBackToTheDefault()
    {
        QFETCH(QByteArray, content);
        QFETCH(QByteArray, logLine);
        QFETCH(bool, keptAside);
        QVERIFY(QDir().mkpath(storeFolder()));
        const QString current = storeFolder() + "/FormatCurrent.xml";
        // The store must be on disk before the manager is created, because it is read during
        // creation.
        QVERIFY(writeFile(current, content));
        std::unique_ptr<QLVFormatManager> video(createVideoFormatManager(nullptr, catalogue()));
        QCOMPARE(video->currentFormat()->mediaType, QString("MP4"));
        QCOMPARE(video->currentFormat()->encoder, QString("Same as source"));
        QCOMPARE(video->formatInfo().videoCodec, QString("H264"));
        if (!logLine.isEmpty())
            QVERIFY(log().contains(logLine));
        // The name of a set-aside copy has a varying part between the original name and the .bad
        // ending, hence the pattern. The other rows must leave no such copy.
        QCOMPARE(QDir(storeFolder()).entryList({ "FormatCurrent.xml.*.bad" }).size(), keptAside ? 1 : 0);
        // Destruction saves the default that was fallen back to, so the unusable store is replaced
        // by a valid one.
        video.reset();
        QVERIFY(passesXmllint(current));
        QVERIFY(readFile(current).contains("encoder=\"Same as source\""));
    }

    void failedCurrentWriteIsReported()
    {
        QTemporaryDir dir;
        // A regular file in the place of a folder makes any path below it impossible to create,
        // whatever rights the user running the test has.
        QVERIFY(writeFile(dir.filePath("plain"), "x"));
        QLVFormatManager video(nullptr, QReadFormatConfigFile::VideoManagerMode, catalogue(), dir.filePath("c.xml"),
            dir.filePath("r.xml"), dir.filePath("cur.xml"));
        video.initCurrentFormat("Video", "MP4", "Same as source");
        QVERIFY(!video.saveCurrent(dir.filePath("plain/cur.xml")));
        QVERIFY(log().contains("Format store " + dir.filePath("plain/cur.xml").toUtf8() + " could not be written"));
        // Without an argument the path given to the constructor is used. The earlier failure must
        // not prevent this later save.
        QVERIFY(video.saveCurrent());
        QVERIFY(passesXmllint(dir.filePath("cur.xml")));
    }

    void formatInformationAndRecords_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QStringList>("current");
        QTest::addColumn<QByteArray>("custom");
        QTest::addColumn<Expected>("expected");
        const int video = QReadFormatConfigFile::VideoManagerMode;
        const int audio = QReadFormatConfigFile::AudioManagerMode;
        // An empty value means that no custom store is written, so the shipped defaults apply.
        const QByteArray none;
        // A user's default of "MP4 / Same as source" that leaves every value unset.
        const QString unset = defaultBlock("", 0, 720, 1, 1, 0, 0, "", 0, 0, 0, 0, 0x1FF);

        // The preset leaves the quality at 0 and the bit rate on automatic, so the record gets 80,
        // the value for preset mode 0. The size of 0 by 0 stands for the size of the source.
        QTest::newRow("MP4 same as source") << video << QStringList({ "Video", "MP4", "Same as source" }) << none
                                            << Expected { "mp4", "mp4", "H264", "AAC ", 0, 0, 30, 1, 5000000, 0, 2,
                                                   48000, 192000, 0, 0xEE, "mp4", 0x1C, 0x15002, 80, 0, 0 };
        // Here the preset sets a quality of its own, and the record takes over the same 80. The
        // container is called mkv in the information and matroska in the record.
        QTest::newRow("MKV high quality") << video << QStringList({ "Video", "MKV", "High Quality" }) << none
                                          << Expected { "mkv", "mkv", "H264", "AAC ", 0, 0, 30, 1, 8000000, 80, 2,
                                                 48000, 256000, 0, 0x2, "matroska", 0x1C, 0x15002, 80, 0, 0 };
        QTest::newRow("TS small size") << video << QStringList({ "Video", "TS", "Small Size" }) << none
                                       << Expected { "ts", "ts", "H264", "AAC ", 0, 0, 15, 1, 1500000, 50, 2, 44100,
                                              96000, 0, 0x2, "mpegts", 0x1C, 0x15002, 50, 0, 0 };
        QTest::newRow("WEBM small size") << video << QStringList({ "Video", "WEBM", "Small Size" }) << none
                                         << Expected { "webm", "webm", "VP8 ", "VBIS", 0, 0, 15, 1, 1500000, 50, 2,
                                                44100, 96000, 0, 0x2, "webm", 0x8D, 0x15005, 50, 0, 0 };
        // Format and suffix differ here: the container is asf, but the files end in wmv.
        QTest::newRow("WMV same as source") << video << QStringList({ "Video", "WMV", "Same as source" }) << none
                                            << Expected { "asf", "wmv", "WMV2", "WMA2", 0, 0, 30, 1, 5000000, 0, 2,
                                                   48000, 192000, 0, 0xEE, "asf", 0x13, 0x15008, 80, 0, 0 };
        // A preset without sound has an empty audio codec, zeros for the other audio values and
        // audio codec id 0 in the record. The automatic quality is still filled in.
        QTest::newRow("GIF without sound")
            << video << QStringList({ "Video", "GIF", "Same as source" }) << none
            << Expected { "gif", "gif", "GIF ", "", 0, 0, 15, 1, 0, 0, 0, 0, 0, 0, 0xEE, "gif", 0x62, 0, 80, 0, 0 };
        // With the mask 0x1FF the unset values are replaced by those of the shipped preset. The
        // rate 1/1 becomes 30/1, the height 720 becomes 0 and the bit rate 0 becomes 5000000.
        QTest::newRow("every value falls back") << video << QStringList({ "Video", "MP4", "Same as source" })
                                                << customStore("Video", "MP4", "Same as source", unset)
                                                << Expected { "mp4", "mp4", "H264", "AAC ", 0, 0, 30, 1, 5000000, 0, 2,
                                                       48000, 192000, 0, 0x1FF, "mp4", 0x1C, 0x15002, 80, 0, 0 };
        // The same block with an empty mask. Nothing is replaced, so the rate stays 1/1, the
        // height stays 720 and the codecs stay empty with id 0. The quality becomes -1 in the
        // record.
        QTest::newRow("nothing on automatic")
            << video << QStringList({ "Video", "MP4", "Same as source" })
            << customStore("Video", "MP4", "Same as source", defaultBlock("", 0, 720, 1, 1, 0, 0, "", 0, 0, 0, 0, 0))
            << Expected { "mp4", "mp4", "", "", 0, 720, 1, 1, 0, 0, 0, 0, 0, 0, 0, "mp4", 0, 0, -1, 0, 720 };
        // Shows where the fall-back for the rate stops: 2/1 is kept, while 1/1 was replaced two
        // rows above. The 128 kbit/s of the block appear as 128000 bit/s.
        QTest::newRow("frame rate 2 is kept")
            << video << QStringList({ "Video", "MP4", "Same as source" })
            << customStore("Video", "MP4", "Same as source",
                   defaultBlock("H264", 640, 360, 2, 1, 128, 60, "AAC ", 1, 32000, 128, 0, 0x4))
            << Expected { "mp4", "mp4", "H264", "AAC ", 640, 360, 2, 1, 128000, 60, 1, 32000, 128000, 0, 0x4, "mp4",
                   0x1C, 0x15002, 60, 640, 360 };
        // A custom encoder is selected by its own name under the category Custom. The rate
        // 30000/1001 is carried through unreduced. The unset quality gives -1, since the bit rate
        // is not automatic.
        QTest::newRow("custom encoder") << video << QStringList({ "Custom", "MOV", "Mine" })
                                        << customStore("Custom", "MOV", "High Quality",
                                               defaultBlock("H265", 1280, 720, 30000, 1001, 3000, 0, "AAC ", 2, 44100,
                                                   160, 0, 0))
                                        << Expected { "mov", "mov", "H265", "AAC ", 1280, 720, 30000, 1001, 3000000, 0,
                                               2, 44100, 160000, 0, 0, "mov", 0x48323635, 0x15002, -1, 1280, 720 };
        // Differs from the row above only in the mask bit 0x2. The information still shows 1280 by
        // 720, but the record gets 0 by 0, so the recording follows the size of the source.
        QTest::newRow("custom encoder of source size")
            << video << QStringList({ "Custom", "MOV", "Mine" })
            << customStore("Custom", "MOV", "High Quality",
                   defaultBlock("H265", 1280, 720, 30000, 1001, 3000, 0, "AAC ", 2, 44100, 160, 0, 0x2))
            << Expected { "mov", "mov", "H265", "AAC ", 1280, 720, 30000, 1001, 3000000, 0, 2, 44100, 160000, 0, 0x2,
                   "mov", 0x48323635, 0x15002, -1, 0, 0 };
        // For audio formats the video values are zero, and the quality of the record stays 0
        // instead of becoming -1 or 80.
        QTest::newRow("MP3 same as source") << audio << QStringList({ "Audio", "MP3", "Same as source" }) << none
                                            << Expected { "mp3", "mp3", "", "MP3 ", 0, 0, 0, 0, 0, 0, 2, 48000, 192000,
                                                   0, 0x1E0, "mp3", 0, 0x15001, 0, 0, 0 };
        // Uncompressed sound has no bit rate setting. The bit depth of 24 takes its place.
        QTest::newRow("WAV high quality")
            << audio << QStringList({ "Audio", "WAV", "High Quality" }) << none
            << Expected { "wav", "wav", "", "PL24", 0, 0, 0, 0, 0, 0, 2, 48000, 0, 24, 0, "wav", 0, 0x1000C, 0, 0, 0 };
        QTest::newRow("M4A small size") << audio << QStringList({ "Audio", "M4A", "Small Size" }) << none
                                        << Expected { "ipod", "m4a", "", "AAC ", 0, 0, 0, 0, 0, 0, 1, 22050, 64000, 0,
                                               0, "ipod", 0, 0x15002, 0, 0, 0 };
        // The format is called aac in the information, but the record needs the muxer name adts.
        QTest::newRow("AAC high quality") << audio << QStringList({ "Audio", "AAC", "High Quality" }) << none
                                          << Expected { "aac", "aac", "", "AAC ", 0, 0, 0, 0, 0, 0, 2, 48000, 320000, 0,
                                                 0, "adts", 0, 0x15002, 0, 0, 0 };
    }

    void formatInformationAndRecords()
    {
        QFETCH(int, mode);
        QFETCH(QStringList, current);
        QFETCH(QByteArray, custom);
        QFETCH(Expected, expected);
        QTemporaryDir dir;
        // The row's preset is selected through the stored current format, the way a normal start
        // does it, and not by a setter call.
        QVERIFY(writeFile(dir.filePath("current.xml"), currentStore(current.at(0), current.at(1), current.at(2))));
        if (!custom.isEmpty())
            QVERIFY(writeFile(dir.filePath("custom.xml"), custom));
        QLVFormatManager manager(nullptr, mode, catalogue(), dir.filePath("custom.xml"), dir.filePath("recent.xml"),
            dir.filePath("current.xml"));
        QVERIFY(manager.currentFormat() && manager.currentFormat()->encoderNode);

        const QJXFormatInfo info = manager.formatInfo();
        // The published information must equal a fresh derivation from the current format, so
        // nothing stale is left over from loading.
        QCOMPARE(info, manager.deriveFormatInfo(manager.currentFormat()));
        QCOMPARE(info.audioOnlyPreset, mode == QReadFormatConfigFile::AudioManagerMode);
        // Also catches a row whose preset was not found. The manager would have fallen back to its
        // default, and the names would differ from the requested ones.
        QCOMPARE(QStringList({ info.categorie, info.mediaType, info.encoder }), current);
        QCOMPARE(QStringList({ info.format, info.suffix, info.videoCodec, info.audioCodec }),
            QStringList({ expected.format, expected.suffix, expected.videoCodec, expected.audioCodec }));
        QCOMPARE(QList<int>({ info.width, info.height, info.fps, info.scale, info.videoBitRate, info.quality }),
            QList<int>({ expected.width, expected.height, expected.fps, expected.scale, expected.videoBitRate,
                expected.quality }));
        QCOMPARE(QList<int>({ info.channels, info.sampleRate, info.audioBitRate, info.bitDepth }),
            QList<int>({ expected.channels, expected.sampleRate, expected.audioBitRate, expected.bitDepth }));
        QCOMPARE(info.autoMask, expected.autoMask);

        // The records must exist before applyCurrentFormats can fill them.
        createFormatSettingGlobals();
        const bool video = mode == QReadFormatConfigFile::VideoManagerMode;
        // Only the manager of the tested kind is passed, the other one is null. The mode is high
        // quality, so an automatic quality becomes 80.
        applyCurrentFormats(video ? &manager : nullptr, video ? nullptr : &manager, FormatSetHighQuality);
        const CurrentFormatParams &params = *(video ? videoFormatParams() : audioFormatParams());
        QCOMPARE(params.noVideo, !video);
        QCOMPARE(QStringList({ params.format, params.suffix, params.videoCodec, params.audioCodec }),
            QStringList({ expected.muxer, expected.suffix, expected.videoCodec, expected.audioCodec }));
        // Compared with the record's own columns, because quality and size may differ from the
        // information checked above.
        QCOMPARE(QList<int>({ params.videoCodecId, params.audioCodecId, params.quality, params.width, params.height }),
            QList<int>({ expected.videoCodecId, expected.audioCodecId, expected.recordQuality, expected.recordWidth,
                expected.recordHeight }));
        QCOMPARE(QList<int>({ params.fps, params.scale, params.videoBitRate, params.channels, params.sampleRate,
                     params.audioBitRate, params.bitDepth }),
            QList<int>({ expected.fps, expected.scale, expected.videoBitRate, expected.channels, expected.sampleRate,
                expected.audioBitRate, expected.bitDepth }));
        // The records are process-wide, so they are released to give the next row fresh ones.
        releaseFormatSettingGlobals();
    }

    void qualityOfTheVideoRecord_data()
    {
        QTest::addColumn<bool>("video");
        QTest::addColumn<int>("quality");
        QTest::addColumn<quint32>("autoMask");
        QTest::addColumn<int>("presetMode");
        QTest::addColumn<int>("expected");
        // With no quality set and the bit rate not automatic, -1 marks the quality as unused.
        QTest::newRow("unset, bit rate decides") << true << 0 << quint32(0) << 0 << -1;
        // This row and the next two differ only in the preset mode. Modes 0, 1 and 2 give 80, 70
        // and 50.
        QTest::newRow("automatic, high quality") << true << 0 << quint32(AutoVideoBitRate) << 0 << 80;
        QTest::newRow("automatic, custom") << true << 0 << quint32(AutoVideoBitRate) << 1 << 70;
        QTest::newRow("automatic, small size") << true << 0 << quint32(AutoVideoBitRate) << 2 << 50;
        // An explicit quality wins over the mode: 60 is kept where mode 2 would give 50.
        QTest::newRow("set quality stays") << true << 60 << quint32(AutoVideoBitRate) << 2 << 60;
        // The same input as the 80 above, but for an audio record, where the quality is left
        // alone.
        QTest::newRow("audio keeps 0") << false << 0 << quint32(AutoVideoBitRate) << 0 << 0;
    }

    void qualityOfTheVideoRecord()
    {
        QFETCH(bool, video);
        QFETCH(int, quality);
        QFETCH(quint32, autoMask);
        QFETCH(int, presetMode);
        QFETCH(int, expected);
        QJXFormatInfo info;
        info.quality = quality;
        info.autoMask = autoMask;
        CurrentFormatParams params;
        // Called directly on hand-made information, so the quality rule is tested without a
        // catalogue or a manager.
        fillCurrentFormatParams(params, info, video, presetMode);
        QCOMPARE(params.quality, expected);
    }

    void recordsAreCreatedAndReleased()
    {
        // Brings the process into a known state first, whether or not an earlier test left records
        // behind.
        releaseFormatSettingGlobals();
        QVERIFY(!videoFormatParams() && !audioFormatParams());
        createFormatSettingGlobals();
        CurrentFormatParams *video = videoFormatParams();
        QVERIFY(video && audioFormatParams() && video != audioFormatParams());
        video->format = "mp4";
        // Makes the record the current output format, so that the release below can be shown to
        // clear this pointer too and not leave it dangling.
        setCurrentOutputFormat(video);
        // Creating again while records exist keeps them. The pointer and the format set above must
        // both be unchanged.
        createFormatSettingGlobals();
        QCOMPARE(videoFormatParams(), video);
        QCOMPARE(video->format, QString("mp4"));
        releaseFormatSettingGlobals();
        QVERIFY(!videoFormatParams() && !audioFormatParams() && !currentOutputFormat());
        // A second release in a row finds nothing to free and must do no harm.
        releaseFormatSettingGlobals();
        createFormatSettingGlobals();
        // Records created after a release start empty and do not show the mp4 set earlier.
        QVERIFY(videoFormatParams()->format.isEmpty() && videoFormatParams()->videoCodec.isEmpty());
        releaseFormatSettingGlobals();
    }
};

QTEST_GUILESS_MAIN(tst_FormatManager)
#include "tst_FormatManager.moc"
