/*
 * Ties the fields of the settings records to named keys in the XML settings file and carries them
 * through load and save. registerKeys() binds the fields to m_setting, and the base class then
 * reads or writes what is bound. Some values are bound in a plainer form than the program uses,
 * such as the capture size, the stop time and the camera format: load() rebuilds the working
 * values after the base load, and save() refreshes the plain ones before the base save. Without a
 * project file the records fill themselves from the defaults file, if there is one.
 */
#include "config/QProjectSetting.h"

#include "config/DefaultSettingStore.h"

#include <QFile>
#include <QStandardPaths>

namespace {
const QString kCommon = QStringLiteral("COMMON");
const QString kRecentRegions = QStringLiteral("q_record.lstRecent_RecordRegionInfo");

// Binds keys named prefix + name in one section; the field's type gives the key's value type.
auto sectionKeys(CBaseSetting &setting, const QString &section, const char *prefix)
{
    // The section is captured by value because the callers pass a temporary that is gone before
    // the first key is bound; setting and prefix are not copied, so they must outlive the returned
    // function, as a member and a string literal do. With the prefix "q_mouse.", the name "nSize"
    // becomes the key "q_mouse.nSize".
    return [&setting, section, prefix](const char *name, auto &field) {
        setting.bind(section, QLatin1String(prefix) + QLatin1String(name), field);
    };
}

} // namespace

QProjectSetting::QProjectSetting() = default;

QProjectSetting::~QProjectSetting() = default;

bool QProjectSetting::useDefaultPath()
{
    return QBaseCommonAppConfigure::useDefaultPath();
}

// videoFormat, audioFormat, gameFilter and oneOffAutoStop are not reset here, and registerKeys()
// binds none of their fields.
void QProjectSetting::setDefaults()
{
    QBaseCommonAppConfigure::setDefaults();
    strTitle = QStringLiteral("Lumivane Vidorra");
    n_watermark_background = 0;
    eRecordMode = RecordModeScreen;
    nLaunchMode = 0;
    general.setDefaults();
    outputPath.setDefaults();
    mouse.setDefaults();
    autoStop.setDefaults();
    hotKey.setDefaults();
    textWatermark.setDefaults();
    imageWatermark.setDefaults();
    camera.setDefaults();
    sc_default_open_path = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    record.setDefaults();
    // Has to follow record.setDefaults(), since it is derived from szRec: a size of 800 x 600
    // becomes the rectangle (800, 600, 0, 0).
    m_recordSizeText = QRect(QPoint(record.szRec.width(), record.szRec.height()), QSize(0, 0));
}

// A field takes part in the file only if it is bound from here, so a new record needs its own
// register method and a call in this list.
void QProjectSetting::registerKeys()
{
    QBaseCommonAppConfigure::registerKeys();
    m_setting.bind(kCommon, QStringLiteral("n_watermark_background"), n_watermark_background);
    registerGeneralKeys();
    registerMouseKeys();
    registerOutputPathKeys();
    registerAutoStopKeys();
    registerHotKeyKeys();
    registerTextWatermarkKeys();
    registerImageWatermarkKeys();
    registerCameraKeys();
    registerRecordKeys();
}

// The quoted names are the file's format, not just labels. A member can be renamed freely, but
// with a changed string the value stored under the old key in existing files is no longer found.
void QProjectSetting::registerGeneralKeys()
{
    const auto key = sectionKeys(m_setting, QStringLiteral("GeneralSetting"), "q_general.");
    key("bAdministrator", general.bAdministrator);
    key("bSelfStart", general.bSelfStart);
    key("bShowCount", general.bShowCount);
    key("bShowBoundary", general.bShowBoundary);
    key("bHideWebcam", general.bHideWebcam);
    key("bHideToolBar", general.bHideToolBar);
    key("bOpenHistory", general.bOpenHistory);
    key("bExcludeToolbar", general.bExcludeToolbar);
    key("bAutoStart", general.bAutoStart);
    key("bWarningResetAllSetting", general.bWarningResetAllSetting);
    key("bWarningHotkeyOccupied", general.bWarningHotkeyOccupied);
    key("bWarningGameRecording", general.bWarningGameRecording);
    key("bWarningHideToolbar", general.bWarningHideToolbar);
    key("bWarningExcludeFailed", general.bWarningExcludeFailed);
    key("bWarningDeleteAllTask", general.bWarningDeleteAllTask);
    key("bWarningDeleteTask", general.bWarningDeleteTask);
    key("bWarningTaskDisplay", general.bWarningTaskDisplay);
    key("strSnapshotFormat", general.strSnapshotFormat);
}

