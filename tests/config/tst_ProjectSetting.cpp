// The settings object as the program uses it: created and loaded at start through the holder,
// saved at exit. First start, the legacy defaults file, a round trip and a damaged file.
#include "app/base/AppPaths.h"
#include "app/base/CAppInfo.h"
#include "app/base/GlobalTables.h"
#include "common/TestSupport.h"
#include "config/CSettingHolder.h"
#include "config/ConfigTestSupport.h"
#include "config/DefaultSettingStore.h"
#include "config/QProjectSetting.h"

#include <QDomDocument>
#include <QStandardPaths>

// Runs the settings object through start, change, save and reload, and checks both its fields and
// the XML it leaves on disk. One first start is done up front and its file is kept as a key map,
// which the default-value rows then read from memory. The later tests put a file in place or set
// fields, call startSettings() to load, and call CSettingHolder::release() to write the result,
// which is read back with readKeys(), xpath or a byte comparison. The holder and the settings
// folder are shared by the tests, so cleanup() resets both after each one.
Q_DECLARE_METATYPE(RecordRegionInfo)

namespace {

using configtest::settingsFile;
using configtest::startSettings;
using testsupport::xmllintStatus;

// The trailing "*" also catches side files such as the "ProjectDatas.xml.*.bad" copy left by the
// damaged-file test. Other names, such as first.xml in the round trip, do not match and have to be
// removed by the test that creates them.
void removeSettingsFiles()
{
    QDir data(appDataPath());
    for (const QString &name : data.entryList({ "ProjectDatas.xml*", "VideoDefaultSetting.xml*" }, QDir::Files))
        data.remove(name);
}

// Section/key -> text of every single-value key of a "Root_Item" file.
QMap<QString, QString> readKeys(const QString &path)
{
    QMap<QString, QString> keys;
    QDomDocument document;
    QFile file(path);
    // A missing or malformed file gives an empty map, so a caller's size or value check fails
    // instead of the helper.
    if (!file.open(QIODevice::ReadOnly) || !document.setContent(&file))
        return keys;
    // Goes exactly two levels deep: a posRec element inside COMMON becomes
    // "COMMON/q_record.posRec" with the text "0,0". insert() replaces, so if a section and key
    // pair occurs twice the last one wins.
    for (QDomElement section = document.documentElement().firstChildElement(); !section.isNull();
         section = section.nextSiblingElement()) {
        for (QDomElement key = section.firstChildElement(); !key.isNull(); key = key.nextSiblingElement())
            keys.insert(section.tagName() + '/' + key.tagName(), key.text());
    }
    return keys;
}

} // namespace

// Qt Test runs the private slots in the order they are declared, and calls cleanup() after each
// test function and data row but not after initTestCase(). That is why firstStartWritesEveryKey()
// comes first: it still queries the file saved by initTestCase(), which the first cleanup()
// deletes.
class TestProjectSetting : public QObject {
    Q_OBJECT
private:
    // Filled once in initTestCase() and not changed afterwards, because the file it was read from
    // is gone after the first test.
    QMap<QString, QString> m_firstStartKeys;
    // Seconds since the epoch, taken just before the first load; the base for checking the default
    // stop time.
    qint64 m_firstStartTime = 0;

private slots:
    void initTestCase()
    {
        initAppIdentity();
        QVERIFY(testsupport::toolExists("xmllint"));
        // First start: an empty per-user folder, saved by the exit hook as at a normal exit.
        removeSettingsFiles();
        // Has to be read before startSettings(), so that a default stop time worked out during the
        // load cannot be earlier than this value plus 3600.
        m_firstStartTime = QDateTime::currentSecsSinceEpoch();
        QProjectSetting *setting = startSettings();
        QCOMPARE(setting->strTitle, QStringLiteral("Lumivane Vidorra"));
        QVERIFY(setting->record.lstRecent.isEmpty());
        QCOMPARE(setting->record.lstPreset.size(), 6);
        // Loading without a legacy defaults file must not create one.
        QVERIFY(!QFile::exists(defaultSettingFilePath()));
        runProcessExitHooks();
        QCOMPARE(xmllintStatus(settingsFile()), 0);
        m_firstStartKeys = readKeys(settingsFile());
    }

