// Reading the format catalogue under the load modes of the recording managers, the "Default"
// parameter block, and the catalogue shipped beside the program.
#include "FormatTestSupport.h"
#include "common/TestSupport.h"
#include "engine/CodecTable.h"
#include "format/QFormatAnalysisManager.h"

#include <QTemporaryDir>
#include <QtTest>
#include <cmath>

using namespace MEDIA_FORMAT;
using formattest::loadCatalogue;
using formattest::presetPaths;

namespace {

// A small catalogue with one case of each rule: presets of every editModel, a type whose presets
// all need a source file, source-file types, nameless entries and references to nothing.
const char kFixture[] = R"xml(<?xml version="1.0" encoding="UTF-8"?>
<Catalogue>
    <VideoBitRateList>
        <BitRate name="VB_720" lowData="1500" highData="5000" midData="2500">
            <item value="5000"/><item value="1500"/><item value="2500"/>
        </BitRate>
        <BitRate lowData="1"/>
        <Other name="ignored"/>
    </VideoBitRateList>
    <AudioBitRateList>
        <BitRate name="AB_Stereo" lowData="96" highData="320" midData="192">
            <item value="128"/><item value="320"/>
        </BitRate>
    </AudioBitRateList>
    <ResolutionList>
        <Resolution name="720P" width="1280" height="720" bitRate="VB_720"/>
        <Resolution name="1080P" width="1920" height="1080" bitRate="VB_none"/>
    </ResolutionList>
    <SampleRateList>
        <SampleRate name="SR_Std"><item value="48000"/><item value="44100"/></SampleRate>
    </SampleRateList>
    <FrameRateList>
        <FrameRate name="FR_Std">
            <item value="29.97" fps="30000" scale="1001"/><item value="25" fps="25" scale="1"/>
        </FrameRate>
    </FrameRateList>
    <ChannelsList>
        <Channels name="Stereo" value="2" bitRate="AB_Stereo"/>
        <Channels name="Mono" value="1"/>
    </ChannelsList>
    <Categories>
        <item name="Video" srotId="1"/>
        <item name="Audio" srotId="2" platform="All"/>
        <item name="Convert" srotId="3"/>
        <item srotId="4"/>
    </Categories>
    <MediaTypes>
        <item categorie="Video" name="MP4" icon="mp4.png" subIcon="s.png" srotId="1" format="mp4 (H.264)" suffix="mp4"/>
        <item categorie="Video" name="MKV" srotId="2" format="mkv" suffix="mkv" sourceFile="0"/>
        <item categorie="Video" name="Original" srotId="3" sourceFile="1"/>
        <item categorie="Video" srotId="4" format="avi"/>
        <item categorie="Audio" name="MP3" srotId="1" format="mp3" suffix="mp3" platform="Mac"/>
        <item categorie="Convert" name="Source" srotId="1" sourceFile="true"/>
    </MediaTypes>
    <Encoders>
        <Encoder categorie="Ghost" mediaType="MP4" name="Never read" editModel="0"/>
        <Encoder categorie="Video" mediaType="MP4" name="Same as source" srotId="1" editModel="0" formatAuto="511"
                 format="default" suffix="default" isFinish="1">
            <Default>
                <VCode title="H264" name="H264"/>
                <Resolution width="0"/>
                <FrameRate value="29.97" fps="30000" scale="1001"/>
                <VBitRate value="5000"/>
                <UseAutoFlags value="14"/>
            </Default>
            <VCode>
                <item codecName="H264" codecTitle="ignored title" srotId="1" useQuality="1">
                    <FrameRate name="FR_Std"/>
                    <Resolution><item value="720P"/><item value="none"/><item value="1080P"/></Resolution>
                    <ACode>
                        <item codecName="AAC " srotId="1" useBitRate="0">
                            <Channels><item value="Stereo"/><item value="Surround"/><item value="Mono"/></Channels>
                            <BitDepth><item value="16"/><item value="24"/></BitDepth>
                            <SampleRate name="SR_Std"/>
                        </item>
                        <item codecName="NEWA" codecTitle="New audio" srotId="2"/>
                    </ACode>
                </item>
                <item codecTitle="no tag"/>
                <item codecName="NEWV" codecTitle="New video" srotId="2"/>
            </VCode>
        </Encoder>
        <Encoder categorie="Video" mediaType="MP4" name="Audio in MP4" srotId="2" editModel="1"/>
        <Encoder categorie="Video" mediaType="MKV" name="Copy" srotId="1" editModel="0" lossless="1"/>
        <Encoder categorie="Video" mediaType="MKV" name="Source" srotId="2" editModel="0" sourceFile="1"/>
        <Encoder categorie="Video" mediaType="Original" name="Keep" editModel="0" sourceFile="1"/>
        <Encoder categorie="Audio" mediaType="MP3" name="Same as source" editModel="1" platform="Mac">
            <ACode>
                <item codecName="MP3 " codecTitle="MP3" srotId="1" useBitDepth="1">
                    <Channels><item value="Mono"/></Channels>
                </item>
            </ACode>
        </Encoder>
        <Encoder categorie="Convert" mediaType="Source" name="Keep" editModel="2" sourceFile="1"/>
    </Encoders>
</Catalogue>
)xml";

