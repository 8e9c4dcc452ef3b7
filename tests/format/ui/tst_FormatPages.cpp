// The format pages over fixture catalogues that have what the shipped one has not: a "Device"
// category whose entries are presets themselves, a "General Audio" category the tabs hide, and a
// catalogue without "Video" for the reset to miss.
#include "common/TestSupport.h"

#include "app/base/AppPaths.h"
#include "app/base/Log.h"
#include "format/QLVFormatManager.h"
#include "format/QReadFormatConfigFile.h"
#include "format/ui/QFormatSetWgt.h"
#include "format/ui/QFormatSettingPages.h"
#include "format/ui/QFormatType.h"
#include "format/ui/QFormatWidget.h"
#include "format/ui/QSingleQualityWgt.h"
#include "ui/controls/QLVSDComboBox.h"
#include "ui/itemviews/QLVTableView.h"
#include "ui/style/ApplicationStyle.h"
#include "ui/style/QLVBaseButton.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace MEDIA_FORMAT;

namespace {

// Builds small XML catalogues in memory, writes them to a temporary folder, opens a format manager
// on each and drives a video format page over it without showing the page. This head holds the
// named lists ("VB", "AB", "HD", "SR", "FR", "Stereo") that the encoder entries refer to, and
// leaves FormatConfig open for the catalogue functions to close. managerOver() asks for Video,
// MP4, "Same as source" before a page exists, so the cases start from the same request whether or
// not the catalogue can meet it. The cases share the folder and the log file in it.
const QByteArray kHead = R"(<?xml version="1.0" encoding="UTF-8"?>
<FormatConfig>
    <VideoBitRateList><BitRate name="VB" lowData="1000" highData="4000" midData="2000">
        <item value="1000"/><item value="2000"/><item value="4000"/></BitRate></VideoBitRateList>
    <AudioBitRateList><BitRate name="AB" lowData="64" highData="192" midData="128">
        <item value="64"/><item value="128"/><item value="192"/></BitRate></AudioBitRateList>
    <ResolutionList><Resolution name="HD" width="1280" height="720" bitRate="VB"/></ResolutionList>
    <SampleRateList><SampleRate name="SR"><item value="44100"/></SampleRate></SampleRateList>
    <FrameRateList><FrameRate name="FR"><item value="25" fps="25" scale="1"/></FrameRate></FrameRateList>
    <ChannelsList><Channels name="Stereo" value="2" bitRate="AB"/></ChannelsList>
)";

// Makes one preset entry. The category and type have to repeat names from the catalogue's
// Categories and MediaTypes. Everything but the names, the sort number and the source flag is the
// same in each entry, so the tests can tell presets apart only by those.
QByteArray encoder(const char *category, const char *type, const char *name, int sortId, bool sourceFile = false)
{
    return QStringLiteral(R"(
        <Encoder categorie="%1" mediaType="%2" name="%3" srotId="%4" platform="All" editModel="0" formatAuto="511" sourceFile="%5" isFinish="1">
            <Default><VCode title="Avc" name="FXV1"/><Resolution width="1280" height="720"/>
                <FrameRate value="25" fps="25" scale="1"/><VBitRate value="2000"/><ACode title="Acc" name="FXA1"/>
                <Channels value="2"/><SampleRate value="44100"/><ABitRate value="128"/><SetModel value="1"/></Default>
            <VCode><item codecName="FXV1" codecTitle="Avc" srotId="1" useQuality="0" useBitRate="1">
                <FrameRate name="FR"/><Resolution><item value="HD"/></Resolution>
                <ACode><item codecName="FXA1" codecTitle="Acc" srotId="1"><Channels><item value="Stereo"/></Channels>
                    <SampleRate name="SR"/></item></ACode></item></VCode>
        </Encoder>)")
        .arg(QLatin1String(category), QLatin1String(type), QLatin1String(name))
        .arg(sortId)
        .arg(sourceFile ? 1 : 0)
        .toUtf8();
}

// "Pixel 7" is written before "Galaxy S" but has the higher sort number, so a list that kept the
// order of the document would fail the row checks. MP4 has two presets, which lets the reset test
// see which of them is taken.
QByteArray withDevices()
{
    return kHead + R"(
    <Categories>
        <item name="Video" srotId="1" platform="All"/>
        <item name="Device" srotId="2" platform="All"/>
        <item name="General Audio" srotId="3" platform="All"/>
    </Categories>
    <MediaTypes>
        <item categorie="Video" name="MP4" icon="mp4.png" srotId="1" format="mp4" suffix="mp4" platform="All"/>
        <item categorie="Video" name="MKV" icon="mkv.png" srotId="2" format="mkv" suffix="mkv" platform="All"/>
        <item categorie="Device" name="Phones" icon="mov.png" srotId="1" format="mp4" suffix="mp4" platform="All"/>
        <item categorie="General Audio" name="WAVX" icon="wav.png" srotId="1" format="wav" suffix="wav" platform="All"/>
    </MediaTypes>
    <Encoders>)"
        + encoder("Video", "MP4", "Same as source", 1, true) + encoder("Video", "MP4", "High Quality", 2)
        + encoder("Video", "MKV", "High Quality", 1) + encoder("Device", "Phones", "Pixel 7", 2)
        + encoder("Device", "Phones", "Galaxy S", 1) + encoder("General Audio", "WAVX", "Plain", 1) + R"(
    </Encoders>
