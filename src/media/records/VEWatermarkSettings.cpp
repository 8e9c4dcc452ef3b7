/*
 * Strips one leading "@" from a font family, tolerating an empty name.
 */
#include "media/records/VEWatermarkSettings.h"

std::string VETextWatermarkSettings::engineFontFamily() const
{
    if (!fontFamily.empty() && fontFamily.front() == '@')
        return fontFamily.substr(1);
    return fontFamily;
}
