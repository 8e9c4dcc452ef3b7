#include "engine/Recorder.h"

#include "engine/Finalise.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>

#include <libyuv.h>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

namespace nxc {

namespace {

// Audio is mixed this far behind the clock, so capture blocks that arrive late still find their place.
constexpr int64_t kMixLatency = 250000;
constexpr size_t kVideoQueueLimit = 6;
constexpr size_t kAudioQueueLimit = 400;
constexpr int64_t kWaveSeconds = 2;
// VP8 in constrained quality needs a bit-rate ceiling; this one is high enough never to bind at
// screen sizes, so the quality setting alone decides.
constexpr int64_t kVp8BitRateCeiling = 20000000;

AVSampleFormat sampleFormatOf(int code)
{
    switch (code) {
    case NXC_SAMPLE_U8:
        return AV_SAMPLE_FMT_U8;
    case NXC_SAMPLE_S16:
        return AV_SAMPLE_FMT_S16;
    case NXC_SAMPLE_S32:
        return AV_SAMPLE_FMT_S32;
    case NXC_SAMPLE_F32:
        return AV_SAMPLE_FMT_FLT;
    case NXC_SAMPLE_F64:
        return AV_SAMPLE_FMT_DBL;
    default:
        return AV_SAMPLE_FMT_NONE;
    }
}

void channelLayoutFor(AVChannelLayout *layout, int channels, uint64_t mask)
{
    if (mask && av_popcount64(mask) == channels && av_channel_layout_from_mask(layout, mask) == 0)
        return;
    av_channel_layout_default(layout, channels);
}

const AVCodec *firstEncoder(const CodecChoice &choice)
{
    for (const char *name : choice.encoders) {
        if (!name)
            break;
        if (const AVCodec *codec = avcodec_find_encoder_by_name(name))
            return codec;
    }
    return nullptr;
}

bool hasPixelFormat(const AVCodec *codec, AVPixelFormat format)
{
    if (!codec->pix_fmts)
        return format == AV_PIX_FMT_YUV420P;
    for (const AVPixelFormat *p = codec->pix_fmts; *p != AV_PIX_FMT_NONE; ++p) {
        if (*p == format)
            return true;
    }
    return false;
}

AVPixelFormat choosePixelFormat(const AVCodec *codec)
{
    // 4:2:0 goes through libyuv, the fast path; everything else through swscale.
    for (AVPixelFormat wanted : { AV_PIX_FMT_YUVJ420P, AV_PIX_FMT_YUV420P, AV_PIX_FMT_BGRA }) {
        if (hasPixelFormat(codec, wanted))
            return wanted;
    }
    const AVPixelFormat best = avcodec_find_best_pix_fmt_of_list(codec->pix_fmts, AV_PIX_FMT_BGRA, 1, nullptr);
    if (sws_isSupportedOutput(best))
        return best;
    for (const AVPixelFormat *p = codec->pix_fmts; *p != AV_PIX_FMT_NONE; ++p) {
        if (sws_isSupportedOutput(*p))
            return *p;
    }
    return AV_PIX_FMT_NONE;
}

// Encoders that take only a few picture sizes get the nearest one.
void fitCodecSize(AVCodecID id, int *width, int *height)
{
    if (id == AV_CODEC_ID_H263) {
        static const int sizes[][2] = { { 128, 96 }, { 176, 144 }, { 352, 288 }, { 704, 576 }, { 1408, 1152 } };
        int best = 0;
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

// Quality 1..100 (higher is better) on an encoder scale running from best to worst.
double qualityScale(int quality, double best, double worst)
{
    const int q = std::clamp(quality, 1, 100);
    return best + (100 - q) * (worst - best) / 99.0;
}

void setVideoQuality(AVCodecContext *context, const AVCodec *codec, int quality, int bitRate, AVDictionary **options)
{
    const std::string name = codec->name;
    const bool qualitySet = quality > 0;
    char value[32];
    if (name == "libx264" || name == "libx265") {
        if (qualitySet || bitRate <= 0) {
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
        std::snprintf(value, sizeof value, "%d", qualitySet ? std::clamp(quality, 1, 100) : 75);
        av_dict_set(options, "quality", value, 0);
    } else if (name == "libtheora") {
        if (qualitySet || bitRate <= 0) {
            context->flags |= AV_CODEC_FLAG_QSCALE;
            context->global_quality = int(FF_QP2LAMBDA * (qualitySet ? std::clamp(quality, 1, 100) / 10.0 : 7.0));
        } else {
            context->bit_rate = bitRate;
        }
    } else if (codec->capabilities & AV_CODEC_CAP_EXPERIMENTAL) {
        context->bit_rate = bitRate;
    } else if (bitRate > 0 && !qualitySet) {
        context->bit_rate = bitRate;
    } else if (name == "mpeg4" || name == "msmpeg4" || name == "libxvid" || name == "wmv1" || name == "wmv2"
        || name == "flv" || name == "h263" || name == "mpeg1video" || name == "mpeg2video" || name == "mjpeg") {
        context->flags |= AV_CODEC_FLAG_QSCALE;
        context->global_quality = int(FF_QP2LAMBDA * (qualitySet ? qualityScale(quality, 2, 31) : 3.0));
    }
}

// The profile numbers the format catalogue stores are the H.264 standard's profile_idc, which FFmpeg names.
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

int chooseSampleRate(const AVCodec *codec, int wanted)
{
    if (!codec->supported_samplerates)
        return wanted;
    int best = 0;
    for (const int *r = codec->supported_samplerates; *r; ++r) {
        if (*r == wanted)
            return wanted;
        // The nearest rate at or above the wanted one, else the highest below it.
        if (!best || (*r >= wanted && (best < wanted || *r < best)) || (best<wanted && * r> best))
            best = *r;
    }
    return best ? best : wanted;
}

void chooseLayout(const AVCodec *codec, int channels, AVChannelLayout *layout)
{
    av_channel_layout_default(layout, channels);
    if (!codec->ch_layouts)
        return;
    for (const AVChannelLayout *l = codec->ch_layouts; l->nb_channels; ++l) {
        if (av_channel_layout_compare(l, layout) == 0)
            return;
    }
    for (const AVChannelLayout *l = codec->ch_layouts; l->nb_channels; ++l) {
        if (l->nb_channels == channels || !codec->ch_layouts[1].nb_channels) {
            av_channel_layout_copy(layout, l);
            return;
        }
    }
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    av_channel_layout_copy(layout, &stereo);
}

// Decodes a PNG picture into BGRA.
bool decodePng(const std::vector<uint8_t> &bytes, std::vector<uint8_t> *pixels, int *width, int *height)
{
    const AVCodec *decoder = avcodec_find_decoder(AV_CODEC_ID_PNG);
    AVCodecContext *context = decoder ? avcodec_alloc_context3(decoder) : nullptr;
    AVPacket *packet = av_packet_alloc();
    AVFrame *frame = av_frame_alloc();
    bool ok = false;
    if (context && packet && frame && avcodec_open2(context, decoder, nullptr) == 0
        && av_new_packet(packet, int(bytes.size())) == 0) {
        std::memcpy(packet->data, bytes.data(), bytes.size());
        if (avcodec_send_packet(context, packet) == 0 && avcodec_receive_frame(context, frame) == 0) {
            *width = frame->width;
            *height = frame->height;
            pixels->assign(size_t(frame->width) * frame->height * 4, 0);
            SwsContext *sws = sws_getContext(frame->width, frame->height, AVPixelFormat(frame->format), frame->width,
                frame->height, AV_PIX_FMT_BGRA, SWS_POINT, nullptr, nullptr, nullptr);
            if (sws) {
                uint8_t *dst[4] = { pixels->data() };
                int dstStride[4] = { frame->width * 4 };
                sws_scale(sws, frame->data, frame->linesize, 0, frame->height, dst, dstStride);
                sws_freeContext(sws);
                ok = true;
            }
        }
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&context);
    return ok;
}

void forwardFfmpegLog(void *object, int level, const char *format, va_list args)
{
    if (level > AV_LOG_ERROR)
        return;
    char line[512];
    int printPrefix = 1;
    av_log_format_line2(object, level, format, args, line, sizeof line, &printPrefix);
    const size_t length = std::strlen(line);
    if (length && line[length - 1] == '\n')
        line[length - 1] = 0;
    engineLog("ffmpeg: %s", line);
}

} // namespace

std::string errorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

void routeFfmpegLog()
{
    static std::once_flag logging;
    std::call_once(logging, [] { av_log_set_callback(forwardFfmpegLog); });
}

Recorder::Recorder(nxc_recorder *handle)
    : m_handle(handle)
{
    routeFfmpegLog();
}

Recorder::~Recorder()
{
    close();
}

void Recorder::setEventCallback(nxc_event_callback callback, void *user)
{
    std::lock_guard<std::mutex> lock(m_callbackMutex);
    m_callback = callback;
    m_callbackUser = user;
}

bool Recorder::setClock(nxc_clock_function clock, void *user)
{
    if (m_state != NXC_STATE_IDLE)
        return false;
    m_clock = clock;
    m_clockUser = user;
    return true;
}

int64_t Recorder::clockNow() const
{
    return m_clock ? m_clock(m_clockUser) : monotonicMicroseconds();
}

int64_t Recorder::recordedAt(int64_t now) const
{
    const int64_t pausedNow = m_paused ? now - m_pauseStart : 0;
    return std::max<int64_t>(0, now - m_start - m_pausedTotal - pausedNow);
}

int64_t Recorder::samplesAt(int64_t microseconds) const
{
    return av_rescale(microseconds, m_sampleRate, 1000000);
}

void Recorder::notePushTime(int64_t microseconds)
{
    int64_t seen = m_counters.maxPush.load();
    while (microseconds > seen && !m_counters.maxPush.compare_exchange_weak(seen, microseconds)) { }
}

bool Recorder::open(const std::string &path, const char *format, const nxc_params &params)
{
    if (m_state != NXC_STATE_IDLE) {
        engineLog("recorder: open while a recording is open");
        return false;
    }
    m_container = findContainer(format);
    if (!m_container) {
        engineLog("recorder: unknown output format \"%s\"", format);
        return false;
    }
    m_path = path;
    m_failed = false;
    m_finalTime = 0;
    m_counters.pushed = m_counters.accepted = m_counters.dropped = m_counters.encoded = m_counters.repeated = 0;
    m_counters.audioDropped = m_counters.maxPush = 0;

    const bool wantVideo = params.videoCodec != NXC_CODEC_NONE;
    const bool wantAudio = params.audioCodec != 0 && params.audioCodec != NXC_CODEC_NONE;
    if (wantVideo && !m_container->video)
        engineLog("recorder: \"%s\" holds no video; recording audio only", format);
    if (wantAudio && !m_container->audio)
        engineLog("recorder: \"%s\" holds no audio; recording video only", format);
    const bool withVideo = wantVideo && m_container->video;
    const bool withAudio = wantAudio && m_container->audio;
    if (!withVideo && !withAudio) {
        engineLog("recorder: nothing to record into \"%s\"", format);
        return false;
    }

    int result = avformat_alloc_output_context2(&m_output, nullptr, m_container->ffmpegMuxer, path.c_str());
    if (result < 0 || !m_output) {
        engineLog("recorder: muxer %s unavailable: %s", m_container->ffmpegMuxer, errorText(result).c_str());
        resetOutput();
        return false;
    }
    if ((withVideo && !openVideo(params)) || (withAudio && !openAudio(params))) {
        resetOutput();
        return false;
    }
    if (withVideo && !params.overlayImage.empty() && !loadOverlay(params.overlayImage))
        engineLog("recorder: overlay picture does not decode; recording without it");
    m_overlayScaleX = params.overlayScaleX;
    m_overlayScaleY = params.overlayScaleY;

    for (const auto &entry : params.metadata) {
        const bool year = entry.first == "year";
        if (year && params.metadata.count("date"))
            continue;
        av_dict_set(&m_output->metadata, year ? "date" : entry.first.c_str(), entry.second.c_str(), 0);
    }

    struct stat existing;
    const bool existed = ::stat(path.c_str(), &existing) == 0;
    if (!(m_output->oformat->flags & AVFMT_NOFILE)) {
        result = avio_open(&m_output->pb, path.c_str(), AVIO_FLAG_WRITE);
        if (result < 0) {
            engineLog("recorder: cannot create \"%s\": %s", path.c_str(), errorText(result).c_str());
            resetOutput();
            return false;
        }
    }
    AVDictionary *options = nullptr;
    if (m_container->fragmentedMp4) {
        // Fragments of at most a second: a recording cut short by a crash stays playable.
        av_dict_set(&options, "movflags", "empty_moov+default_base_moof+frag_keyframe", 0);
        av_dict_set(&options, "frag_duration", "1000000", 0);
    }
    if (std::strcmp(m_container->ffmpegMuxer, "matroska") == 0 || std::strcmp(m_container->ffmpegMuxer, "webm") == 0)
        av_dict_set(&options, "cluster_time_limit", "1000", 0);
    if (m_container->singlePicture)
        av_dict_set(&options, "update", "1", 0);
    m_output->flush_packets = 1;
    result = avformat_write_header(m_output, &options);
    av_dict_free(&options);
    if (result < 0) {
        engineLog("recorder: cannot write the header of \"%s\": %s", path.c_str(), errorText(result).c_str());
        resetOutput();
        if (!existed)
            std::remove(path.c_str());
        return false;
    }
    m_headerWritten = true;

    if (params.extraTrack && m_audioEncoder) {
        m_track = params.extraTrack;
        std::lock_guard<std::mutex> lock(m_track->mutex);
        m_track->sink = this;
    }
    {
        std::lock_guard<std::mutex> lock(m_timeMutex);
        m_start = clockNow();
        m_paused = false;
        m_pausedTotal = 0;
        m_pauses.clear();
    }
    m_lastSlot = -1;
    m_mixPosition = 0;
    m_videoStop = m_audioStop = false;
    m_state = NXC_STATE_RUNNING;
    if (m_videoEncoder)
        m_videoThread = std::thread(&Recorder::videoLoop, this);
    if (m_audioEncoder)
        m_audioThread = std::thread(&Recorder::audioLoop, this);
    engineLog("recorder: recording \"%s\" as %s%s%s", path.c_str(), m_container->ffmpegMuxer,
        m_videoEncoder ? ", video " : "", m_videoEncoder ? m_videoEncoder->codec->name : "");
    return true;
}

bool Recorder::openVideo(const nxc_params &params)
{
    const CodecChoice *choice = findCodec(uint32_t(params.videoCodec));
    if (!choice || choice->kind != CodecKind::Video) {
        engineLog("recorder: unknown video codec id %#x", unsigned(params.videoCodec));
        return false;
    }
    const AVCodec *codec = firstEncoder(*choice);
    if (!codec) {
        engineLog("recorder: no encoder for %s in this FFmpeg", choice->name);
        return false;
    }
    m_sourceWidth = params.outputWidth > 0 ? params.outputWidth : params.width;
    m_sourceHeight = params.outputHeight > 0 ? params.outputHeight : params.height;
    int width = params.width > 0 ? params.width : m_sourceWidth;
    int height = params.height > 0 ? params.height : m_sourceHeight;
    if (width <= 0 || height <= 0) {
        engineLog("recorder: no video size given");
        return false;
    }
    m_frameRate
        = params.frameRateNum > 0 ? AVRational { params.frameRateNum, params.frameRateDen } : AVRational { 30, 1 };
    av_reduce(&m_frameRate.num, &m_frameRate.den, m_frameRate.num, m_frameRate.den, 1 << 20);
    if (codec->id == AV_CODEC_ID_DVVIDEO)
        m_frameRate = AVRational { 25, 1 };
    if (codec->supported_framerates)
        m_frameRate = codec->supported_framerates[av_find_nearest_q_idx(m_frameRate, codec->supported_framerates)];

    m_pixelFormat = choosePixelFormat(codec);
    if (m_pixelFormat == AV_PIX_FMT_NONE) {
        engineLog("recorder: %s takes no picture format this engine can make", codec->name);
        return false;
    }
    fitCodecSize(codec->id, &width, &height);
    const AVPixFmtDescriptor *descriptor = av_pix_fmt_desc_get(m_pixelFormat);
    if (descriptor && descriptor->log2_chroma_w)
        width = (width + 1) & ~1;
    if (descriptor && descriptor->log2_chroma_h)
        height = (height + 1) & ~1;

    m_videoEncoder = avcodec_alloc_context3(codec);
    if (!m_videoEncoder)
        return false;
    AVCodecContext *c = m_videoEncoder;
    c->width = width;
    c->height = height;
    c->pix_fmt = m_pixelFormat;
    c->time_base = av_inv_q(m_frameRate);
    c->framerate = m_frameRate;
    c->sample_aspect_ratio = AVRational { 1, 1 };
    // A key frame each second bounds what a crash can lose: fragments and clusters end on key frames.
    c->gop_size = std::max(1, int(std::lround(av_q2d(m_frameRate))));
    c->thread_count = engineThreadCount();
    if (m_output->oformat->flags & AVFMT_GLOBALHEADER)
        c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (codec->capabilities & AV_CODEC_CAP_EXPERIMENTAL)
        c->strict_std_compliance = FF_COMPLIANCE_EXPERIMENTAL;

    AVDictionary *options = nullptr;
    const std::string name = codec->name;
    if (name == "libx264") {
        av_dict_set(&options, "preset", "veryfast", 0);
        av_dict_set(&options, "tune", "zerolatency", 0);
        if (const char *profile = x264Profile(params.videoProfile))
            av_dict_set(&options, "profile", profile, 0);
    } else if (name == "libx265") {
        av_dict_set(&options, "preset", "ultrafast", 0);
        av_dict_set(&options, "x265-params", "log-level=error", 0);
        if (params.videoProfile == FF_PROFILE_HEVC_MAIN)
            av_dict_set(&options, "profile", "main", 0);
    } else if (name == "libvpx" || name == "libvpx-vp9") {
        av_dict_set(&options, "deadline", "realtime", 0);
        av_dict_set(&options, "cpu-used", "8", 0);
        av_dict_set(&options, "lag-in-frames", "0", 0);
        if (name == "libvpx-vp9")
            av_dict_set(&options, "row-mt", "1", 0);
        else
            c->thread_count = 1; // VP8's row threads spin while they wait, burning whole cores
    } else if (choice->profile) {
        av_dict_set(&options, "profile", choice->profile, 0);
    }
    setVideoQuality(c, codec, params.videoQuality, bitsPerSecond(params.videoBitRate), &options);
    const int result = avcodec_open2(c, codec, &options);
    av_dict_free(&options);
    if (result < 0) {
        engineLog("recorder: video encoder %s does not open at %dx%d: %s", codec->name, width, height,
            errorText(result).c_str());
        return false;
    }
    m_videoStream = avformat_new_stream(m_output, nullptr);
    if (!m_videoStream || avcodec_parameters_from_context(m_videoStream->codecpar, c) < 0)
        return false;
    m_videoStream->time_base = c->time_base;
    m_videoStream->avg_frame_rate = m_frameRate;
    if (choice->codecTag) {
        const char *t = choice->codecTag;
        m_videoStream->codecpar->codec_tag = MKTAG(t[0], t[1], t[2], t[3]);
    }
    if (width != m_sourceWidth || height != m_sourceHeight)
        engineLog("recorder: pictures of %dx%d are encoded at %dx%d", m_sourceWidth, m_sourceHeight, width, height);

    // The pool is filled now, so a push never waits for memory to be mapped.
    for (int i = 0; i < int(kVideoQueueLimit) + 2; ++i) {
        m_pool.push_back(std::make_unique<std::vector<uint8_t>>(size_t(m_sourceWidth) * m_sourceHeight * 4));
        m_freeBuffers.push_back(m_pool.back().get());
    }
    return true;
}

bool Recorder::openAudio(const nxc_params &params)
{
    const CodecChoice *choice = findCodec(uint32_t(params.audioCodec));
    if (!choice || choice->kind != CodecKind::Audio) {
        engineLog("recorder: unknown audio codec id %#x", unsigned(params.audioCodec));
        return false;
    }
    const AVCodec *codec = firstEncoder(*choice);
    if (!codec) {
        engineLog("recorder: no encoder for %s in this FFmpeg", choice->name);
        return false;
    }
    m_sampleRate = chooseSampleRate(codec, params.audioSampleRate);
    chooseLayout(codec, params.audioChannels, &m_layout);
    int bitRate = bitsPerSecond(params.audioBitRate);

    // Some encoders refuse high bit rates at low sample rates (Vorbis below 32 kHz): step the rate
    // down until the encoder takes it.
    static const int fallbackRates[] = { 160000, 128000, 112000, 96000, 80000, 64000, 48000, 32000 };
    int fallback = 0;
    for (;;) {
        m_audioEncoder = avcodec_alloc_context3(codec);
        if (!m_audioEncoder)
            return false;
        AVCodecContext *c = m_audioEncoder;
        c->sample_rate = m_sampleRate;
        av_channel_layout_copy(&c->ch_layout, &m_layout);
        c->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_FLTP;
        c->time_base = AVRational { 1, m_sampleRate };
        c->thread_count = engineThreadCount();
        if (bitRate > 0)
            c->bit_rate = bitRate;
        if (m_output->oformat->flags & AVFMT_GLOBALHEADER)
            c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (codec->capabilities & AV_CODEC_CAP_EXPERIMENTAL)
            c->strict_std_compliance = FF_COMPLIANCE_EXPERIMENTAL;
        const int result = avcodec_open2(c, codec, nullptr);
        if (result == 0)
            break;
        avcodec_free_context(&m_audioEncoder);
        while (fallback < int(std::size(fallbackRates)) && fallbackRates[fallback] >= bitRate)
            ++fallback;
        if (bitRate <= 0 || fallback >= int(std::size(fallbackRates))) {
            engineLog("recorder: audio encoder %s does not open at %d Hz, %d channels: %s", codec->name, m_sampleRate,
                m_layout.nb_channels, errorText(result).c_str());
            return false;
        }
        engineLog("recorder: %s at %d Hz refuses %d bit/s; trying %d bit/s", codec->name, m_sampleRate, bitRate,
            fallbackRates[fallback]);
        bitRate = fallbackRates[fallback];
    }
    AVCodecContext *c = m_audioEncoder;
    m_fixedFrameSize = c->frame_size > 0 && !(codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE);
    m_frameSize = c->frame_size > 0 ? c->frame_size : 1024;
    m_audioStream = avformat_new_stream(m_output, nullptr);
    if (!m_audioStream || avcodec_parameters_from_context(m_audioStream->codecpar, c) < 0)
        return false;
    m_audioStream->time_base = c->time_base;
    if (swr_alloc_set_opts2(&m_outputConverter, &m_layout, c->sample_fmt, m_sampleRate, &m_layout, AV_SAMPLE_FMT_FLT,
            m_sampleRate, 0, nullptr)
            < 0
        || swr_init(m_outputConverter) < 0) {
        engineLog("recorder: no sample converter for %s", codec->name);
        return false;
    }
    if (m_sampleRate != params.audioSampleRate || m_layout.nb_channels != params.audioChannels)
        engineLog("recorder: %s records %d Hz, %d channels", codec->name, m_sampleRate, m_layout.nb_channels);
    return true;
}

bool Recorder::loadOverlay(const std::vector<uint8_t> &png)
{
    m_overlay.clear();
    m_overlayScaled.clear();
    m_overlayScaledWidth = m_overlayScaledHeight = 0;
    return decodePng(png, &m_overlay, &m_overlayWidth, &m_overlayHeight);
}

void Recorder::resetOutput()
{
    avcodec_free_context(&m_videoEncoder);
    avcodec_free_context(&m_audioEncoder);
    swr_free(&m_outputConverter);
    for (SourceLine &source : m_sources) {
        swr_free(&source.swr);
        source = SourceLine();
    }
    sws_freeContext(m_scaler);
    m_scaler = nullptr;
    av_channel_layout_uninit(&m_layout);
    if (m_output) {
        if (m_output->pb)
            avio_closep(&m_output->pb);
        avformat_free_context(m_output);
        m_output = nullptr;
    }
    m_videoStream = m_audioStream = nullptr;
    m_headerWritten = false;
    m_pool.clear();
    m_freeBuffers.clear();
    m_videoQueue.clear();
    m_audioQueue.clear();
    m_inserts.clear();
    m_soundCache.clear();
    m_overlay.clear();
    m_overlayScaled.clear();
    m_overlayScaledWidth = m_overlayScaledHeight = 0;
    std::lock_guard<std::mutex> lock(m_waveMutex);
    m_wave.clear();
}

// ---- Pushing ----

bool Recorder::slotNow(int64_t *slot, int64_t *time) const
{
    std::lock_guard<std::mutex> lock(m_timeMutex);
    if (m_paused)
        return false;
    *time = recordedAt(clockNow());
    *slot = av_rescale_q_rnd(*time, AVRational { 1, 1000000 }, av_inv_q(m_frameRate), AV_ROUND_DOWN);
    return true;
}

bool Recorder::wantsVideo() const
{
    std::shared_lock<std::shared_mutex> gate(m_pushGate);
    int64_t slot = 0;
    int64_t time = 0;
    if (m_state != NXC_STATE_RUNNING || !m_videoEncoder || !slotNow(&slot, &time))
        return false;
    std::lock_guard<std::mutex> lock(m_videoMutex);
    return slot > m_lastSlot && m_videoQueue.size() < kVideoQueueLimit && !m_freeBuffers.empty();
}

bool Recorder::pushVideo(const nxc_frame &frame)
{
    if (frame.pixelFormat != NXC_PIXEL_BGRA || frame.width <= 0 || frame.height <= 0 || !frame.planes[0]
        || frame.strides[0] < frame.width * 4)
        return false;
    std::shared_lock<std::shared_mutex> gate(m_pushGate);
    if (m_state != NXC_STATE_RUNNING || !m_videoEncoder)
        return false;
    ++m_counters.pushed;
    int64_t slot = 0;
    int64_t time = 0;
    if (!slotNow(&slot, &time))
        return true; // paused
    std::vector<uint8_t> *pixels;
    {
        std::lock_guard<std::mutex> lock(m_videoMutex);
        if (slot <= m_lastSlot)
            return true; // this output frame already has its picture
        if (m_videoQueue.size() >= kVideoQueueLimit || m_freeBuffers.empty()) {
            ++m_counters.dropped;
            return true;
        }
        pixels = m_freeBuffers.back();
        m_freeBuffers.pop_back();
        m_lastSlot = slot;
    }
    const size_t rowBytes = size_t(frame.width) * 4;
    pixels->resize(rowBytes * frame.height);
    if (size_t(frame.strides[0]) == rowBytes) {
        std::memcpy(pixels->data(), frame.planes[0], rowBytes * frame.height);
    } else {
        for (int y = 0; y < frame.height; ++y)
            std::memcpy(pixels->data() + y * rowBytes, frame.planes[0] + size_t(y) * frame.strides[0], rowBytes);
    }
    {
        std::lock_guard<std::mutex> lock(m_videoMutex);
        m_videoQueue.push_back(VideoItem { slot, time, frame.width, frame.height, pixels });
    }
    ++m_counters.accepted;
    m_videoWake.notify_one();
    return true;
}

bool Recorder::pushAudio(const nxc_frame &frame)
{
    std::shared_lock<std::shared_mutex> gate(m_pushGate);
    if (m_state != NXC_STATE_RUNNING || !m_audioEncoder)
        return false;
    int64_t recorded;
    {
        // Stamps count from activation and still include paused time: drop what was captured
        // while paused and move the rest back by the pauses before it.
        std::lock_guard<std::mutex> lock(m_timeMutex);
        const int64_t stamp = frame.time;
        if (m_paused && stamp >= m_pauseStart - m_start) {
            ++m_counters.audioDropped;
            return true;
        }
        int64_t removed = 0;
        for (const auto &pause : m_pauses) {
            if (stamp >= pause.second) {
                removed += pause.second - pause.first;
            } else if (stamp >= pause.first) {
                ++m_counters.audioDropped;
                return true;
            }
        }
        recorded = stamp - removed;
    }
    return pushAudioItem(0, frame, recorded);
}

void Recorder::trackFrame(const nxc_frame &frame)
{
    // The track's owner has already taken the paused time out of its stamps.
    if (m_state != NXC_STATE_RUNNING)
        return;
    {
        std::lock_guard<std::mutex> lock(m_timeMutex);
        if (m_paused) {
            ++m_counters.audioDropped;
            return;
        }
    }
    pushAudioItem(1, frame, frame.time);
}

bool Recorder::pushAudioItem(int source, const nxc_frame &frame, int64_t recordedTime)
{
    const int bytes = sampleCodeBytes(frame.sampleCode);
    if (!bytes || frame.sampleRate <= 0 || frame.channels <= 0 || !frame.audio || frame.sampleFrames <= 0)
        return false;
    AudioItem item;
    item.source = source;
    item.time = recordedTime;
    item.sampleCode = frame.sampleCode;
    item.sampleRate = frame.sampleRate;
    item.channels = frame.channels;
    item.channelMask = frame.channelMask;
    item.sampleFrames = frame.sampleFrames;
    const auto *data = static_cast<const uint8_t *>(frame.audio);
    item.bytes.assign(data, data + size_t(frame.sampleFrames) * frame.channels * bytes);
    {
        std::lock_guard<std::mutex> lock(m_audioMutex);
        if (m_audioQueue.size() >= kAudioQueueLimit) {
            ++m_counters.audioDropped;
            return true;
        }
        m_audioQueue.push_back(std::move(item));
    }
    m_audioWake.notify_one();
    return true;
}

// ---- Time ----

int64_t Recorder::time() const
{
    if (m_state != NXC_STATE_RUNNING)
        return m_finalTime;
    std::lock_guard<std::mutex> lock(m_timeMutex);
    return recordedAt(clockNow());
}

bool Recorder::pause()
{
    if (m_state != NXC_STATE_RUNNING)
        return false;
    std::lock_guard<std::mutex> lock(m_timeMutex);
    if (!m_paused) {
        m_paused = true;
        m_pauseStart = clockNow();
    }
    return true;
}

int64_t Recorder::resume()
{
    std::lock_guard<std::mutex> lock(m_timeMutex);
    if (m_paused && m_state == NXC_STATE_RUNNING) {
        const int64_t now = clockNow();
        m_pauses.emplace_back(m_pauseStart - m_start, now - m_start);
        m_pausedTotal += now - m_pauseStart;
        m_paused = false;
    }
    return m_pausedTotal;
}

// ---- Video thread ----

void Recorder::videoLoop()
{
    AVFrame *last = nullptr;
    int64_t next = 0;
    for (;;) {
        VideoItem item;
        {
            std::unique_lock<std::mutex> lock(m_videoMutex);
            m_videoWake.wait(lock, [this] { return !m_videoQueue.empty() || m_videoStop; });
            if (m_videoQueue.empty())
                break;
            item = m_videoQueue.front();
            m_videoQueue.pop_front();
        }
        AVFrame *picture = m_failed ? nullptr : convertPicture(item);
        {
            std::lock_guard<std::mutex> lock(m_videoMutex);
            m_freeBuffers.push_back(item.pixels);
        }
        if (picture && item.index >= next) {
            // Slots nobody filled repeat the previous picture: the frame rate stays constant.
            while (next < item.index) {
                encodeVideo(last ? last : picture, next++);
                ++m_counters.repeated;
            }
            encodeVideo(picture, next++);
            av_frame_free(&last);
            last = picture;
        } else {
            av_frame_free(&picture);
        }
        fireEvent(NXC_EVENT_FRAME, item.time);
    }
    if (!m_failed) {
        // The file's video lasts as long as the recording: repeat the last picture up to the end.
        const int64_t total = av_rescale_q(m_finalTime, AVRational { 1, 1000000 }, av_inv_q(m_frameRate));
        if (!last && next < total) {
            last = av_frame_alloc();
            last->format = m_pixelFormat;
            last->width = m_videoEncoder->width;
            last->height = m_videoEncoder->height;
            if (av_frame_get_buffer(last, 0) == 0) {
                ptrdiff_t lines[4] = { last->linesize[0], last->linesize[1], last->linesize[2], last->linesize[3] };
                av_image_fill_black(last->data, lines, m_pixelFormat,
                    m_pixelFormat == AV_PIX_FMT_YUVJ420P ? AVCOL_RANGE_JPEG : AVCOL_RANGE_MPEG, last->width,
                    last->height);
            }
        }
        while (last && next < total) {
            encodeVideo(last, next++);
            ++m_counters.repeated;
        }
        if (avcodec_send_frame(m_videoEncoder, nullptr) == 0)
            drainEncoder(m_videoEncoder, m_videoStream);
    }
    av_frame_free(&last);
}

void Recorder::blendOverlay(uint8_t *pixels, int width, int height)
{
    const int w = std::max(1, int(std::lround(width * m_overlayScaleX)));
    const int h = std::max(1, int(std::lround(height * m_overlayScaleY)));
    if (m_overlayScaledWidth != w || m_overlayScaledHeight != h) {
        m_overlayScaled.assign(size_t(w) * h * 4, 0);
        libyuv::ARGBScale(m_overlay.data(), m_overlayWidth * 4, m_overlayWidth, m_overlayHeight, m_overlayScaled.data(),
            w * 4, w, h, libyuv::kFilterBilinear);
        m_overlayScaledWidth = w;
        m_overlayScaledHeight = h;
    }
    const int rows = std::min(h, height);
    const int columns = std::min(w, width);
    for (int y = 0; y < rows; ++y) {
        uint8_t *dst = pixels + size_t(y) * width * 4;
        const uint8_t *src = m_overlayScaled.data() + size_t(y) * w * 4;
        for (int x = 0; x < columns; ++x, dst += 4, src += 4) {
            const int a = src[3];
            if (a == 0)
                continue;
            for (int c = 0; c < 3; ++c)
                dst[c] = uint8_t((dst[c] * (255 - a) + src[c] * a + 127) / 255);
        }
    }
}

AVFrame *Recorder::convertPicture(VideoItem &item)
{
    uint8_t *pixels = item.pixels->data();
    const int stride = item.width * 4;
    if (!m_overlay.empty())
        blendOverlay(pixels, item.width, item.height);

    AVFrame *picture = av_frame_alloc();
    if (!picture)
        return nullptr;
    const int width = m_videoEncoder->width;
    const int height = m_videoEncoder->height;
    picture->format = m_pixelFormat;
    picture->width = width;
    picture->height = height;
    if (av_frame_get_buffer(picture, 0) < 0) {
        av_frame_free(&picture);
        return nullptr;
    }
    // A picture one pixel short of the even encoder size is padded by repeating its edge.
    const bool padOnly
        = width - item.width >= 0 && width - item.width <= 1 && height - item.height >= 0 && height - item.height <= 1;
    const bool yuv420 = m_pixelFormat == AV_PIX_FMT_YUV420P || m_pixelFormat == AV_PIX_FMT_YUVJ420P;
    if (padOnly && (yuv420 || m_pixelFormat == AV_PIX_FMT_BGRA)) {
        if (m_pixelFormat == AV_PIX_FMT_BGRA) {
            libyuv::ARGBCopy(pixels, stride, picture->data[0], picture->linesize[0], item.width, item.height);
        } else {
            auto convert = m_pixelFormat == AV_PIX_FMT_YUVJ420P ? libyuv::ARGBToJ420 : libyuv::ARGBToI420;
            convert(pixels, stride, picture->data[0], picture->linesize[0], picture->data[1], picture->linesize[1],
                picture->data[2], picture->linesize[2], item.width, item.height);
        }
        const int bytesPerPixel = m_pixelFormat == AV_PIX_FMT_BGRA ? 4 : 1;
        uint8_t *plane = picture->data[0];
        const int lineSize = picture->linesize[0];
        if (width > item.width) {
            for (int y = 0; y < item.height; ++y) {
                uint8_t *row = plane + size_t(y) * lineSize;
                std::memcpy(row + item.width * bytesPerPixel, row + (item.width - 1) * bytesPerPixel, bytesPerPixel);
            }
        }
        if (height > item.height)
            std::memcpy(plane + size_t(item.height) * lineSize, plane + size_t(item.height - 1) * lineSize,
                size_t(width) * bytesPerPixel);
        return picture;
    }
    m_scaler = sws_getCachedContext(m_scaler, item.width, item.height, AV_PIX_FMT_BGRA, width, height, m_pixelFormat,
        SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!m_scaler) {
        av_frame_free(&picture);
        fail("recorder: no conversion from %dx%d BGRA to %s", item.width, item.height,
            av_get_pix_fmt_name(m_pixelFormat));
        return nullptr;
    }
    const uint8_t *source[4] = { pixels };
    const int sourceStride[4] = { stride };
    sws_scale(m_scaler, source, sourceStride, 0, item.height, picture->data, picture->linesize);
    return picture;
}

bool Recorder::encodeVideo(const AVFrame *picture, int64_t index)
{
    AVFrame *frame = av_frame_clone(picture);
    if (!frame)
        return false;
    frame->pts = index;
    frame->pict_type = AV_PICTURE_TYPE_NONE;
    const int result = avcodec_send_frame(m_videoEncoder, frame);
    av_frame_free(&frame);
    if (result < 0) {
        fail("recorder: video encoding failed: %s", errorText(result).c_str());
        return false;
    }
    ++m_counters.encoded;
    return drainEncoder(m_videoEncoder, m_videoStream);
}

// ---- Audio thread ----

void Recorder::audioLoop()
{
    for (;;) {
        std::deque<AudioItem> items;
        bool stopping;
        {
            std::unique_lock<std::mutex> lock(m_audioMutex);
            m_audioWake.wait_for(
                lock, std::chrono::milliseconds(10), [this] { return m_audioStop || !m_audioQueue.empty(); });
            items.swap(m_audioQueue);
            stopping = m_audioStop;
        }
        if (m_failed) {
            if (stopping)
                return;
            continue;
        }
        for (AudioItem &item : items)
            placeAudio(item);
        std::vector<std::pair<int64_t, std::string>> requests;
        {
            std::lock_guard<std::mutex> lock(m_soundMutex);
            requests.swap(m_soundRequests);
        }
        for (const auto &request : requests) {
            if (auto sound = decodeSound(request.second))
                m_inserts.push_back(SoundInsert { std::max(samplesAt(request.first), m_mixPosition), sound });
        }
        const int64_t target = samplesAt(stopping ? m_finalTime.load() : time() - kMixLatency);
        while (!m_failed && m_mixPosition + m_frameSize <= target)
            mixBlock(m_frameSize, false);
        if (stopping) {
            if (!m_failed && m_mixPosition < target)
                mixBlock(int(target - m_mixPosition), m_fixedFrameSize);
            break;
        }
    }
    if (!m_failed && avcodec_send_frame(m_audioEncoder, nullptr) == 0)
        drainEncoder(m_audioEncoder, m_audioStream);
}

void Recorder::placeAudio(AudioItem &item)
{
    SourceLine &line = m_sources[item.source];
    const int channels = m_layout.nb_channels;
    if (!line.swr || line.inCode != item.sampleCode || line.inRate != item.sampleRate
        || line.inChannels != item.channels || line.inMask != item.channelMask) {
        swr_free(&line.swr);
        AVChannelLayout inLayout {};
        channelLayoutFor(&inLayout, item.channels, item.channelMask);
        const int result = swr_alloc_set_opts2(&line.swr, &m_layout, AV_SAMPLE_FMT_FLT, m_sampleRate, &inLayout,
            sampleFormatOf(item.sampleCode), item.sampleRate, 0, nullptr);
        av_channel_layout_uninit(&inLayout);
        if (result < 0 || swr_init(line.swr) < 0) {
            swr_free(&line.swr);
            engineLog("recorder: audio of %d Hz, %d channels cannot be converted", item.sampleRate, item.channels);
            return;
        }
        line.inCode = item.sampleCode;
        line.inRate = item.sampleRate;
        line.inChannels = item.channels;
        line.inMask = item.channelMask;
    }
    const int capacity = swr_get_out_samples(line.swr, item.sampleFrames);
    if (capacity <= 0)
        return;
    std::vector<float> converted(size_t(capacity) * channels);
    uint8_t *out = reinterpret_cast<uint8_t *>(converted.data());
    const uint8_t *in = item.bytes.data();
    const int count = swr_convert(line.swr, &out, capacity, &in, item.sampleFrames);
    if (count <= 0)
        return;

    // Blocks follow each other sample by sample; only a stamp far from the expected place (a gap in
    // the capture, a device change) moves the source on the time line.
    const int64_t position = samplesAt(item.time);
    if (!line.started || std::llabs(position - line.next) > m_sampleRate / 10) {
        line.next = position;
        line.started = true;
    }
    int64_t at = line.next;
    line.next += count;
    int skip = 0;
    if (at < m_mixPosition) {
        skip = int(std::min<int64_t>(count, m_mixPosition - at));
        at += skip;
    }
    if (line.samples.empty())
        line.start = at;
    if (at < line.start) {
        const int64_t before = std::min<int64_t>(count - skip, line.start - at);
        skip += int(before);
        at += before;
    }
    const int64_t end = line.start + int64_t(line.samples.size()) / channels;
    if (at > end)
        line.samples.insert(line.samples.end(), size_t(at - end) * channels, 0.0f);
    // Ten seconds ahead of the mix is the most a source may hold.
    const int64_t limit = m_mixPosition + int64_t(m_sampleRate) * 10;
    size_t offset = size_t(at - line.start) * channels;
    for (int i = skip; i < count && at < limit; ++i, ++at) {
        for (int c = 0; c < channels; ++c, ++offset) {
            const float value = converted[size_t(i) * channels + c];
            if (offset < line.samples.size())
                line.samples[offset] = value;
            else
                line.samples.push_back(value);
        }
    }
}

void Recorder::mixBlock(int sampleFrames, bool padToFrame)
{
    const int channels = m_layout.nb_channels;
    std::vector<float> mix(size_t(sampleFrames) * channels, 0.0f);
    const int64_t from = m_mixPosition;
    const int64_t to = from + sampleFrames;
    for (SourceLine &line : m_sources) {
        const int64_t end = line.start + int64_t(line.samples.size()) / channels;
        for (int64_t i = std::max(from, line.start); i < std::min(to, end); ++i) {
            const size_t src = size_t(i - line.start) * channels;
            const size_t dst = size_t(i - from) * channels;
            for (int c = 0; c < channels; ++c)
                mix[dst + c] += line.samples[src + c];
        }
        if (end <= to) {
            line.samples.clear();
            line.start = to;
        } else if (line.start < to) {
            line.samples.erase(line.samples.begin(), line.samples.begin() + size_t(to - line.start) * channels);
            line.start = to;
        }
    }
    for (auto it = m_inserts.begin(); it != m_inserts.end();) {
        const std::vector<float> &sound = *it->samples;
        const int64_t soundEnd = it->start + int64_t(sound.size()) / channels;
        for (int64_t i = std::max(from, it->start); i < std::min(to, soundEnd); ++i) {
            const size_t src = size_t(i - it->start) * channels;
            const size_t dst = size_t(i - from) * channels;
            for (int c = 0; c < channels; ++c)
                mix[dst + c] += sound[src + c];
        }
        it = soundEnd <= to ? m_inserts.erase(it) : it + 1;
    }
    {
        std::lock_guard<std::mutex> lock(m_waveMutex);
        for (float &value : mix) {
            value = std::clamp(value, -1.0f, 1.0f);
            m_wave.push_back(int16_t(std::lround(value * 32767.0f)));
        }
        const size_t limit = size_t(m_sampleRate) * channels * kWaveSeconds;
        if (m_wave.size() > limit)
            m_wave.erase(m_wave.begin(), m_wave.begin() + (m_wave.size() - limit));
    }

    AVFrame *frame = av_frame_alloc();
    frame->nb_samples = padToFrame ? m_frameSize : sampleFrames;
    frame->format = m_audioEncoder->sample_fmt;
    frame->sample_rate = m_sampleRate;
    av_channel_layout_copy(&frame->ch_layout, &m_layout);
    if (av_frame_get_buffer(frame, 0) < 0) {
        av_frame_free(&frame);
        fail("recorder: out of memory for audio");
        return;
    }
    const uint8_t *in = reinterpret_cast<const uint8_t *>(mix.data());
    swr_convert(m_outputConverter, frame->data, sampleFrames, &in, sampleFrames);
    if (frame->nb_samples > sampleFrames)
        av_samples_set_silence(
            frame->data, sampleFrames, frame->nb_samples - sampleFrames, channels, AVSampleFormat(frame->format));
    frame->pts = m_mixPosition;
    m_mixPosition = to;
    const int result = avcodec_send_frame(m_audioEncoder, frame);
    av_frame_free(&frame);
    if (result < 0) {
        fail("recorder: audio encoding failed: %s", errorText(result).c_str());
        return;
    }
    drainEncoder(m_audioEncoder, m_audioStream);
}

std::shared_ptr<const std::vector<float>> Recorder::decodeSound(const std::string &path)
{
    for (const auto &entry : m_soundCache) {
        if (entry.first == path)
            return entry.second;
    }
    auto samples = std::make_shared<std::vector<float>>();
    AVFormatContext *input = nullptr;
    AVCodecContext *decoder = nullptr;
    SwrContext *swr = nullptr;
    AVPacket *packet = av_packet_alloc();
    AVFrame *frame = av_frame_alloc();
    bool ok = false;
    int stream = -1;
    const AVCodec *codec = nullptr;
    if (avformat_open_input(&input, path.c_str(), nullptr, nullptr) == 0
        && avformat_find_stream_info(input, nullptr) >= 0
        && (stream = av_find_best_stream(input, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0)) >= 0
        && (decoder = avcodec_alloc_context3(codec))
        && avcodec_parameters_to_context(decoder, input->streams[stream]->codecpar) >= 0
        && avcodec_open2(decoder, codec, nullptr) == 0
        && swr_alloc_set_opts2(&swr, &m_layout, AV_SAMPLE_FMT_FLT, m_sampleRate, &decoder->ch_layout,
               decoder->sample_fmt, decoder->sample_rate, 0, nullptr)
            == 0
        && swr_init(swr) == 0) {
        ok = true;
        const int channels = m_layout.nb_channels;
        auto take = [&](const AVFrame *decoded) {
            const int capacity = swr_get_out_samples(swr, decoded ? decoded->nb_samples : 0);
            if (capacity <= 0)
                return;
            const size_t old = samples->size();
            samples->resize(old + size_t(capacity) * channels);
            uint8_t *out = reinterpret_cast<uint8_t *>(samples->data() + old);
            const int count = swr_convert(swr, &out, capacity,
                decoded ? const_cast<const uint8_t **>(decoded->extended_data) : nullptr,
                decoded ? decoded->nb_samples : 0);
            samples->resize(old + size_t(std::max(count, 0)) * channels);
        };
        while (av_read_frame(input, packet) >= 0) {
            if (packet->stream_index == stream && avcodec_send_packet(decoder, packet) == 0) {
                while (avcodec_receive_frame(decoder, frame) == 0)
                    take(frame);
            }
            av_packet_unref(packet);
        }
        avcodec_send_packet(decoder, nullptr);
        while (avcodec_receive_frame(decoder, frame) == 0)
            take(frame);
        take(nullptr);
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    swr_free(&swr);
    avcodec_free_context(&decoder);
    avformat_close_input(&input);
    if (!ok) {
        engineLog("recorder: sound file \"%s\" does not decode", path.c_str());
        samples.reset();
    }
    m_soundCache.emplace_back(path, samples);
    return samples;
}

// ---- Muxing ----

bool Recorder::drainEncoder(AVCodecContext *encoder, AVStream *stream)
{
    AVPacket *packet = av_packet_alloc();
    bool ok = true;
    for (;;) {
        const int result = avcodec_receive_packet(encoder, packet);
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
            break;
        if (result < 0) {
            fail("recorder: %s encoder failed: %s", encoder->codec->name, errorText(result).c_str());
            ok = false;
            break;
        }
        if (!writePacket(packet, stream, encoder->time_base)) {
            ok = false;
            break;
        }
    }
    av_packet_free(&packet);
    return ok;
}

bool Recorder::writePacket(AVPacket *packet, AVStream *stream, AVRational timeBase)
{
    packet->stream_index = stream->index;
    av_packet_rescale_ts(packet, timeBase, stream->time_base);
    int result;
    {
        std::lock_guard<std::mutex> lock(m_muxMutex);
        if (m_failed) {
            av_packet_unref(packet);
            return false;
        }
        result = av_interleaved_write_frame(m_output, packet);
        if (result >= 0 && m_output->pb && m_output->pb->error < 0)
            result = m_output->pb->error;
    }
    if (result < 0) {
        fail("recorder: writing \"%s\" failed: %s", m_path.c_str(), errorText(result).c_str());
        return false;
    }
    return true;
}

void Recorder::fail(const char *format, ...)
{
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    engineLog("%s", text);
    const int64_t when = time();
    m_failed = true;
    int expected = NXC_STATE_RUNNING;
    if (m_state.compare_exchange_strong(expected, NXC_STATE_FAILED)) {
        m_finalTime = when;
        fireEvent(NXC_EVENT_ERROR, when);
    }
}

void Recorder::fireEvent(int event, int64_t time)
{
    nxc_event_callback callback;
    void *user;
    {
        std::lock_guard<std::mutex> lock(m_callbackMutex);
        callback = m_callback;
        user = m_callbackUser;
    }
    if (!callback)
        return;
    nxc_event object;
    object.time = time;
    callback(user, m_handle, event, &object);
}

// ---- Sounds and wave data ----

bool Recorder::setSoundFile(const char *path)
{
    std::lock_guard<std::mutex> lock(m_soundMutex);
    m_soundFile = path;
    return true;
}

bool Recorder::insertSound(int64_t time)
{
    if (m_state != NXC_STATE_RUNNING || !m_audioEncoder || time < 0)
        return false;
    std::lock_guard<std::mutex> lock(m_soundMutex);
    if (m_soundFile.empty())
        return false;
    m_soundRequests.emplace_back(time, m_soundFile);
    return true;
}

nxc_wave_buffer *Recorder::takeWave(int kind)
{
    std::lock_guard<std::mutex> lock(m_waveMutex);
    const uint32_t channels = uint32_t(m_layout.nb_channels);
    if (m_wave.empty() || channels == 0)
        return nullptr;
    nxc_wave_buffer *buffer = allocateWaveBuffer(uint32_t(m_wave.size() / channels), channels);
    if (!buffer)
        return nullptr;
    int16_t *out = waveData(buffer);
    for (size_t i = 0; i < size_t(buffer->sampleCount) * channels; ++i) {
        const int16_t value = m_wave[i];
        out[i] = kind == NXC_WAVE_MAGNITUDES ? int16_t(value < 0 ? -std::max<int>(value, -32767) : value) : value;
    }
    m_wave.clear();
    return buffer;
}

void Recorder::stats(nxc_recorder_stats *stats) const
{
    stats->frames_pushed = m_counters.pushed;
    stats->frames_accepted = m_counters.accepted;
    stats->frames_dropped = m_counters.dropped;
    stats->frames_encoded = m_counters.encoded;
    stats->frames_repeated = m_counters.repeated;
    stats->audio_frames_dropped = m_counters.audioDropped;
    stats->max_push_microseconds = m_counters.maxPush;
    {
        std::lock_guard<std::mutex> lock(m_videoMutex);
        stats->frames_waiting = int64_t(m_videoQueue.size());
    }
    std::lock_guard<std::mutex> lock(m_audioMutex);
    stats->audio_frames_waiting = int64_t(m_audioQueue.size());
}

// ---- Stop and close ----

void Recorder::stopThreads()
{
    {
        std::lock_guard<std::mutex> lock(m_videoMutex);
        m_videoStop = true;
    }
    m_videoWake.notify_all();
    {
        std::lock_guard<std::mutex> lock(m_audioMutex);
        m_audioStop = true;
    }
    m_audioWake.notify_all();
    if (m_videoThread.joinable())
        m_videoThread.join();
    if (m_audioThread.joinable())
        m_audioThread.join();
}

bool Recorder::stop()
{
    const int state = m_state;
    if (state != NXC_STATE_RUNNING && state != NXC_STATE_FAILED)
        return false;
    if (m_videoThread.joinable() || m_audioThread.joinable()) {
        {
            std::lock_guard<std::mutex> lock(m_timeMutex);
            m_finalTime = recordedAt(clockNow());
        }
        if (m_track) {
            std::lock_guard<std::mutex> lock(m_track->mutex);
            m_track->sink = nullptr;
        }
        {
            std::unique_lock<std::shared_mutex> gate(m_pushGate);
            int expected = NXC_STATE_RUNNING;
            m_state.compare_exchange_strong(expected, NXC_STATE_STOPPED);
        }
        stopThreads();
    }
    return !m_failed;
}

bool Recorder::close()
{
    if (m_state == NXC_STATE_IDLE)
        return false;
    stop();
    m_track.reset();
    bool ok = !m_failed;
    if (m_headerWritten) {
        // Even a failed recording gets its trailer where the disk allows, so what was written plays.
        const int result = av_write_trailer(m_output);
        if (result < 0 && ok) {
            engineLog("recorder: finishing \"%s\" failed: %s", m_path.c_str(), errorText(result).c_str());
            ok = false;
        }
    }
    if (m_output && m_output->pb) {
        const int result = avio_closep(&m_output->pb);
        if (result < 0 && ok) {
            engineLog("recorder: closing \"%s\" failed: %s", m_path.c_str(), errorText(result).c_str());
            ok = false;
        }
    }
    const bool fragmented = m_container && m_container->fragmentedMp4 && m_headerWritten;
    const char *muxer = m_container ? m_container->ffmpegMuxer : nullptr;
    resetOutput();
    if (ok && fragmented)
        makeRegularMp4(m_path, muxer);
    m_state = NXC_STATE_IDLE;
    fireEvent(NXC_EVENT_CLOSED, m_finalTime);
    return ok;
}

} // namespace nxc

// ---- C interface of the recorder ----

using nxc::isValid;

nxc_recorder *nxc_recorder_create(int kind)
{
    auto *recorder = new nxc_recorder;
    recorder->kind = kind;
    return recorder;
}

void nxc_recorder_destroy(nxc_recorder *recorder)
{
    if (!isValid(recorder))
        return;
    recorder->tag = 0;
    delete recorder;
}

nxc_source *nxc_recorder_op_390(void)
{
    auto *source = new nxc_source;
    source->mode = 2;
    return source;
}

int nxc_recorder_open(nxc_recorder *recorder, const nxc_source *desc, const char *format, const nxc_params *params)
{
    if (!isValid(recorder) || !isValid(desc) || !format || !isValid(params) || desc->path.empty()) {
        nxc::engineLog("recorder: open with a missing recorder, output, format or parameter set");
        return 0;
    }
    return recorder->recorder.open(desc->path, format, *params) ? 1 : 0;
}

int nxc_recorder_set_event_callback(nxc_recorder *recorder, nxc_event_callback callback, void *user)
{
    if (!isValid(recorder))
        return 0;
    recorder->recorder.setEventCallback(callback, user);
    return 1;
}

int nxc_recorder_set_clock(nxc_recorder *recorder, nxc_clock_function clock, void *user)
{
    return isValid(recorder) && recorder->recorder.setClock(clock, user) ? 1 : 0;
}

int nxc_recorder_get_state(const nxc_recorder *recorder)
{
    return isValid(recorder) ? recorder->recorder.state() : NXC_STATE_IDLE;
}

int nxc_recorder_wants_video_frame(const nxc_recorder *recorder)
{
    return isValid(recorder) && recorder->recorder.wantsVideo() ? 1 : 0;
}

int nxc_recorder_push_video_frame(nxc_recorder *recorder, const nxc_frame *frame)
{
    if (!isValid(recorder) || !isValid(frame))
        return 0;
    const int64_t begin = nxc::monotonicMicroseconds();
    const bool ok = recorder->recorder.pushVideo(*frame);
    recorder->recorder.notePushTime(nxc::monotonicMicroseconds() - begin);
    return ok ? 1 : 0;
}

int nxc_recorder_push_camera_frame(nxc_recorder *recorder, const nxc_frame *frame, int a, int b)
{
    return nxc_recorder_push_video_frame(recorder, frame);
}

int nxc_recorder_push_audio_frame(nxc_recorder *recorder, const nxc_frame *frame)
{
    if (!isValid(recorder) || !isValid(frame))
        return 0;
    return recorder->recorder.pushAudio(*frame) ? 1 : 0;
}

int64_t nxc_recorder_get_time(const nxc_recorder *recorder)
{
    return isValid(recorder) ? recorder->recorder.time() : 0;
}

nxc_wave_buffer *nxc_recorder_get_wave_buffer(nxc_recorder *recorder, int kind)
{
    return isValid(recorder) ? recorder->recorder.takeWave(kind) : nullptr;
}

void nxc_recorder_release_wave_buffer(nxc_recorder *recorder, nxc_wave_buffer *buffer)
{
    if (isValid(buffer))
        nxc::freeWaveBuffer(buffer);
}

int nxc_recorder_pause(nxc_recorder *recorder)
{
    return isValid(recorder) && recorder->recorder.pause() ? 1 : 0;
}

int64_t nxc_recorder_resume(nxc_recorder *recorder)
{
    return isValid(recorder) ? recorder->recorder.resume() : 0;
}

int nxc_recorder_stop(nxc_recorder *recorder)
{
    return isValid(recorder) && recorder->recorder.stop() ? 1 : 0;
}

int nxc_recorder_close(nxc_recorder *recorder)
{
    return isValid(recorder) && recorder->recorder.close() ? 1 : 0;
}

int nxc_recorder_set_sound_file(nxc_recorder *recorder, const char *path)
{
    if (!isValid(recorder) || !path)
        return 0;
    return recorder->recorder.setSoundFile(path) ? 1 : 0;
}

int nxc_recorder_insert_sound(nxc_recorder *recorder, int64_t time, int a, int b)
{
    return isValid(recorder) && recorder->recorder.insertSound(time) ? 1 : 0;
}

int nxc_recorder_get_stats(const nxc_recorder *recorder, nxc_recorder_stats *stats)
{
    if (!isValid(recorder) || !stats)
        return 0;
    recorder->recorder.stats(stats);
    return 1;
}
