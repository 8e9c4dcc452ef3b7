/*
 * Opens a media file, picks one of its streams and turns that stream's packets into decoded
 * frames, with times counted in microseconds from the file's start. Opening also corrects the
 * length of raw sound, before the other streams are set to be discarded. After that, each call for
 * a frame asks the decoder first and reads the file only when the decoder wants more, and at the
 * end the frames it still holds are drained. Seeking moves the demuxer, empties the decoder and
 * ends the drained state together, so that decoding can go on after the end was reached.
 */
#include "engine/MediaDecoder.h"

#include "engine/Handles.h"
#include "engine/MediaInfo.h"

#include <algorithm>
#include <thread>
#include <vector>

namespace nxc {

namespace {

constexpr AVRational kMicroseconds { 1, 1000000 };
// In microseconds: 25 pictures a second.
constexpr int64_t kUnknownFrameDuration = 40000;
// Raw sound files up to this size are read through for their length.
constexpr int64_t kLargestRawSoundToMeasure = 256 * 1024 * 1024;

// With an index, only streams of the type are counted: in a file of video, sound, sound, index 1
// of sound gives stream 2. A negative result means there is none; av_find_best_stream gives its
// own negative codes, so callers test for below 0, not for -1.
int findStream(const AVFormatContext *format, AVMediaType type, int index)
{
    if (index < 0) {
        if (type == AVMEDIA_TYPE_VIDEO) {
            const AVStream *video = mainVideoStream(format);
            return video ? video->index : -1;
        }
        return av_find_best_stream(const_cast<AVFormatContext *>(format), type, -1, -1, nullptr, 0);
    }
    int seen = 0;
    for (unsigned i = 0; i < format->nb_streams; ++i)
        if (format->streams[i]->codecpar->codec_type == type && seen++ == index)
            return int(i);
    return -1;
}

} // namespace

MediaDecoder::~MediaDecoder()
{
    close();
}

// A raw sound stream (ADTS AAC) states no length: FFmpeg estimates it from the bit rate of its first
// packets, which is off by a few per cent when the sound changes (a cut that opens in silence). The
// packets are read through, not decoded, for the true length, and the file is rewound.
void measureRawSound(AVFormatContext *context)
{
    // Only a length guessed from the bit rate is worth the reading; one the container states is
    // kept.
    if (context->duration_estimation_method != AVFMT_DURATION_FROM_BITRATE || !context->pb
        || avio_size(context->pb) > kLargestRawSoundToMeasure)
        return;
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        if (context->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
            return;
    }
    AVPacket *packet = av_packet_alloc();
    if (!packet)
        return;
    // Summed per stream in its own time base and converted once at the end, so that rounding does
    // not add up over thousands of packets.
    std::vector<int64_t> lengths(context->nb_streams, 0);
    bool whole = true;
    for (;;) {
        const int result = av_read_frame(context, packet);
        if (result < 0) {
            // A read that stops on an error has seen only part of the sound: its sum would be too
            // short, so FFmpeg's estimate stays.
            whole = result == AVERROR_EOF;
            break;
        }
        if (packet->duration > 0)
            lengths[size_t(packet->stream_index)] += packet->duration;
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    int64_t longest = 0;
    for (unsigned i = 0; i < context->nb_streams; ++i)
        longest = std::max(longest, av_rescale_q(lengths[i], context->streams[i]->time_base, AV_TIME_BASE_Q));
    if (whole && longest > 0)
        context->duration = longest;
    // With limits this wide any position will do, the nearest to 0 preferred. Without the rewind
    // the first read after opening would meet the end of the file.
    avformat_seek_file(context, -1, INT64_MIN, 0, INT64_MAX, 0);
}

bool MediaDecoder::open(const std::string &path, AVMediaType type, int index)
{
    // A decoder can be opened again without closing it first. Each failure below closes too, so
    // isOpen is true only after a complete open.
    close();
    routeFfmpegLog();
    int result = avformat_open_input(&m_format, path.c_str(), nullptr, nullptr);
    if (result < 0) {
        engineLog("decoder: cannot open \"%s\": %s", path.c_str(), errorText(result).c_str());
        return false;
    }
    result = avformat_find_stream_info(m_format, nullptr);
    if (result >= 0)
        measureRawSound(m_format);
    const int streamIndex = result < 0 ? -1 : findStream(m_format, type, index);
    if (streamIndex < 0) {
        close();
        return false;
    }
    m_stream = m_format->streams[streamIndex];
    // The demuxer may skip what the other streams hold. This comes after measureRawSound, which
    // has to see the packets of each stream.
    for (unsigned i = 0; i < m_format->nb_streams; ++i)
        m_format->streams[i]->discard = int(i) == streamIndex ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    const AVCodec *decoder = avcodec_find_decoder(m_stream->codecpar->codec_id);
    m_codec = decoder ? avcodec_alloc_context3(decoder) : nullptr;
    if (!m_codec || avcodec_parameters_to_context(m_codec, m_stream->codecpar) < 0) {
        engineLog("decoder: no decoder for stream %d of \"%s\"", streamIndex, path.c_str());
        close();
        return false;
    }
    // Set before avcodec_open2, which starts the threads. hardware_concurrency may answer 0, which
    // leaves the number to libavcodec.
    m_codec->thread_count = type == AVMEDIA_TYPE_VIDEO ? std::min(8u, std::thread::hardware_concurrency()) : 1;
    m_codec->pkt_timebase = m_stream->time_base;
    result = avcodec_open2(m_codec, decoder, nullptr);
    if (result < 0) {
        engineLog("decoder: cannot start %s: %s", decoder->name, errorText(result).c_str());
        close();
        return false;
    }
    m_packet = av_packet_alloc();
    // FFmpeg's stamps keep the container's offset. This start is taken off the times given out and
    // added to those asked for.
    m_start = m_format->start_time != AV_NOPTS_VALUE ? m_format->start_time : 0;
    m_drained = false;
    return true;
}

// The FFmpeg calls accept null and leave null behind, so closing twice, or after half an open,
// does no harm. m_stream belongs to m_format and goes with it.
void MediaDecoder::close()
{
    av_packet_free(&m_packet);
    avcodec_free_context(&m_codec);
    avformat_close_input(&m_format);
    m_stream = nullptr;
}

int64_t MediaDecoder::length() const
{
    if (!m_format)
        return 0;
    if (m_format->duration != AV_NOPTS_VALUE && m_format->duration > 0)
        return m_format->duration;
    if (m_stream && m_stream->duration != AV_NOPTS_VALUE && m_stream->duration > 0)
        return av_rescale_q(m_stream->duration, m_stream->time_base, kMicroseconds);
    return 0;
}

int64_t MediaDecoder::frameDuration() const
{
    if (!m_stream)
        return kUnknownFrameDuration;
    // The average rate comes first, r_frame_rate only when there is none. At 30000/1001 a picture
    // lasts 1000000 * 1001 / 30000, rounded to 33367.
    const AVRational rate = m_stream->avg_frame_rate.num > 0 ? m_stream->avg_frame_rate : m_stream->r_frame_rate;
    return rate.num > 0 && rate.den > 0 ? av_rescale(1000000, rate.den, rate.num) : kUnknownFrameDuration;
}

// One packet may give no frame or several, so the decoder is asked until it answers EAGAIN, and
// only then is a packet read.
int MediaDecoder::next(AVFrame *frame)
{
    if (!m_codec)
        return AVERROR_EOF;
    // A damaged packet (a file cut short in the middle of a sample) is left out, and what follows it
    // still decodes; a decoder that only ever answers so has nothing left to give.
    constexpr int kMostDamagedInARow = 1000;
    int damaged = 0;
    for (;;) {
        int result = avcodec_receive_frame(m_codec, frame);
        // The count runs over one call, which ends at the first good frame. The 1000th damaged
        // answer falls through and is returned as the error.
        if (result == AVERROR_INVALIDDATA && ++damaged < kMostDamagedInARow)
            continue;
        if (result != AVERROR(EAGAIN))
            return result;
        if (m_drained)
            return AVERROR_EOF;
        result = av_read_frame(m_format, m_packet);
        if (result < 0) {
            // An error at the physical end of the file counts as its end, so that the frames the
            // decoder still holds come out.
            if (result != AVERROR_EOF && !avio_feof(m_format->pb))
                return result;
            m_drained = true;
            // The null packet starts the draining: from here the decoder gives its held frames,
            // then AVERROR_EOF.
            avcodec_send_packet(m_codec, nullptr);
            continue;
        }
        if (m_packet->stream_index == m_stream->index) {
            result = avcodec_send_packet(m_codec, m_packet);
            if (result < 0 && result != AVERROR(EAGAIN) && result != AVERROR_INVALIDDATA) {
                av_packet_unref(m_packet);
                return result;
            }
        }
        av_packet_unref(m_packet);
    }
}

// A stamp of 126000 at 1/90000 is 1.4 s; in a file that starts at 1.4 s this gives 0. A frame with
// no stamp also gives 0.
int64_t MediaDecoder::frameTime(const AVFrame *frame) const
{
    int64_t pts = frame->best_effort_timestamp;
    if (pts == AV_NOPTS_VALUE)
        pts = frame->pts;
    if (pts == AV_NOPTS_VALUE)
        return 0;
    return av_rescale_q(pts, m_stream->time_base, kMicroseconds) - m_start;
}

// The setting lives in the codec context: it outlasts a seek, but a new open starts without it.
void MediaDecoder::setSkipUnreferenced(bool skip)
{
    if (m_codec)
        m_codec->skip_frame = skip ? AVDISCARD_NONREF : AVDISCARD_DEFAULT;
}

int64_t MediaDecoder::keyFrameBefore(int64_t microseconds) const
{
    if (!m_stream)
        return -1;
    // Rounded as in seek, so that both look from the same tick. At 1/30000 and a start of 0, 33366
    // microseconds are 1000.98 ticks: 1000 here, while the nearest, 1001, is a picture later than
    // the time asked for.
    const int64_t target = av_rescale_q_rnd(microseconds + m_start, kMicroseconds, m_stream->time_base, AV_ROUND_DOWN);
    const AVIndexEntry *entry
        = avformat_index_get_entry_from_timestamp(const_cast<AVStream *>(m_stream), target, AVSEEK_FLAG_BACKWARD);
    return entry ? av_rescale_q(entry->timestamp, m_stream->time_base, kMicroseconds) - m_start : -1;
}

bool MediaDecoder::seek(int64_t microseconds)
{
    if (!m_codec)
        return false;
    // Rounded down: a time just before a picture must not land on that picture.
    const int64_t target = av_rescale_q_rnd(microseconds + m_start, kMicroseconds, m_stream->time_base, AV_ROUND_DOWN);
    // The target is also the upper limit, so the demuxer may not settle on a later key frame.
    const int result = avformat_seek_file(m_format, m_stream->index, INT64_MIN, target, target, AVSEEK_FLAG_BACKWARD);
    // A decoder that was drained takes no packet until it is flushed, and frames from before the
    // seek must not come out after it.
    avcodec_flush_buffers(m_codec);
    m_drained = false;
    if (result < 0)
        engineLog("decoder: seek to %lld failed: %s", static_cast<long long>(microseconds), errorText(result).c_str());
    return result >= 0;
}

} // namespace nxc
