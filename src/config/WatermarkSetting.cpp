#include "config/WatermarkSetting.h"

void WatermarkTextSetting::setDefaults()
{
    *this = WatermarkTextSetting();
}

void WatermarkTextSetting::exchangeKeys(DefaultFileKeys &keys)
{
    const char *section = "TextWatermark";
    keys.text(section, "text", strText, QString());
    keys.text(section, "fontname", strFontName, QString());
    keys.color(section, "color", colorText, Qt::black);
    keys.real(section, "pointsize", dPointSize, 28.0);
    keys.real(section, "posx", dPosX, 0.0);
    keys.real(section, "posy", dPosY, 0.0);
    keys.real(section, "scalex", dScaleX, 100.0);
    keys.real(section, "scaley", dScaleY, 100.0);
    keys.real(section, "stretch", dStretch, 1.0);
    keys.integer(section, "width", nWidth, 0);
    keys.integer(section, "height", nHeight, 0);
    keys.integer(section, "align", nAlign, 8);
    keys.integer(section, "angle", nAngle, 0);
    keys.integer(section, "marginh", nMarginH, 4);
    keys.boolean(section, "vertical", bVertically, false);
    keys.boolean(section, "tile", bTiled, false);
    keys.integer(section, "tilespace", nTileSpace, 20);
    keys.integer(section, "tilestagger", nTileStaggered, 0);
    keys.integer(section, "bold", setting.bold, 0);
    keys.integer(section, "italic", setting.italic, 0);
    keys.integer(section, "underline", setting.underline, 0);
    keys.integer(section, "deleteline", setting.strikeout, 0);
    keys.integer(section, "alpha", setting.alpha, 255);
}

void WatermarkTextSetting::loadFromDefaultFile()
{
    setDefaults();
    DefaultFileKeys keys(DefaultFileKeys::Load);
    exchangeKeys(keys);
}

void WatermarkTextSetting::saveToDefaultFile()
{
    DefaultFileKeys keys(DefaultFileKeys::Save);
    exchangeKeys(keys);
}

void WatermarkImageSetting::setDefaults()
{
    *this = WatermarkImageSetting();
}

void WatermarkImageSetting::exchangeKeys(DefaultFileKeys &keys)
{
    const char *section = "ImageWatermark";
    keys.text(section, "file", strImagePath, QString());
    keys.real(section, "posx", dPosX, 0.0);
    keys.real(section, "posy", dPosY, 0.0);
    keys.real(section, "scale", dScale, 100.0);
    keys.integer(section, "width", nWidth, 0);
    keys.integer(section, "height", nHeight, 0);
    keys.integer(section, "align", nAlign, 4);
    keys.boolean(section, "fliph", bMirrorH, false);
    keys.boolean(section, "filpv", bMirrorV, false); // the key is spelled so in the file
    keys.boolean(section, "tile", bTiled, false);
    keys.integer(section, "tilespace", nTileSpace, 20);
    keys.integer(section, "tilestagger", nTileStaggered, 0);
    keys.integer(section, "angle", setting.angle, 0);
    keys.integer(section, "alpha", setting.alpha, 255);
}

void WatermarkImageSetting::loadFromDefaultFile()
{
    setDefaults();
    DefaultFileKeys keys(DefaultFileKeys::Load);
    exchangeKeys(keys);
}

void WatermarkImageSetting::saveToDefaultFile()
{
    DefaultFileKeys keys(DefaultFileKeys::Save);
    exchangeKeys(keys);
}
