/*
 * Copies a set of encoder parameters member by member, with the copy constructor going through the
 * assignment operator, so a new member must be added to that list or copies will keep its default
 * or previous value.
 */
#include "format/MediaDefInfo.h"

MediaDefInfo::MediaDefInfo(const MediaDefInfo &other)
{
    *this = other;
}

MediaDefInfo &MediaDefInfo::operator=(const MediaDefInfo &other)
{
    if (&other == this)
        return *this;
    videoCodec.assignNameAndTitle(other.videoCodec);
    width = other.width;
    height = other.height;
    frameRate = other.frameRate;
    fps = other.fps;
    scale = other.scale;
    videoBitRate = other.videoBitRate;
    quality = other.quality;
    compression = other.compression;
    audioCodec.assignNameAndTitle(other.audioCodec);
    channels = other.channels;
    audioBitRate = other.audioBitRate;
    bitDepth = other.bitDepth;
    sampleRate = other.sampleRate;
    setModel = other.setModel;
    useAutoFlags = other.useAutoFlags;
    return *this;
}