void QProjectSetting::registerMouseKeys()
{
    const auto key = sectionKeys(m_setting, QStringLiteral("MouseSetting"), "q_mouse.");
    key("bShow", mouse.bShow);
    key("nSize", mouse.nSize);
    key("nOpacity", mouse.nOpacity);
    key("bHighlightShow", mouse.bHighlightShow);
    key("eHmShow", mouse.eHmShow);
    key("showColor", mouse.showColor);
    key("nShowIndex", mouse.nShowIndex);
    key("bHighlightLeftClick", mouse.bHighlightLeftClick);
    key("eHmLeftClick", mouse.eHmLeftClick);
    key("leftClickColor", mouse.leftClickColor);
    key("nLeftClickIndex", mouse.nLeftClickIndex);
    key("bHighlightRightClick", mouse.bHighlightRightClick);
    key("eHmRightClick", mouse.eHmRightClick);
    key("rightClickColor", mouse.rightClickColor);
    key("nRightClickIndex", mouse.nRightClickIndex);
    key("bSoundLeftClick", mouse.bSoundLeftClick);
    key("curSoundLeftFile", mouse.curSoundLeftFile);
    key("soundLeftFiles", mouse.soundLeftFiles);
    key("bSoundRightClick", mouse.bSoundRightClick);
    key("curSoundRightFile", mouse.curSoundRightFile);
    key("soundRightFiles", mouse.soundRightFiles);
}

void QProjectSetting::registerOutputPathKeys()
{
    const auto key = sectionKeys(m_setting, QStringLiteral("OutputPathSetting"), "q_outputpath.");
    key("strVideoOPath", outputPath.strVideoOPath);
    key("strAudioOPath", outputPath.strAudioOPath);
    key("strSnapshotOPath", outputPath.strSnapshotOPath);
}

void QProjectSetting::registerAutoStopKeys()
{
    const auto key = sectionKeys(m_setting, QStringLiteral("AutoStopSetting"), "q_autostop.");
    key("eStopMode", autoStop.eStopMode);
    key("eRecordComplete", autoStop.eRecordComplete);
    key("nLength", autoStop.nLength);
    key("bAutoStop", autoStop.bAutoStop);
    key("bRepeat", autoStop.bRepeat);
    // 64 bits, so stop times after 2038 survive.
    key("nStopTime", autoStop.nStopTime);
}

// These are texts under the settings file's own keys, apart from the "st_item" entries of the
// shortcut files.
void QProjectSetting::registerHotKeyKeys()
{
    const auto key = sectionKeys(m_setting, QStringLiteral("HotKeySetting"), "q_hotkey.");
    key("strStartStop", hotKey.strStartStop);
    key("strPauseResume", hotKey.strPauseResume);
    key("strSnapshot", hotKey.strSnapshot);
    key("strCut", hotKey.strCut);
    key("strHideWebcam", hotKey.strHideWebcam);
    key("strHideToolbar", hotKey.strHideToolbar);
}

void QProjectSetting::registerTextWatermarkKeys()
{
    const auto key = sectionKeys(m_setting, QStringLiteral("WatermarkTextSetting"), "q_textwatermark.");
    // A reference, not a copy: the keys must be bound to the member's own fields, and a local copy
    // would be gone when this method returns.
    WatermarkTextSetting &text = textWatermark;
    key("strText", text.strText);
    key("strFontName", text.strFontName);
    key("colorText", text.colorText);
    key("dPointSize", text.dPointSize);
    key("dPosX", text.dPosX);
    key("dPosY", text.dPosY);
    key("dScaleX", text.dScaleX);
    key("dScaleY", text.dScaleY);
    key("dStretch", text.dStretch);
    key("bVertically", text.bVertically);
    key("bTiled", text.bTiled);
    key("nAlign", text.nAlign);
    key("nAngle", text.nAngle);
    key("nHeight", text.nHeight);
    key("nWidth", text.nWidth);
    key("nMarginH", text.nMarginH);
    key("nTileSpace", text.nTileSpace);
    key("nTileStaggered", text.nTileStaggered);
    key("setting.bold", text.setting.bold);
    key("setting.italic", text.setting.italic);
    key("setting.underline", text.setting.underline);
    key("setting.strikeout", text.setting.strikeout);
    key("setting.alpha", text.setting.alpha);
}