    // The order matters: release() saves the settings, so deleting first would let the file come
    // back and leak into the next test. Several tests have already released the holder by the time
    // this runs, so release() is also called with nothing new to save.
    void cleanup()
    {
        CSettingHolder::release();
        removeSettingsFiles();
    }

    void firstStartWritesEveryKey()
    {
        // The same total is expected after the damaged file in
        // malformedFileIsKeptAndDefaultsLoad(). Adding or removing a saved single-value key means
        // changing both numbers.
        QCOMPARE(m_firstStartKeys.size(), 123);
        // Checks the writing order by position, counting from 1. COMMON has 18 keys, so its entry
        // 18 is also its last, and CameraSetting at 9 is the last section. A key inserted early in
        // COMMON shifts the names found at 7 and 18.
        const QString order = testsupport::xpath(settingsFile(),
            "concat(name(/Root_Item/*[1]), ',', name(/Root_Item/*[2]), ',', name(/Root_Item/*[9]), ',',"
            " count(/Root_Item/*), ',', count(/Root_Item/COMMON/*), ',', name(/Root_Item/COMMON/*[7]), ',',"
            " name(/Root_Item/COMMON/*[18]))");
        QCOMPARE(order, QString("COMMON,GeneralSetting,CameraSetting,9,18,n_watermark_background,q_record.szRec"));
        // The stop time is an hour after the start.
        const qint64 stopTime = m_firstStartKeys.value("AutoStopSetting/q_autostop.nStopTime").toLongLong();
        // Five seconds are allowed for the time between the timestamp and the load. With a start
        // at 1000 the target is 4600, so 4602 passes and 4606 fails. A missing key converts to 0
        // and fails as well.
        QVERIFY2(qAbs(stopTime - (m_firstStartTime + 3600)) <= 5, qPrintable(QString::number(stopTime)));
    }

