// The catalogue's tree nodes, parameter records and value-list entries.
#include "format/FormatChunks.h"
#include "format/FormatValueLists.h"

#include <QtTest>

using namespace MEDIA_FORMAT;

namespace {

// Tests the catalogue's nodes and records from the bottom up: child ownership, sort keys, name and
// platform rules, then copying, text parsing and the value lists. Nodes made here are heap objects
// handed to a parent by addChild(), and the parent deletes them when it is destroyed. CountedChunk
// turns that ownership into a number by raising a counter in its destructor. Each test builds its
// own objects, so the slots can run in any order.
QFEBaseChunk *node(const QString &name, int sortId = 0, const QString &platform = QString())
{
    auto *chunk = new QFEBaseChunk;
    chunk->setName(name);
    chunk->setSortId(sortId);
    chunk->setPlatform(platform, false);
    return chunk;
}

// Counts destructions, to prove each child is deleted exactly once.
class CountedChunk : public QFEBaseChunk {
public:
    explicit CountedChunk(int *deaths)
        : m_deaths(deaths)
    {
    }
    ~CountedChunk() override { ++*m_deaths; }

private:
    // Borrowed from the test, and it must outlive the node. The tests declare the counter before a
    // root on the stack, so the root's destructor can still raise it at the end of the scope.
    int *m_deaths;
};

} // namespace

class tst_FormatTree : public QObject {
    Q_OBJECT

private slots:
    void addChildAndSortIds()
    {
        QFEBaseChunk root;
        // A null child is refused with false and leaves the tree as it was, so the next sort id is
        // still 1.
        QVERIFY(!root.addChild(nullptr, true));
        QCOMPARE(root.nextSortId(), 1);
        QFEBaseChunk *a = node("a", -5);
        QFEBaseChunk *b = node("b", -2);
        QVERIFY(root.addChild(a, false));
        QVERIFY(root.addChild(b, false));
        QCOMPARE(a->parentChunk(), &root);
        QCOMPARE(root.nextSortId(), 1); // all negative: at least 0, plus 1
        QFEBaseChunk *c = node("c", 7);
        root.addChild(c, false);
        // With true as second argument the node's own key is replaced by nextSortId(). The keys so
        // far are -5, -2 and 7, so the 0 given here becomes 7 + 1 = 8. With false, as for the
        // three nodes before, the key given is kept.
        QFEBaseChunk *d = node("d", 0);
        root.addChild(d, true);
        QCOMPARE(d->sortId(), 8);
        QCOMPARE(root.childCount(), 4);
        QCOMPARE(root.childAt(3), d);
        QVERIFY(!root.childAt(-1));
        // Four children have the indexes 0 to 3; an index outside them yields null, so a caller
        // has to test the result.
        QVERIFY(!root.childAt(4));
    }

    void removing()
    {
        int deaths = 0;
        QFEBaseChunk root;
        auto *first = new CountedChunk(&deaths);
        auto *second = new CountedChunk(&deaths);
        root.addChild(first, false);
        root.addChild(second, false);
        // The child count is one past the last index, so nothing is removed and the call reports
        // false.
        QVERIFY(!root.removeChildAt(root.childCount()));
        QCOMPARE(root.childCount(), 2);
        // Removing by index also deletes the node, which is why the counter rises without a delete
        // in the test.
        QVERIFY(root.removeChildAt(0));
        QCOMPARE(deaths, 1);
        QVERIFY(!root.removeChild(nullptr, true));
        // A stack object that is no child of root. The call must refuse it although the flag is
        // true, because deleting it would be an error.
        QFEBaseChunk stranger;
        QVERIFY(!root.removeChild(&stranger, true));
        // With false the node is detached but not deleted: the counter stays at 1 and the caller
        // now owns the node, hence the explicit delete that brings it to 2.
        QVERIFY(root.removeChild(second, false));
        QCOMPARE(deaths, 1);
        delete second;
        QCOMPARE(deaths, 2);
        QFEBaseChunk empty;
        QVERIFY(!empty.removeChild(&stranger, false));
    }

    void destroyingDeletesTheSubtree()
    {
        int deaths = 0;
        auto *root = new QFEBaseChunk;
        auto *child = new CountedChunk(&deaths);
        // A grandchild, so that the count of 3 proves deletion goes deeper than one level: child,
        // its own child, and the second child of root. The root is a plain node and is not
        // counted.
        child->addChild(new CountedChunk(&deaths), false);
        root->addChild(child, false);
        root->addChild(new CountedChunk(&deaths), false);
        delete root;
        QCOMPARE(deaths, 3);
    }

