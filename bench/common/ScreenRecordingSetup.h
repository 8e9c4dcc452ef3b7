// The settings the recording benches start from: defaults, the whole 1920x1080 screen recorded
// without sound, into H.264 MP4 at 30 fps with the engine's own quality.
#pragma once

#include "config/QProjectSetting.h"
#include "engine/nxc_record.h"
#include "format/CurrentFormatParams.h"

#include <QPoint>
#include <QSize>

// H.264 MP4 at 30 fps with the engine's own quality, AAC sound.
inline void configureMp4Recording()
{
    CurrentFormatParams *format = videoFormatParams();
    format->format = "MP4";
    format->suffix = "mp4";
    format->videoCodec = "H264";
    format->videoCodecId = NXC_CODEC_H264;
    format->fps = 30;
    format->scale = 1;
    format->quality = -1;
    format->audioCodec = "AAC";
    format->audioCodecId = 0x15002;
    setCurrentOutputFormat(format);
}

inline void configureScreenRecording(QProjectSetting &settings, const QSize &size)
{
    settings.setDefaults();
    settings.record.posRec = QPoint(0, 0);
    settings.record.szRec = size;
    settings.record.bSystemAudio = false;
    settings.record.bMicAudio = false;

    configureMp4Recording();
}
