#include "config/QProjectSetting.h"

#include <QFile>
#include <QStandardPaths>

namespace {
const QString kCommon = QStringLiteral("COMMON");
const QString kRecentRegions = QStringLiteral("q_record.lstRecent_RecordRegionInfo");
} // namespace

QProjectSetting::QProjectSetting() = default;

QProjectSetting::~QProjectSetting() = default;

bool QProjectSetting::useDefaultPath()
{
    return QBaseCommonAppConfigure::useDefaultPath();
}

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
    m_recordSizeText = QRect(QPoint(record.szRec.width(), record.szRec.height()), QSize(0, 0));
}

void QProjectSetting::registerKeys()
{
    QBaseCommonAppConfigure::registerKeys();
    m_setting.bind(kCommon, QStringLiteral("n_watermark_background"), SettingInt, &n_watermark_background);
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

void QProjectSetting::registerGeneralKeys()
{
    const QString section = QStringLiteral("GeneralSetting");
    const auto flag = [&](const char *key, bool &field) {
        m_setting.bind(section, QLatin1String("q_general.") + QLatin1String(key), SettingBool, &field);
    };
    flag("bAdministrator", general.bAdministrator);
    flag("bSelfStart", general.bSelfStart);
    flag("bShowCount", general.bShowCount);
    flag("bShowBoundary", general.bShowBoundary);
    flag("bHideWebcam", general.bHideWebcam);
    flag("bHideToolBar", general.bHideToolBar);
    flag("bOpenHistory", general.bOpenHistory);
    flag("bExcludeToolbar", general.bExcludeToolbar);
    flag("bAutoStart", general.bAutoStart);
    flag("bWarningResetAllSetting", general.bWarningResetAllSetting);
    flag("bWarningHotkeyOccupied", general.bWarningHotkeyOccupied);
    flag("bWarningGameRecording", general.bWarningGameRecording);
    flag("bWarningHideToolbar", general.bWarningHideToolbar);
    flag("bWarningExcludeFailed", general.bWarningExcludeFailed);
    flag("bWarningDeleteAllTask", general.bWarningDeleteAllTask);
    flag("bWarningDeleteTask", general.bWarningDeleteTask);
    flag("bWarningTaskDisplay", general.bWarningTaskDisplay);
    m_setting.bind(section, QStringLiteral("q_general.strSnapshotFormat"), SettingString, &general.strSnapshotFormat);
}

void QProjectSetting::registerMouseKeys()
{
    const QString section = QStringLiteral("MouseSetting");
    const auto key = [&](const char *name, SettingValueType type, void *field) {
        m_setting.bind(section, QLatin1String("q_mouse.") + QLatin1String(name), type, field);
    };
    key("bShow", SettingBool, &mouse.bShow);
    key("nSize", SettingInt, &mouse.nSize);
    key("nOpacity", SettingInt, &mouse.nOpacity);
    key("bHighlightShow", SettingBool, &mouse.bHighlightShow);
    key("eHmShow", SettingInt, &mouse.eHmShow);
    key("showColor", SettingColor, &mouse.showColor);
    key("nShowIndex", SettingInt, &mouse.nShowIndex);
    key("bHighlightLeftClick", SettingBool, &mouse.bHighlightLeftClick);
    key("eHmLeftClick", SettingInt, &mouse.eHmLeftClick);
    key("leftClickColor", SettingColor, &mouse.leftClickColor);
    key("nLeftClickIndex", SettingInt, &mouse.nLeftClickIndex);
    key("bHighlightRightClick", SettingBool, &mouse.bHighlightRightClick);
    key("eHmRightClick", SettingInt, &mouse.eHmRightClick);
    key("rightClickColor", SettingColor, &mouse.rightClickColor);
    key("nRightClickIndex", SettingInt, &mouse.nRightClickIndex);
    key("bSoundLeftClick", SettingBool, &mouse.bSoundLeftClick);
    key("curSoundLeftFile", SettingString, &mouse.curSoundLeftFile);
    key("soundLeftFiles", SettingString, &mouse.soundLeftFiles);
    key("bSoundRightClick", SettingBool, &mouse.bSoundRightClick);
    key("curSoundRightFile", SettingString, &mouse.curSoundRightFile);
    key("soundRightFiles", SettingString, &mouse.soundRightFiles);
}

void QProjectSetting::registerOutputPathKeys()
{
    const QString section = QStringLiteral("OutputPathSetting");
    m_setting.bind(section, QStringLiteral("q_outputpath.strVideoOPath"), SettingString, &outputPath.strVideoOPath);
    m_setting.bind(section, QStringLiteral("q_outputpath.strAudioOPath"), SettingString, &outputPath.strAudioOPath);
    m_setting.bind(
        section, QStringLiteral("q_outputpath.strSnapshotOPath"), SettingString, &outputPath.strSnapshotOPath);
}

void QProjectSetting::registerAutoStopKeys()
{
    const QString section = QStringLiteral("AutoStopSetting");
    m_setting.bind(section, QStringLiteral("q_autostop.eStopMode"), SettingInt, &autoStop.eStopMode);
    m_setting.bind(section, QStringLiteral("q_autostop.eRecordComplete"), SettingInt, &autoStop.eRecordComplete);
    m_setting.bind(section, QStringLiteral("q_autostop.nLength"), SettingInt64, &autoStop.nLength);
    m_setting.bind(section, QStringLiteral("q_autostop.bAutoStop"), SettingBool, &autoStop.bAutoStop);
    m_setting.bind(section, QStringLiteral("q_autostop.bRepeat"), SettingBool, &autoStop.bRepeat);
    // 64 bits, so stop times after 2038 survive.
    m_setting.bind(section, QStringLiteral("q_autostop.nStopTime"), SettingInt64, &autoStop.nStopTime);
}

void QProjectSetting::registerHotKeyKeys()
{
    const QString section = QStringLiteral("HotKeySetting");
    m_setting.bind(section, QStringLiteral("q_hotkey.strStartStop"), SettingString, &hotKey.strStartStop);
    m_setting.bind(section, QStringLiteral("q_hotkey.strPauseResume"), SettingString, &hotKey.strPauseResume);
    m_setting.bind(section, QStringLiteral("q_hotkey.strSnapshot"), SettingString, &hotKey.strSnapshot);
    m_setting.bind(section, QStringLiteral("q_hotkey.strCut"), SettingString, &hotKey.strCut);
    m_setting.bind(section, QStringLiteral("q_hotkey.strHideWebcam"), SettingString, &hotKey.strHideWebcam);
    m_setting.bind(section, QStringLiteral("q_hotkey.strHideToolbar"), SettingString, &hotKey.strHideToolbar);
}

void QProjectSetting::registerTextWatermarkKeys()
{
    const QString section = QStringLiteral("WatermarkTextSetting");
    const auto key = [&](const char *name, SettingValueType type, void *field) {
        m_setting.bind(section, QLatin1String("q_textwatermark.") + QLatin1String(name), type, field);
    };
    WatermarkTextSetting &text = textWatermark;
    key("strText", SettingString, &text.strText);
    key("strFontName", SettingString, &text.strFontName);
    key("colorText", SettingColor, &text.colorText);
    key("dPointSize", SettingDouble, &text.dPointSize);
    key("dPosX", SettingDouble, &text.dPosX);
    key("dPosY", SettingDouble, &text.dPosY);
    key("dScaleX", SettingDouble, &text.dScaleX);
    key("dScaleY", SettingDouble, &text.dScaleY);
    key("dStretch", SettingDouble, &text.dStretch);
    key("bVertically", SettingBool, &text.bVertically);
    key("bTiled", SettingBool, &text.bTiled);
    key("nAlign", SettingInt, &text.nAlign);
    key("nAngle", SettingInt, &text.nAngle);
    key("nHeight", SettingInt, &text.nHeight);
    key("nWidth", SettingInt, &text.nWidth);
    key("nMarginH", SettingInt, &text.nMarginH);
    key("nTileSpace", SettingInt, &text.nTileSpace);
    key("nTileStaggered", SettingInt, &text.nTileStaggered);
    key("setting.bold", SettingInt, &text.setting.bold);
    key("setting.italic", SettingInt, &text.setting.italic);
    key("setting.underline", SettingInt, &text.setting.underline);
    key("setting.strikeout", SettingInt, &text.setting.strikeout);
    key("setting.alpha", SettingInt, &text.setting.alpha);
}

void QProjectSetting::registerImageWatermarkKeys()
{
    const QString section = QStringLiteral("WatermarkImageSetting");
    const auto key = [&](const char *name, SettingValueType type, void *field) {
        m_setting.bind(section, QLatin1String("q_imagewatermark.") + QLatin1String(name), type, field);
    };
    WatermarkImageSetting &image = imageWatermark;
    key("strImagePath", SettingString, &image.strImagePath);
    key("dPosX", SettingDouble, &image.dPosX);
    key("dPosY", SettingDouble, &image.dPosY);
    key("dScale", SettingDouble, &image.dScale);
    key("bMirrorH", SettingBool, &image.bMirrorH);
    key("bMirrorV", SettingBool, &image.bMirrorV);
    key("bTiled", SettingBool, &image.bTiled);
    key("nAlign", SettingInt, &image.nAlign);
    key("nWidth", SettingInt, &image.nWidth);
    key("nHeight", SettingInt, &image.nHeight);
    key("nTileSpace", SettingInt, &image.nTileSpace);
    key("nTileStaggered", SettingInt, &image.nTileStaggered);
    key("setting.alpha", SettingInt, &image.setting.alpha);
    key("setting.angle", SettingInt, &image.setting.angle);
}

void QProjectSetting::registerCameraKeys()
{
    const QString section = QStringLiteral("CameraSetting");
    const auto key = [&](const char *name, SettingValueType type, void *field) {
        m_setting.bind(section, QLatin1String("q_camera.") + QLatin1String(name), type, field);
    };
    key("bFlipH", SettingBool, &camera.bFlipH);
    key("bFlipV", SettingBool, &camera.bFlipV);
    key("nAngle", SettingInt, &camera.nAngle);
    key("eShape", SettingInt, &camera.eShape);
    key("strInitDeviceID", SettingString, &camera.strInitDeviceID);
    key("nInitFormat", SettingInt, &camera.nInitFormat);
    key("nInitW", SettingInt, &camera.nInitW);
    key("nInitH", SettingInt, &camera.nInitH);
    key("nInitFramerate", SettingInt, &camera.nInitFramerate);
    key("bUseChroma", SettingBool, &camera.bUseChroma);
    key("bAutoChroma", SettingBool, &camera.bAutoChroma);
    key("colorChroma", SettingColor, &camera.colorChroma);
    key("nThickness", SettingInt, &camera.nThickness);
    key("nTolerace", SettingInt, &camera.nTolerace);
}

void QProjectSetting::registerRecordKeys()
{
    const auto key = [&](const char *name, SettingValueType type, void *field) {
        m_setting.bind(kCommon, QLatin1String("q_record.") + QLatin1String(name), type, field);
    };
    key("n_watermark_background", SettingInt, &record.n_watermark_background);
    key("nScaleW", SettingInt, &record.nScaleW);
    key("nScaleH", SettingInt, &record.nScaleH);
    key("bKeepScale", SettingBool, &record.bKeepScale);
    key("bSystemAudio", SettingBool, &record.bSystemAudio);
    key("bMicAudio", SettingBool, &record.bMicAudio);
    key("bDlgTop", SettingBool, &record.bDlgTop);
    key("eSortMode", SettingInt, &record.eSortMode);
    key("bSortAscend", SettingBool, &record.bSortAscend);
    key("posRec", SettingPoint, &record.posRec);
    key("szRec", SettingRect, &m_recordSizeText);

    m_setting.bindListField(kRecentRegions, QStringLiteral("q_record.lstRecent.text"), SettingString, &record.lstRecent,
        &RecordRegionInfo::text, &fillRecordRegionList);
    m_setting.bindListField(kRecentRegions, QStringLiteral("q_record.lstRecent.rect"), SettingRect, &record.lstRecent,
        &RecordRegionInfo::rect, &fillRecordRegionList);
}

bool QProjectSetting::fillRecordRegionList(void *list, int count)
{
    if (!list || count <= 0)
        return false;
    auto *regions = static_cast<QList<RecordRegionInfo> *>(list);
    for (int i = 0; i < count; ++i)
        regions->append({ QString(), QRect() });
    return true;
}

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

void QProjectSetting::relabelRecentRegions()
{
    if (record.lstRecent.isEmpty() || !record.lstRecent.first().text.contains(QLatin1Char('*')))
        return;
    for (RecordRegionInfo &region : record.lstRecent)
        region.text.replace(QLatin1Char('*'), QLatin1Char('x'));
}

bool QProjectSetting::load()
{
    bool projectFileRead = false;
    if (QFile::exists(m_filePath)) {
        projectFileRead = QBaseCommonAppConfigure::load();
        record.szRec = QSize(m_recordSizeText.x(), m_recordSizeText.y());
        record.restoreRecentRegions();
        autoStop.dtStopTime = QDateTime::fromSecsSinceEpoch(autoStop.nStopTime);
        camera.applyInitFormat();
    } else {
        const bool hasDefaultFile = QFile::exists(defaultSettingFilePath());
        QBaseCommonAppConfigure::load();
        if (hasDefaultFile)
            loadRecordsFromDefaultFile();
    }
    relabelRecentRegions();
    // The watermarks start every run from their defaults, whatever the file holds.
    textWatermark.setDefaults();
    imageWatermark.setDefaults();
    return projectFileRead;
}

bool QProjectSetting::save()
{
    autoStop.nStopTime = autoStop.dtStopTime.toSecsSinceEpoch();
    if (!camera.cameraInfo.isNull()) {
        camera.strInitDeviceID = camera.cameraInfo.deviceName();
        camera.initFormat = camera.curFormat;
    }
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
        return QRect(QPoint(0, 0), camera.curFormat.resolution);
    default:
        return QRect(record.posRec, record.szRec);
    }
}
