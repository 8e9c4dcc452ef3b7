// The converter's re-encoding path: each stream decoded from the key frame before the start,
// pictures and samples before it dropped, encoded with the container's usual codecs at the source's
// size, rate and channels, the sound scaled by the job's volume.
#include "engine/Converter.h"
#include "engine/EncoderSettings.h"

#include <algorithm>
#include <cmath>
#include <limits>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

namespace nxc {

namespace {

// The codec-table row whose encoder writes the muxer's usual codec of the kind, or null.
const CodecChoice *usualCodec(const char *ffmpegMuxer, CodecKind kind)
{
    const AVOutputFormat *muxer = av_guess_format(ffmpegMuxer, nullptr, nullptr);
    if (!muxer)
        return nullptr;
    const AVCodecID wanted = kind == CodecKind::Video ? muxer->video_codec : muxer->audio_codec;
    int count = 0;
    const CodecChoice *table = codecTable(&count);
    for (int i = 0; i < count; ++i) {
        const AVCodec *encoder = table[i].kind == kind ? firstEncoder(table[i]) : nullptr;
        if (encoder && encoder->id == wanted)
            return &table[i];
    }
    return nullptr;
}

// A picture close to the start counts as at the start: stamps are rounded to the time base.
constexpr int64_t kStartToleranceMicroseconds = 1000;

} // namespace

bool Converter::openEncoders()
{
    m_videoEnded = m_audioEnded = true;
    if (m_container.video && m_videoDecoder.open(m_inputPath, AVMEDIA_TYPE_VIDEO)) {
        const CodecChoice *row = usualCodec(m_container.ffmpegMuxer, CodecKind::Video);
        const AVStream *stream = m_videoDecoder.stream();
        VideoEncoderSettings settings;
        settings.codecId = row ? row->id : 0;
        settings.width = m_videoDecoder.codec()->width;
        settings.height = m_videoDecoder.codec()->height;
        // Pictures in the encoder's own format go to it as decoded: no conversion of each one
        // (a 4:2:0 source would else be turned into the full-range form screen recordings use).
        settings.sourcePixelFormat = m_videoDecoder.codec()->pix_fmt;
        AVRational rate = stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
        if (rate.num > 0 && rate.den > 0)
            settings.frameRate = rate;
        if (row && m_videoEncoder.openVideo(settings))
            m_videoEnded = false;
        else
            engineLog("converter: no video encoder for %s; the pictures are left out", m_container.formatName);
    }
    if (m_container.audio && m_audioDecoder.open(m_inputPath, AVMEDIA_TYPE_AUDIO)) {
        const CodecChoice *row = usualCodec(m_container.ffmpegMuxer, CodecKind::Audio);
        AudioEncoderSettings settings;
        settings.codecId = row ? row->id : 0;
        settings.sampleRate = m_audioDecoder.codec()->sample_rate;
        settings.channels = std::max(1, m_audioDecoder.codec()->ch_layout.nb_channels);
        if (row && m_audioEncoder.openAudio(settings))
            m_audioEnded = false;
        else
            engineLog("converter: no audio encoder for %s; the sound is left out", m_container.formatName);
    }
    if (m_videoEncoder.isOpen()) {
        const AVCodecContext *c = m_videoEncoder.context();
        engineLog("converter: video %s %dx%d at %d/%d fps", c->codec->name, c->width, c->height,
            m_videoEncoder.frameRate().num, m_videoEncoder.frameRate().den);
    }
    if (m_audioEncoder.isOpen()) {
        const AVCodecContext *c = m_audioEncoder.context();
        engineLog("converter: audio %s %d Hz, %d channels", c->codec->name, c->sample_rate, c->ch_layout.nb_channels);
    }
    return !m_videoEnded || !m_audioEnded;
}

bool Converter::runEncode()
{
    if (!m_videoEnded && m_start > 0)
        m_videoDecoder.seek(m_start);
    if (!m_audioEnded && m_start > 0)
        m_audioDecoder.seek(m_start);
    m_soundWritten = 0;
    m_soundSkip = -1;
    m_lastPicturePts = -1;
    AVFrame *decoded = av_frame_alloc();
    if (!decoded)
        return false;
    bool ok = true;
    while (ok && !m_abortRequested && !m_failed && (!m_videoEnded || !m_audioEnded)) {
        int64_t videoClock = std::numeric_limits<int64_t>::max();
        int64_t audioClock = std::numeric_limits<int64_t>::max();
        if (!m_videoEnded)
            videoClock = m_lastPicturePts < 0
                ? 0
                : av_rescale_q(m_lastPicturePts, m_videoEncoder.context()->time_base, AV_TIME_BASE_Q);
        if (!m_audioEnded)
            audioClock = av_rescale(m_soundWritten, AV_TIME_BASE, m_audioEncoder.context()->sample_rate);
        const bool picture = videoClock <= audioClock;
        const int step = picture ? encodeNextPicture(decoded) : encodeNextSound(decoded);
        av_frame_unref(decoded);
        if (step < 0)
            ok = false;
        else if (step == 0)
            (picture ? m_videoEnded : m_audioEnded) = true;
    }
    av_frame_free(&decoded);
    if (!ok || m_abortRequested || m_failed)
        return false;
    ok = (!m_audioEncoder.isOpen() || (flushSound(true) && m_audioEncoder.finish()));
    ok = ok && (!m_videoEncoder.isOpen() || m_videoEncoder.finish());
    return ok && !m_failed;
}

int Converter::encodeNextPicture(AVFrame *decoded)
{
    const int result = m_videoDecoder.next(decoded);
    if (result == AVERROR_EOF)
        return 0;
    if (result < 0) {
        engineLog(
            "converter: the pictures of \"%s\" do not decode: %s", m_inputPath.c_str(), errorText(result).c_str());
        return -1;
    }
    const int64_t time = m_videoDecoder.frameTime(decoded) - m_start;
    if (time < -kStartToleranceMicroseconds)
        return 1;
    if (m_length > 0 && time >= m_length)
        return 0;
    const AVRational timeBase = m_videoEncoder.context()->time_base;
    const int64_t pts = std::max<int64_t>(0, av_rescale_q_rnd(time, AV_TIME_BASE_Q, timeBase, AV_ROUND_NEAR_INF));
    if (pts <= m_lastPicturePts)
        return 1;
    if (!encodePicture(decoded, pts))
        return -1;
    m_lastPicturePts = pts;
    noteDone(time);
    return 1;
}

bool Converter::encodePicture(AVFrame *decoded, int64_t pts)
{
    const AVCodecContext *c = m_videoEncoder.context();
    AVFrame *frame = nullptr;
    if (decoded->format == c->pix_fmt && decoded->width == c->width && decoded->height == c->height) {
        frame = av_frame_clone(decoded);
    } else {
        m_scaler = sws_getCachedContext(m_scaler, decoded->width, decoded->height, AVPixelFormat(decoded->format),
            c->width, c->height, c->pix_fmt, SWS_BICUBIC, nullptr, nullptr, nullptr);
        frame = av_frame_alloc();
        if (frame) {
            frame->format = c->pix_fmt;
            frame->width = c->width;
            frame->height = c->height;
        }
        if (!m_scaler || !frame || av_frame_get_buffer(frame, 0) < 0
            || sws_scale(m_scaler, decoded->data, decoded->linesize, 0, decoded->height, frame->data, frame->linesize)
                < 0) {
            av_frame_free(&frame);
            engineLog("converter: no conversion of the pictures to %s", av_get_pix_fmt_name(c->pix_fmt));
            return false;
        }
    }
    if (!frame)
        return false;
    // The encoder places its own key frames; the first one opens the cut.
    frame->pict_type = m_lastPicturePts < 0 ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
    frame->pts = pts;
    const bool ok = m_videoEncoder.encode(frame);
    av_frame_free(&frame);
    return ok;
}

int Converter::encodeNextSound(AVFrame *decoded)
{
    const int result = m_audioDecoder.next(decoded);
    if (result == AVERROR_EOF)
        return 0;
    if (result < 0) {
        engineLog("converter: the sound of \"%s\" does not decode: %s", m_inputPath.c_str(), errorText(result).c_str());
        return -1;
    }
    const AVCodecContext *c = m_audioEncoder.context();
    const int channels = c->ch_layout.nb_channels;
    if (!m_resampler) {
        if (swr_alloc_set_opts2(&m_resampler, const_cast<AVChannelLayout *>(&c->ch_layout), AV_SAMPLE_FMT_FLT,
                c->sample_rate, &decoded->ch_layout, AVSampleFormat(decoded->format), decoded->sample_rate, 0, nullptr)
                < 0
            || swr_init(m_resampler) < 0) {
            engineLog("converter: no conversion of the sound to %d Hz", c->sample_rate);
            return -1;
        }
    }
    if (m_soundSkip < 0) {
        const int64_t lead = m_start - m_audioDecoder.frameTime(decoded);
        m_soundSkip = std::max<int64_t>(0, av_rescale(lead, c->sample_rate, AV_TIME_BASE));
    }
    const int room = swr_get_out_samples(m_resampler, decoded->nb_samples);
    std::vector<float> converted(size_t(std::max(room, 0)) * channels);
    uint8_t *out = reinterpret_cast<uint8_t *>(converted.data());
    const int made = swr_convert(
        m_resampler, &out, room, const_cast<const uint8_t **>(decoded->extended_data), decoded->nb_samples);
    if (made < 0)
        return -1;
    int first = int(std::min<int64_t>(m_soundSkip, made));
    m_soundSkip -= first;
    int count = made - first;
    const int64_t buffered = int64_t(m_sound.size()) / channels;
    bool reachedEnd = false;
    if (m_length > 0) {
        const int64_t left = av_rescale(m_length, c->sample_rate, AV_TIME_BASE) - m_soundWritten - buffered;
        if (left <= count) {
            count = int(std::max<int64_t>(0, left));
            reachedEnd = true;
        }
    }
    const auto begin = converted.begin() + size_t(first) * channels;
    m_sound.insert(m_sound.end(), begin, begin + size_t(count) * channels);
    if (m_gain != 1.0) {
        const float gain = float(m_gain);
        for (auto it = m_sound.end() - size_t(count) * channels; it != m_sound.end(); ++it)
            *it *= gain;
    }
    if (reachedEnd)
        return 0;
    return flushSound(false) ? 1 : -1;
}

bool Converter::flushSound(bool last)
{
    const AVCodecContext *c = m_audioEncoder.context();
    const int channels = c->ch_layout.nb_channels;
    const int frameSize = m_audioEncoder.frameSize() > 0 ? m_audioEncoder.frameSize() : 1024;
    size_t at = 0;
    const size_t available = m_sound.size() / channels;
    while (available - at >= size_t(frameSize) || (last && at < available)) {
        const int count = int(std::min<size_t>(frameSize, available - at));
        // A short last frame keeps the run's length where the encoder takes one.
        const bool shortTail = count < frameSize && (c->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME);
        const int frameLength = m_audioEncoder.fixedFrameSize() && !shortTail ? frameSize : count;
        if (!m_audioEncoder.encodeSamples(m_sound.data() + at * channels, count, m_soundWritten, frameLength))
            return false;
        m_soundWritten += count;
        at += count;
    }
    m_sound.erase(m_sound.begin(), m_sound.begin() + at * channels);
    noteDone(av_rescale(m_soundWritten, AV_TIME_BASE, c->sample_rate));
    return true;
}

} // namespace nxc
