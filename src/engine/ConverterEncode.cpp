// The converter's re-encoding path: each stream decoded from the key frame before the start,
// pictures and samples before it dropped, encoded with the source's codecs where the container takes
// them (else the container's usual ones) at the source's size, rate, channels and bit rate, the
// sound scaled by the job's volume.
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

// The codec-table row of the kind whose encoder writes that codec, or null.
const CodecChoice *rowWriting(AVCodecID codec, CodecKind kind)
{
    int count = 0;
    const CodecChoice *table = codecTable(&count);
    for (int i = 0; i < count; ++i) {
        const AVCodec *encoder = table[i].kind == kind ? firstEncoder(table[i]) : nullptr;
        if (encoder && encoder->id == codec)
            return &table[i];
    }
    return nullptr;
}

// The codec-table row whose encoder writes the muxer's usual codec of the kind, or null.
const CodecChoice *usualCodec(const char *ffmpegMuxer, CodecKind kind)
{
    const AVOutputFormat *muxer = av_guess_format(ffmpegMuxer, nullptr, nullptr);
    if (!muxer)
        return nullptr;
    return rowWriting(kind == CodecKind::Video ? muxer->video_codec : muxer->audio_codec, kind);
}

// The row that writes the source stream's own codec when the container takes it, else the
// container's usual codec of the kind.
const CodecChoice *codecFor(const char *ffmpegMuxer, const AVStream *source, CodecKind kind)
{
    const AVCodecID own = source->codecpar->codec_id;
    const CodecChoice *row = Converter::takesCodec(ffmpegMuxer, own) ? rowWriting(own, kind) : nullptr;
    return row ? row : usualCodec(ffmpegMuxer, kind);
}

// A picture close to the start counts as at the start: stamps are rounded to the time base.
constexpr int64_t kStartToleranceMicroseconds = 1000;
// Silence put before sound that starts after the run's start, at most.
constexpr int64_t kLongestLeadInMicroseconds = 10000000;

int bitRateOf(const AVStream *stream)
{
    return stream->codecpar->bit_rate > 0 && stream->codecpar->bit_rate <= INT32_MAX ? int(stream->codecpar->bit_rate)
                                                                                     : 0;
}

} // namespace

