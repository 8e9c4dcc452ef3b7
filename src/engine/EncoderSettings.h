// What this engine asks of each FFmpeg encoder: which encoder serves a row of the codec table, the
// picture format, size and rate it takes, its speed, profile and quality options for recording in
// real time, and its sample rate and channel layout. Choices only; Encoder opens with them.
#pragma once

#include "engine/CodecTable.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace nxc {

// The first encoder of the row that this FFmpeg has, or null.
const AVCodec *firstEncoder(const CodecChoice &choice);

// 4:2:0 where the encoder takes it (libyuv's fast path), then BGRA, then the nearest format
// swscale can make; AV_PIX_FMT_NONE when there is none.
AVPixelFormat choosePixelFormat(const AVCodec *codec);
// Whether the encoder takes pictures of that format.
bool hasPixelFormat(const AVCodec *codec, AVPixelFormat format);

// Encoders that take only a few picture sizes get the nearest one.
void fitCodecSize(AVCodecID id, int *width, int *height);

// The wanted rate in lowest terms, or the nearest one the encoder takes.
AVRational chooseFrameRate(const AVCodec *codec, AVRational wanted);

// Speed and latency presets, the profile (the H.264 standard's profile_idc, or FF_PROFILE_HEVC_MAIN
// for HEVC), and quality (1..100, 0 when unset) or bit rate (bits per second, 0 when unset).
void setVideoOptions(AVCodecContext *context, const AVCodec *codec, const CodecChoice &choice, int profile, int quality,
    int bitRate, AVDictionary **options);

// The wanted rate if the encoder takes it, else the nearest above it, else the highest below it.
int chooseSampleRate(const AVCodec *codec, int wanted);

// The default layout of the channel count if the encoder takes it, else one of its own.
void chooseLayout(const AVCodec *codec, int channels, AVChannelLayout *layout);

} // namespace nxc
