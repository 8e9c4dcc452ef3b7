/*
 * Resets the video and audio format records to a fixed name and tag, with no catalogue entry
 * selected.
 */
#include "config/FormatSetting.h"

void VideoFormatSetting::setDefaults()
{
    strFormatName = QStringLiteral("General Video");
    strFormatTag = QStringLiteral("4000");
    currentFormat = nullptr;
}

void AudioFormatSetting::setDefaults()
{
    strFormatName = QStringLiteral("General Audio");
    strFormatTag = QStringLiteral("5000");
    currentFormat = nullptr;
}