</FormatConfig>
)";
}

// One category, one type and one preset: the request for Video and MP4 that managerOver() makes
// has nothing to match here.
QByteArray withoutVideo()
{
    return kHead + R"(
    <Categories><item name="Device" srotId="1" platform="All"/></Categories>
    <MediaTypes>
        <item categorie="Device" name="Phones" icon="mov.png" srotId="1" format="mp4" suffix="mp4" platform="All"/>
    </MediaTypes>
    <Encoders>)"
        + encoder("Device", "Phones", "Pixel 7", 1) + R"(
    </Encoders>
</FormatConfig>
)";
}

} // namespace

class tst_FormatPages : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // Gives a manager its own catalogue and three store files, all named after the case. The
    // folder is shared, so two cases with the same name would also share what their managers save.
    // Returns null when the catalogue cannot be written.
    std::unique_ptr<QLVFormatManager> managerOver(const QByteArray &catalogue, const QString &name)
    {
        const QString path = m_dir.filePath(name + ".xml");
        if (!testsupport::writeFile(path, catalogue))
            return nullptr;
        auto manager = std::make_unique<QLVFormatManager>(nullptr, QReadFormatConfigFile::VideoManagerMode, path,
            m_dir.filePath(name + "-custom.xml"), m_dir.filePath(name + "-recent.xml"),
            m_dir.filePath(name + "-current.xml"));
        // Has to come before the page is built, because the page opens on the format the manager
        // holds at that time.
        manager->initCurrentFormat("Video", "MP4", "Same as source");
        return manager;
    }