    void assignBaseSharesChildrenDeletedOnce()
    {
        int deaths = 0;
        auto *source = new QFEBaseChunk;
        source->setName("MP4");
        source->setIcon("mp4.png");
        source->setSortId(4);
        source->setPlatform("Linux", false);
        source->addChild(new CountedChunk(&deaths), false);
        auto *copy = new QFEBaseChunk;
        // Copies the texts, the sort key, the platform and the list of child pointers, not the
        // children themselves. The copy does not own what it lists: deleting it leaves the counter
        // at 0, and deleting the source raises it to 1. The copy goes first because the source's
        // destructor deletes the child that both lists point to.
        copy->assignBase(*source);
        QCOMPARE(copy->name(), QString("MP4"));
        QCOMPARE(copy->icon(), QString("mp4.png"));
        QCOMPARE(copy->sortId(), 4);
        QCOMPARE(copy->platform(), QString("Linux"));
        QCOMPARE(copy->children(), source->children());
        delete copy;
        QCOMPARE(deaths, 0);
        delete source;
        QCOMPARE(deaths, 1);
    }

    void platformsAndNames_data()
    {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<bool>("supported");
        QTest::newRow("empty") << "" << true;
        QTest::newRow("All") << "All" << true;
        QTest::newRow("Windows") << "Windows" << true;
        // The comparison is case-sensitive, so "all" is not taken for "All" and counts as an
        // unsupported platform.
        QTest::newRow("all (case)") << "all" << false;
        QTest::newRow("Mac") << "Mac" << false;
    }

    void platformsAndNames()
    {
        QFETCH(QString, platform);
        QFETCH(bool, supported);
        QFEBaseChunk root;
        QFEBaseChunk *child = node("MP4", 1, platform);
        root.addChild(child, false);
        QCOMPARE(child->isPlatformSupported(), supported);
        // A child of an unsupported platform is hidden from the lookups by name but stays in the
        // tree, as childCount() and childAt() show below.
        QCOMPARE(root.hasChildNamed("MP4"), supported);
        // childByName() trims the text it is given and hasChildNamed() does not, so the same
        // padded name is found by one and missed by the other.
        QCOMPARE(root.childByName("  MP4 "), supported ? child : nullptr);
        QVERIFY(!root.hasChildNamed("  MP4 "));
        // A hidden child does not reserve its name: "MP4" is handed out as free on the "Mac" row,
        // while a supported "MP4" leads to "MP4_1".
        QCOMPARE(root.uniqueChildName("MP4"), supported ? QString("MP4_1") : QString("MP4"));
        QCOMPARE(root.childCount(), 1);
        QCOMPARE(root.childAt(0), child);
    }

    void setPlatformRecursive()
    {
        QFEBaseChunk root;
        QFEBaseChunk *child = node("a");
        child->addChild(node("b"), false);
        root.addChild(child, false);
        // With true the text reaches all levels below: the node checked next is a grandchild of
        // root.
        root.setPlatform("Mac", true);
        QCOMPARE(child->childAt(0)->platform(), QString("Mac"));
        root.setPlatform(QString(), true); // an empty text changes nothing
        QCOMPARE(child->platform(), QString("Mac"));
    }

    void uniqueChildName()
    {
        QFEBaseChunk root;
        root.addChild(node("Custom Item"), false);
        root.addChild(node("Custom Item_1"), false);
        // An empty request stands for "Custom Item". That name is taken and so is "Custom Item_1",
        // so the counter moves on to 2. A free name comes back without a suffix.
        QCOMPARE(root.uniqueChildName(QString()), QString("Custom Item_2"));
        QCOMPARE(root.uniqueChildName("Mine"), QString("Mine"));
    }

