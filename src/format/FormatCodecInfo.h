// The codecs an encoder preset offers, pointing into the shared value lists (not owned).
#pragma once

#include "format/FormatParams.h"

#include <vector>

namespace MEDIA_FORMAT {

class AudioCodecInfo : public QFEBaseChunk {
public:
    AudioCodecInfo();
    // Copies sort key, pointers, flags and lists; name, icon and platform stay the defaults.
    AudioCodecInfo(const AudioCodecInfo &other);
    AudioCodecInfo &operator=(const AudioCodecInfo &other);
    void swap(AudioCodecInfo &other);

    CodecParam *codec = nullptr;
    CodecParam *videoCodec = nullptr; // the video codec this entry is nested under
    QMediaFormatsParam *sampleRates = nullptr;
    QList<ChannelsParam *> channels;
    QList<int> bitDepths;
    bool useBitDepth = false;
    bool useBitRate = true;
};

class VideoCodecInfo : public QFEBaseChunk {
public:
    VideoCodecInfo();
    VideoCodecInfo(const VideoCodecInfo &other);
    VideoCodecInfo &operator=(const VideoCodecInfo &other);
    void swap(VideoCodecInfo &other);

    CodecParam *codec = nullptr;
    FrameRateParam *frameRates = nullptr;
    QList<QResolutionsParam *> resolutions;
    std::vector<AudioCodecInfo> audioCodecs; // allowed together with this video codec
    bool useQuality = false;
    bool useBitRate = true;
};

} // namespace MEDIA_FORMAT