private slots:
    // Runs once before the cases. The resource folder and the style are set before the first page
    // is built, and the log is opened in the temporary folder because one case reads it back.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        setResourceFolder(QStringLiteral(VIDORRA_STAGE_DIR));
        initApplicationStyle(nullptr);
        setLogEnabled(true);
        QVERIFY(initLog(m_dir.path().toUtf8().constData(), "log.txt"));
    }

    void tabsHideGeneralAudio()
    {
        auto manager = managerOver(withDevices(), "devices");
        // The page works on a raw pointer to the manager. It is declared after the manager, so it
        // is destroyed first; the other cases keep the same order.
        QVideoFormatSettingWgt page(manager.get());
        QStringList names;
        QList<bool> shown;
        for (const QLVBaseButton *tab : page.categoryTabs()->tabButtons()) {
            names << tab->text();
            shown << !tab->isHidden();
        }
        QCOMPARE(names, QStringList({ "Video", "Device", "General Audio" }));
        // The "General Audio" tab is still made and keeps its place in the list; it is only
        // hidden. isHidden() is used because the page itself is never on the screen.
        QCOMPARE(shown, QList<bool>({ true, true, false }));
        QCOMPARE(page.categoryTabs()->currentCategory(), QString("Video"));
        QCOMPARE(page.formatList()->currentName(), QString("MP4"));
        QCOMPARE(page.pageTitle(), QString("Video"));
        // The box has three rows although the catalogue gives MP4 only two presets, so its rows do
        // not mirror the catalogue's entries.
        QCOMPARE(page.presetBox()->count(), 3);
    }

    // In the "Device" category the tiles are the presets, not the media types: "Phones" is only
    // the group that holds them. The case follows one entry through choosing, showing again,
    // resetting and applying.
    void deviceEntriesArePresets()
    {
        auto manager = managerOver(withDevices(), "device-entries");
        QVideoFormatSettingWgt page(manager.get());
        page.categoryTabs()->clickCategory("Device");
        QFormatWidget *list = page.formatList();
        QCOMPARE(list->rowOf("Galaxy S"), 0);
        QCOMPARE(list->rowOf("Pixel 7"), 1);
        // The index belongs to the sorted model, so row 0 is the row that rowOf() gave for "Galaxy
        // S". The cast gives null if the record is of another type, which the next check catches.
        auto *galaxy = dynamic_cast<QFEBaseChunk *>(recordOfIndex(list->sortModel()->index(0, 0)));
        QVERIFY(galaxy);
        page.OnNodeChange(galaxy);
        // The tile chosen is "Galaxy S", yet the media type is its parent "Phones"; the tile's own
        // name goes into the encoder field.
        QCOMPARE(QStringList({ page.pageFormat().categorie, page.pageFormat().mediaType, page.pageFormat().encoder }),
            QStringList({ "Device", "Phones", "Galaxy S" }));
        QCOMPARE(page.pageFormat().encoderNode, galaxy);
        // Shown again, the list selects the device entry by its own name.
        page.categoryTabs()->clickCategory("Video");
        page.categoryTabs()->clickCategory("Device");
        QCOMPARE(list->currentName(), QString("Galaxy S"));

        // Reset on a device entry: the group that holds it, and the entry itself as the preset.
        list->listView()->setCurrentIndex(list->sortModel()->index(1, 0));
        // Moves the box to the last row first, so that finding it on row 0 afterwards proves that
        // the reset set it.
        page.presetBox()->setCurrentIndex(2);
        page.ResetDefault();
        QCOMPARE(page.pageFormat().encoder, QString("Pixel 7"));
        QCOMPARE(page.pageFormat().mediaType, QString("Phones"));
        QCOMPARE(page.presetBox()->currentIndex(), 0);

        // Applying makes it the manager's format.
        page.apply();
        QCOMPARE(manager->currentFormat()->encoder, QString("Pixel 7"));
        QCOMPARE(manager->currentFormat()->categorie, QString("Device"));
    }

    // Covers the two ways a reset can find nothing: no current tab, then a current tab without a
    // current tile. Each has its own log line.
    void resetWithoutVideoOnlyLogs()
    {
        auto manager = managerOver(withoutVideo(), "no-video");
        QVideoFormatSettingWgt page(manager.get());
        // The default format's tab does not exist: no tab is current.
        QVERIFY(page.categoryTabs()->currentCategory().isEmpty());
        // A copy, not a reference, so that it still holds the old values after the reset.
        const QFEFormatChunk before = page.pageFormat();
        // Row 1 is not the row a successful reset leaves, so finding it unchanged below shows that
        // the failed reset did not touch the box.
        page.presetBox()->setCurrentIndex(1);
        page.ResetDefault();
        QVERIFY(
            testsupport::readFile(m_dir.filePath("log.txt")).contains("[UI] Error: Default category node is null."));
        QCOMPARE(page.pageFormat().mediaType, before.mediaType);
        QCOMPARE(page.pageFormat().encoder, before.encoder);
        QCOMPARE(page.presetBox()->currentIndex(), 1);

        // A known category with an unknown format logs the other line.
        page.categoryTabs()->clickCategory("Device");
        // An invalid index clears the current tile while "Device" stays the current tab, which
        // takes the reset past the category check to the format check.
        page.formatList()->listView()->setCurrentIndex(QModelIndex());
        page.ResetDefault();
        QVERIFY(
            testsupport::readFile(m_dir.filePath("log.txt")).contains("[UI] Error: Default maintype node is null."));
    }

    void customFormatWithoutItsEncoder()
    {
        auto manager = managerOver(withDevices(), "custom");
        QFEFormatChunk custom;
        custom.categorie = "Custom";
        custom.mediaType = "MKV";
        custom.encoder = "Gone";
        // The catalogue has neither a "Custom" category nor an encoder called "Gone"; only the
        // media type MKV exists in it.
        manager->setCurrentFormat(custom);
        // Makes sure the encoder really was not found. Otherwise the page below would open on an
        // ordinary preset and the case would prove nothing.
        QVERIFY(!manager->currentFormat()->encoderNode);
        QVideoFormatSettingWgt page(manager.get());
        // Without its encoder a custom format opens the "Video" tab on "Customized".
        QCOMPARE(page.categoryTabs()->currentCategory(), QString("Video"));
        QCOMPARE(page.presetBox()->currentIndex(), 2);
        QCOMPARE(page.formatList()->currentName(), QString("MKV"));
    }

    void resetReturnsToSameAsSource()
    {
        auto manager = managerOver(withDevices(), "reset");
        QVideoFormatSettingWgt page(manager.get());
        QFormatWidget *list = page.formatList();
        // Hands the page the MKV node straight from the catalogue tree, so the page's format moves
        // away from MP4 without a click in the list.
        page.OnNodeChange(manager->catalogueRoot()->childByName("Video")->childByName("MKV"));
        QCOMPARE(page.pageFormat().mediaType, QString("MKV"));
        // Selects MP4 again, because the reset works from the current tile. rowOf() counts rows of
        // the sorted model, so the index must come from that model too.
        list->listView()->setCurrentIndex(list->sortModel()->index(list->rowOf("MP4"), 0));
        page.ResetDefault();
        QCOMPARE(page.pageFormat().mediaType, QString("MP4"));
        // MP4 also has a "High Quality" preset; the reset must take "Same as source" instead.
        QCOMPARE(page.pageFormat().encoder, QString("Same as source"));
        // The quality panel stands on high quality even though the preset in use has another name.
        QCOMPARE(page.formatPanel()->qualityWidget()->currentModel(), FormatSetHighQuality);
    }
};

QTEST_MAIN(tst_FormatPages)
#include "tst_FormatPages.moc"