    void presetContainerAndDefaults()
    {
        QMediaTypeChunk type;
        type.setFormat("mp4 (H.264 and AAC)");
        type.setSuffix("mp4");
        auto *preset = new MediaEncoderChunk;
        // The preset now belongs to type and can reach it as its parent, which the "default"
        // lookups below depend on.
        type.addChild(preset, false);
        // "default" sends the lookup to the parent type. The container name is the part of the
        // format before the bracket, without the blank: "mp4 (H.264 and AAC)" gives "mp4". The
        // suffix has not been set on the preset yet and also comes from the type.
        preset->format = "default";
        QCOMPARE(preset->containerName(), QString("mp4"));
        QCOMPARE(preset->fileSuffix(), QString("mp4"));
        // A format of the preset's own takes precedence over the type's and is cut at the bracket
        // in the same way, giving "mov".
        preset->format = "mov(QuickTime)";
        preset->suffix = "mov";
        QCOMPARE(preset->containerName(), QString("mov"));
        QCOMPARE(preset->fileSuffix(), QString("mov"));

        preset->defInfo.videoCodec.setName("H264");
        preset->defInfo.videoCodec.setTitle("H264");
        preset->defInfo.width = 1280;
        preset->defInfo.fps = 30000;
        preset->defInfo.useAutoFlags = AutoResolution;
        // Without a custom record the defaults are handed on. AutoResolution does not blank the
        // width, which stays 1280, and the set model comes out as FormatSetCustom.
        MediaDefInfo effective = preset->effectiveDefInfo();
        QCOMPARE(effective.videoCodec.name(), QString("H264"));
        QCOMPARE(effective.width, 1280);
        QCOMPARE(effective.fps, 30000);
        QCOMPARE(effective.setModel, FormatSetCustom);
        CustomDefInfo custom;
        custom.audioBitRate = 96;
        // The custom record replaces the defaults as a whole and is not merged with them: its
        // width of 0 wins over 1280. The preset keeps a bare pointer to this local, which is
        // destroyed before the preset, so the preset's destructor must neither delete nor read it.
        preset->customDefInfo = &custom;
        effective = preset->effectiveDefInfo();
        QCOMPARE(effective.width, 0);
        QCOMPARE(effective.audioBitRate, 96);

        // The copy takes over the pointer to the custom record and the parent link, so both are
        // shared with the original and have to outlive the copy.
        MediaEncoderChunk copy(*preset);
        QCOMPARE(copy.customDefInfo, &custom);
        QCOMPARE(copy.defInfo.width, 1280);
        QCOMPARE(copy.parentChunk(), &type);
    }

    void codecInfoCopies()
    {
        CodecParam aac;
        AudioCodecInfo audio;
        // Set to show what a copy leaves out: sort key, codec pointer, bit depths and flags are
        // carried over, while the name arrives empty.
        audio.setName("ignored");
        audio.setSortId(3);
        audio.codec = &aac;
        audio.bitDepths = { 16, 24 };
        audio.useBitRate = false;
        VideoCodecInfo video;
        video.setSortId(2);
        video.useQuality = true;
        // The audio record is copied into the vector here and again when the video record is
        // copied, so its fields have to survive both steps.
        video.audioCodecs.push_back(audio);
        const VideoCodecInfo copy(video);
        QCOMPARE(copy.sortId(), 2);
        QVERIFY(copy.useQuality);
        QCOMPARE(copy.audioCodecs.size(), size_t(1));
        QCOMPARE(copy.audioCodecs[0].codec, &aac);
        QCOMPARE(copy.audioCodecs[0].sortId(), 3);
        QCOMPARE(copy.audioCodecs[0].bitDepths, QList<int>({ 16, 24 }));
        QVERIFY(!copy.audioCodecs[0].useBitRate);
        QVERIFY(copy.audioCodecs[0].name().isEmpty());
        AudioCodecInfo other;
        // The other record is new and has a null codec, so after the exchange that null is found
        // in audio.
        other.swap(audio);
        QCOMPARE(other.codec, &aac);
        QVERIFY(!audio.codec);
    }

