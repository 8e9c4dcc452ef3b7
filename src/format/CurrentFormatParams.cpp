/*
 * Keeps two process-wide format records plus a pointer that selects the one in use, and translates
 * a format manager's information into them. applyCurrentFormats creates missing records first,
 * then fills each one whose manager was given. The selection is set separately by
 * setCurrentOutputFormat, so filling a record does not choose it.
 */
#include "format/CurrentFormatParams.h"

#include "format/MediaDefInfo.h"
#include "format/QFormatAnalysisManager.h"
#include "format/QLVFormatManager.h"

namespace {

CurrentFormatParams *g_videoFormat = nullptr;
CurrentFormatParams *g_audioFormat = nullptr;
// Only refers to a record; nothing is deleted through it, and it stays null until a caller selects
// one.
CurrentFormatParams *g_currentFormat = nullptr;

// Taking the pointer by reference lets the global itself become null, so a second release does
// nothing and a later create allocates afresh.
void releaseRecord(CurrentFormatParams *&record)
{
    if (!record)
        return;
    // Without this check the selection would keep pointing at freed memory.
    if (g_currentFormat == record)
        g_currentFormat = nullptr;
    delete record;
    record = nullptr;
}

// Quality the encoder settings give each preset mode when the bit rate is left on automatic.
int presetQuality(int presetMode)
{
    switch (presetMode) {
    case FormatSetHighQuality:
        return 80;
    case FormatSetSmallSize:
        return 50;
    default:
        return 70;
    }
}

} // namespace

void createFormatSettingGlobals()
{
    if (!g_videoFormat)
        g_videoFormat = new CurrentFormatParams;
    if (!g_audioFormat)
        g_audioFormat = new CurrentFormatParams;
}

void releaseFormatSettingGlobals()
{
    releaseRecord(g_videoFormat);
    releaseRecord(g_audioFormat);
}

CurrentFormatParams *videoFormatParams()
{
    return g_videoFormat;
}

CurrentFormatParams *audioFormatParams()
{
    return g_audioFormat;
}

CurrentFormatParams *currentOutputFormat()
{
    return g_currentFormat;
}

void setCurrentOutputFormat(CurrentFormatParams *params)
{
    g_currentFormat = params;
}

namespace MEDIA_FORMAT {

void fillCurrentFormatParams(CurrentFormatParams &params, const QJXFormatInfo &info, bool video, int presetMode)
{
    const QFormatAnalysisManager names;
    params.noVideo = info.audioOnlyPreset;
    params.lossless = info.lossless;
    params.quality = info.quality;
    // Only a video quality of 0 is replaced. With the bit rate on automatic, FormatSetSmallSize
    // gives 50; with a fixed bit rate the result is -1. An explicit quality of 65 stays 65.
    if (video && info.quality == 0)
        params.quality = (info.autoMask & AutoVideoBitRate) ? presetQuality(presetMode) : -1;
    params.format = names.muxerNameFromFormat(info.format);
    params.suffix = info.suffix;
    params.videoCodec = info.videoCodec;
    params.videoCodecId = int(names.codecIdFromTag(info.videoCodec));
    // Both dimensions become 0 together, even when info holds 1280 x 720.
    const bool sourceSize = info.autoMask & AutoResolution;
    params.width = sourceSize ? 0 : info.width;
    params.height = sourceSize ? 0 : info.height;
    params.fps = info.fps;
    params.scale = info.scale;
    params.videoBitRate = info.videoBitRate;
    params.audioCodec = info.audioCodec;
    params.audioCodecId = int(names.codecIdFromTag(info.audioCodec));
    params.channels = info.channels;
    params.sampleRate = info.sampleRate;
    params.audioBitRate = info.audioBitRate;
    params.bitDepth = info.bitDepth;
}

void applyCurrentFormats(QLVFormatManager *videoFormats, QLVFormatManager *audioFormats, int presetMode)
{
    // Must come first, because the fills below dereference both records.
    createFormatSettingGlobals();
    if (videoFormats)
        fillCurrentFormatParams(*videoFormatParams(), videoFormats->formatInfo(), true, presetMode);
    if (audioFormats)
        fillCurrentFormatParams(*audioFormatParams(), audioFormats->formatInfo(), false, presetMode);
}

} // namespace MEDIA_FORMAT
