// The edit settings object of a library entry: a fresh one holds a reset configuration, and
// configurations and tag records go in and out as whole, independent values.
#include "edit/QVideoEditingSettings.h"

#include <QtTest>

namespace {

// Volume, rate, speed, trim points and lastValue all differ from what a reset gives (40 against
// 100, 8 against 3), so a value that was not copied or not reset shows up.
VEEditConfig editedConfig()
{
    VEEditConfig c;
    c.trimStart = 2000000;
    c.trimEnd = 9000000;
    c.audio.volume = 40;
    c.audio.rate = 150;
    c.audio.speed = 50;
    // Local arrays that end with this function. The tests read the bands after it has returned, so
    // the configuration has to hold copies of them.
    const double first[3] = { 1.0, 2.0, 3.0 }, second[3] = { 4.0, 5.0, 6.0 };
    c.audio.bands.setBands(first, second, 3);
    c.chapters << VEChapterInfo { 1, 0, 5, 5, "Intro", "Chapter 1" };
    c.layerItems << VELayerItem { { 1, QByteArray("layer") } };
    c.overlayItems << VEOverlayItem { { 2, QByteArray("overlay") } };
    c.tags.title = "Song";
    c.tags.artist = "Band";
    c.lastValue = 8;
    return c;
}

} // namespace

class TestVideoEditingSettings : public QObject {
    Q_OBJECT
private slots:
    void freshObjectHoldsTheResetConfiguration()
    {
        QVideoEditingSettings settings;
        // Starts out filled, so each value checked below has to be overwritten by getEditConfig.
        // With an empty one the test would pass even if nothing were written.
        VEEditConfig c = editedConfig();
        settings.getEditConfig(c);
        QCOMPARE(c.trimStart, quint64(0));
        QCOMPARE(c.trimEnd, quint64(0));
        QCOMPARE(c.audio.volume, 100);
        QCOMPARE(c.audio.rate, 100);
        QCOMPARE(c.audio.speed, 100);
        QCOMPARE(c.audio.bands.count(), 0);
        QCOMPARE(c.lastValue, 3);
        // A reset alone would have kept the chapter of the edited configuration; its absence shows
        // that the whole value was replaced.
        QVERIFY(c.chapters.isEmpty());
        QVERIFY(c.tags.title.empty());
    }

    // Reset keeps the chapters and empties the two item lists after the stream selection.
    void resetKeepsChaptersAndEmptiesItemLists()
    {
        VEEditConfig c = editedConfig();
        c.reset();
        QCOMPARE(c.chapters.size(), 1);
        QCOMPARE(c.chapters.first().title, std::string("Intro"));
        QVERIFY(c.layerItems.isEmpty());
        QVERIFY(c.overlayItems.isEmpty());
        QCOMPARE(c.trimEnd, quint64(0));
        QCOMPARE(c.audio.volume, 100);
        // Without bands both arrays are null, so code that reads them has to look at the count
        // first.
        QVERIFY(!c.audio.bands.first() && !c.audio.bands.second());
        QCOMPARE(c.lastValue, 3);
    }

    void configurationsGoInAndOutWhole()
    {
        QVideoEditingSettings settings;
        VEEditConfig source = editedConfig();
        settings.setEditConfig(source);
        // Later changes of the caller's copy do not reach the object.
        source.trimEnd = 1;
        source.chapters.clear();
        // If the object shared the band arrays with the caller, this would take them away and the
        // count of 3 below would fail.
        source.audio.bands.clear();

        VEEditConfig out;
        settings.getEditConfig(out);
        QCOMPARE(out.trimStart, quint64(2000000));
        QCOMPARE(out.trimEnd, quint64(9000000));
        QCOMPARE(out.audio.volume, 40);
        QCOMPARE(out.audio.bands.count(), 3);
        QCOMPARE(out.audio.bands.second()[2], 6.0);
        QCOMPARE(out.chapters.size(), 1);
        // value(0) gives a default item when the list is empty, so a lost item fails the
        // comparison instead of stopping the program.
        QCOMPARE(out.overlayItems.value(0).data, QByteArray("overlay"));
        QCOMPARE(out.tags.artist, std::string("Band"));
        QCOMPARE(out.lastValue, 8);

        // And changes of what came out do not reach it either.
        out.audio.bands.clear();
        VEEditConfig again;
        settings.getEditConfig(again);
        QCOMPARE(again.audio.bands.count(), 3);
    }

    void tagRecordsGoInAndOutAlone()
    {
        QVideoEditingSettings settings;
        settings.setEditConfig(editedConfig());
        VEAudioTagInfo tags;
        tags.title = "Other";
        // The length is given because the bytes include a zero: without it the string would end
        // after three.
        tags.coverImage = std::string("\xff\xd8\xff\0", 4);
        tags.coverSize = 4;
        settings.setAudioTagInfo(tags);

        VEAudioTagInfo outTags;
        settings.getAudioTagInfo(outTags);
        QCOMPARE(outTags.title, std::string("Other"));
        // The artist was "Band" before, so the new record replaces the old one whole and is not
        // merged into it.
        QVERIFY(outTags.artist.empty());
        QCOMPARE(outTags.coverImage, std::string("\xff\xd8\xff\0", 4));
        VEEditConfig out;
        settings.getEditConfig(out);
        // The record and the tags of the configuration are the same data seen two ways, while the
        // rest, such as trimEnd, stays untouched.
        QCOMPARE(out.tags.title, std::string("Other"));
        QCOMPARE(out.trimEnd, quint64(9000000));
    }

    // Handing a configuration its own value changes nothing.
    void selfAssignmentChangesNothing()
    {
        VEEditConfig c = editedConfig();
        const VEEditConfig &same = c;
        // Both sides are the same object. An assignment that released its band arrays before
        // copying would have nothing left to copy.
        c = same;
        QCOMPARE(c.audio.bands.count(), 3);
        QCOMPARE(c.audio.bands.first()[0], 1.0);
        QCOMPARE(c.chapters.size(), 1);
        QCOMPARE(c.tags.title, std::string("Song"));
        // The same for a single member, whose strings would be lost in the same way.
        c.tags = same.tags;
        QCOMPARE(c.tags.artist, std::string("Band"));

        QVideoEditingSettings settings;
        settings.setEditConfig(c);
        VEEditConfig out;
        settings.getEditConfig(out);
        // The object gets back the value it just handed out, and a further read has to give the
        // same bands and trim start.
        settings.setEditConfig(out);
        settings.getEditConfig(out);
        QCOMPARE(out.audio.bands.count(), 3);
        QCOMPARE(out.trimStart, quint64(2000000));
    }
};

QTEST_GUILESS_MAIN(TestVideoEditingSettings)
#include "tst_VideoEditingSettings.moc"
