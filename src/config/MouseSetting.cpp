/*
 * Defines how the cursor, its highlight and its click effects start out, and reads the drawing
 * part from the defaults file. One table serves both uses: resetting sets every row, while loading
 * passes over the sound rows, which have no key. Saving is not overridden, so the base class's
 * empty version applies.
 */
#include "config/MouseSetting.h"

#include "app/base/AppPaths.h"

namespace {
RecordKeys<MouseSetting> mouseKeys()
{
    using M = MouseSetting;
    const char *section = "CURSOR_OPTION";
    // The default size of 500 draws the effects at 500 / 1000 + 0.5 = 1.0, their full size.
    // Colours are loaded through their text form, so the left click default QColor(217, 37, 43)
    // passes as "#d9252b".
    return {
        fileKey(section, "Cursor_Show_Value", &M::bShow, true),
        fileKey(section, "Cursor_Hight_Value", &M::bHighlightShow, false),
        fileKey(section, "ShowStyle", &M::eHmShow, 0),
        fileKey(section, "ShowColor", &M::showColor, QColor(252, 202, 0)),
        fileKey(section, "ShowImageIndex", &M::nShowIndex, 0),
        fileKey(section, "Cursor_Hight_Click_Value", &M::bHighlightLeftClick, false),
        fileKey(section, "LClickStyle", &M::eHmLeftClick, 0),
        fileKey(section, "LClickColor", &M::leftClickColor, QColor(217, 37, 43)),
        fileKey(section, "LClickImageIndex", &M::nLeftClickIndex, 0),
        fileKey(section, "Cursor_Hight_RClick_Value", &M::bHighlightRightClick, false),
        fileKey(section, "RClickStyle", &M::eHmRightClick, 0),
        fileKey(section, "RClickColor", &M::rightClickColor, QColor(55, 136, 228)),
        fileKey(section, "RClickImageIndex", &M::nRightClickIndex, 0),
        fileKey(section, "Size", &M::nSize, 500),
        fileKey(section, "Opacity", &M::nOpacity, 255),
        // The click sounds live in the settings file only.
        defaultOnly(&M::bSoundLeftClick, false),
        defaultOnly(&M::curSoundLeftFile, M::defaultLeftSoundFile()),
        defaultOnly(&M::soundLeftFiles, QString()),
        defaultOnly(&M::bSoundRightClick, false),
        defaultOnly(&M::curSoundRightFile, M::defaultRightSoundFile()),
        defaultOnly(&M::soundRightFiles, QString()),
    };
}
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
    resetRecord(*this, mouseKeys());
}

void MouseSetting::loadFromDefaultFile()
{
    // Does not fill the sound fields, so a record that never went through setDefaults keeps empty
    // sound paths.
    exchangeRecord(*this, mouseKeys(), DefaultFileKeys::Load);
}