bool Converter::openEncoders()
{
    m_videoEnded = m_audioEnded = true;
    if (m_container.video && m_videoDecoder.open(m_inputPath, AVMEDIA_TYPE_VIDEO)) {
        const AVStream *stream = m_videoDecoder.stream();
        const CodecChoice *row = codecFor(m_container.ffmpegMuxer, stream, CodecKind::Video);
        VideoEncoderSettings settings;
        settings.codecId = row ? row->id : 0;
        // The source's rate keeps its quality; a container that states none for the stream gives
        // the file's, less the sound's.
        settings.bitRate = bitRateOf(stream);
        if (settings.bitRate == 0 && m_input->bit_rate > 0 && m_input->bit_rate <= INT32_MAX) {
            int64_t rest = m_input->bit_rate;
            for (unsigned i = 0; i < m_input->nb_streams; ++i) {
                if (m_input->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
                    rest -= m_input->streams[i]->codecpar->bit_rate;
            }
            settings.bitRate = int(std::max<int64_t>(0, rest));
        }
        settings.width = m_videoDecoder.codec()->width;
        settings.height = m_videoDecoder.codec()->height;
        // Pictures in the encoder's own format go to it as decoded: no conversion of each one
        // (a 4:2:0 source would else be turned into the full-range form screen recordings use).
        settings.sourcePixelFormat = m_videoDecoder.codec()->pix_fmt;
        AVRational rate = stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
        if (rate.num > 0 && rate.den > 0)
            settings.frameRate = rate;
        // An encoder that refuses the source's rate gets its own.
        bool opened = row && m_videoEncoder.openVideo(settings);
        if (row && !opened && settings.bitRate != 0) {
            settings.bitRate = 0;
            opened = m_videoEncoder.openVideo(settings);
        }
        if (opened)
            m_videoEnded = false;
        else
            engineLog("converter: no video encoder for %s; the pictures are left out", m_container.formatName);
    }
    if (m_container.audio && m_audioDecoder.open(m_inputPath, AVMEDIA_TYPE_AUDIO)) {
        const CodecChoice *row = codecFor(m_container.ffmpegMuxer, m_audioDecoder.stream(), CodecKind::Audio);
        AudioEncoderSettings settings;
        settings.codecId = row ? row->id : 0;
        settings.bitRate = bitRateOf(m_audioDecoder.stream());
        settings.sampleRate = m_audioDecoder.codec()->sample_rate;
        settings.channels = std::max(1, m_audioDecoder.codec()->ch_layout.nb_channels);
        bool opened = row && m_audioEncoder.openAudio(settings);
        if (row && !opened && settings.bitRate != 0) {
            settings.bitRate = 0;
            opened = m_audioEncoder.openAudio(settings);
        }
        if (opened)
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
    m_soundWritten = 0;
    m_soundSkip = -1;
    m_lastPicturePts = -1;
    m_cut = m_start;
    m_soundPtsOffset = 0;
    AVFrame *decoded = av_frame_alloc();
    if (!decoded)
        return false;
    bool ok = m_videoEnded || findCut(decoded);
    if (ok && !m_audioEnded) {
        m_nextSound = av_frame_alloc();
        const int result = m_nextSound ? decodeFrom(m_audioDecoder, m_cut, m_nextSound) : AVERROR(ENOMEM);
        if (result == AVERROR_EOF) {
            m_audioEnded = true;
        } else if (result < 0) {
            engineLog(
                "converter: the sound of \"%s\" does not decode: %s", m_inputPath.c_str(), errorText(result).c_str());
            ok = false;
        }
    }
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

// Some containers' seeks land after the key frame before the time (MPEG-TS seeks by stamps, not
// by its index): the frames from there would start at the next key frame, so the seek goes further
// back until the first frame decoded is at or before the time, or the stream's start is reached.
// The first frame is left in frame.
int Converter::decodeFrom(MediaDecoder &decoder, int64_t time, AVFrame *frame)
{
    constexpr int64_t kFirstStepBack = 1000000;
    int64_t target = time;
    for (int64_t back = kFirstStepBack;; back *= 2) {
        if (target > 0 || time > 0)
            decoder.seek(target);
        const int result = decoder.next(frame);
        if (result < 0 || target == 0 || decoder.frameTime(frame) <= time + kStartToleranceMicroseconds)
            return result;
        av_frame_unref(frame);
        target = std::max<int64_t>(0, time - back);
    }
}

// The picture on screen at the start opens the run, and its time is the run's start for the sound
// too: a picture's place against the sound stays as in the source, and the run starts within a
// picture of the start asked for. The picture decoded after it waits in m_nextPicture.
bool Converter::findCut(AVFrame *decoded)
{
    AVFrame *shown = nullptr;
    int64_t shownTime = 0;
    for (bool first = true;; first = false) {
        const int result = first ? decodeFrom(m_videoDecoder, m_start, decoded) : m_videoDecoder.next(decoded);
        if (result == AVERROR_EOF)
            break;
        if (result < 0) {
            av_frame_free(&shown);
            engineLog(
                "converter: the pictures of \"%s\" do not decode: %s", m_inputPath.c_str(), errorText(result).c_str());
            return false;
        }
        const int64_t time = m_videoDecoder.frameTime(decoded);
        if (time > m_start + kStartToleranceMicroseconds) {
            m_nextPicture = av_frame_alloc();
            if (!m_nextPicture) {
                av_frame_free(&shown);
                return false;
            }
            av_frame_move_ref(m_nextPicture, decoded);
            break;
        }
        av_frame_free(&shown);
        shown = av_frame_clone(decoded);
        shownTime = time;
        av_frame_unref(decoded);
        if (!shown)
            return false;
        if (m_abortRequested)
            break;
    }
    if (!shown) {
        m_videoEnded = !m_nextPicture;
        return true;
    }
    m_cut = std::min(m_start, std::max<int64_t>(0, shownTime));
    const bool ok = encodePicture(shown, 0);
    av_frame_free(&shown);
    if (ok)
        m_lastPicturePts = 0;
    return ok;
}

int Converter::encodeNextPicture(AVFrame *decoded)
{
    int result = 0;
    if (m_nextPicture) {
        av_frame_move_ref(decoded, m_nextPicture);
        av_frame_free(&m_nextPicture);
    } else {
        result = m_videoDecoder.next(decoded);
    }
    if (result == AVERROR_EOF)
        return 0;
    if (result < 0) {
        engineLog(
            "converter: the pictures of \"%s\" do not decode: %s", m_inputPath.c_str(), errorText(result).c_str());
        return -1;
    }
    const int64_t time = m_videoDecoder.frameTime(decoded) - m_cut;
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
    int result = 0;
    if (m_nextSound) {
        av_frame_move_ref(decoded, m_nextSound);
        av_frame_free(&m_nextSound);
    } else {
        result = m_audioDecoder.next(decoded);
    }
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
        // Sound that starts after the run's start gets silence before it, so that it keeps its place
        // against the pictures.
        const int64_t lead = m_cut - m_audioDecoder.frameTime(decoded);
        m_soundSkip = std::max<int64_t>(0, av_rescale(lead, c->sample_rate, AV_TIME_BASE));
        // The encoder's lead-in (its priming samples) has stamps before 0. Only MP4 and MOV hide it
        // with an edit list: AVI keeps no time for its sound and plays it first, late against the
        // pictures, and the others move every stream later by it. Its stamps start at 0 instead, and
        // as many source samples are left out: the lead-in plays in their place, and every sound
        // keeps its place against the pictures (a source written the same way holds the same
        // lead-in).
        if (m_videoEncoder.isOpen() && !hidesLeadIn()) {
            m_soundSkip += std::max(0, c->initial_padding);
            m_soundPtsOffset = std::max(0, c->initial_padding);
        }
        if (lead < 0 && m_videoEncoder.isOpen()) {
            // The lead-in takes the place of the silence first.
            int64_t silence = av_rescale(std::min(-lead, kLongestLeadInMicroseconds), c->sample_rate, AV_TIME_BASE);
            const int64_t replaced = std::min(silence, m_soundSkip);
            silence -= replaced;
            m_soundSkip -= replaced;
            m_sound.insert(m_sound.end(), size_t(silence) * channels, 0.0f);
        }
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
        const int frameLength = m_audioEncoder.padsLastFrame() ? frameSize : count;
        if (!m_audioEncoder.encodeSamples(
                m_sound.data() + at * channels, count, m_soundWritten + m_soundPtsOffset, frameLength))
            return false;
        m_soundWritten += count;
        at += count;
    }
    m_sound.erase(m_sound.begin(), m_sound.begin() + at * channels);
    noteDone(av_rescale(m_soundWritten, AV_TIME_BASE, c->sample_rate));
    return true;
}

} // namespace nxc
