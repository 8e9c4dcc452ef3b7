/*
 * Turns pictures or sound into packets for a muxer through one FFmpeg encoder at a time. An open
 * first closes what was there, then picks the encoder and its formats with the helpers of
 * EncoderSettings, opens it and adds a stream; a failure on the way closes it again. Frames then
 * pass through encode() to drain(), which hands finished packets to the muxer, and finish()
 * empties the encoder at the end. copyLast() writes a repeated picture past the encoder, sharing
 * the packet and the frame and packet counts with drain().
 */
#include "engine/Encoder.h"

#include "engine/EncoderSettings.h"
#include "engine/Handles.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>
#include <thread>

extern "C" {
#include <libavutil/intreadwrite.h>
#include <libavutil/pixdesc.h>
}

namespace nxc {

namespace {

// Some encoders refuse high bit rates at low sample rates (Vorbis below 32 kHz): the rate steps
// down this ladder until the encoder takes it.
constexpr int kFallbackBitRates[] = { 160000, 128000, 112000, 96000, 80000, 64000, 48000, 32000 };

// Settings every encoder of a recording gets.
void setCommon(AVCodecContext *context, const AVCodec *codec, const Muxer &muxer)
{
    // A count of 0 lets FFmpeg choose. The video options run after this and may override it.
    context->thread_count = engineThreadCount();
    // The encoder puts its headers into extradata as it opens, so the flag has to be set before
    // avcodec_open2.
    if (muxer.wantsGlobalHeader())
        context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    // FFmpeg refuses to open an encoder marked experimental unless compliance is lowered this far.
    if (codec->capabilities & AV_CODEC_CAP_EXPERIMENTAL)
        context->strict_std_compliance = FF_COMPLIANCE_EXPERIMENTAL;
}

} // namespace

Encoder::Encoder(Muxer &muxer)
    : m_muxer(muxer)
{
}

Encoder::~Encoder()
{
    close();
}

// The FFmpeg free functions accept null and reset the pointer, so this works on an encoder that is
// closed or only half opened. The stream is just forgotten, not freed. Both counts return to 0
// together, because copyLast() compares them.
void Encoder::close()
{
    avcodec_free_context(&m_context);
    av_packet_free(&m_packet);
    swr_free(&m_sampleConverter);
    m_stream = nullptr;
    m_copies.stop();
    m_lastKeyPts = 0;
    m_framesIn = m_packetsOut = 0;
    m_padding = Muxer::AudioPadding::Kept;
}

bool Encoder::openVideo(const VideoEncoderSettings &settings)
{
    close();
    return closeUnless(tryOpenVideo(settings));
}

bool Encoder::openAudio(const AudioEncoderSettings &settings)
{
    close();
    return closeUnless(tryOpenAudio(settings));
}

// A half-opened encoder is closed again, so isOpen() says whether it takes frames.
bool Encoder::closeUnless(bool opened)
{
    if (!opened)
        close();
    return opened;
}

// A row of the wrong kind is refused like an unknown id. The row is handed back even when it has
// no encoder here, so callers test the returned codec and not the row.
const AVCodec *Encoder::findEncoder(uint32_t codecId, CodecKind kind, const CodecChoice **row) const
{
    const CodecChoice *choice = findCodec(codecId);
    if (!choice || choice->kind != kind) {
        m_muxer.log("unknown %s codec id %#x", kind == CodecKind::Video ? "video" : "audio", unsigned(codecId));
        return nullptr;
    }
    const AVCodec *codec = firstEncoder(*choice);
    if (!codec)
        m_muxer.log("no encoder for %s in this FFmpeg", choice->name);
    if (row)
        *row = choice;
    return codec;
}

const AVCodec *Encoder::findVideoEncoder(const VideoEncoderSettings &settings, const CodecChoice **row) const
{
    const AVCodec *codec = findEncoder(settings.codecId, CodecKind::Video, row);
    if (codec && (settings.width <= 0 || settings.height <= 0)) {
        m_muxer.log("no video size given");
        return nullptr;
    }
    return codec;
}

// The rate is written only when an encoder is found, and goes through the same chooseFrameRate
// call as the real open, so both give the same answer.
bool Encoder::canOpenVideo(const VideoEncoderSettings &settings, AVRational *rate) const
{
    const AVCodec *codec = findVideoEncoder(settings, nullptr);
    if (codec)
        *rate = chooseFrameRate(codec, settings.frameRate);
    return codec != nullptr;
}

bool Encoder::canOpenAudio(const AudioEncoderSettings &settings) const
{
    return findEncoder(settings.codecId, CodecKind::Audio, nullptr) != nullptr;
}

bool Encoder::tryOpenVideo(const VideoEncoderSettings &settings)
{
    const CodecChoice *choice = nullptr;
    const AVCodec *codec = findVideoEncoder(settings, &choice);
    if (!codec)
        return false;
    int width = settings.width;
    int height = settings.height;
    m_frameRate = chooseFrameRate(codec, settings.frameRate);
    const AVPixelFormat source = AVPixelFormat(settings.sourcePixelFormat);
    // The pictures' own format wins if the encoder takes it, which saves a conversion; otherwise
    // the engine's usual order decides.
    const AVPixelFormat pixelFormat
        = source != AV_PIX_FMT_NONE && hasPixelFormat(codec, source) ? source : choosePixelFormat(codec);
    if (pixelFormat == AV_PIX_FMT_NONE) {
        m_muxer.log("%s takes no picture format this engine can make", codec->name);
        return false;
    }
    // The size is fitted before it is rounded to the chroma grid below, and the context gets the
    // result, so callers must read the real size from context().
    fitCodecSize(codec->id, &width, &height);
    const AVPixFmtDescriptor *descriptor = av_pix_fmt_desc_get(pixelFormat);
    // Subsampled chroma needs an even size, and rounding up loses no picture column: 1365 becomes
    // 1366, and 1366 stays. Width and height are tested apart because 4:2:2 halves only the width.
    if (descriptor && descriptor->log2_chroma_w)
        width = (width + 1) & ~1;
    if (descriptor && descriptor->log2_chroma_h)
        height = (height + 1) & ~1;

    m_context = avcodec_alloc_context3(codec);
    m_packet = av_packet_alloc();
    if (!m_context || !m_packet)
        return false;
    AVCodecContext *c = m_context;
    c->width = width;
    c->height = height;
    c->pix_fmt = pixelFormat;
    // One tick is one frame: at 30/1 the time base is 1/30, so pts 90 is three seconds in.
    // keyFrameDue() relies on this when it compares pts with gop_size.
    c->time_base = av_inv_q(m_frameRate);
    c->framerate = m_frameRate;
    c->sample_aspect_ratio = AVRational { 1, 1 };
    // A key frame each second bounds what a crash can lose: fragments and clusters end on key frames.
    c->gop_size = std::max(1, int(std::lround(av_q2d(m_frameRate))));
    // This must come before setVideoOptions, which sets the thread count to 1 for VP8 and would
    // otherwise be overruled.
    setCommon(c, codec, m_muxer);
    AVDictionary *options = nullptr;
    setVideoOptions(c, codec, *choice, settings.profile, settings.quality, settings.bitRate, &options);
    int result = 0;
    if (settings.lowerPriority) {
        // The encoder starts its threads as it opens, and they take the opening thread's priority:
        // it opens on a thread of its own, lowered first, so the caller keeps its own.
        std::thread([&] {
            lowerEncodingPriority();
            result = avcodec_open2(c, codec, &options);
        }).join();
    } else {
        result = avcodec_open2(c, codec, &options);
    }
    // avcodec_open2 takes out the options it knows and leaves the others in the dictionary, so it
    // is freed whether or not the open succeeded.
    av_dict_free(&options);
    if (result < 0) {
        m_muxer.log(
            "video encoder %s does not open at %dx%d: %s", codec->name, width, height, errorText(result).c_str());
        return false;
    }
    // Added after the open, when the context holds its final parameters and extradata.
    m_stream = m_muxer.addStream(c);
    if (!m_stream)
        return false;
    // x264 is opened without delay ("zerolatency"): each frame's packets come out before the next
    // frame goes in, so a copy written between two frames lands in its place.
    if (std::string(codec->name) == "libx264")
        m_copies.start(c);
    m_stream->avg_frame_rate = m_frameRate;
    if (choice->codecTag) {
        const char *t = choice->codecTag;
        // Four characters of the table's tag are read, the first going into the lowest byte.
        m_stream->codecpar->codec_tag = MKTAG(t[0], t[1], t[2], t[3]);
    }
    return true;
}

// Opens the encoder, retrying at lower bit rates, then works out from its capabilities how sound
// must be cut into frames and padded, and last sets up the sample converter.
bool Encoder::tryOpenAudio(const AudioEncoderSettings &settings)
{
    const AVCodec *codec = findEncoder(settings.codecId, CodecKind::Audio, nullptr);
    if (!codec)
        return false;
    const int sampleRate = chooseSampleRate(codec, settings.sampleRate);
    AVChannelLayout layout {};
    chooseLayout(codec, settings.channels, &layout);
    int bitRate = settings.bitRate;
    int fallback = 0;
    for (;;) {
        // A context whose open failed is not used again: each try allocates a fresh one and sets
        // it up from the start.
        m_context = avcodec_alloc_context3(codec);
        if (!m_context)
            break;
        AVCodecContext *c = m_context;
        c->sample_rate = sampleRate;
        av_channel_layout_copy(&c->ch_layout, &layout);
        c->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_FLTP;
        // One tick is one sample, so audio pts and packet durations count samples.
        c->time_base = AVRational { 1, sampleRate };
        if (bitRate > 0)
            c->bit_rate = bitRate;
        setCommon(c, codec, m_muxer);
        const int result = avcodec_open2(c, codec, nullptr);
        if (result == 0)
            break;
        avcodec_free_context(&m_context);
        // Moves to the first step strictly below the refused rate: after 128000 it skips 160000
        // and 128000 and tries 112000. With a bit rate of 0 it runs off the end, so an encoder
        // that refuses its own default is not retried.
        while (fallback < int(std::size(kFallbackBitRates)) && kFallbackBitRates[fallback] >= bitRate)
            ++fallback;
        if (bitRate <= 0 || fallback >= int(std::size(kFallbackBitRates))) {
            m_muxer.log("audio encoder %s does not open at %d Hz, %d channels: %s", codec->name, sampleRate,
                layout.nb_channels, errorText(result).c_str());
            break;
        }
        m_muxer.log("%s at %d Hz refuses %d bit/s; trying %d bit/s", codec->name, sampleRate, bitRate,
            kFallbackBitRates[fallback]);
        bitRate = kFallbackBitRates[fallback];
    }
    // The context has its own copy of the layout. This line is reached on success and failure
    // alike, and a null context then means that no try succeeded.
    av_channel_layout_uninit(&layout);
    if (!m_context)
        return false;
    AVCodecContext *c = m_context;
    // PCM reports a frame size of 0: it takes blocks of any length, and 1024 below is just a handy
    // block size.
    m_fixedFrameSize = c->frame_size > 0 && !(codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE);
    m_padsLastFrame = m_fixedFrameSize && !(codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME);
    // An encoder with the delay capability gives up its held samples when finish() drains it. One
    // without it gets its priming length in silence instead: 256 samples of initial padding ask
    // for 256 closing samples.
    m_closingSamples = m_padsLastFrame && !(codec->capabilities & AV_CODEC_CAP_DELAY) ? c->initial_padding : 0;
    m_frameSize = c->frame_size > 0 ? c->frame_size : 1024;
    m_openingSamples = codec->id == AV_CODEC_ID_WMAV1 || codec->id == AV_CODEC_ID_WMAV2 ? m_frameSize : 0;
    // Codecs with no priming (FLAC, ALAC, PCM) code a short last frame as it is: nothing to mark.
    m_padding = c->initial_padding > 0 ? m_muxer.audioPadding(codec->id) : Muxer::AudioPadding::Kept;
    m_packet = av_packet_alloc();
    m_stream = m_packet ? m_muxer.addStream(c) : nullptr;
    if (!m_stream)
        return false;
    // Layout and rate are the same on both sides and only the sample format changes, so a
    // conversion gives as many samples as it takes. encodeSamples() sizes its frame on that.
    if (swr_alloc_set_opts2(&m_sampleConverter, &c->ch_layout, c->sample_fmt, sampleRate, &c->ch_layout,
            AV_SAMPLE_FMT_FLT, sampleRate, 0, nullptr)
            < 0
        || swr_init(m_sampleConverter) < 0) {
        m_muxer.log("no sample converter for %s", codec->name);
        return false;
    }
    if (sampleRate != settings.sampleRate || c->ch_layout.nb_channels != settings.channels)
        m_muxer.log("%s records %d Hz, %d channels", codec->name, sampleRate, c->ch_layout.nb_channels);
    return true;
}

// Draining after each send makes room in the encoder, which could otherwise refuse the next frame
// with EAGAIN. A null frame would start the flush and is not counted.
bool Encoder::encode(const AVFrame *frame)
{
    const int result = avcodec_send_frame(m_context, frame);
    if (result < 0) {
        m_muxer.fail("%s encoding failed: %s", m_context->codec_type == AVMEDIA_TYPE_VIDEO ? "video" : "audio",
            errorText(result).c_str());
        return false;
    }
    if (frame)
        ++m_framesIn;
    drain();
    return true;
}

bool Encoder::encodeSamples(const float *samples, int sampleFrames, int64_t pts, int frameLength)
{
    AVFrame *frame = av_frame_alloc();
    if (frame) {
        // A block of 700 samples with a frameLength of 1024 becomes a 1024-sample frame whose last
        // 324 are silence. A frameLength of 0 adds nothing.
        frame->nb_samples = std::max(sampleFrames, frameLength);
        frame->format = m_context->sample_fmt;
        frame->sample_rate = m_context->sample_rate;
        av_channel_layout_copy(&frame->ch_layout, &m_context->ch_layout);
    }
    if (!frame || av_frame_get_buffer(frame, 0) < 0) {
        av_frame_free(&frame);
        m_muxer.fail("out of memory for audio");
        return false;
    }
    const uint8_t *in = reinterpret_cast<const uint8_t *>(samples);
    swr_convert(m_sampleConverter, frame->data, sampleFrames, &in, sampleFrames);
    // The new buffer holds no defined samples, and silence depends on the format (unsigned 8-bit
    // rests at 128, not 0), so the tail is filled explicitly.
    if (frame->nb_samples > sampleFrames)
        av_samples_set_silence(frame->data, sampleFrames, frame->nb_samples - sampleFrames,
            m_context->ch_layout.nb_channels, AVSampleFormat(frame->format));
    frame->pts = pts;
    const bool ok = encode(frame);
    av_frame_free(&frame);
    return ok;
}

// With gop_size at one second of frames, 30 fps and a last key frame at 60, a key frame is due
// from pts 90 on.
bool Encoder::keyFrameDue(int64_t pts) const
{
    return m_copies.isOn() && pts - m_lastKeyPts >= m_context->gop_size;
}

// The packet is free for reuse here because drain() has already passed its content on. Copies
// raise neither count, so several can follow one another.
bool Encoder::copyLast(int64_t pts)
{
    if (m_framesIn != m_packetsOut || !m_copies.makeCopy(m_packet, pts))
        return false;
    return m_muxer.write(m_packet, m_stream, m_context->time_base);
}

// Sends the null frame itself instead of calling encode(), which ignores the result of drain().
// After this the encoder takes no more frames until it is opened again.
bool Encoder::finish()
{
    return avcodec_send_frame(m_context, nullptr) == 0 && drain();
}

bool Encoder::drain()
{
    for (;;) {
        const int result = avcodec_receive_packet(m_context, m_packet);
        // EAGAIN means the encoder wants another frame, AVERROR_EOF that it is fully flushed; both
        // end the loop normally.
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
            return true;
        if (result < 0) {
            m_muxer.fail("%s encoder failed: %s", m_context->codec->name, errorText(result).c_str());
            return false;
        }
        // Counted before any packet is dropped, so the count follows the encoder and not the file.
        ++m_packetsOut;
        if (m_context->codec_type == AVMEDIA_TYPE_AUDIO && !markPadding(m_packet)) {
            av_packet_unref(m_packet);
            continue;
        }
        if (m_copies.isOn()) {
            // Noted in the encoder's time base, the one keyFrameDue() is asked in, before the
            // packet goes to the muxer.
            if (m_packet->flags & AV_PKT_FLAG_KEY)
                m_lastKeyPts = m_packet->pts;
            if (!m_copies.renumber(m_packet))
                m_muxer.log("video packet at %lld not renumbered after copied frames; it may not decode",
                    static_cast<long long>(m_packet->pts));
        }
        if (!m_muxer.write(m_packet, m_stream, m_context->time_base))
            return false;
    }
}

bool Encoder::markPadding(AVPacket *packet) const
{
    // Without a time and a length, priming cannot be told from sound, so the packet goes out as it
    // is.
    if (m_padding == Muxer::AudioPadding::Kept || packet->pts == AV_NOPTS_VALUE || packet->duration <= 0)
        return true;
    // The encoder stamps its priming before 0, and gives its last packet the length of the sound
    // it holds (the rest of the frame is silence it padded).
    const bool priming = packet->pts + packet->duration <= 0;
    // A packet at pts -1024 with 1024 samples ends at 0 and is priming. One that reaches past 0
    // holds sound and is kept.
    if (priming && m_padding == Muxer::AudioPadding::LeftOut)
        return false;
    // With frames of 1152 samples, a last packet of 500 carries 652 samples of padding.
    const int64_t padded = m_fixedFrameSize && packet->duration < m_frameSize ? m_frameSize - packet->duration : 0;
    const int64_t discard = priming ? packet->duration : padded;
    if (discard > 0 && m_padding == Muxer::AudioPadding::Discarded
        && !av_packet_get_side_data(packet, AV_PKT_DATA_SKIP_SAMPLES, nullptr)) {
        // Samples left out at the block's start, then at its end: a priming block is left out
        // whole, and the decoder still takes it, so the first sound after it comes out whole.
        uint8_t *skip = av_packet_new_side_data(packet, AV_PKT_DATA_SKIP_SAMPLES, 10);
        // The second 32-bit count, little-endian, is the number of samples to drop at the end. If
        // there was no memory for it, the packet is still written, unmarked.
        if (skip)
            AV_WL32(skip + 4, uint32_t(discard));
    }
    return true;
}

} // namespace nxc
