#include "config/HotKeySetting.h"

#include "config/DefaultSettingStore.h"
#include "config/QLVAppShortcutManager.h"

#include <QFile>

namespace {
const QString kSection = QStringLiteral("SHORTCUT_SET");

// The defaults-file keys, in the order the file is read and written.
const char *const kKeys[]
    = { "Stop_shortcut", "Pause_shortcut", "Screenshot_shortcut", "Cut_shortcut", "HideWebcam", "HideToolbar" };
} // namespace

HotKeySetting::HotKeySetting()
{
    HotKeySetting::setDefaults();
    loadFromDefaultFile();
}

QString HotKeySetting::hotkeyText(int modifiers, int key)
{
    return QStringLiteral("%1*%2").arg(modifiers).arg(key);
}

QVector<QString *> HotKeySetting::fields()
{
    return { &strStartStop, &strPauseResume, &strSnapshot, &strCut, &strHideWebcam, &strHideToolbar };
}

void HotKeySetting::setDefaults()
{
    strStartStop = hotkeyText(0, Qt::Key_F7);
    strPauseResume = hotkeyText(0, Qt::Key_F8);
    strSnapshot = hotkeyText(0, Qt::Key_F6);
    strCut = hotkeyText(Qt::AltModifier, Qt::Key_N);
    strHideWebcam = hotkeyText(0, Qt::Key_F9);
    strHideToolbar = hotkeyText(0, Qt::Key_F10);
}

void HotKeySetting::loadFromDefaultFile()
{
    if (!QFile::exists(defaultSettingFilePath()))
        return;
    HotKeySetting defaults(NoLoad);
    const QVector<QString *> targets = fields();
    const QVector<QString *> defaultTexts = defaults.fields();
    for (int i = 0; i < targets.size(); ++i)
        *targets[i] = readDefaultSettingValue(kSection, QLatin1String(kKeys[i]), *defaultTexts[i]);
}

void HotKeySetting::saveToDefaultFile()
{
    const QVector<QString *> sources = fields();
    for (int i = 0; i < sources.size(); ++i)
        writeSettingValue(kSection, QLatin1String(kKeys[i]), *sources[i]);
}

QString hotkeyTextForAction(int id)
{
    return QLVAppShortcutManager::instance()->shortcutText(id);
}