void QProjectSetting::registerImageWatermarkKeys()
{
    const auto key = sectionKeys(m_setting, QStringLiteral("WatermarkImageSetting"), "q_imagewatermark.");
    WatermarkImageSetting &image = imageWatermark;
    key("strImagePath", image.strImagePath);
    key("dPosX", image.dPosX);
    key("dPosY", image.dPosY);
    key("dScale", image.dScale);
    key("bMirrorH", image.bMirrorH);
    key("bMirrorV", image.bMirrorV);
    key("bTiled", image.bTiled);
    key("nAlign", image.nAlign);
    key("nWidth", image.nWidth);
    key("nHeight", image.nHeight);
    key("nTileSpace", image.nTileSpace);
    key("nTileStaggered", image.nTileStaggered);
    key("setting.alpha", image.setting.alpha);
    key("setting.angle", image.setting.angle);
}

// cameraInfo, curFormat and initFormat are not bound themselves. The file holds the device name
// and four plain numbers instead, which save() fills in and load() follows up with
// applyInitFormat().
void QProjectSetting::registerCameraKeys()
{
    const auto key = sectionKeys(m_setting, QStringLiteral("CameraSetting"), "q_camera.");
    key("bFlipH", camera.bFlipH);
    key("bFlipV", camera.bFlipV);
    key("nAngle", camera.nAngle);
    key("eShape", camera.eShape);
    key("strInitDeviceID", camera.strInitDeviceID);
    key("nInitFormat", camera.nInitFormat);
    key("nInitW", camera.nInitW);
    key("nInitH", camera.nInitH);
    key("nInitFramerate", camera.nInitFramerate);
    key("bUseChroma", camera.bUseChroma);
    key("bAutoChroma", camera.bAutoChroma);
    key("colorChroma", camera.colorChroma);
    key("nThickness", camera.nThickness);
    key("nTolerace", camera.nTolerace);
}

void QProjectSetting::registerRecordKeys()
{
    const auto key = sectionKeys(m_setting, kCommon, "q_record.");
    // Shares the "COMMON" section with the key that registerKeys() binds for this class's own
    // n_watermark_background; only the "q_record." prefix keeps the two apart.
    key("n_watermark_background", record.n_watermark_background);
    key("nScaleW", record.nScaleW);
    key("nScaleH", record.nScaleH);
    key("bKeepScale", record.bKeepScale);
    key("bSystemAudio", record.bSystemAudio);
    key("bMicAudio", record.bMicAudio);
    key("bDlgTop", record.bDlgTop);
    key("eSortMode", record.eSortMode);
    key("bSortAscend", record.bSortAscend);
    key("posRec", record.posRec);
    // szRec itself is not bound, so a change to it reaches the file only because save() copies it
    // into m_recordSizeText first.
    key("szRec", m_recordSizeText);

    // One list with two bindings: the texts and the rectangles of the regions go under separate
    // keys of the same section, and both bindings are given fillRecordRegionList as the way to add
    // blank regions.
    m_setting.bindListField(kRecentRegions, QStringLiteral("q_record.lstRecent.text"), record.lstRecent,
        &RecordRegionInfo::text, &fillRecordRegionList);
    m_setting.bindListField(kRecentRegions, QStringLiteral("q_record.lstRecent.rect"), record.lstRecent,
        &RecordRegionInfo::rect, &fillRecordRegionList);
}

bool QProjectSetting::fillRecordRegionList(QList<RecordRegionInfo> &list, int count)
{
    // Entries already in the list stay: a count of 3 on a list of 2 leaves 5, and a count of 0 or
    // less changes nothing.
    if (count <= 0)
        return false;
    for (int i = 0; i < count; ++i)
        list.append({ QString(), QRect() });
    return true;
}

// Used only when there is no project file. It also covers oneOffAutoStop, which has no bound keys
// and so never comes from the project file.
void QProjectSetting::loadRecordsFromDefaultFile()
{
    general.loadFromDefaultFile();
    mouse.loadFromDefaultFile();
    outputPath.loadFromDefaultFile();
    autoStop.loadFromDefaultFile();
    hotKey.loadFromDefaultFile();
    textWatermark.loadFromDefaultFile();
    imageWatermark.loadFromDefaultFile();
    camera.loadFromDefaultFile();
    record.loadFromDefaultFile();
    oneOffAutoStop.loadFromDefaultFile();
}

