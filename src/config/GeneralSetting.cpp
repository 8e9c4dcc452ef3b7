#include "config/GeneralSetting.h"

namespace {
const QString closeExit = QStringLiteral("exit");
const QString closeToTray = QStringLiteral("minisize");
} // namespace

void GeneralSetting::setDefaults()
{
    strLanguage = QStringLiteral("English");
    bAutoUpdate = true;
    bAutoStart = false;
    bSelfStart = true;
    bAdministrator = false;
    strCloseAction = closeExit;
    bShowCount = true;
    bShowBoundary = true;
    bHideWebcam = false;
    bHideToolBar = false;
    bOpenHistory = true;
    strSnapshotFormat = QStringLiteral("JPG");
    bExcludeToolbar = true;
    resetWarnings();
}

void GeneralSetting::resetWarnings()
{
    bShowRemind = true;
    bWarningResetAllSetting = true;
    bWarningHotkeyOccupied = true;
    bWarningGameRecording = true;
    bWarningHideToolbar = true;
    bWarningExcludeFailed = true;
    bWarningTaskDisplay = true;
    bWarningDeleteTask = true;
    bWarningDeleteAllTask = true;
}

void GeneralSetting::exchangeKeys(DefaultFileKeys &keys)
{
    keys.text("BasicSettings", "Language", strLanguage, QStringLiteral("English"));
    keys.boolean("UPDATES_ITEM", "bIsAutoUpdate", bAutoUpdate, true);
    keys.boolean("BasicSettings", "SelfStart", bSelfStart, true);
    keys.boolean("BasicSettings", "Admin", bAdministrator, false);
    // The file keeps the close action as "close the program: Y/N".
    bool closeExits = strCloseAction == closeExit;
    keys.boolean("CLOSE_ITEM", "bIsCloseDlg", closeExits, true);
    if (keys.loading())
        strCloseAction = closeExits ? closeExit : closeToTray;
    keys.boolean("RecordingSettings", "ShowCountDown", bShowCount, true);
    keys.boolean("RecordingSettings", "ShowBoundary", bShowBoundary, true);
    keys.boolean("RecordingSettings", "HideWebcam", bHideWebcam, false);
    keys.boolean("RecordingSettings", "HideToolbar", bHideToolBar, false);
    keys.boolean("RecordingSettings", "OpenHistory", bOpenHistory, true);
    keys.text("RecordingSettings", "SnapshotFormat", strSnapshotFormat, QStringLiteral("JPG"));
    keys.boolean("RecordingSettings", "ExcludeToolbar", bExcludeToolbar, true);
    keys.boolean("REMIND_ITEM", "isShowRemind", bShowRemind, true);
    keys.boolean("Remind", "SettingAllReset", bWarningResetAllSetting, true);
    keys.boolean("Remind", "HotkeyOccupied", bWarningHotkeyOccupied, true);
    keys.boolean("Remind", "GameRecording", bWarningGameRecording, true);
    keys.boolean("OTOOL_MSG", "Hide_otool_msg", bWarningHideToolbar, true);
    keys.boolean("Remind", "ExcludeFailed", bWarningExcludeFailed, true);
    keys.boolean("Remind", "TaskDelete", bWarningDeleteTask, true);
    keys.boolean("Remind", "TaskDeleteAll", bWarningDeleteAllTask, true);
}

void GeneralSetting::loadFromDefaultFile()
{
    DefaultFileKeys keys(DefaultFileKeys::Load);
    exchangeKeys(keys);
}

void GeneralSetting::saveToDefaultFile()
{
    DefaultFileKeys keys(DefaultFileKeys::Save);
    exchangeKeys(keys);
}
