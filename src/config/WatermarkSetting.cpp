/*
 * Ties the text and image watermark records to their sections of the defaults file. Each record
 * has one key table, and resetting, loading and saving all run over it, so a key's name and
 * default are stated once. Loading resets the record before it reads, while saving sends the
 * current values through the same keys. The engine block inside each record is reset as a whole,
 * and only some of its fields have keys.
 */
#include "config/WatermarkSetting.h"

namespace {
// The engine block first: setDefaults puts all of it back, the keys below then the fields the
// file holds of it.
RecordKeys<WatermarkTextSetting> textKeys()
{
    using T = WatermarkTextSetting;
    using Block = TextWatermarkParams;
    // The section and key names are what saved files are looked up by: after a rename the stored
    // value is no longer found.
    const char *section = "TextWatermark";
    // The entries that point into Block carry no default of their own; theirs comes from the
    // Block() in the first entry.
    return {
        defaultOnly(&T::setting, Block()),
        fileKey(section, "text", &T::strText, QString()),
        fileKey(section, "fontname", &T::strFontName, QString()),
        fileKey(section, "color", &T::colorText, QColor(Qt::black)),
        fileKey(section, "pointsize", &T::dPointSize, 28.0),
        fileKey(section, "posx", &T::dPosX, 0.0),
        fileKey(section, "posy", &T::dPosY, 0.0),
        fileKey(section, "scalex", &T::dScaleX, 100.0), // percent
        fileKey(section, "scaley", &T::dScaleY, 100.0),
        fileKey(section, "stretch", &T::dStretch, 1.0),
        fileKey(section, "width", &T::nWidth, 0),
        fileKey(section, "height", &T::nHeight, 0),
        fileKey(section, "align", &T::nAlign, 8),
        fileKey(section, "angle", &T::nAngle, 0), // degrees
        fileKey(section, "marginh", &T::nMarginH, 4),
        fileKey(section, "vertical", &T::bVertically, false),
        fileKey(section, "tile", &T::bTiled, false),
        fileKey(section, "tilespace", &T::nTileSpace, 20),
        fileKey(section, "tilestagger", &T::nTileStaggered, 0),
        fileKey(section, "bold", &T::setting, &Block::bold),
        fileKey(section, "italic", &T::setting, &Block::italic),
        fileKey(section, "underline", &T::setting, &Block::underline),
        fileKey(section, "deleteline", &T::setting, &Block::strikeout),
        fileKey(section, "alpha", &T::setting, &Block::alpha),
    };
}

RecordKeys<WatermarkImageSetting> imageKeys()
{
    using I = WatermarkImageSetting;
    using Block = ImageWatermarkParams;
    const char *section = "ImageWatermark";
    // The angle belongs to the engine block here, while the text record keeps it in its own
    // nAngle. One scale serves both directions, where the text has scalex and scaley.
    return {
        defaultOnly(&I::setting, Block()),
        fileKey(section, "file", &I::strImagePath, QString()),
        fileKey(section, "posx", &I::dPosX, 0.0),
        fileKey(section, "posy", &I::dPosY, 0.0),
        fileKey(section, "scale", &I::dScale, 100.0), // percent
        fileKey(section, "width", &I::nWidth, 0),
        fileKey(section, "height", &I::nHeight, 0),
        fileKey(section, "align", &I::nAlign, 4),
        fileKey(section, "fliph", &I::bMirrorH, false),
        fileKey(section, "filpv", &I::bMirrorV, false), // the key is spelled so in the file
        fileKey(section, "tile", &I::bTiled, false),
        fileKey(section, "tilespace", &I::nTileSpace, 20),
        fileKey(section, "tilestagger", &I::nTileStaggered, 0),
        fileKey(section, "angle", &I::setting, &Block::angle),
        fileKey(section, "alpha", &I::setting, &Block::alpha),
    };
}
} // namespace

WatermarkTextSetting::WatermarkTextSetting()
{
    // The numbers, flags and sizes have no initialisers in the class, so they are indeterminate
    // until this runs. The qualified name spells out that a constructor reaches this class's
    // version, not an override further down.
    WatermarkTextSetting::setDefaults();
}

void WatermarkTextSetting::setDefaults()
{
    resetRecord(*this, textKeys());
}

void WatermarkTextSetting::loadFromDefaultFile()
{
    // Without the reset, block fields that have no key would keep whatever an earlier edit left in
    // them.
    setDefaults();
    exchangeRecord(*this, textKeys(), DefaultFileKeys::Load);
}

void WatermarkTextSetting::saveToDefaultFile()
{
    exchangeRecord(*this, textKeys(), DefaultFileKeys::Save);
}

WatermarkImageSetting::WatermarkImageSetting()
{
    // Needed for the same reason as in the text record: plain members such as dScale and nAlign
    // get their first value here.
    WatermarkImageSetting::setDefaults();
}

void WatermarkImageSetting::setDefaults()
{
    resetRecord(*this, imageKeys());
}

void WatermarkImageSetting::loadFromDefaultFile()
{
    // Puts back the block fields other than angle and alpha, which the file cannot restore.
    setDefaults();
    exchangeRecord(*this, imageKeys(), DefaultFileKeys::Load);
}

void WatermarkImageSetting::saveToDefaultFile()
{
    exchangeRecord(*this, imageKeys(), DefaultFileKeys::Save);
}