// False does not mean that the settings are unfilled: a first start without a project file ends
// that way too, with defaults or the defaults file's records in place.
bool QProjectSetting::load()
{
    bool projectFileRead = false;
    if (QFile::exists(m_filePath)) {
        projectFileRead = QBaseCommonAppConfigure::load();
        // The base load fills only bound fields, so the working values are rebuilt from them here:
        // a stored "1280,720,0,0" gives a szRec of 1280 x 720, and the seconds in nStopTime give
        // dtStopTime. This also runs when the base load returned false, on whatever the bound
        // fields then hold.
        record.szRec = QSize(m_recordSizeText.x(), m_recordSizeText.y());
        record.restoreRecentRegions();
        autoStop.dtStopTime = QDateTime::fromSecsSinceEpoch(autoStop.nStopTime);
        camera.applyInitFormat();
    } else {
        // Asked before the base load, so nothing that call does to the files on disk can change
        // the choice below.
        const bool hasDefaultFile = QFile::exists(defaultSettingFilePath());
        QBaseCommonAppConfigure::load();
        if (hasDefaultFile)
            loadRecordsFromDefaultFile();
    }
    // The project file was kept aside as damaged (by the check when its path was set, or just
    // now), or, with no project file, the defaults file it falls back on was.
    QString defaultsKeptAs;
    // The test for an empty path keeps "nothing damaged" from matching an m_filePath that is
    // itself empty. A damaged project file is reported ahead of a damaged defaults file, and only
    // one of them is kept.
    if (!m_setting.damagedPath().isEmpty() && m_setting.damagedPath() == m_filePath) {
        m_reset = true;
        m_resetFile = m_filePath;
        m_resetKeptAs = m_setting.damagedKeptAs();
    } else if (!projectFileRead && defaultSettingFileWasDamaged(&defaultsKeptAs)) {
        m_reset = true;
        m_resetFile = defaultSettingFilePath();
        m_resetKeptAs = defaultsKeptAs;
    }
    // Placed after both branches, so the list is folded whichever file it came from, and after
    // restoreRecentRegions() when the project file was used.
    record.foldRecentRegions();
    // The watermarks start every run from their defaults, whatever the file holds.
    textWatermark.setDefaults();
    imageWatermark.setDefaults();
    return projectFileRead;
}

// Both pointers are optional. They are filled in even when the result is false, and hold empty
// strings if no reset was recorded.
bool QProjectSetting::settingsWereReset(QString *file, QString *keptAs) const
{
    if (file)
        *file = m_resetFile;
    if (keptAs)
        *keptAs = m_resetKeptAs;
    return m_reset;
}

bool QProjectSetting::save()
{
    // dtStopTime is the one that counts: a value written straight to nStopTime is overwritten
    // here.
    autoStop.nStopTime = autoStop.dtStopTime.toSecsSinceEpoch();
    // Without a current camera the device name and initFormat keep their earlier values, so a run
    // with no camera attached does not wipe the remembered one.
    if (!camera.cameraInfo.isNull()) {
        camera.strInitDeviceID = camera.cameraInfo.deviceName();
        camera.initFormat = camera.curFormat;
    }
    // Must come after the block above, which may just have replaced initFormat: a curFormat of
    // 1920 x 1080 is then stored as nInitW 1920 and nInitH 1080.
    camera.nInitFormat = camera.initFormat.pixelFormat;
    camera.nInitW = camera.initFormat.resolution.width();
    camera.nInitH = camera.initFormat.resolution.height();
    camera.nInitFramerate = camera.initFormat.frameRate;
    m_recordSizeText = QRect(QPoint(record.szRec.width(), record.szRec.height()), QSize(0, 0));
    return QBaseCommonAppConfigure::save();
}

QRect QProjectSetting::recordRect() const
{
    switch (eRecordMode) {
    case RecordModeWindow:
        return record.windowInfo.rect();
    case RecordModeGame:
        return record.gameWindowInfo.rect();
    case RecordModeWebcam:
        // A camera picture has no place on the desktop, so the whole picture is meant: a
        // resolution of 1280 x 720 gives (0, 0, 1280, 720).
        return QRect(QPoint(0, 0), camera.curFormat.resolution);
    // Screen mode lands here, and so does a mode without a case of its own.
    default:
        return QRect(record.posRec, record.szRec);
    }
}
