// The edit configuration and the job record: their defaults, what reset keeps, deep copies,
// and the records' travel through queued signals.
#include "common/TestSupport.h"
#include "media/records/MediaJobParams.h"
#include "media/records/VEEditConfig.h"

#include <QThread>
#include <QtTest>

namespace {
// Numbers, flags and colours all pass through double, so one pair of columns serves every kind of
// value; a 32-bit integer fits a double exactly. The columns "actual" and "expected" must already
// exist, in that order, because newRow fills them by position.
void addRow(const char *name, double actual, double expected)
{
    QTest::newRow(name) << actual << expected;
}

void addRectRows(const QByteArray &name, const VEFrameRect &rect)
{
    // The tag is a temporary that dies at the end of the call, which is enough because QTest keeps
    // its own copy. The expected rectangle is the unit one: origin 0, 0 and size 1 by 1.
    addRow(name + ".x", rect.x, 0.0);
    addRow(name + ".y", rect.y, 0.0);
    addRow(name + ".width", rect.width, 1.0);
    addRow(name + ".height", rect.height, 1.0);
}

// The defaults shared by every watermark layer, before the per-layer extras.
void addWatermarkRows(const QByteArray &n, const VEWatermarkSettings &w, double secondPair, int layerWord)
{
    // The two extra parameters carry what differs between layers: watermark1 expects 1.0 and 1,
    // watermark2 expects 1.0 and 0, watermark3 expects 0.0 and 0.
    const VETextWatermarkSettings &t = w.text;
    addRow(n + ".text.empty", t.text.empty(), 1);
    addRow(n + ".text.alpha", t.alpha, 255);
    addRow(n + ".text.value", t.value, 0);
    addRow(n + ".text.scaleX", t.scaleX, 100);
    addRow(n + ".text.scaleY", t.scaleY, 100);
    // Members that all default to 0 share one row as a sum, so a failure here names the group and
    // not the single member.
    addRow(n + ".text.pos", t.posX + t.posY, 0);
    addRow(n + ".text.shown", t.shown, 1);
    addRow(n + ".text.secondValue", t.secondValue, 1);
    addRow(n + ".text.fontSize", t.fontSize, 28);
    addRow(n + ".text.styles", t.styles[0] + t.styles[1] + t.styles[2] + t.styles[3], 0);
    // The u suffix matters: as an unsigned value this becomes 4294967295.0, while the same bits in
    // a signed int would arrive as -1.
    addRow(n + ".text.color1", t.color1, 0xFFFFFFFFu);
    addRow(n + ".text.color2", t.color2, 0x80000000u);
    addRow(n + ".text.color3", t.color3, 0xFF000000u);
    addRow(n + ".text.ratio1", t.ratio1, 0.5);
    addRow(n + ".text.ratio2", t.ratio2, 1.0);
    addRow(n + ".text.size", t.width + t.height, 0);
    const VEImageWatermarkSettings &i = w.image;
    addRow(n + ".image.empty", i.image.empty(), 1);
    addRow(n + ".image.modeWord", i.modeWord, 1);
    addRow(n + ".image.alpha", i.alpha, 255);
    addRow(n + ".image.scaleX", i.scaleX, 100);
    addRow(n + ".image.scaleY", i.scaleY, 100);
    addRow(n + ".image.shown", i.shown, 1);
    addRow(n + ".image.reserved2", i.reserved[2], 100);
    addRow(n + ".image.reserved3", i.reserved[3], 100);
    addRow(n + ".image.layerWord", i.layerWord, layerWord);
    addRectRows(n + ".image.sourceRect", i.sourceRect);
    addRow(n + ".image.secondPairX", i.secondPairX, secondPair);
    addRow(n + ".image.secondPairY", i.secondPairY, secondPair);
    addRow(n + ".layerHandle", w.layerHandle, 0);
    addRow(n + ".index", w.index, 0);
}

// Used for both trackSelection and streamSelection, which must start out alike. The subtitle mode
// starts at -1, unlike the audio mode, which starts at 0.
void addSelectionRows(const QByteArray &n, const VETrackSelection &s)
{
    addRow(n + ".audioMode", s.audioMode, 0);
    addRow(n + ".audioIndex", s.audioIndex, 0);
    addRow(n + ".subtitleMode", s.subtitleMode, -1);
    addRow(n + ".subtitleFile.empty", s.subtitleFile.empty(), 1);
}

// Every member of an edit configuration at its reset value.
void addEditConfigRows(const VEEditConfig &c)
{
    // These rows serve a fresh configuration and one that has been reset, so a new member with a
    // default needs its row here to be checked in both cases. Members that survive a reset must
    // stay out.
    addRow("trimStart", c.trimStart, 0);
    addRow("trimEnd", c.trimEnd, 0);
    addRow("hasTrim", c.hasTrim(), 0);
    addRow("trimFlag", c.trimFlag, 0);
    addRow("crop.mode", c.crop.mode, 0);
    addRow("crop.custom", c.crop.custom, 0);
    addRow("crop.size", c.crop.sizeWidth + c.crop.sizeHeight, 0);
    addRow("crop.reserved0", c.crop.reserved[0], 0);
    addRow("crop.reserved1", c.crop.reserved[1], 1);
    addRow("crop.rotation", c.crop.rotation, 0);
    addRow("crop.transformValue", c.crop.transformValue, 0);
    addRow("crop.enabled", c.crop.enabled, 1);
    addRow("crop.fillColor", c.crop.fillColor, 0xFF000000u);
    addRectRows("crop.rect1", c.crop.rect1);
    addRectRows("crop.rect2", c.crop.rect2);
    const double pictureDefaults[5] = { 0, 0, 100, 100, 0 };
    // The cast to char is needed because '0' + i is an int; it appends one digit, so this naming
    // works for indexes 0 to 9. For i = 2 the row is "pictureValues2" and expects 100.
    for (int i = 0; i < 5; ++i)
        addRow(QByteArray("pictureValues") + char('0' + i), c.pictureValues[i], pictureDefaults[i]);
    addWatermarkRows("watermark1", c.watermark1, 1.0, 1);
    addWatermarkRows("watermark2", c.watermark2, 1.0, 0);
    addWatermarkRows("watermark3", c.watermark3, 0.0, 0);
    addSelectionRows("trackSelection", c.trackSelection);
    addRow("textStyle.alpha", c.textStyle.alpha, 255);
    // Two scales of 100 each give the 200.
    addRow("textStyle.scale", c.textStyle.scaleX + c.textStyle.scaleY, 200);
    addRow("textStyle.fontSize", c.textStyle.fontSize, 18);
    addRow("textStyle.color1", c.textStyle.color1, 0xFFFFFFFFu);
    addRow("textStyle.color2", c.textStyle.color2, 0x80000000u);
    addRow("textStyle.color3", c.textStyle.color3, 0xFF000000u);
    addRow("textStyle.ratio1", c.textStyle.ratio1, 0.5);
    addRow("textStyle.ratio2", c.textStyle.ratio2, 1.0);
    addRow("textStyle.margin1", c.textStyle.margin1, 0.05);
    addRow("textStyle.margin2", c.textStyle.margin2, 0.05);
    addRow("layer.file.empty", c.layer.file.empty(), 1);
    addRow("layer.value0", c.layer.values[0], 0);
    addRow("layer.value1", c.layer.values[1], 1);
    addRow("layer.value2", c.layer.values[2], 100);
    addRow("layer.value3", c.layer.values[3], 50);
    addRow("layer.ranges",
        c.layer.timeRange1.start + c.layer.timeRange1.end + c.layer.timeRange2.start + c.layer.timeRange2.end, 0);
    addRow("audio.volume", c.audio.volume, 100);
    addRow("audio.speed", c.audio.speed, 100);
    addRow("audio.rate", c.audio.rate, 100);
    addRow("audio.bands.count", c.audio.bands.count(), 0);
    // With no bands both pointers must be null, not merely paired with a count of 0.
    addRow("audio.bands.null", !c.audio.bands.first() && !c.audio.bands.second(), 1);
    addRow("audio.value", c.audio.value, 0);
    addRow("tags.coverSize", c.tags.coverSize, 0);
    addRow("tags.flag", c.tags.flag, 0);
    addRow("tags.title.empty", c.tags.title.empty(), 1);
    addRow("tags.coverImage.empty", c.tags.coverImage.empty(), 1);
    addRow("outputSize", c.outputWidth + c.outputHeight, 0);
    addRow("flags", c.flags[0] || c.flags[1] || c.secondFlag || c.thirdFlag, 0);
    addRow("text.empty", c.text.isEmpty(), 1);
    addSelectionRows("streamSelection", c.streamSelection);
    addRow("layerItems", c.layerItems.size(), 0);
    addRow("overlayItems", c.overlayItems.size(), 0);
    addRow("lastValue", c.lastValue, 3);
}

VEEditConfig changedConfig()
{
    // Each value set here differs from the default listed in addEditConfigRows, so a reset that
    // skips one of these members shows up as a failing row. The lists get exactly one entry each,
    // which the size checks after a reset rely on.
    VEEditConfig c;
    c.trimStart = 1000000;
    c.trimEnd = 5000000;
    c.trimFlag = true;
    c.crop.rotation = 90;
    c.crop.rect1 = { 0.1, 0.2, 0.5, 0.5 };
    c.pictureValues[2] = 40;
    c.watermark1.text.text = "Lumivane";
    c.watermark1.image.layerWord = 7;
    c.watermark3.image.secondPairX = 3.0;
    c.trackSelection.subtitleMode = -3;
    c.trackSelection.subtitleFile = "/tmp/a.srt";
    c.stringPairs << qMakePair(std::string("k"), std::string("v"));
    c.chapters << VEChapterInfo { 1, 0, 10, 10, "One", "Chapter 1" };
    c.textStyle.fontSize = 30;
    c.layer.values[3] = 7;
    c.audio.volume = 150;
    const double first[2] = { 1.5, 2.5 }, second[2] = { 3.5, 4.5 };
    // Both arrays are locals of this function, so the record has to hold its own copy of the
    // numbers; a later test still reads 4.5 from the second one.
    c.audio.bands.setBands(first, second, 2);
    c.stringList << "kept";
    c.tags.title = "Song";
    // The length is given because the data holds a zero byte: built from the bare literal, the
    // string would stop after 4 bytes instead of 6.
    c.tags.coverImage = std::string("\x89PNG\0\x01", 6);
    c.tags.coverSize = 6;
    c.outputWidth = 1280;
    c.text = "note";
    c.streamSelection.audioMode = -1;
    c.layerItems << VELayerItem { { 4, QByteArray("abc") } };
    c.overlayItems << VEOverlayItem { { 5, QByteArray("def") } };
    c.lastValue = 9;
    return c;
}
} // namespace

