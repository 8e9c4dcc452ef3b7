/*
 * Picks values for FFmpeg encoders and writes them into a context or an options dictionary that
 * the caller opens with. The choosers compare a wanted value with the list the codec publishes and
 * fall back to a near one; a codec without a list is given the wanted value, or 4:2:0 for
 * pictures. setVideoOptions() sets speed and profile by encoder name, then leaves quality or bit
 * rate to setVideoQuality(). Nothing is kept between calls.
 */
#include "engine/EncoderSettings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

extern "C" {
#include <libswscale/swscale.h>
}

namespace nxc {

namespace {

// VP8 in constrained quality needs a bit-rate ceiling; this one is high enough never to bind at
// screen sizes, so the quality setting alone decides.
constexpr int64_t kVp8BitRateCeiling = 20000000;

// Quality 1..100 (higher is better) on an encoder scale running from best to worst.
double qualityScale(int quality, double best, double worst)
{
    const int q = std::clamp(quality, 1, 100);
    // Quality 100 gives best and 1 gives worst, with 99 equal steps between. On the scale 18 to
    // 40, quality 50 gives 18 + 50 * 22 / 99, about 29.1.
    return best + (100 - q) * (worst - best) / 99.0;
}

// A quality wins over a bit rate when both are given. With neither, the encoders named here get a
// default quality, so a recording does not depend on FFmpeg's own low default bit rate.
void setVideoQuality(AVCodecContext *context, const AVCodec *codec, int quality, int bitRate, AVDictionary **options)
{
    const std::string name = codec->name;
    const bool qualitySet = quality > 0;
    char value[32];
    if (name == "libx264" || name == "libx265") {
        if (qualitySet || bitRate <= 0) {
            // The constant rate factor is written without decimals, so 29.1 is passed as "29".
            std::snprintf(value, sizeof value, "%.0f", qualitySet ? qualityScale(quality, 18, 40) : 23.0);
            av_dict_set(options, "crf", value, 0);
        } else {
            context->bit_rate = bitRate;
        }
    } else if (name == "libvpx" || name == "libvpx-vp9") {
        if (qualitySet || bitRate <= 0) {
            std::snprintf(value, sizeof value, "%.0f", qualitySet ? qualityScale(quality, 4, 63) : 30.0);
            av_dict_set(options, "crf", value, 0);
            // VP8 takes the bit rate as the ceiling of constrained quality; VP9 runs unconstrained.
            context->bit_rate = name == "libvpx" ? kVp8BitRateCeiling : 0;
        } else {
            context->bit_rate = bitRate;
        }
    } else if (name == "libwebp_anim" || name == "libwebp") {
        // WebP's own scale also runs up to 100 with higher being better, so the quality goes in
        // unchanged. A bit rate is ignored here.
        std::snprintf(value, sizeof value, "%d", qualitySet ? std::clamp(quality, 1, 100) : 75);
        av_dict_set(options, "quality", value, 0);
    } else if (name == "libtheora") {
        if (qualitySet || bitRate <= 0) {
            context->flags |= AV_CODEC_FLAG_QSCALE;
            // Theora's scale runs upwards to 10, so quality 70 becomes 7.0, which is also the
            // default. FFmpeg expects it multiplied by FF_QP2LAMBDA.
            context->global_quality = int(FF_QP2LAMBDA * (qualitySet ? std::clamp(quality, 1, 100) / 10.0 : 7.0));
        } else {
            context->bit_rate = bitRate;
        }
    } else if ((codec->capabilities & AV_CODEC_CAP_EXPERIMENTAL) || (bitRate > 0 && !qualitySet)) {
        context->bit_rate = bitRate;
    } else if (name == "mpeg4" || name == "msmpeg4" || name == "libxvid" || name == "wmv1" || name == "wmv2"
        || name == "flv" || name == "h263" || name == "mpeg1video" || name == "mpeg2video" || name == "mjpeg") {
        // These encoders run at a fixed quantiser, where 2 is best and 31 worst; 3 is used when no
        // quality is set. Encoders not named here keep FFmpeg's defaults.
        context->flags |= AV_CODEC_FLAG_QSCALE;
        context->global_quality = int(FF_QP2LAMBDA * (qualitySet ? qualityScale(quality, 2, 31) : 3.0));
    }
}

// Null for a profile not listed, 0 included; the caller then sets no profile and x264 picks one.
const char *x264Profile(int profile)
{
    switch (profile) {
    case FF_PROFILE_H264_BASELINE:
        return "baseline";
    case FF_PROFILE_H264_MAIN:
        return "main";
    case FF_PROFILE_H264_HIGH:
        return "high";
    default:
        return nullptr;
    }
}

} // namespace

bool hasPixelFormat(const AVCodec *codec, AVPixelFormat format)
{
    // A codec that publishes no list is taken to accept plain 4:2:0 only.
    if (!codec->pix_fmts)
        return format == AV_PIX_FMT_YUV420P;
    for (const AVPixelFormat *p = codec->pix_fmts; *p != AV_PIX_FMT_NONE; ++p) {
        if (*p == format)
            return true;
    }
    return false;
}

const AVCodec *firstEncoder(const CodecChoice &choice)
{
    // The names stand in order of preference, and the first null ends a row that does not fill the
    // array.
    for (const char *name : choice.encoders) {
        if (!name)
            break;
        if (const AVCodec *codec = avcodec_find_encoder_by_name(name))
            return codec;
    }
    return nullptr;
}

AVPixelFormat choosePixelFormat(const AVCodec *codec)
{
    for (AVPixelFormat wanted : { AV_PIX_FMT_YUVJ420P, AV_PIX_FMT_YUV420P, AV_PIX_FMT_BGRA }) {
        if (hasPixelFormat(codec, wanted))
            return wanted;
    }
    // The list cannot be null here: without one, hasPixelFormat() has already accepted YUV420P in
    // the loop above. The nearest format is measured from BGRA with its alpha counted.
    const AVPixelFormat best = avcodec_find_best_pix_fmt_of_list(codec->pix_fmts, AV_PIX_FMT_BGRA, 1, nullptr);
    if (sws_isSupportedOutput(best))
        return best;
    // The nearest format may be one swscale cannot write, so the first one it can write is taken
    // instead, in the codec's order.
    for (const AVPixelFormat *p = codec->pix_fmts; *p != AV_PIX_FMT_NONE; ++p) {
        if (sws_isSupportedOutput(*p))
            return *p;
    }
    return AV_PIX_FMT_NONE;
}

void fitCodecSize(AVCodecID id, int *width, int *height)
{
    if (id == AV_CODEC_ID_H263) {
        static const int sizes[][2] = { { 128, 96 }, { 176, 144 }, { 352, 288 }, { 704, 576 }, { 1408, 1152 } };
        int best = 0;
        // Width alone decides: 640 is 64 from 704 and 288 from 352, so it gives 704x576. On a tie
        // the smaller size stays, as 528 gives 352x288.
        for (int i = 0; i < 5; ++i) {
            if (std::abs(sizes[i][0] - *width) < std::abs(sizes[best][0] - *width))
                best = i;
        }
        *width = sizes[best][0];
        *height = sizes[best][1];
    } else if (id == AV_CODEC_ID_DVVIDEO) {
        *width = 720;
        *height = 576;
    }
}

AVRational chooseFrameRate(const AVCodec *codec, AVRational wanted)
{
    AVRational rate = wanted;
    // Brings 30000/1000 down to 30/1, and keeps both terms within 2^20 by approximating when they
    // do not fit. The encoder's time base is the inverse of this.
    av_reduce(&rate.num, &rate.den, rate.num, rate.den, 1 << 20);
    // DV is recorded as 720x576, which goes with 25 frames per second; fitCodecSize() sets that
    // size, so the two must change together.
    if (codec->id == AV_CODEC_ID_DVVIDEO)
        rate = AVRational { 25, 1 };
    if (codec->supported_framerates)
        rate = codec->supported_framerates[av_find_nearest_q_idx(rate, codec->supported_framerates)];
    return rate;
}

void setVideoOptions(AVCodecContext *context, const AVCodec *codec, const CodecChoice &choice, int profile, int quality,
    int bitRate, AVDictionary **options)
{
    const std::string name = codec->name;
    if (name == "libx264") {
        av_dict_set(options, "preset", "veryfast", 0);
        // Encoder::copyLast() depends on this tuning: with no frames held back, the packet of each
        // frame is out before a copy is written.
        av_dict_set(options, "tune", "zerolatency", 0);
        if (const char *x264 = x264Profile(profile))
            av_dict_set(options, "profile", x264, 0);
    } else if (name == "libx265") {
        av_dict_set(options, "preset", "ultrafast", 0);
        av_dict_set(options, "x265-params", "log-level=error", 0);
        if (profile == FF_PROFILE_HEVC_MAIN)
            av_dict_set(options, "profile", "main", 0);
    } else if (name == "libvpx" || name == "libvpx-vp9") {
        // VP8 and VP9 are run for speed, with no lookahead, so that they hold no frames back.
        av_dict_set(options, "deadline", "realtime", 0);
        av_dict_set(options, "cpu-used", "8", 0);
        av_dict_set(options, "lag-in-frames", "0", 0);
        if (name == "libvpx-vp9")
            av_dict_set(options, "row-mt", "1", 0);
        else
            context->thread_count = 1; // VP8's row threads spin while they wait, burning whole cores
    } else if (choice.profile) {
        av_dict_set(options, "profile", choice.profile, 0);
    }
    // Comes last, once the encoder's mode is set; it adds to the same dictionary and may set the
    // context's bit rate or quality.
    setVideoQuality(context, codec, quality, bitRate, options);
}

int chooseSampleRate(const AVCodec *codec, int wanted)
{
    if (!codec->supported_samplerates)
        return wanted;
    int best = 0;
    for (const int *r = codec->supported_samplerates; *r; ++r) {
        if (*r == wanted)
            return wanted;
        // Takes the first rate, then any rate at or above the wanted one that is lower than the
        // best so far or replaces one below it, then a higher one while still below. Wanting 22050
        // from 8000, 11025, 24000 and 48000 goes 8000, 11025, 24000 and stays there.
        if (!best || (*r >= wanted && (best < wanted || *r < best)) || (best<wanted && * r> best))
            best = *r;
    }
    return best ? best : wanted;
}

void chooseLayout(const AVCodec *codec, int channels, AVChannelLayout *layout)
{
    // The layout must come in initialised, zeroed at least, since it is overwritten here and
    // possibly again below.
    av_channel_layout_default(layout, channels);
    if (!codec->ch_layouts)
        return;
    for (const AVChannelLayout *l = codec->ch_layouts; l->nb_channels; ++l) {
        if (av_channel_layout_compare(l, layout) == 0)
            return;
    }
    for (const AVChannelLayout *l = codec->ch_layouts; l->nb_channels; ++l) {
        // Second choice is another arrangement of the same channel count, or the codec's single
        // layout whatever its count: a mono-only encoder asked for two channels gets mono. The
        // caller must therefore read the count back from the layout.
        if (l->nb_channels == channels || !codec->ch_layouts[1].nb_channels) {
            av_channel_layout_copy(layout, l);
            return;
        }
    }
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    av_channel_layout_copy(layout, &stereo);
}

} // namespace nxc