    void firstStartDefaults_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        // These folders depend on the user and the machine, so the expected paths are built at run
        // time.
        const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        // Expected values are the exact text in the file, not parsed values: booleans as 0 or 1,
        // colours as "#rrggbb", points as "x,y", and a whole-number scale as "100" without
        // decimals. The rows cover part of the 123 keys.
        const QList<QPair<const char *, QString>> rows = {
            { "COMMON/sc_default_open_path", documents },
            { "COMMON/bc_pop_close_message", "1" },
            { "COMMON/bc_show_logs", "0" },
            { "COMMON/n_watermark_background", "0" },
            { "COMMON/q_record.n_watermark_background", "0" },
            { "COMMON/q_record.nScaleW", "1" },
            { "COMMON/q_record.nScaleH", "1" },
            { "COMMON/q_record.bKeepScale", "0" },
            { "COMMON/q_record.bSystemAudio", "1" },
            { "COMMON/q_record.bMicAudio", "0" },
            { "COMMON/q_record.bDlgTop", "0" },
            { "COMMON/q_record.eSortMode", "0" },
            { "COMMON/q_record.bSortAscend", "1" },
            { "COMMON/q_record.posRec", "0,0" },
            { "COMMON/q_record.szRec", "640,480,0,0" },
            { "GeneralSetting/q_general.bAdministrator", "0" },
            { "GeneralSetting/q_general.bSelfStart", "1" },
            { "GeneralSetting/q_general.bAutoStart", "0" },
            { "GeneralSetting/q_general.bWarningTaskDisplay", "1" },
            { "GeneralSetting/q_general.strSnapshotFormat", "JPG" },
            { "MouseSetting/q_mouse.nSize", "500" },
            { "MouseSetting/q_mouse.nOpacity", "255" },
            { "MouseSetting/q_mouse.showColor", "#fcca00" },
            { "MouseSetting/q_mouse.leftClickColor", "#d9252b" },
            { "MouseSetting/q_mouse.rightClickColor", "#3788e4" },
            { "MouseSetting/q_mouse.curSoundLeftFile", resourcePath() + "/Cursor/Sound/LMouseClick.mp3" },
            { "MouseSetting/q_mouse.curSoundRightFile", resourcePath() + "/Cursor/Sound/RMouseClick.mp3" },
            { "MouseSetting/q_mouse.soundRightFiles", "" },
            { "OutputPathSetting/q_outputpath.strVideoOPath", documentsDataPath() + "/Converted/Video/" },
            { "OutputPathSetting/q_outputpath.strAudioOPath", documentsDataPath() + "/Converted/Audio/" },
            { "OutputPathSetting/q_outputpath.strSnapshotOPath", documentsDataPath() + "/Converted/Snapshot/" },
            { "AutoStopSetting/q_autostop.eStopMode", "0" },
            { "AutoStopSetting/q_autostop.nLength", "0" },
            { "AutoStopSetting/q_autostop.bRepeat", "0" },
            { "HotKeySetting/q_hotkey.strStartStop", "0*16777270" },
            { "HotKeySetting/q_hotkey.strPauseResume", "0*16777271" },
            { "HotKeySetting/q_hotkey.strSnapshot", "0*16777269" },
            { "HotKeySetting/q_hotkey.strCut", "134217728*78" },
            { "HotKeySetting/q_hotkey.strHideWebcam", "0*16777272" },
            { "HotKeySetting/q_hotkey.strHideToolbar", "0*16777273" },
            { "WatermarkTextSetting/q_textwatermark.strText", "" },
            { "WatermarkTextSetting/q_textwatermark.colorText", "#000000" },
            { "WatermarkTextSetting/q_textwatermark.dPointSize", "28" },
            { "WatermarkTextSetting/q_textwatermark.dScaleX", "100" },
            { "WatermarkTextSetting/q_textwatermark.dStretch", "1" },
            { "WatermarkTextSetting/q_textwatermark.nAlign", "8" },
            { "WatermarkTextSetting/q_textwatermark.nMarginH", "4" },
            { "WatermarkTextSetting/q_textwatermark.nTileSpace", "20" },
            { "WatermarkTextSetting/q_textwatermark.setting.strikeout", "0" },
            { "WatermarkTextSetting/q_textwatermark.setting.alpha", "255" },
            { "WatermarkImageSetting/q_imagewatermark.dScale", "100" },
            { "WatermarkImageSetting/q_imagewatermark.nAlign", "4" },
            { "WatermarkImageSetting/q_imagewatermark.setting.alpha", "255" },
            { "WatermarkImageSetting/q_imagewatermark.setting.angle", "0" },
            { "CameraSetting/q_camera.bFlipH", "0" },
            { "CameraSetting/q_camera.bFlipV", "0" },
            { "CameraSetting/q_camera.eShape", "0" },
            { "CameraSetting/q_camera.strInitDeviceID", "" },
            // Written from the start format, which is unset (-1 x -1) until a webcam is chosen.
            { "CameraSetting/q_camera.nInitW", "-1" },
            { "CameraSetting/q_camera.nInitH", "-1" },
            { "CameraSetting/q_camera.nInitFramerate", "0" },
            { "CameraSetting/q_camera.bUseChroma", "0" },
            { "CameraSetting/q_camera.bAutoChroma", "0" },
            { "CameraSetting/q_camera.colorChroma", "#00ff00" },
            { "CameraSetting/q_camera.nThickness", "10" },
            { "CameraSetting/q_camera.nTolerace", "5" },
        };
        // The key doubles as the row name, so a failing row shows which setting is off.
        for (const auto &row : rows)
            QTest::newRow(row.first) << QString::fromLatin1(row.first) << row.second;
    }

    void firstStartDefaults()
    {
        QFETCH(QString, key);
        QFETCH(QString, expected);
        // value() returns an empty string for a missing key, which would wrongly satisfy rows that
        // expect "", such as strInitDeviceID. The presence check has to come first.
        QVERIFY2(m_firstStartKeys.contains(key), qPrintable(key));
        QCOMPARE(m_firstStartKeys.value(key), expected);
    }

    void legacyDefaultsFileGivesDerivedValues()
    {
        // Ten minutes ahead, in the same text form the legacy file uses. That form drops
        // milliseconds, so the loaded time is later compared as text and not as a QDateTime.
        const QString stopTime = QDateTime::currentDateTime().addSecs(600).toString(Qt::TextDate);
        QVERIFY(testsupport::writeFile(defaultSettingFilePath(),
            QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ROOTITEM>\n"
                           "    <XML_RECORD_AREA Area_value=\"100*50_800*600\"/>\n"
                           "    <XML_KEEP_SCALE KEEP_SCALE=\"Y\"/>\n"
                           "    <XML_AUDIO_RECORD_TYPE BOOL_SYSTEM_AUDIO_=\"N\" BOOL_MIC_AUDIO_=\"Y\"/>\n"
                           "    <History_Sort Sort_Mode=\"2\"/>\n"
                           "    <SHORTCUT_SET Stop_shortcut=\"67108864*65\" HideToolbar=\"0*16777274\"/>\n"
                           "    <WebcamSettings Device=\"/dev/video2\" Format=\"5\" Resolution=\"1280x720\""
                           " FrameRate=\"30\" Shape=\"2\" FlipH=\"Y\" FlipV=\"N\" Angle=\"90\"/>\n"
                           "    <AutoStop IsAuto=\"Y\" StopMode=\"1\" StopTime=\"%1\"/>\n"
                           "    <TextWatermark text=\"Shown once\"/>\n"
                           "    <RecentUsedRegion>\n"
                           "        <RecRegion Name=\"1280*720\" Rect=\"10_20_1280_720\"/>\n"
                           "        <RecRegion Name=\"640*480\" Rect=\"0_0_640_480\"/>\n"
                           "    </RecentUsedRegion>\n"
                           "</ROOTITEM>\n")
                .arg(stopTime)
                .toUtf8()));
        // cleanup() left no settings file, so the values below can come from nowhere but the
        // legacy file or the built-in defaults.
        QProjectSetting *setting = startSettings();
        // "100*50_800*600" is split at the underscore: 100*50 is the position and 800*600 the
        // size.
        QCOMPARE(setting->record.posRec, QPoint(100, 50));
        QCOMPARE(setting->record.szRec, QSize(800, 600));
        QVERIFY(setting->record.bKeepScale);
        QVERIFY(!setting->record.bSystemAudio);
        QVERIFY(setting->record.bMicAudio);
        QCOMPARE(setting->record.eSortMode, 2);
        QVERIFY(!setting->record.bSortAscend); // a missing "Sort_Ascend" reads as descending
        QCOMPARE(setting->hotKey.strStartStop, QStringLiteral("67108864*65"));
        // The SHORTCUT_SET element has no entry for this key, so it keeps its built-in value while
        // the start/stop and toolbar keys beside it are replaced.
        QCOMPARE(setting->hotKey.strPauseResume, QStringLiteral("0*16777271"));
        QCOMPARE(setting->hotKey.strHideToolbar, QStringLiteral("0*16777274"));
        QCOMPARE(setting->camera.strInitDeviceID, QStringLiteral("/dev/video2"));
        QCOMPARE(setting->camera.curFormat.resolution, QSize(1280, 720));
        QCOMPARE(setting->camera.curFormat.frameRate, 30);
        QCOMPARE(setting->camera.curFormat.pixelFormat, 5);
        // The loaded format is also filed under its device name, so the per-device map agrees with
        // the current format.
        QCOMPARE(setting->camera.formatsByDevice.value("/dev/video2"), setting->camera.curFormat);
        // The file says Shape="2", yet the loaded shape stays at its default of 0.
        QCOMPARE(setting->camera.eShape, 0);
        QVERIFY(setting->camera.bFlipH);
        QVERIFY(!setting->camera.bFlipV);
        QCOMPARE(setting->camera.nAngle, 90);
        QVERIFY(setting->autoStop.bAutoStop);
        // The loaded auto-stop state reaches both the lasting settings and the separate one-off
        // copy.
        QVERIFY(setting->oneOffAutoStop.bAutoStop);
        QCOMPARE(setting->autoStop.dtStopTime.toString(Qt::TextDate), stopTime);
        // The file holds the text "Shown once", but the watermark text still starts empty.
        QVERIFY(setting->textWatermark.strText.isEmpty());
        QCOMPARE(setting->record.lstRecent.size(), 2);
        // The "*" in the stored label becomes "x" on loading.
        QCOMPARE(setting->record.lstRecent[0].text, QStringLiteral("1280x720"));
        // Rect holds x, y, width and height joined by underscores, so "10_20_1280_720" is a
        // 1280x720 area at 10,20.
        QCOMPARE(setting->record.lstRecent[0].rect, QRect(10, 20, 1280, 720));
        QCOMPARE(setting->record.lstRecent[1].text, QStringLiteral("640x480"));

        // recordRect() picks its source by record mode. The mode in force after loading uses
        // posRec and szRec, webcam mode gives the camera resolution placed at 0,0, and window mode
        // gives the rectangle of the chosen window.
        QCOMPARE(setting->recordRect(), QRect(100, 50, 800, 600));
        setting->eRecordMode = RecordModeWebcam;
        QCOMPARE(setting->recordRect(), QRect(0, 0, 1280, 720));
        setting->eRecordMode = RecordModeWindow;
        setting->record.windowInfo.setRect(QRect(5, 6, 300, 200));
        QCOMPARE(setting->recordRect(), QRect(5, 6, 300, 200));

        // Saving turns the legacy values into a normal settings file, which is then checked in the
        // new layout.
        CSettingHolder::release();
        QCOMPARE(xmllintStatus(settingsFile()), 0);
        const QMap<QString, QString> keys = readKeys(settingsFile());
        QCOMPARE(keys.value("COMMON/q_record.posRec"), QStringLiteral("100,50"));
        QCOMPARE(keys.value("COMMON/q_record.szRec"), QStringLiteral("800,600,0,0"));
        // This key is written from the start format, so 1280 in place of the first-start -1 shows
        // that the legacy file filled that format too.
        QCOMPARE(keys.value("CameraSetting/q_camera.nInitW"), QStringLiteral("1280"));
        QCOMPARE(keys.value("HotKeySetting/q_hotkey.strStartStop"), QStringLiteral("67108864*65"));
    }

    void wholeObjectRoundTrips()
    {
        QProjectSetting *first = startSettings();
        first->sc_display_language = QStringLiteral("Deutsch");
        first->n_watermark_background = 2;
        first->general.bSelfStart = false;
        first->general.strSnapshotFormat = QStringLiteral("PNG");
        first->mouse.showColor = QColor(1, 2, 3);
        // A non-ASCII letter and the "||" between the two paths must both survive the encoding.
        first->mouse.soundLeftFiles = QString::fromUtf8("/a/ü.mp3||/b/c.mp3");
        // The "&" has to be escaped in the XML and come back as a plain character.
        first->outputPath.strVideoOPath = QStringLiteral("/data/rec & more/");
        first->autoStop.nLength = 5400000;
        first->autoStop.eRecordComplete = 3;
        // Built from whole seconds because the file keeps the stop time in seconds; with
        // milliseconds the exact comparison after reloading would fail.
        first->autoStop.dtStopTime = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch() - 3600);
        first->hotKey.strCut = QStringLiteral("67108864*88");
        first->textWatermark.strText = QStringLiteral("not kept");
        first->imageWatermark.dScale = 50.0;
        first->camera.strInitDeviceID = QStringLiteral("/dev/video1");
        // Just the start format is set here. The second load must derive curFormat and the
        // per-device entry for /dev/video1 from it.
        first->camera.initFormat = { QSize(1280, 720), 30, 7 };
        first->camera.colorChroma = QColor(0, 0, 255);
        first->camera.bAutoChroma = true;
        first->camera.nTolerace = 12;
        // A negative x checks that the sign survives the "x,y" text.
        first->record.posRec = QPoint(-20, 30);
        first->record.szRec = QSize(1024, 576);
        first->record.bDlgTop = true;
        first->record.bSortAscend = false;
        // Two different regions already labelled with "x", so the merging and relabelling on load
        // leave the list as it is and the final byte comparison can hold.
        first->record.lstRecent = { { "640x480", QRect(0, 0, 640, 480) }, { "1280x720", QRect(5, 5, 1280, 720) } };
        const QString firstFile = appDataPath() + "/first.xml";
        QVERIFY(first->save());
        // QFile::copy does not overwrite, so first.xml must not exist yet; the end of the test
        // removes it.
        QVERIFY(QFile::copy(settingsFile(), firstFile));
        // Nothing reads through first after release(), so the values needed later are copied out
        // before it.
        const QDateTime stopTime = first->autoStop.dtStopTime;
        const WatermarkTextSetting textWatermark = first->textWatermark;
        const WatermarkImageSetting imageWatermark = first->imageWatermark;
        CSettingHolder::release(); // saves once more; the file stays the same

        QProjectSetting *second = startSettings();
        QCOMPARE(second->sc_display_language, QStringLiteral("Deutsch"));
        QCOMPARE(second->record.szRec, QSize(1024, 576));
        QCOMPARE(second->record.posRec, QPoint(-20, 30));
        QCOMPARE(second->autoStop.dtStopTime, stopTime); // an hour ago stays an hour ago
        QCOMPARE(second->camera.curFormat, (CameraSettings { QSize(1280, 720), 30, 7 }));
        QCOMPARE(second->camera.formatsByDevice.value("/dev/video1"), second->camera.curFormat);
        QCOMPARE(second->record.lstRecent.size(), 2);
        QCOMPARE(second->record.lstRecent[1].text, QStringLiteral("1280x720"));
        QCOMPARE(second->record.lstRecent[1].rect, QRect(5, 5, 1280, 720));
        // The watermarks start from their defaults whatever the file holds.
        QVERIFY(second->textWatermark.strText.isEmpty());
        QCOMPARE(second->imageWatermark.dScale, 100.0);

        // With the watermarks put back, every key is written as it was read.
        second->textWatermark = textWatermark;
        second->imageWatermark = imageWatermark;
        QVERIFY(second->save());
        // A byte comparison also covers the keys not checked one by one above, along with their
        // order and number formats.
        QCOMPARE(testsupport::readFile(settingsFile()), testsupport::readFile(firstFile));
        QFile::remove(firstFile);
    }

    // Recent regions as earlier runs left them: labels of either spelling, and one entry for every
    // run that recorded a region its "*" label never matched after the "x" relabelling. They load
    // as one entry per region (same place, same size), newest first, each labelled "WxH", from
    // the settings file and from the legacy defaults file alike.
    void recentRegionsLoadOnePerRegion_data()
    {
        QTest::addColumn<bool>("legacyFile");
        // QList of this type can be used as a test column because the element type is declared as
        // a metatype at the top; Qt then handles the list by itself.
        QTest::addColumn<QList<RecordRegionInfo>>("stored");
        QTest::addColumn<QList<RecordRegionInfo>>("loaded");
        const QRect vga(0, 0, 640, 480);
        const QRect hd(10, 20, 1280, 720);
        // One "*" entry plus twenty "x" entries makes 21 records of the same rectangle, which must
        // shrink to one.
        QList<RecordRegionInfo> twentyRuns { { "640*480", vga } };
        for (int run = 0; run < 20; ++run)
            twentyRuns.append({ "640x480", vga });
        // Each of the four cases runs once per source, giving eight rows with identical
        // expectations.
        for (bool legacy : { false, true }) {
            const char *file = legacy ? "defaults file" : "settings file";
            QTest::addRow("%s: one region recorded 21 times", file)
                << legacy << twentyRuns << QList<RecordRegionInfo> { { "640x480", vga } };
            // The first entry for each rectangle sets its place: hd, vga, hd, vga becomes hd, vga.
            // The later pair is dropped although its spelling differs.
            QTest::addRow("%s: two regions, spellings mixed", file)
                << legacy
                << QList<RecordRegionInfo> { { "1280*720", hd }, { "640x480", vga }, { "1280x720", hd },
                       { "640*480", vga } }
                << QList<RecordRegionInfo> { { "1280x720", hd }, { "640x480", vga } };
            QTest::addRow("%s: a \"*\" label after an \"x\" one", file)
                << legacy << QList<RecordRegionInfo> { { "640x480", vga }, { "1280*720", hd } }
                << QList<RecordRegionInfo> { { "640x480", vga }, { "1280x720", hd } };
            // After relabelling both entries read "640x480", but one lies at 0,0 and the other at
            // 5,5. Both stay, so the label alone must not decide what counts as a duplicate.
            QTest::addRow("%s: one size in two places", file)
                << legacy << QList<RecordRegionInfo> { { "640*480", vga }, { "640x480", vga.translated(5, 5) } }
                << QList<RecordRegionInfo> { { "640x480", vga }, { "640x480", vga.translated(5, 5) } };
        }
    }

    void recentRegionsLoadOnePerRegion()
    {
        QFETCH(bool, legacyFile);
        QFETCH(QList<RecordRegionInfo>, stored);
        QFETCH(QList<RecordRegionInfo>, loaded);
        if (legacyFile) {
            QString body;
            // The first vga entry becomes Name="640*480" Rect="0_0_640_480". The arg() calls are
            // chained, so a label must not contain a marker such as %2, or a later call would fill
            // it.
            for (const RecordRegionInfo &region : stored)
                body += QStringLiteral("<RecRegion Name=\"%1\" Rect=\"%2_%3_%4_%5\"/>")
                            .arg(region.text)
                            .arg(region.rect.x())
                            .arg(region.rect.y())
                            .arg(region.rect.width())
                            .arg(region.rect.height());
            QVERIFY(testsupport::writeFile(defaultSettingFilePath(),
                ("<?xml version=\"1.0\"?>\n<ROOTITEM><RecentUsedRegion>" + body + "</RecentUsedRegion></ROOTITEM>\n")
                    .toUtf8()));
        } else {
            // Assigning the list directly bypasses pushRecentRegion(), so the duplicates reach the
            // file as given.
            startSettings()->record.lstRecent = stored;
            CSettingHolder::release();
            // The full count on disk shows that saving does not merge, which leaves the merging to
            // the load below.
            QCOMPARE(testsupport::xpath(settingsFile(), "count(/Root_Item/q_record.lstRecent_RecordRegionInfo)"),
                QString::number(stored.size()));
        }
        // Both branches leave the holder without a live object, so this call really reads the
        // prepared file.
        QCOMPARE(startSettings()->record.lstRecent, loaded);
        CSettingHolder::release();
        // The next save writes the merged list, so the duplicates are gone from disk as well.
        QCOMPARE(testsupport::xpath(settingsFile(), "count(/Root_Item/q_record.lstRecent_RecordRegionInfo)"),
            QString::number(loaded.size()));
    }

    // The tester's steps at the settings level: every run loads, records the same area and saves.
    // The list keeps one entry, labelled as the area picker shows it.
    void sameAreaRecordedEveryRunStaysOneEntry()
    {
        for (int run = 1; run <= 5; ++run) {
            QProjectSetting *setting = startSettings();
            setting->record.posRec = QPoint(0, 0);
            setting->record.szRec = QSize(640, 480);
            // Builds the entry from the position and size just set. In run 1 the list is empty and
            // gains an entry; from run 2 on, the loaded entry describes the same area and must not
            // be joined by a second one.
            setting->record.pushRecentRegion();
            QCOMPARE(setting->record.lstRecent,
                (QList<RecordRegionInfo> { { QStringLiteral("640x480"), QRect(0, 0, 640, 480) } }));
            // Saves the list and ends this run, so the next startSettings() loads from the file
            // again.
            CSettingHolder::release();
        }
        QCOMPARE(testsupport::xpath(settingsFile(), "count(/Root_Item/q_record.lstRecent_RecordRegionInfo)"),
            QStringLiteral("1"));
    }

    void malformedFileIsKeptAndDefaultsLoad()
    {
        // COMMON and Root_Item are never closed, but the posRec value before the break is
        // complete. Position 0,0 after loading therefore shows that nothing from a half-read file
        // is used.
        const QByteArray damaged = "<Root_Item><COMMON><q_record.posRec>5,5</q_record.posRec>";
        QVERIFY(testsupport::writeFile(settingsFile(), damaged));
        QProjectSetting *setting = startSettings();
        QCOMPARE(setting->record.posRec, QPoint(0, 0));
        QCOMPARE(setting->record.szRec, QSize(640, 480));
        QCOMPARE(setting->hotKey.strStartStop, QStringLiteral("0*16777270"));
        QCOMPARE(setting->camera.colorChroma, QColor(0, 255, 0));
        // The file name has a varying part before ".bad", hence the wildcard. Exactly one copy is
        // expected, and it must hold the damaged bytes unchanged.
        const QStringList bad = QDir(appDataPath()).entryList({ "ProjectDatas.xml.*.bad" }, QDir::Files);
        QCOMPARE(bad.size(), 1);
        QCOMPARE(testsupport::readFile(appDataPath() + '/' + bad[0]), damaged);
        // Saving puts a complete, well-formed file with all 123 keys under the normal name again.
        CSettingHolder::release();
        QCOMPARE(xmllintStatus(settingsFile()), 0);
        QCOMPARE(readKeys(settingsFile()).size(), 123);
    }
};

// Creates a QCoreApplication without a GUI, so the test needs no display; QColor works without
// one. The moc include below is required because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestProjectSetting)
#include "tst_ProjectSetting.moc"
