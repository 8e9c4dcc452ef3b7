// The edit of one media file as one value: trim range, crop and rotation, three watermarks,
// picture values, track and subtitle choice, subtitle style, a layer, audio levels, chapters
// and tags. The editing screens build it, the preview player and the conversion job read it.
// Times are unsigned microseconds of the source media; colours are ARGB words.
#pragma once

#include "media/records/VEAudioTagInfo.h"
#include "media/records/VEWatermarkSettings.h"

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QPair>
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

// Crop, rotation and output size.
struct VECropSettings {
    int mode = 0; // 2: the size terms are the output size; 1: ignored when fitting; 0: neither
    int custom = 0; // 1: crop with rect2, fitted to the preview's requested size
    int sizeWidth = 0;
    int sizeHeight = 0;
    int reserved[2] = { 0, 1 };
    int rotation = 0; // degrees; not a multiple of 180 swaps the output width and height
    int transformValue = 0;
    int enabled = 1;
    quint32 fillColor = 0xFF000000u;
    VEFrameRect rect1; // crop of the plain case
    VEFrameRect rect2; // crop of the custom case
};

// Audio track and subtitle choice.
struct VETrackSelection {
    int value = 0;
    int audioMode = 0; // -1: the engine's default audio track
    int audioIndex = 0;
    int subtitleIndex = 0;
    int secondValue = 0;
    int subtitleMode = -1; // -1 default stream, -2 the engine's choice, -3 external file, else subtitleIndex
    std::string subtitleFile;
};
using VEStreamSelection = VETrackSelection;

// Subtitle text style of the preview.
struct VETextStyle {
    int alpha = 255;
    int scaleX = 100;
    int scaleY = 100;
    quint64 value = 0;
    std::string fontFamily;
    int fontSize = 18;
    int styles[4] = { 0, 0, 0, 0 };
    quint32 color1 = 0xFFFFFFFFu;
    quint32 color2 = 0x80000000u;
    quint32 color3 = 0xFF000000u;
    double ratio1 = 0.5;
    double ratio2 = 1.0;
    int secondValue = 0;
    double reserved1[2] = { 0.0, 0.0 };
    double margin1 = 0.05;
    double margin2 = 0.05;
    double reserved2[2] = { 0.0, 0.0 };

    void reset() { *this = VETextStyle(); }
};

struct VELayerSettings {
    std::string file;
    int values[4] = { 0, 1, 100, 50 };
    VETimeRange timeRange1;
    VETimeRange timeRange2;
};

// Two arrays of band values sharing one count; nothing in the program fills them, they are
// passed on as they are. Empty bands have null arrays.
class VEAudioBands {
public:
    void setBands(const double *first, const double *second, int count);
    void clear();
    int count() const { return int(m_first.size()); }
    const double *first() const { return m_first.empty() ? nullptr : m_first.data(); }
    const double *second() const { return m_second.empty() ? nullptr : m_second.data(); }

private:
    std::vector<double> m_first;
    std::vector<double> m_second;
};

struct VEAudioSettings {
    int volume = 100; // percent
    int speed = 100;
    int rate = 100;
    VEAudioBands bands;
    int value = 0;
};

// One entry of a chapter list: index 0 stands for the whole media, 1.. for chapters.
struct VEChapterInfo {
    int index = 0;
    quint64 start = 0;
    quint64 length = 0;
    quint64 end = 0; // start + length
    std::string title;
    std::string label; // the text shown in the chapter list
};

// Items of two lists that travel with an edit without being looked into: a key and the
// item's bytes.
struct VEItemRecord {
    int key = 0;
    QByteArray data;
};
struct VELayerItem : VEItemRecord { };
struct VEOverlayItem : VEItemRecord { };

struct VEEditConfig {
    VEEditConfig();

    // Every member with a default goes back to it and both item lists are emptied; the
    // string pairs, the chapters and the string list are kept.
    void reset();
    // Trims when either end of the range is set.
    bool hasTrim() const { return trimStart != 0 || trimEnd != 0; }

    quint64 trimStart = 0;
    quint64 trimEnd = 0; // 0: up to the end of the media
    bool trimFlag = false;
    VECropSettings crop;
    int pictureValues[5] = { 0, 0, 100, 100, 0 };
    VEWatermarkSettings watermark1; // preview layer 1
    VEWatermarkSettings watermark2; // preview layer 2
    VEWatermarkSettings watermark3; // preview layer 0
    VETrackSelection trackSelection;
    QList<QPair<std::string, std::string>> stringPairs;
    QList<VEChapterInfo> chapters;
    VETextStyle textStyle;
    VELayerSettings layer;
    VEAudioSettings audio;
    QStringList stringList;
    VEAudioTagInfo tags;
    int outputWidth = 0;
    int outputHeight = 0;
    bool flags[2] = { false, false };
    QString text;
    bool secondFlag = false;
    VEStreamSelection streamSelection; // track choice of the preview
    QList<VELayerItem> layerItems;
    QList<VEOverlayItem> overlayItems;
    bool thirdFlag = false;
    int lastValue = 3;
};

// Registers the edit records under their own names for queued signals; safe to call again.
void registerEditConfigMetaTypes();

Q_DECLARE_METATYPE(VECropSettings)
Q_DECLARE_METATYPE(VEEditConfig)
