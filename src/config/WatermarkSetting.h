// The text and image watermarks that the watermark dialog edits and the watermark painter
// draws into recordings. Copies copy every field, the engine block included. A new record holds
// the defaults, which setDefaults puts back.
#pragma once

#include "config/KWBaseSetting.h"
#include "media/records/MediaJobParams.h"

#include <QColor>
#include <QString>

class WatermarkTextSetting : public KWBaseSetting {
public:
    WatermarkTextSetting();
    void setDefaults() override;
    void saveToDefaultFile() override;
    // Starts from the defaults, then reads every key.
    void loadFromDefaultFile();

    TextWatermarkParams setting; // alpha and the four style flags are used
    QString strText;
    QString strFontName;
    QColor colorText;
    double dPointSize;
    double dPosX;
    double dPosY;
    double dScaleX; // percent
    double dScaleY;
    double dStretch;
    int nWidth;
    int nHeight;
    int nAlign; // position index read by the watermark painter
    int nAngle; // degrees
    int nMarginH;
    bool bVertically;
    bool bTiled;
    int nTileSpace;
    int nTileStaggered;
};

class WatermarkImageSetting : public KWBaseSetting {
public:
    WatermarkImageSetting();
    void setDefaults() override;
    void saveToDefaultFile() override;
    // Starts from the defaults, then reads every key.
    void loadFromDefaultFile();

    ImageWatermarkParams setting; // angle and alpha are used
    QString strImagePath;
    bool bMirrorH;
    bool bMirrorV;
    double dPosX;
    double dPosY;
    double dScale; // percent
    int nWidth;
    int nHeight;
    int nAlign; // position index read by the watermark painter
    bool bTiled;
    int nTileSpace;
    int nTileStaggered;
};