// Lives in the worker thread during the test and keeps what it was sent. Q_OBJECT is required,
// since the slot is looked up by name at run time.
class Receiver : public QObject {
    Q_OBJECT
public:
    VEEditConfig config;
    VECropSettings crop;
    VEWatermarkSettings watermark;
    VEAudioTagInfo tags;
    QThread *thread = nullptr;
public slots:
    // The references point to copies owned by the queued call and are gone once the slot returns,
    // so each record is copied into a member.
    void take(const VEEditConfig &c, const VECropSettings &cr, const VEWatermarkSettings &w, const VEAudioTagInfo &t)
    {
        config = c;
        crop = cr;
        watermark = w;
        tags = t;
        // Assigned last because the test waits for this pointer: once it is set, the four records
        // have been stored.
        thread = QThread::currentThread();
    }
};

// Each private slot is run as a test. A slot ending in _data fills the table for its namesake,
// which then runs once per row.
class TestEditRecords : public QObject {
    Q_OBJECT
private slots:
    void editConfigDefaults_data()
    {
        QTest::addColumn<double>("actual");
        QTest::addColumn<double>("expected");
        addEditConfigRows(VEEditConfig());
    }
    void editConfigDefaults()
    {
        QFETCH(double, actual);
        QFETCH(double, expected);
        // For doubles QCOMPARE allows a relative difference of about one in 10^12, so 0.05 matches
        // despite rounding, while a colour off by one still fails.
        QCOMPARE(actual, expected);
    }

