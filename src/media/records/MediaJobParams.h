// The record of one engine job: a recording, a conversion or an export. A recording fills
// the format, video and audio values; a conversion also reads the trim run, the tags, the
// levels and the edit. Copies are deep.
#pragma once

#include "media/records/VEAudioTagInfo.h"
#include "media/records/VEEditConfig.h"

#include <QByteArray>
#include <QtGlobal>

#include <string>

struct VideoEncodeParams {
    int nFormatID = 0; // engine video codec id (NXC_CODEC_H264, NXC_CODEC_HEVC ...); -1: no video
    int nWith = 0; // output width in pixels
    int nHeight = 0;
    int nFrameRate = 0; // hundredths of a frame per second; 0: use the fps/scale pair
    int nFrameRateFlag = 0; // 1 for "AVI", "mpegts" and "MPEG1VIDEO"; logged only
    int nFrameRate_fps = 0;
    int nFrameRate_scale = 0;
    int nBitRate = 0; // used only when nQuality is -1
    int nQuality = 0; // -1: use the bit rate
};

struct RectStringParams {
    int values[4] = { 0, 0, 0, 0 };
    std::string text;
};

struct RectStringExtParams : RectStringParams {
    int extra[10] = {};
};

// The engine's text watermark block. The settings use its alpha, its font size and the four
// style flags; the other values are passed on as they stand.
struct TextWatermarkParams {
    std::string text;
    int alpha = 255;
    int values[6] = { 100, 100, 0, 0, 1, 1 };
    std::string fontName;
    int fontSize = 28;
    int bold = 0;
    int italic = 0;
    int underline = 0;
    int strikeout = 0;
    int tail[5] = { -1, int(0x80000000u), int(0xFF000000u), 0, 800 };

    void reset() { *this = TextWatermarkParams(); }
};

// The engine's image watermark block; the settings use its angle and alpha.
struct ImageWatermarkParams {
    std::string path;
    int value = 0;
    int angle = 0;
    int alpha = 255;
    double scaleX = 100.0;
    double scaleY = 100.0;
    int tail[6] = {};

    void reset() { *this = ImageWatermarkParams(); }
};

// The tags a conversion writes: the fourteen texts, a value and the cover's byte count.
struct AudioTagParams : VEAudioTagTexts {
    int value = 0;
    int coverSize = 0;
};

// Volume, speed and rate in percent.
struct LevelParams {
    int volume = 100;
    int speed = 100;
    int rate = 100;
};

struct MediaJobParams {
    QByteArray formatName; // lower-case container name, UTF-8; null until set
    VideoEncodeParams VideoEncParam;
    int audioCodec = 0; // engine audio codec id (NXC_CODEC_PCM_S16LE ...)
    int audioSampleRate = 0; // Hz; 0 means 44100
    int audioChannels = 0; // 0 means 2
    int audioBitRate = 0; // 0: not set
    int audioQuality = 0; // logged only
    int audioBitDepth = 0; // 0: not set
    // What follows is read by conversions only.
    VECropSettings crop;
    RectStringParams rectString;
    RectStringExtParams rectStringExt;
    TextWatermarkParams textWatermark;
    ImageWatermarkParams imageWatermark;
    qint64 trimStart = 0; // microseconds
    int trimValues[2] = { 0, 0 };
    qint64 trimLength = 0; // microseconds; 0: to the end
    int trimTail[5] = { 0, 0, 100, 100, 0 };
    AudioTagParams tags;
    LevelParams levels;
    VEEditConfig editConfig;
    QByteArray extraData;
    bool alternateOpen = false;
    bool tagsOnly = true; // the conversion hands only the tag block to the engine
    int reserved = -1;
};
