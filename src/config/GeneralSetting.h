// The general options and the "Don't remind me" flags of the message boxes. A warning flag
// that is true means the message is still shown.
#pragma once

#include "config/KWBaseSetting.h"

#include <QString>

class GeneralSetting : public KWBaseSetting {
public:
    void setDefaults() override;
    void saveToDefaultFile() override;
    // Keeps bAutoStart and bWarningTaskDisplay, which the file does not hold.
    void loadFromDefaultFile();
    // Shows every message again; the options stay as they are.
    void resetWarnings();

    QString strLanguage;
    bool bAutoUpdate = true;
    bool bAutoStart = false;
    bool bSelfStart = true;
    bool bAdministrator = false;
    QString strCloseAction; // "exit" or "minisize" (to the tray)
    bool bShowCount = true;
    bool bShowBoundary = true;
    bool bHideWebcam = false;
    bool bHideToolBar = false;
    bool bOpenHistory = true;
    QString strSnapshotFormat;
    bool bExcludeToolbar = true;
    bool bShowRemind = true;
    bool bWarningResetAllSetting = true;
    bool bWarningHotkeyOccupied = true;
    bool bWarningGameRecording = true;
    bool bWarningHideToolbar = true;
    bool bWarningExcludeFailed = true;
    bool bWarningTaskDisplay = true;
    bool bWarningDeleteTask = true;
    bool bWarningDeleteAllTask = true;
};