// Follows the path one name at a time and stays null after the first name not found. The cast then
// gives null for a missing node and for one of another type, so a single QVERIFY covers both. It
// goes through childByName, so it can't reach a node of another platform, such as "Audio/MP3" in
// the fixture.
template <typename Chunk> const Chunk *at(const QFEBaseChunk *root, const QString &path)
{
    const QFEBaseChunk *node = root;
    for (const QString &name : path.split('/')) {
        node = node ? node->childByName(name) : nullptr;
    }
    return dynamic_cast<const Chunk *>(node);
}

} // namespace

// The small fixture pins exact results for each reading rule; the "shipped" tests then hold the
// real catalogue to the rules the program relies on. Each test loads its own copy, because reading
// takes elements out of the XML and may add codecs to the lists.
class tst_FormatConfigReader : public QObject {
    Q_OBJECT

private:
    // Holds the fixture and the files that single tests write beside it; it is deleted together
    // with the test object.
    QTemporaryDir m_dir;
    QString m_fixture;

private slots:
    // Qt Test runs this once before the other tests and runs none of them if it fails. The file is
    // closed, and so flushed, when it goes out of scope at the end, before a test reads it.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_fixture = m_dir.filePath("FormatConfig.xml");
        QFile file(m_fixture);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(kFixture);
    }

    // The rows differ by the bits set. 0x18 keeps presets of editModel 0 and 0x14 those of
    // editModel 1. Under 0x18 the lossless "MKV/Copy" and the "MKV/Source" that needs a source
    // file go, while "Original/Keep" stays: it needs one too, but so does its type. 0x24 is 0x20
    // with bit 0x04 added, which drops "Original/Keep" for its editModel 0 and leaves the Convert
    // preset of editModel 2.
    void treeUnderLoadMode_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QStringList>("paths");
        // Even unfiltered, the "Ghost" preset is absent because no category has that name, and the
        // nameless category and media type give no nodes.
        const QStringList everything { "Video/MP4/Same as source", "Video/MP4/Audio in MP4", "Video/MKV/Copy",
            "Video/MKV/Source", "Video/Original/Keep", "Audio/MP3/Same as source", "Convert/Source/Keep" };
        QTest::newRow("everything (2)") << 2 << everything;
        QTest::newRow("no filtering bits (0)") << 0 << everything;
        QTest::newRow("video manager (0x18)")
            << 0x18 << QStringList { "Video/MP4/Same as source", "Video/Original/Keep" };
        QTest::newRow("audio manager (0x14)")
            << 0x14 << QStringList { "Video/MP4/Audio in MP4", "Audio/MP3/Same as source" };
        QTest::newRow("source-file types only (0x20)")
            << 0x20 << QStringList { "Video/Original/Keep", "Convert/Source/Keep" };
        QTest::newRow("source-file types, no video presets (0x24)") << 0x24 << QStringList { "Convert/Source/Keep" };
    }

    // Nodes of another platform (the Mac-only MP3) are read like the rest; name look-ups skip them.
    void treeUnderLoadMode()
    {
        QFETCH(int, mode);
        QFETCH(QStringList, paths);
        const auto catalogue = loadCatalogue(m_fixture, mode);
        QVERIFY(catalogue->loaded);
        // presetPaths walks children(), which leaves nothing out by platform, so the Mac-only
        // preset is in this list although the look-up below does not find its type.
        QCOMPARE(presetPaths(catalogue->root.get()), paths);
        if (paths.contains("Audio/MP3/Same as source"))
            QVERIFY(!catalogue->root->childByName("Audio")->childByName("MP3"));
    }

    void recordsOfTheTree()
    {
        // Mode 0x18 keeps both presets looked up here: "Same as source" with every kind of child
        // element, and "Keep" with nearly every attribute missing.
        const auto catalogue = loadCatalogue(m_fixture, 0x18);
        const QFEBaseChunk *root = catalogue->root.get();
        const auto *video = at<QCategorieChunk>(root, "Video");
        QVERIFY(video);
        QCOMPARE(video->sortId(), 1);
        const auto *mp4 = at<QMediaTypeChunk>(root, "Video/MP4");
        QVERIFY(mp4);
        QCOMPARE(mp4->icon(), QString("mp4.png"));
        QCOMPARE(mp4->subIcon(), QString("s.png"));
        QCOMPARE(mp4->format(), QString("mp4 (H.264)"));
        // MP4 has no sourceFile attribute, which reads as false; Original has it as "1".
        QVERIFY(!mp4->sourceFile());
        QVERIFY(at<QMediaTypeChunk>(root, "Video/Original")->sourceFile());

        const auto *preset = at<MediaEncoderChunk>(root, "Video/MP4/Same as source");
        QVERIFY(preset);
        // The preset says "default" for format and suffix, so both come from its media type. The
        // type's format is "mp4 (H.264)", and the container name is what stands before the
        // bracket: "mp4".
        QCOMPARE(preset->containerName(), QString("mp4"));
        QCOMPARE(preset->fileSuffix(), QString("mp4"));
        QCOMPARE(preset->formatAuto, quint32(511));
        QVERIFY(preset->isFinish);
        QVERIFY(!at<MediaEncoderChunk>(root, "Video/Original/Keep")->isFinish); // missing reads as false

        // Present elements set their fields (a missing attribute as 0); absent ones keep defaults.
        const MediaDefInfo &def = preset->defInfo;
        QCOMPARE(def.videoCodec.name(), QString("H264"));
        // The fixture's Resolution element has width="0" and no height. The height is 0 because
        // the element is there, not because 0 is the field's default.
        QCOMPARE(def.width, 0);
        QCOMPARE(def.height, 0);
        QCOMPARE(def.fps, 30000);
        QCOMPARE(def.scale, 1001);
        QCOMPARE(def.frameRate, 29.97f);
        QCOMPARE(def.videoBitRate, 5000);
        QCOMPARE(def.useAutoFlags, quint32(14));
        // The block has neither SetModel nor ACode, so these two checks show the defaults of
        // MediaDefInfo itself.
        QCOMPARE(def.setModel, FormatSetCustom);
        QVERIFY(def.audioCodec.name().isEmpty());

        // Codec entries point into the shared lists; unknown names are skipped.
        FormatValueLists &lists = *catalogue->lists;
        // The fixture lists three video codecs; the one without a codecName is skipped, which
        // leaves H264 and NEWV.
        QCOMPARE(preset->videoCodecs.size(), size_t(2));
        const VideoCodecInfo &h264 = preset->videoCodecs[0];
        // These comparisons are of pointers: an entry must hold the very object in the lists, not
        // a copy with equal values.
        QCOMPARE(h264.codec, lists.findCodec("H264", true));
        QCOMPARE(h264.codec->title(), QString("H264")); // a known codec keeps the table's title
        QCOMPARE(h264.frameRates, lists.findFrameRates("FR_Std"));
        // The fixture names 720P, none and 1080P. The unknown one drops out without leaving a null
        // in the list, and the others keep their order.
        QCOMPARE(h264.resolutions,
            (QList<QResolutionsParam *> { lists.findResolution("720P"), lists.findResolution("1080P") }));
        QVERIFY(h264.useQuality);
        // useBitRate is not given for H264 and is true by default. The AAC entry below turns it
        // off with "0", and its useBitDepth, not given either, is false by default.
        QVERIFY(h264.useBitRate);
        // Two audio codecs are listed under H264, but NEWA has no channels and so gets no entry
        // here. Its tag still joins the codec list, as checked further down.
        QCOMPARE(h264.audioCodecs.size(), size_t(1));
        const AudioCodecInfo &aac = h264.audioCodecs[0];
        // The tag is four characters with a trailing blank; the look-up must be given the blank
        // too.
        QCOMPARE(aac.codec, lists.findCodec("AAC ", false));
        // An audio entry listed under a video codec keeps a pointer back to that codec.
        QCOMPARE(aac.videoCodec, h264.codec);
        QCOMPARE(aac.channels, (QList<ChannelsParam *> { lists.findChannels("Stereo"), lists.findChannels("Mono") }));
        QCOMPARE(aac.bitDepths, (QList<int> { 16, 24 }));
        QCOMPARE(aac.sampleRates, lists.find("SR_Std", FormatValueLists::SampleRates));
        QVERIFY(!aac.useBitRate);
        QVERIFY(!aac.useBitDepth);

        // Tags met first in the file join the codec lists, even from an entry without channels.
        const CodecParam *newVideo = preset->videoCodecs[1].codec;
        QCOMPARE(newVideo, lists.findCodec("NEWV", true));
        QCOMPARE(newVideo->title(), QString("New video"));
        // This total counts NEWV, and the audio total below counts NEWA. A codec added to the
        // built-in table changes these numbers, here and in valueLists.
        QCOMPARE(lists.list(FormatValueLists::VideoCodecs)->size(), 33);
        QCOMPARE(lists.findCodec("NEWA", false)->title(), QString("New audio"));
        QCOMPARE(lists.list(FormatValueLists::AudioCodecs)->size(), 24);
    }

    // The load mode hardly matters here: the value lists are filled from the XML before the reader
    // runs. Only the codec total at the end depends on the reader, which adds NEWA.
    void valueLists()
    {
        const auto catalogue = loadCatalogue(m_fixture, 2);
        FormatValueLists &lists = *catalogue->lists;
        QCOMPARE(lists.list(FormatValueLists::VideoBitRates)->size(), 1); // the nameless entry is skipped
        QMediaFormatsParam *video = lists.find("VB_720", FormatValueLists::VideoBitRates);
        QCOMPARE(video->low(), 1500);
        QCOMPARE(video->high(), 5000);
        QCOMPARE(video->mid(), 2500);
        // The values keep the order of the file and are not sorted, and low, high and mid come
        // from their own attributes instead of being worked out from them.
        QCOMPARE(video->values(), (QVector<int> { 5000, 1500, 2500 }));
        // A resolution names its bit-rate preset, and loading turns the name into a pointer. 1080P
        // names VB_none, which does not exist, and gets null; so does the Mono layout below, which
        // names no preset at all.
        QCOMPARE(lists.findResolution("720P")->bitRatePreset(), video);
        QCOMPARE(lists.findResolution("720P")->size().width, 1280);
        QVERIFY(!lists.findResolution("1080P")->bitRatePreset());
        QCOMPARE(lists.find("SR_Std", FormatValueLists::SampleRates)->values(), (QVector<int> { 48000, 44100 }));
        const FrameRateParam *rates = lists.findFrameRates("FR_Std");
        QCOMPARE(rates->rates().size(), 2);
        QCOMPARE(rates->rates()[0].value, 29.97f);
        QCOMPARE(rates->rates()[0].fps, 30000);
        QCOMPARE(rates->rates()[0].scale, 1001);
        QCOMPARE(lists.findChannels("Stereo")->count(), 2);
        QCOMPARE(
            lists.findChannels("Stereo")->bitRatePreset(), lists.find("AB_Stereo", FormatValueLists::AudioBitRates));
        QVERIFY(!lists.findChannels("Mono")->bitRatePreset());

        // A second load replaces the value lists and keeps the codec lists as they are.
        QXMLElement *xml = QXMLElement::loadFromFile(m_fixture);
        // Entries found before this call belong to the lists being replaced, so video and rates
        // must not be used after it.
        lists.load(xml);
        QXMLElement::release(xml);
        // Still the fixture's two layouts, not four: the second load did not append. The audio
        // codecs stay at 24, so NEWA, which the reader added and not load(), is still there.
        QCOMPARE(lists.list(FormatValueLists::ChannelLayouts)->size(), 2);
        QCOMPARE(lists.list(FormatValueLists::AudioCodecs)->size(), 24);
    }

    // Reading uses up the XML: an encoder that finds its category and type is taken out of the
    // element tree, even when the mode then keeps its preset out of the result. A second read of
    // the same XML would therefore find almost nothing, and a caller that wants another mode has
    // to load the file again.
    void readerTakesPlacedEncodersOut()
    {
        QXMLElement *xml = QXMLElement::loadFromFile(m_fixture);
        QVERIFY(xml);
        // Declared before root, so that the tree is destroyed before the lists its entries point
        // into.
        FormatValueLists lists;
        lists.load(xml);
        QFEBaseChunk root;
        QReadFormatConfigFile reader(&lists);
        // A null document is refused with false. The same reader is then used for a real read, and
        // mode() must report the mode of that one.
        QVERIFY(!reader.read(nullptr, &root, 2));
        QVERIFY(reader.read(xml, &root, 0x18));
        QCOMPARE(reader.mode(), 0x18);
        // Only the preset of a category that does not exist is left.
        QXMLElement *encoders = xml->findChild("Encoders");
        // Of the eight encoders in the fixture seven are gone, among them those that 0x18 filters
        // out, such as "Audio in MP4".
        QCOMPARE(encoders->countChildren("Encoder"), 1);
        QCOMPARE(encoders->findChild("Encoder")->childValue("categorie").toString(), QString("Ghost"));
        QXMLElement::release(xml);
    }

    // The reader accepts null in place of the lists. Codec entries need a list to point into, so
    // none are made, while the preset itself and its Default block, which holds plain values, are
    // still read.
    void readerWithoutListsSkipsCodecs()
    {
        QXMLElement *xml = QXMLElement::loadFromFile(m_fixture);
        QFEBaseChunk root;
        QVERIFY(QReadFormatConfigFile(nullptr).read(xml, &root, 2));
        QXMLElement::release(xml);
        const auto *preset = at<MediaEncoderChunk>(&root, "Video/MP4/Same as source");
        QVERIFY(preset);
        QVERIFY(preset->videoCodecs.empty());
        QCOMPARE(preset->defInfo.fps, 30000);
    }

    // Writes a block, saves it, loads the file and reads the block back. Each field gets a value
    // that can be told from an unset one, so that a field forgotten by the writer or the reader
    // shows up. A field added to MediaDefInfo needs a value here and a check at the end.
    void defaultBlockRoundTrip()
    {
        MediaDefInfo info;
        info.videoCodec.setName("H264");
        info.videoCodec.setTitle("H264");
        info.width = 1920;
        info.height = 1080;
        // A float can't hold 23.976 exactly. The text in the file must still be "23.976" and not
        // the digits of the nearest float, which is checked below.
        info.frameRate = 23.976f;
        info.fps = 24000;
        info.scale = 1001;
        info.videoBitRate = 8000;
        info.quality = 80;
        info.compression = 3;
        info.audioCodec.setName("AAC ");
        info.audioCodec.setTitle("AAC");
        info.channels = 2;
        info.audioBitRate = 192;
        info.bitDepth = 16;
        info.sampleRate = 48000;
        info.setModel = FormatSetSmallSize;
        info.useAutoFlags = 0x1EE;

        QXMLElement *root = QXMLElement::create("root");
        // Writing to a null parent must do nothing; the same goes for reading from a null block
        // further down.
        QReadFormatConfigFile::writeDefInfo(nullptr, info);
        QReadFormatConfigFile::writeDefInfo(root, info);
        const QString path = m_dir.filePath("default.xml");
        QVERIFY(root->saveToFile(path));
        QXMLElement::release(root);
        // Starts at -1, so that a status nobody sets can't pass for success.
        int status = -1;
        testsupport::runTool("xmllint", { "--noout", path }, &status);
        QCOMPARE(status, 0);

        QXMLElement *loaded = QXMLElement::loadFromFile(path);
        QVERIFY(loaded);
        QXMLElement *block = loaded->findChild("Default");
        QVERIFY(block);
        QStringList order;
        for (int i = 0; i < block->childCount(); ++i)
            order << block->childAt(i)->name();
        // Pins the thirteen elements and their order, so one added, dropped or moved fails here
        // even if all the values still come back.
        QCOMPARE(order,
            (QStringList { "VCode", "Resolution", "FrameRate", "VBitRate", "ACode", "Channels", "SampleRate",
                "ABitRate", "BitDepth", "Quality", "Compression", "SetModel", "UseAutoFlags" }));
        QCOMPARE(block->findChild("FrameRate")->childValue("value").toString(), QString("23.976"));
        MediaDefInfo back;
        QReadFormatConfigFile::readDefInfo(nullptr, back);
        QReadFormatConfigFile::readDefInfo(block, back);
        QXMLElement::release(loaded);
        QCOMPARE(back.videoCodec.name(), QString("H264"));
        QCOMPARE(back.audioCodec.name(), QString("AAC ")); // the blank survives the file
        QCOMPARE(back.audioCodec.title(), QString("AAC"));
        QCOMPARE(back.width, 1920);
        QCOMPARE(back.height, 1080);
        QCOMPARE(back.frameRate, 23.976f);
        QCOMPARE(back.fps, 24000);
        QCOMPARE(back.scale, 1001);
        QCOMPARE(back.videoBitRate, 8000);
        QCOMPARE(back.quality, 80);
        QCOMPARE(back.compression, 3);
        QCOMPARE(back.channels, 2);
        QCOMPARE(back.audioBitRate, 192);
        QCOMPARE(back.bitDepth, 16);
        QCOMPARE(back.sampleRate, 48000);
        QCOMPARE(back.setModel, FormatSetSmallSize);
        QCOMPARE(back.useAutoFlags, quint32(0x1EE));
    }

    // Both ways of failing must look alike to the caller: loaded is false and the tree has no
    // nodes, not a half-read catalogue.
    void missingOrDamagedCatalogue()
    {
        const QString damaged = m_dir.filePath("damaged.xml");
        QFile file(damaged);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Two elements are opened and never closed, as in a file cut off while being written.
        file.write("<Catalogue><Categories>");
        // Closed before loading so that the text is on disk; otherwise the loader might see an
        // empty file and test something else.
        file.close();
        for (const QString &path : { damaged, m_dir.filePath("missing.xml") }) {
            const auto catalogue = loadCatalogue(path, 0x18);
            QVERIFY(!catalogue->loaded);
            QCOMPARE(catalogue->root->childCount(), 0);
        }
    }

    // ---- the catalogue shipped beside the program

    void shippedFileIsWellFormed()
    {
        // Checked first, so that a missing file is reported as such and not as a failure of
        // xmllint.
        QVERIFY(QFile::exists(formattest::shippedCatalogue()));
        int status = -1;
        testsupport::runTool("xmllint", { "--noout", formattest::shippedCatalogue() }, &status);
        QCOMPARE(status, 0);
    }

    // The type names are compared in order, so these rows also fix the order in which the types
    // are read. Adding a type to the catalogue means changing the row here and the preset total in
    // shippedPresetsFollowTheRules.
    void shippedTreeUnderEachManager_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("category");
        QTest::addColumn<QStringList>("types");
        QTest::addColumn<int>("editModel");
        QTest::newRow("video") << 0x18 << "Video"
                               << QStringList { "MP4", "MKV", "WEBM", "MOV", "AVI", "FLV", "TS", "WMV", "GIF" } << 0;
        QTest::newRow("audio") << 0x14 << "Audio" << QStringList { "MP3", "AAC", "M4A", "WAV", "FLAC", "OGG", "WMA" }
                               << 1;
    }

    void shippedTreeUnderEachManager()
    {
        QFETCH(int, mode);
        QFETCH(QString, category);
        QFETCH(QStringList, types);
        QFETCH(int, editModel);
        const auto catalogue = loadCatalogue(formattest::shippedCatalogue(), mode);
        QVERIFY(catalogue->loaded);
        // The file holds both video and audio types. The category whose presets this mode keeps
        // out must be gone altogether, not left as an empty node.
        QCOMPARE(catalogue->root->childCount(), 1);
        const QFEBaseChunk *categoryNode = catalogue->root->childByName(category);
        QVERIFY(categoryNode);
        QStringList names;
        for (const QFEBaseChunk *type : categoryNode->children()) {
            names << type->name();
            QStringList presetNames;
            for (const QFEBaseChunk *preset : type->children())
                presetNames << preset->name();
            // Every type offers the same three presets in the same order.
            QCOMPARE(presetNames, (QStringList { "Same as source", "High Quality", "Small Size" }));
        }
        QCOMPARE(names, types);
        // The managers' default formats are there.
        QVERIFY(at<MediaEncoderChunk>(
            catalogue->root.get(), category + (mode == 0x18 ? "/MP4/Same as source" : "/MP3/Same as source")));
        for (const MediaEncoderChunk *preset : formattest::presets(catalogue->root.get())) {
            QCOMPARE(preset->editModel, editModel);
            QVERIFY(!preset->lossless);
            // "Same as source" takes the source's values, so only it offers "Auto" in the panel.
            QCOMPARE(preset->sourceFile, preset->name() == QLatin1String("Same as source"));
        }
    }

    // Checks each preset against the tables it is used with: its tags must lead to a codec the
    // engine knows and its format to a container that can hold them. Mode 2 filters nothing, so
    // video and audio presets are both covered.
    void shippedPresetsFollowTheRules()
    {
        const auto catalogue = loadCatalogue(formattest::shippedCatalogue(), 2);
        QFormatAnalysisManager names;
        // These tags are refused before any look-up, so a preset can't use one even if it happens
        // to resolve to a codec.
        const QStringList ambiguousOrMissing { "MJPG", "JPEG", "PR42", "PR44", "PRLT", "PRHQ", "PRPX", "DV50", "DV60",
            "APE ", "WMV3", "VC-1", "WMA3", "AMRN", "AMRW" };
        // Goes from the tag to a codec id and from there to the engine's table, then compares the
        // kind, so an audio tag in a video place fails. A failed check returns from the lambda
        // only: the test is marked as failed, but the loop goes on.
        auto checkTag = [&](const QString &where, const QString &tag, bool video) {
            QVERIFY2(!ambiguousOrMissing.contains(tag), qPrintable(where + ": " + tag));
            const nxc::CodecChoice *choice = nxc::findCodec(names.codecIdFromTag(tag));
            QVERIFY2(choice, qPrintable(where + ": " + tag));
            QCOMPARE(choice->kind, video ? nxc::CodecKind::Video : nxc::CodecKind::Audio);
        };
        int count = 0;
        const FormatContainerRow *containers = QFormatAnalysisManager::containerTable(&count);
        QStringList formatNames;
        for (int i = 0; i < count; ++i)
            formatNames << QLatin1String(containers[i].format);

        const QList<const MediaEncoderChunk *> all = formattest::presets(catalogue->root.get());
        // Nine video types and seven audio types with three presets each: 16 * 3 = 48.
        QCOMPARE(all.size(), 48);
        for (const MediaEncoderChunk *preset : all) {
            const QString where = preset->parentChunk()->name() + '/' + preset->name();
            QVERIFY2(formatNames.contains(preset->containerName()), qPrintable(where));
            // Kept in a variable because constData() points into it; the bytes have to live until
            // the container is found.
            const QByteArray muxer = names.muxerNameFromFormat(preset->containerName()).toLatin1();
            const nxc::ContainerChoice *container = nxc::findContainer(muxer.constData());
            // A container for single pictures is no use for a recording, so it is refused although
            // the engine knows it.
            QVERIFY2(container && !container->singlePicture, qPrintable(where));
            QVERIFY(!preset->fileSuffix().isEmpty());
            const MediaDefInfo &def = preset->defInfo;
            // "Same as source" keeps the source's size through the automatic flags.
            if (preset->name() == QLatin1String("Same as source")) {
                // A bit survives only if it is set in both masks: offered by the preset and
                // switched on by default. With the fixture's 511 and 14, for example, the bits 2,
                // 4 and 8 are left. The third operand picks the bit that matters: the resolution
                // for video, the channels for audio.
                QVERIFY(
                    preset->formatAuto & def.useAutoFlags & (preset->editModel == 0 ? AutoResolution : AutoChannels));
                QCOMPARE(def.width, 0);
                QCOMPARE(def.setModel, FormatSetCustom);
            }
            if (preset->name() == QLatin1String("High Quality"))
                QCOMPARE(def.setModel, FormatSetHighQuality);
            if (preset->name() == QLatin1String("Small Size"))
                QCOMPARE(def.setModel, FormatSetSmallSize);
            if (preset->editModel == 0) {
                QVERIFY2(container->video, qPrintable(where));
                checkTag(where, def.videoCodec.name(), true);
                QVERIFY(!preset->videoCodecs.empty());
                // The default codec must come first in the list, so falling back to the first
                // entry still gives the default.
                QCOMPARE(preset->videoCodecs[0].codec->name(), def.videoCodec.name());
                for (const VideoCodecInfo &video : preset->videoCodecs) {
                    checkTag(where, video.codec->name(), true);
                    QVERIFY2(video.frameRates && !video.resolutions.isEmpty(), qPrintable(where));
                    for (const AudioCodecInfo &audio : video.audioCodecs)
                        checkTag(where, audio.codec->name(), false);
                }
            } else {
                // An audio preset keeps its codecs in its own audioCodecs. In a video preset they
                // hang under each video codec instead.
                QVERIFY(preset->videoCodecs.empty());
                QVERIFY(def.videoCodec.name().isEmpty());
                QVERIFY(!preset->audioCodecs.empty());
                for (const AudioCodecInfo &audio : preset->audioCodecs)
                    checkTag(where, audio.codec->name(), false);
            }
            // An empty name means no sound by default, which a video preset may have, so only a
            // named codec asks for a container with audio.
            if (!def.audioCodec.name().isEmpty()) {
                QVERIFY2(container->audio, qPrintable(where));
                checkTag(where, def.audioCodec.name(), false);
            }
        }
    }

    // The encoder lists find a codec by the title they show: two entries of one list that read the
    // same would both record the first, and a default whose title no entry shows would record
    // the list's first codec instead of its own.
    void shippedCodecListsReadApart()
    {
        const auto catalogue = loadCatalogue(formattest::shippedCatalogue(), 2);
        // Looks for the chosen codec by its tag and then compares titles, so a default spelt
        // differently from its list entry fails even though the tag is the same. An empty list
        // passes, as an audio preset's video list does.
        auto checkList = [](const QString &where, const QList<const CodecParam *> &codecs, const CodecParam &chosen) {
            QStringList titles;
            for (const CodecParam *codec : codecs) {
                QVERIFY2(!titles.contains(codec->title()), qPrintable(where + ": " + codec->title()));
                titles << codec->title();
                if (codec->name() == chosen.name())
                    QVERIFY2(codec->title() == chosen.title(), qPrintable(where + ": " + chosen.title()));
            }
        };
        for (const MediaEncoderChunk *preset : formattest::presets(catalogue->root.get())) {
            const QString where = preset->parentChunk()->name() + '/' + preset->name();
            const MediaDefInfo &def = preset->defInfo;
            QList<const CodecParam *> videos;
            for (const VideoCodecInfo &video : preset->videoCodecs) {
                videos << video.codec;
                QList<const CodecParam *> audios;
                for (const AudioCodecInfo &audio : video.audioCodecs)
                    audios << audio.codec;
                // Each video codec has its own audio list, and titles need to differ only within
                // one list: AAC may stand under several video codecs.
                checkList(where + '/' + video.codec->title(), audios, def.audioCodec);
            }
            checkList(where, videos, def.videoCodec);
            QList<const CodecParam *> audios;
            for (const AudioCodecInfo &audio : preset->audioCodecs)
                audios << audio.codec;
            checkList(where, audios, def.audioCodec);
        }
    }

    // Whole numbers or the 1000/1001 family only: other rates would be truncated on the way out.
    void shippedFrameRates()
    {
        const auto catalogue = loadCatalogue(formattest::shippedCatalogue(), 2);
        const QList<QMediaFormatsParam *> &sets = *catalogue->lists->list(FormatValueLists::FrameRates);
        QVERIFY(!sets.isEmpty());
        for (const QMediaFormatsParam *set : sets) {
            // The cast holds because the set comes from the FrameRates list, whose entries are of
            // this type.
            for (const FrameRate &rate : static_cast<const FrameRateParam *>(set)->rates()) {
                // Six digits hide the float's rounding: 23.976f widened to double is slightly off
                // 23.976, yet prints as "23.976" and can be compared as text.
                const QString text = QString::number(double(rate.value), 'g', 6);
                if (rate.scale == 1) {
                    QCOMPARE(double(rate.fps), std::floor(double(rate.value)));
                    // The check above alone would let 29.97 pass with fps 29, since it rounds
                    // down; this one demands a whole number.
                    QCOMPARE(double(rate.fps), double(rate.value));
                } else {
                    QCOMPARE(rate.scale, 1001);
                    QVERIFY2(QStringList({ "23.976", "29.97", "59.94" }).contains(text), qPrintable(text));
                    // The fraction must give the rate shown. 30000 / 1001 is 29.97003, printed as
                    // "29.970" and cut to the five characters of "29.97"; 24000 / 1001 prints as
                    // "23.976" and needs no cut.
                    QCOMPARE(QString::number(rate.fps / 1001.0, 'f', 3).left(text.size()), text);
                }
            }
        }
    }
};

// Runs the tests with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(tst_FormatConfigReader)
#include "tst_FormatConfigReader.moc"