    // Reset puts every member back except the three lists it keeps; the item lists go.
    void resetKeepsTheListsItShould_data()
    {
        QTest::addColumn<double>("actual");
        QTest::addColumn<double>("expected");
        VEEditConfig c = changedConfig();
        // The same expectations as for a fresh object now apply to one that was changed first, so
        // leftovers are reported under the member's name.
        c.reset();
        addEditConfigRows(c);
        addRow("stringPairs kept", c.stringPairs.size(), 1);
        addRow("chapters kept", c.chapters.size(), 1);
        // value(0) yields a default-made chapter when the list is empty, so a lost chapter fails
        // this row instead of reading out of range.
        addRow("chapter title", c.chapters.value(0).title == "One", 1);
        addRow("stringList kept", c.stringList.size(), 1);
    }
    // The fetch works on whichever test is running, and both tables use the same column names and
    // types, so the body can be shared.
    void resetKeepsTheListsItShould() { editConfigDefaults(); }

    void copiesAreDeepAndIndependent()
    {
        const VEEditConfig source = changedConfig();
        VEEditConfig copy(source);
        QCOMPARE(copy.audio.bands.count(), 2);
        // Different addresses show that the copy has its own band storage; a shared pointer would
        // pass the count and value checks alone.
        QVERIFY(copy.audio.bands.first() != source.audio.bands.first());
        QCOMPARE(copy.audio.bands.second()[1], 4.5);
        // QCOMPARE needs the same type on both sides, hence the size_t. The full 6 bytes also show
        // that the copy does not stop at the zero byte.
        QCOMPARE(copy.tags.coverImage.size(), size_t(6));
        QCOMPARE(copy.watermark1.text.text, std::string("Lumivane"));
        QCOMPARE(copy.layerItems.value(0).data, QByteArray("abc"));

        copy.watermark1.text.text = "changed";
        copy.tags.title = "other";
        copy.chapters[0].label = "changed";
        // Clearing the copy must leave the source with its 2 bands, which would fail if both
        // released or reset the same storage.
        copy.audio.bands.clear();
        QCOMPARE(source.watermark1.text.text, std::string("Lumivane"));
        QCOMPARE(source.tags.title, std::string("Song"));
        QCOMPARE(source.chapters[0].label, std::string("Chapter 1"));
        QCOMPARE(source.audio.bands.count(), 2);

        // Assignment goes to an object that already holds defaults, a different path from the copy
        // constructor above, so it is checked separately.
        VEEditConfig assigned;
        assigned = source;
        QCOMPARE(assigned.trimEnd, quint64(5000000));
        QCOMPARE(assigned.crop.rect1.x, 0.1);
        QCOMPARE(assigned.lastValue, 9);
    }

