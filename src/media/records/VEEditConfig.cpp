#include "media/records/VEEditConfig.h"

#include <algorithm>

void VEAudioBands::setBands(const double *first, const double *second, int count)
{
    clear();
    if (count <= 0 || !first || !second)
        return;
    m_first.assign(first, first + count);
    m_second.assign(second, second + count);
}

void VEAudioBands::clear()
{
    // Swapping with empty vectors frees the arrays, not only empties them.
    std::vector<double>().swap(m_first);
    std::vector<double>().swap(m_second);
}

VEEditConfig::VEEditConfig()
{
    reset();
}

void VEEditConfig::reset()
{
    trimStart = 0;
    trimEnd = 0;
    trimFlag = false;
    crop = VECropSettings();
    const int pictureDefaults[5] = { 0, 0, 100, 100, 0 };
    std::copy(std::begin(pictureDefaults), std::end(pictureDefaults), std::begin(pictureValues));

    // The first two layers start with the image's second pair at 1.0; the first image is
    // also on layer word 1.
    watermark1 = VEWatermarkSettings();
    watermark1.image.secondPairX = watermark1.image.secondPairY = 1.0;
    watermark1.image.layerWord = 1;
    watermark2 = VEWatermarkSettings();
    watermark2.image.secondPairX = watermark2.image.secondPairY = 1.0;
    watermark3 = VEWatermarkSettings();

    trackSelection = VETrackSelection();
    textStyle.reset();
    layer = VELayerSettings();
    audio = VEAudioSettings();
    tags.clear();
    outputWidth = 0;
    outputHeight = 0;
    flags[0] = flags[1] = false;
    text.clear();
    secondFlag = false;
    streamSelection = VEStreamSelection();
    layerItems.clear();
    overlayItems.clear();
    thirdFlag = false;
    lastValue = 3;
}

void registerEditConfigMetaTypes()
{
    qRegisterMetaType<VEEditConfig>("VEEditConfig");
    qRegisterMetaType<VECropSettings>("VECropSettings");
    qRegisterMetaType<VEWatermarkSettings>("VEWatermarkSettings");
    qRegisterMetaType<VEAudioTagInfo>("VEAudioTagInfo");
}

// Registered when the program starts, so no caller has to remember it before a queued signal.
Q_CONSTRUCTOR_FUNCTION(registerEditConfigMetaTypes)
