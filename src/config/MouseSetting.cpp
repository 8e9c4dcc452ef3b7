#include "config/MouseSetting.h"

#include "app/base/AppPaths.h"

namespace {
const QColor defaultShowColor(252, 202, 0);
const QColor defaultLeftClickColor(217, 37, 43);
const QColor defaultRightClickColor(55, 136, 228);
} // namespace

QString MouseSetting::defaultLeftSoundFile()
{
    return resourcePath() + QStringLiteral("/Cursor/Sound/LMouseClick.mp3");
}

QString MouseSetting::defaultRightSoundFile()
{
    return resourcePath() + QStringLiteral("/Cursor/Sound/RMouseClick.mp3");
}

void MouseSetting::setDefaults()
{
    bShow = true;
    nSize = 500;
    nOpacity = 255;
    bHighlightShow = false;
    eHmShow = 0;
    showColor = defaultShowColor;
    nShowIndex = 0;
    bHighlightLeftClick = false;
    eHmLeftClick = 0;
    leftClickColor = defaultLeftClickColor;
    nLeftClickIndex = 0;
    bHighlightRightClick = false;
    eHmRightClick = 0;
    rightClickColor = defaultRightClickColor;
    nRightClickIndex = 0;
    bSoundLeftClick = false;
    curSoundLeftFile = defaultLeftSoundFile();
    soundLeftFiles.clear();
    bSoundRightClick = false;
    curSoundRightFile = defaultRightSoundFile();
    soundRightFiles.clear();
}

void MouseSetting::loadFromDefaultFile()
{
    DefaultFileKeys keys(DefaultFileKeys::Load);
    const char *section = "CURSOR_OPTION";
    keys.boolean(section, "Cursor_Show_Value", bShow, true);
    keys.boolean(section, "Cursor_Hight_Value", bHighlightShow, false);
    keys.integer(section, "ShowStyle", eHmShow, 0);
    keys.color(section, "ShowColor", showColor, defaultShowColor);
    keys.integer(section, "ShowImageIndex", nShowIndex, 0);
    keys.boolean(section, "Cursor_Hight_Click_Value", bHighlightLeftClick, false);
    keys.integer(section, "LClickStyle", eHmLeftClick, 0);
    keys.color(section, "LClickColor", leftClickColor, defaultLeftClickColor);
    keys.integer(section, "LClickImageIndex", nLeftClickIndex, 0);
    keys.boolean(section, "Cursor_Hight_RClick_Value", bHighlightRightClick, false);
    keys.integer(section, "RClickStyle", eHmRightClick, 0);
    keys.color(section, "RClickColor", rightClickColor, defaultRightClickColor);
    keys.integer(section, "RClickImageIndex", nRightClickIndex, 0);
    keys.integer(section, "Size", nSize, 500);
    keys.integer(section, "Opacity", nOpacity, 255);
}
