/*
 * Copies and swaps the codec records of a preset by value, while the parameter entries they point
 * to stay shared between both copies. The copy constructors start from a default record and hand
 * over to the assignment operators, so a member added to a class must be added to its operator= or
 * copies and swaps lose it.
 */
#include "format/FormatCodecInfo.h"

#include <utility>

namespace MEDIA_FORMAT {

AudioCodecInfo::AudioCodecInfo()
    : QFEBaseChunk(false)
{
}

AudioCodecInfo::AudioCodecInfo(const AudioCodecInfo &other)
    : QFEBaseChunk(false)
{
    *this = other;
}

AudioCodecInfo &AudioCodecInfo::operator=(const AudioCodecInfo &other)
{
    if (&other == this)
        return *this;
    setSortId(other.sortId());
    codec = other.codec;
    videoCodec = other.videoCodec;
    sampleRates = other.sampleRates;
    channels = other.channels;
    bitDepths = other.bitDepths;
    useBitDepth = other.useBitDepth;
    useBitRate = other.useBitRate;
    return *this;
}

void AudioCodecInfo::swap(AudioCodecInfo &other)
{
    // The copy holds other's old state while other is overwritten; names, icons and platforms stay
    // on their side, as assignment leaves them out.
    AudioCodecInfo held(other);
    other = *this;
    *this = held;
}

VideoCodecInfo::VideoCodecInfo()
    : QFEBaseChunk(false)
{
}

VideoCodecInfo::VideoCodecInfo(const VideoCodecInfo &other)
    : QFEBaseChunk(false)
{
    *this = other;
}

VideoCodecInfo &VideoCodecInfo::operator=(const VideoCodecInfo &other)
{
    if (&other == this)
        return *this;
    setSortId(other.sortId());
    codec = other.codec;
    frameRates = other.frameRates;
    resolutions = other.resolutions;
    audioCodecs = other.audioCodecs;
    useQuality = other.useQuality;
    useBitRate = other.useBitRate;
    return *this;
}

void VideoCodecInfo::swap(VideoCodecInfo &other)
{
    VideoCodecInfo held(other);
    other = *this;
    *this = held;
}

} // namespace MEDIA_FORMAT
