// The text and image watermarks that the watermark dialog edits and the watermark painter
// draws into recordings. Copies copy every field, the engine block included. The values the
// fields start with are the defaults: setDefaults puts every one of them back.
#pragma once

#include "config/KWBaseSetting.h"
#include "media/records/MediaJobParams.h"

#include <QColor>
#include <QString>

class WatermarkTextSetting : public KWBaseSetting {
public:
    void setDefaults() override;
    void saveToDefaultFile() override;
    // Starts from the defaults, then reads every key.
    void loadFromDefaultFile();

    TextWatermarkParams setting; // alpha and the four style flags are used
    QString strText;
    QString strFontName;
    QColor colorText = Qt::black;
    double dPointSize = 28.0;
    double dPosX = 0.0;
    double dPosY = 0.0;
    double dScaleX = 100.0; // percent
    double dScaleY = 100.0;
    double dStretch = 1.0;
    int nWidth = 0;
    int nHeight = 0;
    int nAlign = 8; // position index read by the watermark painter
    int nAngle = 0; // degrees
    int nMarginH = 4;
    bool bVertically = false;
    bool bTiled = false;
    int nTileSpace = 20;
    int nTileStaggered = 0;

private:
    void exchangeKeys(DefaultFileKeys &keys);
};

class WatermarkImageSetting : public KWBaseSetting {
public:
    void setDefaults() override;
    void saveToDefaultFile() override;
    // Starts from the defaults, then reads every key.
    void loadFromDefaultFile();

    ImageWatermarkParams setting; // angle and alpha are used
    QString strImagePath;
    bool bMirrorH = false;
    bool bMirrorV = false;
    double dPosX = 0.0;
    double dPosY = 0.0;
    double dScale = 100.0; // percent
    int nWidth = 0;
    int nHeight = 0;
    int nAlign = 4; // position index read by the watermark painter
    bool bTiled = false;
    int nTileSpace = 20;
    int nTileStaggered = 0;

private:
    void exchangeKeys(DefaultFileKeys &keys);
};
