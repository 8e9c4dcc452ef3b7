/*
 * Keeps six hot keys as texts, using one table of keys and defaults for resetting, reading and
 * saving. A new record is filled with defaults first and then read from the file, so it is
 * complete even when there is no file.
 */
#include "config/HotKeySetting.h"

#include "config/DefaultSettingStore.h"
#include "config/QLVAppShortcutManager.h"

#include <QFile>

namespace {
// In the order the defaults file is read and written.
RecordKeys<HotKeySetting> hotKeyKeys()
{
    using H = HotKeySetting;
    const char *section = "SHORTCUT_SET";
    return {
        fileKey(section, "Stop_shortcut", &H::strStartStop, H::hotkeyText(0, Qt::Key_F7)),
        fileKey(section, "Pause_shortcut", &H::strPauseResume, H::hotkeyText(0, Qt::Key_F8)),
        fileKey(section, "Screenshot_shortcut", &H::strSnapshot, H::hotkeyText(0, Qt::Key_F6)),
        fileKey(section, "Cut_shortcut", &H::strCut, H::hotkeyText(Qt::AltModifier, Qt::Key_N)),
        fileKey(section, "HideWebcam", &H::strHideWebcam, H::hotkeyText(0, Qt::Key_F9)),
        fileKey(section, "HideToolbar", &H::strHideToolbar, H::hotkeyText(0, Qt::Key_F10)),
    };
}
} // namespace

HotKeySetting::HotKeySetting()
{
    // Must come before the load, which returns without setting anything when the file is absent.
    HotKeySetting::setDefaults();
    loadFromDefaultFile();
}

QString HotKeySetting::hotkeyText(int modifiers, int key)
{
    // Alt+N gives "134217728*78", and F7 without modifiers gives "0*16777270".
    return QStringLiteral("%1*%2").arg(modifiers).arg(key);
}

void HotKeySetting::setDefaults()
{
    resetRecord(*this, hotKeyKeys());
}

void HotKeySetting::loadFromDefaultFile()
{
    if (!QFile::exists(defaultSettingFilePath()))
        return;
    // Peek, so that merely constructing a record never alters the file.
    exchangeRecord(*this, hotKeyKeys(), DefaultFileKeys::Peek);
}

void HotKeySetting::saveToDefaultFile()
{
    exchangeRecord(*this, hotKeyKeys(), DefaultFileKeys::Save);
}

QString hotkeyTextForAction(int id)
{
    return QLVAppShortcutManager::instance()->shortcutText(id);
}
