/*
 * Describes the general options as one table of rows, each tying a field to its default and, where
 * there is one, its key in the defaults file. Resetting, loading and saving all run over that
 * table, so a field added there takes part in all three. The message flags form a table of their
 * own, which is appended to the full one and can also be reset alone.
 */
#include "config/GeneralSetting.h"

namespace {
const QString closeExit = QStringLiteral("exit");
const QString closeToTray = QStringLiteral("minisize");

using Row = RecordKey<GeneralSetting>;

// The file keeps the close action as "close the program: Y/N".
Row closeActionKey()
{
    // Written by hand because the record holds a text while the file holds a flag, so fileKey
    // cannot map one to the other.
    return { [](GeneralSetting &g) { g.strCloseAction = closeExit; },
        [](GeneralSetting &g, DefaultFileKeys &keys) {
            // A load overwrites this value. For a save it reduces the text to a flag: "exit" gives
            // "Y", anything else "N".
            bool closeExits = g.strCloseAction == closeExit;
            keys.boolean("CLOSE_ITEM", "bIsCloseDlg", closeExits, true);
            // Only a load may change the record; a save leaves the text as it was.
            if (keys.loading())
                g.strCloseAction = closeExits ? closeExit : closeToTray;
        } };
}

// The "Don't remind me" flags: true shows the message.
RecordKeys<GeneralSetting> warningKeys()
{
    using G = GeneralSetting;
    return {
        fileKey("REMIND_ITEM", "isShowRemind", &G::bShowRemind, true),
        fileKey("Remind", "SettingAllReset", &G::bWarningResetAllSetting, true),
        fileKey("Remind", "HotkeyOccupied", &G::bWarningHotkeyOccupied, true),
        fileKey("Remind", "GameRecording", &G::bWarningGameRecording, true),
        fileKey("OTOOL_MSG", "Hide_otool_msg", &G::bWarningHideToolbar, true),
        fileKey("Remind", "ExcludeFailed", &G::bWarningExcludeFailed, true),
        defaultOnly(&G::bWarningTaskDisplay, true),
        fileKey("Remind", "TaskDelete", &G::bWarningDeleteTask, true),
        fileKey("Remind", "TaskDeleteAll", &G::bWarningDeleteAllTask, true),
    };
}

RecordKeys<GeneralSetting> generalKeys()
{
    using G = GeneralSetting;
    // The message rows come last, so a load reaches their sections after those of the options.
    return RecordKeys<GeneralSetting> {
        fileKey("BasicSettings", "Language", &G::strLanguage, QStringLiteral("English")),
        fileKey("UPDATES_ITEM", "bIsAutoUpdate", &G::bAutoUpdate, true),
        defaultOnly(&G::bAutoStart, false),
        fileKey("BasicSettings", "SelfStart", &G::bSelfStart, true),
        fileKey("BasicSettings", "Admin", &G::bAdministrator, false),
        closeActionKey(),
        fileKey("RecordingSettings", "ShowCountDown", &G::bShowCount, true),
        fileKey("RecordingSettings", "ShowBoundary", &G::bShowBoundary, true),
        fileKey("RecordingSettings", "HideWebcam", &G::bHideWebcam, false),
        fileKey("RecordingSettings", "HideToolbar", &G::bHideToolBar, false),
        fileKey("RecordingSettings", "OpenHistory", &G::bOpenHistory, true),
        fileKey("RecordingSettings", "SnapshotFormat", &G::strSnapshotFormat, QStringLiteral("JPG")),
        fileKey("RecordingSettings", "ExcludeToolbar", &G::bExcludeToolbar, true),
    }
    + warningKeys();
}
} // namespace

void GeneralSetting::setDefaults()
{
    resetRecord(*this, generalKeys());
}

void GeneralSetting::resetWarnings()
{
    // Runs the message rows only, which is what leaves the language, close action and other
    // options untouched.
    resetRecord(*this, warningKeys());
}

void GeneralSetting::loadFromDefaultFile()
{
    exchangeRecord(*this, generalKeys(), DefaultFileKeys::Load);
}

void GeneralSetting::saveToDefaultFile()
{
    exchangeRecord(*this, generalKeys(), DefaultFileKeys::Save);
}