    void setValues_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("byLines");
        QTest::addColumn<QVector<int>>("values");
        QTest::addColumn<QString>("sorted");
        // An empty text gives one value, 0, and not an empty list.
        QTest::newRow("empty") << "" << false << QVector<int> { 0 } << "0";
        // A part that is empty or no number becomes 0 instead of being dropped, so the other
        // values keep their positions.
        QTest::newRow("empty part") << "48000,,44100" << false << QVector<int> { 48000, 0, 44100 } << "0,44100,48000";
        QTest::newRow("lines") << "96\nx\n64" << true << QVector<int> { 96, 0, 64 } << "0,64,96";
    }

    void setValues()
    {
        QFETCH(QString, text);
        QFETCH(bool, byLines);
        QFETCH(QVector<int>, values);
        QFETCH(QString, sorted);
        QMediaFormatsParam param;
        param.setValues(text, byLines);
        QCOMPARE(param.values(), values);
        // values() keeps the order of the text while valuesText() is ascending by number: 48000,
        // 0, 44100 is written as "0,44100,48000". valuesLines() is the same sequence with line
        // breaks for commas.
        QCOMPARE(param.valuesText(), sorted);
        QCOMPARE(param.valuesLines(), QString(sorted).replace(',', '\n'));
    }

    void sizeParse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("starts with separator") << "x720" << 5 << 6;
        QTest::newRow("upper-case X") << "1920X1080" << 1920 << 1080;
        // The star is taken as the separator before the x: the left part gives 640, and the right
        // part "480x" is no number and gives 0. A split at the x would have kept neither figure.
        QTest::newRow("star before x") << "640*480x" << 640 << 0;
        QTest::newRow("no separator") << "1280" << 5 << 6;
        QTest::newRow("star") << "1280*720" << 1280 << 720;
    }

    void sizeParse()
    {
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(int, height);
        // 5 and 6 mark an untouched size. Rows that expect them prove that a text with no
        // separator, or with nothing before it, leaves the size as it was instead of setting it to
        // zero.
        FormatSize size { 5, 6 };
        size.parse(text);
        QCOMPARE(size.width, width);
        QCOMPARE(size.height, height);
    }

    void entryTexts()
    {
        QResolutionsParam resolution;
        resolution.setName("720P");
        // Read with an x but written with a star. valuesText() puts the name and a colon in front,
        // valuesLines() gives the size alone.
        resolution.setText("1280x720");
        QCOMPARE(resolution.valuesText(), QString("720P:1280*720"));
        QCOMPARE(resolution.valuesLines(), QString("1280*720"));
        ChannelsParam channels;
        channels.setCount(2);
        QCOMPARE(channels.valuesText(), QString("2"));
        FrameRateParam rates;
        // The text comes from the first number of each entry; the other two are the exact
        // fraction, such as 30000 / 1001 = 29.97. The rates keep the order given and are not
        // sorted, unlike the plain values above.
        rates.rates() = { { 29.97f, 30000, 1001 }, { 25, 25, 1 }, { 23.976f, 24000, 1001 } };
        QCOMPARE(rates.valuesText(), QString("29.97 ,25 ,23.976"));
        QCOMPARE(rates.valuesLines(), QString("29.97\n25\n23.976"));
        CodecParam codec;
        codec.setTitle("AAC");
        QCOMPARE(codec.valuesText(), QString("AAC"));
    }

    void valueListsFindAndFill()
    {
        FormatValueLists lists;
        // Valid kinds run from 1 to 8. Outside that range list() returns null, so a kind from
        // elsewhere has to be checked before the result is used.
        for (int kind = 1; kind <= 8; ++kind) {
            QVERIFY(lists.list(kind));
            QVERIFY(!lists.find(QString(), kind));
        }
        QVERIFY(!lists.list(0));
        QVERIFY(!lists.list(9));
        QVERIFY(!lists.find("PLU8", 9));
        lists.fillCodecs(false);
        QCOMPARE(lists.list(FormatValueLists::AudioCodecs)->size(), 23);
        QCOMPARE(lists.list(FormatValueLists::AudioCodecs)->first()->name(), QString("PLU8"));
        QCOMPARE(lists.findCodec("PLU8", false)->title(), QString("PCM 8-bit"));
        // Names are compared whole, without trimming: "PLU8 " is not found, whereas "VP8 " below
        // is found because the blank belongs to that tag.
        QVERIFY(!lists.find("PLU8 ", FormatValueLists::AudioCodecs));
        lists.fillCodecs(true);
        QCOMPARE(lists.list(FormatValueLists::VideoCodecs)->size(), 32);
        QCOMPARE(lists.findCodec("VP8 ", true)->title(), QString("VP8"));
        // Empties the list but keeps it in place, so list() still returns a usable pointer.
        lists.clear(FormatValueLists::VideoCodecs);
        QVERIFY(lists.list(FormatValueLists::VideoCodecs)->isEmpty());
    }

    void defInfoCopiesNamesAndNumbers()
    {
        MediaDefInfo info;
        info.videoCodec.setName("VP9 ");
        info.videoCodec.setTitle("VP9");
        // Put in to show that the record's assignment carries a codec's name and title but not its
        // values.
        info.videoCodec.setValues("1,2", false);
        info.frameRate = 29.97f;
        info.sampleRate = 44100;
        info.setModel = FormatSetSmallSize;
        info.useAutoFlags = AutoChannels | AutoBitDepth;
        MediaDefInfo copy;
        // Declared first and assigned afterwards, so the assignment operator is tested and not the
        // copy constructor.
        copy = info;
        QCOMPARE(copy.videoCodec.name(), QString("VP9 "));
        QCOMPARE(copy.videoCodec.title(), QString("VP9"));
        QVERIFY(copy.videoCodec.values().isEmpty());
        QCOMPARE(copy.frameRate, 29.97f);
        QCOMPARE(copy.sampleRate, 44100);
        QCOMPARE(copy.setModel, FormatSetSmallSize);
        // The two flags combine to the bits 0x100 and 0x20, so the number also pins the values of
        // the constants.
        QCOMPARE(copy.useAutoFlags, quint32(0x120));
    }
};

QTEST_GUILESS_MAIN(tst_FormatTree)
#include "tst_FormatTree.moc"