    void emptyBandsStayNullInCopies()
    {
        VEEditConfig source;
        const double values[1] = { 1.0 };
        // The pointers are valid but the count is 0. The result must be null pointers, not a
        // zero-length allocation, whose address would not be null.
        source.audio.bands.setBands(values, values, 0);
        const VEEditConfig copy = source;
        QCOMPARE(copy.audio.bands.count(), 0);
        QVERIFY(!copy.audio.bands.first());
        QVERIFY(!copy.audio.bands.second());
    }

    void fontFamilyReachesTheEngineWithoutTheVerticalMark_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<QString>("engine");
        // Only an @ at the very start is dropped; on Windows that prefix on a family name selects
        // the font's vertical variant. An @ further in, as in "A@B", belongs to the name and
        // stays.
        QTest::newRow("vertical") << "@Noto Sans"
                                  << "Noto Sans";
        QTest::newRow("plain") << "Noto Sans"
                               << "Noto Sans";
        QTest::newRow("inner mark") << "A@B"
                                    << "A@B";
        // Removing the mark may leave nothing, and the empty name is then the expected result.
        QTest::newRow("only the mark") << "@"
                                       << "";
        QTest::newRow("empty") << ""
                               << "";
    }
    void fontFamilyReachesTheEngineWithoutTheVerticalMark()
    {
        QFETCH(QString, family);
        QFETCH(QString, engine);
        VETextWatermarkSettings text;
        text.fontFamily = family.toStdString();
        QCOMPARE(QString::fromStdString(text.engineFontFamily()), engine);
    }

    void tagTextsInKeyOrderAndClear()
    {
        // Position is the contract: entry i must match both keyAt(i) and textAt(i), so
        // "album_artist" is index 2 and "cover_image" index 13. This list has to grow together
        // with Count, or the loop would read past its end.
        const char *keys[] = { "title", "artist", "album_artist", "composer", "album", "genre", "track", "year", "date",
            "grouping", "comment", "disc", "copyright", "cover_image" };
        VEAudioTagInfo tags;
        for (int i = 0; i < VEAudioTagTexts::Count; ++i) {
            QCOMPARE(VEAudioTagTexts::keyAt(i), keys[i]);
            // Each text receives its own key, so an index wired to the wrong member is caught by
            // the checks on named members below.
            tags.textAt(i) = keys[i];
        }
        // With 14 keys, 14 is the first index past the end and must give null.
        QVERIFY(!VEAudioTagTexts::keyAt(14));
        QCOMPARE(tags.albumArtist, std::string("album_artist"));
        QCOMPARE(tags.coverImage, std::string("cover_image"));
        // Size and flag are not among the indexed texts, so the loop after clear cannot cover them
        // and they are set and checked on their own.
        tags.coverSize = 11;
        tags.flag = true;
        tags.clear();
        for (int i = 0; i < VEAudioTagTexts::Count; ++i)
            QVERIFY(tags.textAt(i).empty());
        QCOMPARE(tags.coverSize, 0);
        QVERIFY(!tags.flag);
    }

    // The four records travel by value through a queued call to another thread.
    void recordsCrossThreadsByQueuedSignal()
    {
        // A queued call stores its arguments as copies made through the meta-type system, so each
        // type must be known under the exact name used in Q_ARG. The name is the failure message.
        for (const char *name : { "VEEditConfig", "VECropSettings", "VEWatermarkSettings", "VEAudioTagInfo" })
            QVERIFY2(QMetaType::type(name) != QMetaType::UnknownType, name);
        QThread worker;
        Receiver receiver;
        // The receiver has no parent, which moveToThread requires. From here its queued slots run
        // in the worker's event loop.
        receiver.moveToThread(&worker);
        worker.start();
        VEEditConfig config = changedConfig();
        VECropSettings crop;
        crop.rotation = 270;
        VEWatermarkSettings watermark;
        watermark.image.image = "/pic/logo.png";
        VEAudioTagInfo tags;
        tags.artist = "Someone";
        // The arguments are copied before this returns. A slot name or argument type that does not
        // match gives false rather than a compile error.
        QVERIFY(QMetaObject::invokeMethod(&receiver, "take", Qt::QueuedConnection, Q_ARG(VEEditConfig, config),
            Q_ARG(VECropSettings, crop), Q_ARG(VEWatermarkSettings, watermark), Q_ARG(VEAudioTagInfo, tags)));
        // Changing the sender's values after the call must not reach the receiver.
        config.trimStart = 1;
        // Keeps the main event loop turning while it retries, and gives up after a few seconds if
        // the slot never runs.
        QTRY_COMPARE(receiver.thread, &worker);
        worker.quit();
        // The other members are read only after the thread has ended, and the thread must have
        // ended before its QThread object is destroyed.
        worker.wait();
        // Still the value from changedConfig, not the 1 written after the call.
        QCOMPARE(receiver.config.trimStart, quint64(1000000));
        QCOMPARE(receiver.crop.rotation, 270);
        QCOMPARE(receiver.watermark.image.image, std::string("/pic/logo.png"));
        QCOMPARE(receiver.tags.artist, std::string("Someone"));
    }

    void jobDefaults_data()
    {
        QTest::addColumn<double>("actual");
        QTest::addColumn<double>("expected");
        const MediaJobParams j;
        addRow("formatName.null", j.formatName.isNull(), 1);
        const VideoEncodeParams &v = j.VideoEncParam;
        addRow("video",
            v.nFormatID + v.nWith + v.nHeight + v.nFrameRate + v.nFrameRateFlag + v.nFrameRate_fps + v.nFrameRate_scale
                + v.nBitRate + v.nQuality,
            0);
        addRow("audio",
            j.audioCodec + j.audioSampleRate + j.audioChannels + j.audioBitRate + j.audioQuality + j.audioBitDepth, 0);
        addRow("crop.enabled", j.crop.enabled, 1);
        addRectRows("crop.rect2", j.crop.rect2);
        addRow("rectStringExt.extra9", j.rectStringExt.extra[9], 0);
        const TextWatermarkParams &t = j.textWatermark;
        // The first entry is the alpha and the other six belong to values[0] to values[5], hence
        // the i + 1 below: values[1] expects 100 and values[5] expects 1.
        const int textHead[7] = { 255, 100, 100, 0, 0, 1, 1 };
        addRow("text.alpha", t.alpha, textHead[0]);
        for (int i = 0; i < 6; ++i)
            addRow(QByteArray("text.values") + char('0' + i), t.values[i], textHead[i + 1]);
        addRow("text.fontSize", t.fontSize, 28);
        addRow("text.styles", t.bold + t.italic + t.underline + t.strikeout, 0);
        addRow("text.tail0", t.tail[0], -1);
        // The tail is compared as unsigned here: read as a signed int, the bits 0x80000000 would
        // become -2147483648 and miss the expected 2147483648. The first entry is left signed and
        // expects -1.
        addRow("text.tail1", quint32(t.tail[1]), 0x80000000u);
        addRow("text.tail2", quint32(t.tail[2]), 0xFF000000u);
        addRow("text.tail3", t.tail[3], 0);
        addRow("text.tail4", t.tail[4], 800);
        const ImageWatermarkParams &i = j.imageWatermark;
        addRow("image.path.empty", i.path.empty(), 1);
        addRow("image.value", i.value, 0);
        addRow("image.angle", i.angle, 0);
        addRow("image.alpha", i.alpha, 255);
        addRow("image.scaleX", i.scaleX, 100.0);
        addRow("image.scaleY", i.scaleY, 100.0);
        addRow("trimStart", j.trimStart, 0);
        addRow("trimLength", j.trimLength, 0);
        addRow("trimTail2", j.trimTail[2], 100);
        addRow("trimTail3", j.trimTail[3], 100);
        addRow("tags", j.tags.value + j.tags.coverSize + j.tags.title.size(), 0);
        addRow("levels.volume", j.levels.volume, 100);
        addRow("levels.speed", j.levels.speed, 100);
        addRow("levels.rate", j.levels.rate, 100);
        // Two non-zero defaults are enough to show that the nested configuration ran its own
        // initialisation instead of being zeroed; its full set has its own test.
        addRow("editConfig.lastValue", j.editConfig.lastValue, 3);
        addRow("editConfig.watermark1.layerWord", j.editConfig.watermark1.image.layerWord, 1);
        addRow("extraData.null", j.extraData.isNull(), 1);
        addRow("alternateOpen", j.alternateOpen, 0);
        addRow("tagsOnly", j.tagsOnly, 1);
        addRow("reserved", j.reserved, -1);
    }
    void jobDefaults() { editConfigDefaults(); }

    void jobCopiesAreDeep()
    {
        MediaJobParams job;
        job.formatName = QByteArray("mp4");
        job.extraData = QByteArray("\x01\x02", 2);
        job.textWatermark.text = "wm";
        job.editConfig = changedConfig();
        job.tags.title = "T";
        MediaJobParams copy(job);
        // Qt byte arrays share data until written to, so the write through operator[] is what
        // separates the two. The job must keep "mp4" while the copy becomes "xp4".
        copy.formatName[0] = 'x';
        copy.extraData[0] = 9;
        copy.textWatermark.text = "other";
        copy.editConfig.tags.title = "other";
        copy.tags.title = "other";
        QCOMPARE(job.formatName, QByteArray("mp4"));
        // Index 3 is just past the three letters: the terminating zero must be there for code that
        // reads the name as a C string.
        QCOMPARE(job.formatName.constData()[3], '\0');
        QCOMPARE(job.extraData.at(0), '\x01');
        QCOMPARE(job.textWatermark.text, std::string("wm"));
        QCOMPARE(job.editConfig.tags.title, std::string("Song"));
        QCOMPARE(job.tags.title, std::string("T"));
    }
};

// Starts the tests with a QCoreApplication, so no display is needed but the event handling used by
// the queued test works. The moc include after it is required because classes with Q_OBJECT are
// defined in this source file.
QTEST_GUILESS_MAIN(TestEditRecords)
#include "tst_EditRecords.moc"
