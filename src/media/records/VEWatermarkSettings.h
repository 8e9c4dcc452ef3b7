// One watermark of an edit: a text layer and an image layer that the preview player draws.
// Positions and sizes are fractions of the video frame; colours are ARGB words; times are
// microseconds of the source media.
#pragma once

#include <QMetaType>
#include <QtGlobal>

#include <string>

// A rectangle in fractions of the video frame; the whole frame by default.
struct VEFrameRect {
    double x = 0.0;
    double y = 0.0;
    double width = 1.0;
    double height = 1.0;
};

struct VETimeRange {
    quint64 start = 0;
    quint64 end = 0;
};

struct VETextWatermarkSettings {
    std::string text; // empty: no text layer
    int alpha = 255;
    int value = 0;
    int scaleX = 100; // percent
    int scaleY = 100;
    double posX = 0.0;
    double posY = 0.0;
    int shown = 1;
    int secondValue = 1;
    std::string fontFamily;
    int fontSize = 28;
    int styles[4] = { 0, 0, 0, 0 };
    quint32 color1 = 0xFFFFFFFFu;
    quint32 color2 = 0x80000000u;
    quint32 color3 = 0xFF000000u;
    double ratio1 = 0.5;
    double ratio2 = 1.0;
    VETimeRange timeRange;
    double reserved1[2] = { 0.0, 0.0 };
    double width = 0.0; // rendered size, read back from the player
    double height = 0.0;
    double thirdValue = 0.0;
    double fourthValue = 0.0;
    double reserved2[2] = { 0.0, 0.0 };

    void reset() { *this = VETextWatermarkSettings(); }
    // Vertical font names begin with "@"; the engine takes the family without it.
    std::string engineFontFamily() const;
};

struct VEImageWatermarkSettings {
    std::string image; // empty: no image layer
    int modeWord = 1;
    int value = 0;
    int alpha = 255;
    int scaleX = 100; // percent
    int scaleY = 100;
    double posX = 0.0;
    double posY = 0.0;
    int shown = 1;
    std::string secondString;
    int secondValue = 0;
    int reserved[5] = { 0, 0, 100, 100, 0 };
    int layerWord = 0;
    VETimeRange timeRange1;
    VETimeRange timeRange2;
    VEFrameRect sourceRect;
    double secondPairX = 0.0;
    double secondPairY = 0.0;
    double width = 0.0; // rendered size, read back from the player
    double height = 0.0;

    void reset() { *this = VEImageWatermarkSettings(); }
};

struct VEWatermarkSettings {
    VETextWatermarkSettings text;
    VEImageWatermarkSettings image;
    int layerHandle = 0;
    int index = 0;
};

Q_DECLARE_METATYPE(VEWatermarkSettings)
