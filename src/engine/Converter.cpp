#include "engine/Converter.h"

#include "engine/Finalise.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

extern "C" {
#include <libavutil/avutil.h>
}

namespace nxc {

namespace {

// Muxers of the MP4 family refuse or only half take some codecs that their tag list names.
bool mp4Family(const char *muxer)
{
    for (const char *name : { "mp4", "mov", "ipod", "3gp", "3g2", "f4v" }) {
        if (std::strcmp(muxer, name) == 0)
            return true;
    }
    return false;
}

AVCodecID pictureCodec(const std::vector<uint8_t> &bytes)
{
    static const uint8_t png[] = { 0x89, 'P', 'N', 'G' };
    if (bytes.size() > 4 && bytes[0] == 0xFF && bytes[1] == 0xD8)
        return AV_CODEC_ID_MJPEG;
    if (bytes.size() > 8 && std::memcmp(bytes.data(), png, sizeof png) == 0)
        return AV_CODEC_ID_PNG;
    return AV_CODEC_ID_NONE;
}

// The picture's size, read by decoding it; false when it does not decode.
bool pictureSize(AVCodecID id, const std::vector<uint8_t> &bytes, int *width, int *height)
{
    const AVCodec *codec = avcodec_find_decoder(id);
    AVCodecContext *context = codec ? avcodec_alloc_context3(codec) : nullptr;
    AVPacket *packet = av_packet_alloc();
    AVFrame *frame = av_frame_alloc();
    bool ok = false;
    if (context && packet && frame && avcodec_open2(context, codec, nullptr) >= 0
        && av_new_packet(packet, int(bytes.size())) >= 0) {
        std::memcpy(packet->data, bytes.data(), bytes.size());
        ok = avcodec_send_packet(context, packet) >= 0 && avcodec_receive_frame(context, frame) >= 0;
        *width = frame->width;
        *height = frame->height;
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&context);
    return ok && *width > 0 && *height > 0;
}

bool pathExists(const std::string &path)
{
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0;
}

// A name beside the output for the file while it is written, taken by no file yet.
std::string freeTemporaryPath(const std::string &output)
{
    std::string path = output + ".part";
    for (int n = 1; pathExists(path); ++n)
        path = output + "." + std::to_string(n) + ".part";
    return path;
}

// Gives the finished file its final name unless a file of that name has appeared meanwhile: an
// export never writes over a file. Falls back to link and unlink where the file system has no
// renameat2 flags; both refuse an existing target.
bool renameWithoutReplacing(const std::string &from, const std::string &to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    if (::link(from.c_str(), to.c_str()) != 0)
        return false;
    ::unlink(from.c_str());
    return true;
}

} // namespace

Converter::Converter()
    : m_muxer("converter", [this](const std::string &) { m_failed = true; })
    , m_videoEncoder(m_muxer)
    , m_audioEncoder(m_muxer)
{
}

Converter::~Converter()
{
    abort();
    join();
    closeAll();
}

bool Converter::takesAttachedPicture(const char *ffmpegMuxer)
{
    return mp4Family(ffmpegMuxer) || std::strcmp(ffmpegMuxer, "mp3") == 0 || std::strcmp(ffmpegMuxer, "flac") == 0;
}

bool Converter::takesCodec(const char *ffmpegMuxer, AVCodecID id)
{
    const AVOutputFormat *muxer = av_guess_format(ffmpegMuxer, nullptr, nullptr);
    if (!muxer)
        return false;
    const int answer = avformat_query_codec(muxer, id, FF_COMPLIANCE_NORMAL);
    // MPEG-TS keeps no list of codecs to ask: these are the ones its presets and players know.
    if (answer < 0 && std::strcmp(ffmpegMuxer, "mpegts") == 0) {
        for (AVCodecID known : { AV_CODEC_ID_H264, AV_CODEC_ID_HEVC, AV_CODEC_ID_MPEG2VIDEO, AV_CODEC_ID_MPEG1VIDEO,
                 AV_CODEC_ID_AAC, AV_CODEC_ID_MP3, AV_CODEC_ID_MP2, AV_CODEC_ID_AC3 }) {
            if (id == known)
                return true;
        }
    }
    if (answer != 1)
        return false;
    return !(mp4Family(ffmpegMuxer) && (id == AV_CODEC_ID_VORBIS || id == AV_CODEC_ID_VP8));
}

bool Converter::open(const std::string &input, const std::string &output, const char *format, const nxc_params &params)
{
    if (m_thread.joinable()) {
        engineLog("converter: a job is running; open refused");
        return false;
    }
    closeAll();
    m_writeError = 0;
    const ContainerChoice *container = findContainer(format);
    if (!container) {
        engineLog("converter: unknown output format \"%s\"", format ? format : "");
        return false;
    }
    // A conversion writes one plain file: fragments only serve a recording that may be cut short.
    m_container = *container;
    m_container.fragmentedMp4 = false;
    if (pathExists(output)) {
        engineLog("converter: \"%s\" exists already; an export never writes over a file", output.c_str());
        return false;
    }
    m_inputPath = input;
    m_outputPath = output;
    m_temporaryPath = freeTemporaryPath(output);
    takeLevels(params);
    if (!openInput(input))
        return false;
    m_copy = m_gain == 1.0 && everyStreamFits() && copyCutsExactly();
    m_failed = false;
    if (!m_muxer.create(m_temporaryPath, m_container)) {
        closeAll();
        return false;
    }
    const bool streams = m_copy ? addCopiedStreams() : openEncoders();
    if (!streams) {
        engineLog("converter: nothing of \"%s\" can be written as %s", input.c_str(), format);
        closeAll();
        return false;
    }
    if (!params.coverImage.empty() && takesAttachedPicture(m_container.ffmpegMuxer))
        addCover(params.coverImage);
    setTags(params);
    if (!m_muxer.start()) {
        m_writeError = m_muxer.failedWriteErrno();
        closeAll();
        return false;
    }
    engineLog("converter: \"%s\" to \"%s\" (%s) by %s", input.c_str(), output.c_str(), m_container.formatName,
        m_copy ? "stream copy" : "re-encoding");
    return true;
}

void Converter::takeLevels(const nxc_params &params)
{
    m_gain = std::max(0, params.volume) / 100.0;
    if (params.audioSpeed != 100 || params.audioRate != 100)
        engineLog("converter: audio speed %d%% and rate %d%% are not applied", params.audioSpeed, params.audioRate);
}

bool Converter::openInput(const std::string &input)
{
    routeFfmpegLog();
    int result = avformat_open_input(&m_input, input.c_str(), nullptr, nullptr);
    if (result >= 0)
        result = avformat_find_stream_info(m_input, nullptr);
    if (result < 0) {
        engineLog("converter: cannot read \"%s\": %s", input.c_str(), errorText(result).c_str());
        avformat_close_input(&m_input);
        return false;
    }
    return true;
}

bool Converter::wantsStream(const AVStream *stream) const
{
    if (stream->disposition & AV_DISPOSITION_ATTACHED_PIC)
        return false;
    const AVMediaType type = stream->codecpar->codec_type;
    return (type == AVMEDIA_TYPE_VIDEO && m_container.video) || (type == AVMEDIA_TYPE_AUDIO && m_container.audio);
}

bool Converter::everyStreamFits() const
{
    if (m_container.singlePicture)
        return false;
    bool any = false;
    for (unsigned i = 0; i < m_input->nb_streams; ++i) {
        const AVStream *stream = m_input->streams[i];
        if (!wantsStream(stream))
            continue;
        if (!takesCodec(m_container.ffmpegMuxer, stream->codecpar->codec_id))
            return false;
        any = true;
    }
    return any;
}

bool Converter::hidesLeadIn() const
{
    return mp4Family(m_container.ffmpegMuxer);
}

// A copy of pictures starts at the key frame before the run's start. MP4 and MOV hide the pictures
// before the start with an edit list; every other container would show them (AVI, Matroska, FLV and
// ASF a lead-in of silent picture, MPEG-TS a gap, GIF the whole beginning), so pictures are encoded
// again there, from the picture shown at the start. Packets of compressed sound are short enough to
// start a copy within 50 ms of the start. Lossless sound is encoded again, without loss and to the
// sample: a packet of PCM may last half a second (8-bit mono), and a FLAC copy keeps the source's
// header (STREAMINFO), which states the source's length.
bool Converter::copyCutsExactly() const
{
    const bool editList = hidesLeadIn();
    for (unsigned i = 0; i < m_input->nb_streams; ++i) {
        const AVStream *stream = m_input->streams[i];
        if (!wantsStream(stream))
            continue;
        if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !editList)
            return false;
        const AVCodecDescriptor *codec = avcodec_descriptor_get(stream->codecpar->codec_id);
        if (stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO && codec && (codec->props & AV_CODEC_PROP_LOSSLESS))
            return false;
    }
    return true;
}

bool Converter::addCopiedStreams()
{
    for (unsigned i = 0; i < m_input->nb_streams; ++i) {
        const AVStream *in = m_input->streams[i];
        if (!wantsStream(in))
            continue;
        AVCodecContext *context = avcodec_alloc_context3(nullptr);
        if (!context || avcodec_parameters_to_context(context, in->codecpar) < 0) {
            avcodec_free_context(&context);
            return false;
        }
        context->codec_tag = 0; // the output container's own tag for the codec
        context->time_base = in->time_base;
        AVStream *out = m_muxer.addStream(context);
        avcodec_free_context(&context);
        if (!out)
            return false;
        dropMadeUpBlockAlign(out->codecpar);
        out->avg_frame_rate = in->avg_frame_rate;
        av_dict_copy(&out->metadata, in->metadata, 0);
        CopiedStream copied;
        copied.input = int(i);
        copied.output = out;
        copied.video = in->codecpar->codec_type == AVMEDIA_TYPE_VIDEO;
        m_copied.push_back(copied);
    }
    return !m_copied.empty();
}

bool Converter::addCover(const std::vector<uint8_t> &picture)
{
    const AVCodecID id = pictureCodec(picture);
    int width = 0;
    int height = 0;
    if (id == AV_CODEC_ID_NONE || !pictureSize(id, picture, &width, &height)) {
        engineLog("converter: the cover picture is neither a JPEG nor a PNG that decodes; left out");
        return false;
    }
    AVCodecContext *context = avcodec_alloc_context3(nullptr);
    if (!context)
        return false;
    context->codec_type = AVMEDIA_TYPE_VIDEO;
    context->codec_id = id;
    context->width = width;
    context->height = height;
    context->time_base = AVRational { 1, 90000 };
    AVStream *stream = m_muxer.addStream(context);
    avcodec_free_context(&context);
    if (!stream)
        return false;
    stream->disposition |= AV_DISPOSITION_ATTACHED_PIC;
    m_coverStream = stream;
    m_cover = picture;
    return true;
}

void Converter::setTags(const nxc_params &params)
{
    for (const auto &entry : params.metadata) {
        if (entry.second.empty())
            continue;
        const bool year = entry.first == "year";
        if (year && params.metadata.count("date") && !params.metadata.at("date").empty())
            continue;
        m_muxer.setMetadata(year ? "date" : entry.first.c_str(), entry.second.c_str());
    }
}

void Converter::setRun(int64_t start, int64_t length)
{
    m_start = std::max<int64_t>(0, start);
    m_length = std::max<int64_t>(0, length);
}

int64_t Converter::inputStart() const
{
    return m_input && m_input->start_time != AV_NOPTS_VALUE ? m_input->start_time : 0;
}

bool Converter::start()
{
    if (!m_input || m_thread.joinable() || m_finished || m_aborted)
        return false;
    const int64_t duration = m_input->duration > 0 ? m_input->duration : 0;
    int64_t total = std::max<int64_t>(0, duration - m_start);
    if (m_length > 0)
        total = duration > 0 ? std::min(m_length, total) : m_length;
    m_total = uint64_t(total);
    m_done = 0;
    try {
        m_thread = std::thread(&Converter::run, this);
    } catch (const std::system_error &) {
        engineLog("converter: no thread for the job");
        return false;
    }
    return true;
}

bool Converter::abort()
{
    if (!m_thread.joinable() || m_finished || m_aborted)
        return false;
    m_abortRequested = true;
    return true;
}

void Converter::join()
{
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
        m_thread.join();
}

void Converter::noteDone(int64_t microseconds)
{
    const uint64_t done = uint64_t(std::clamp<int64_t>(microseconds, 0, int64_t(m_total)));
    if (done > m_done)
        m_done = done;
}

void Converter::run()
{
    bool ok = writeCover() && (m_copy ? runCopy() : runEncode());
    const bool cancelled = m_abortRequested;
    ok = m_muxer.finish() && ok && !cancelled;
    m_writeError = m_muxer.failedWriteErrno();
    if (ok && !renameWithoutReplacing(m_temporaryPath, m_outputPath)) {
        engineLog("converter: cannot rename \"%s\" to \"%s\": %s", m_temporaryPath.c_str(), m_outputPath.c_str(),
            std::generic_category().message(errno).c_str());
        ok = false;
    }
    if (!ok) {
        std::remove(m_temporaryPath.c_str());
        engineLog("converter: \"%s\" %s; nothing written", m_outputPath.c_str(), cancelled ? "aborted" : "failed");
    } else {
        m_done = m_total.load();
    }
    closeAll();
    (ok ? m_finished : m_aborted) = true;
}

bool Converter::writeCover()
{
    if (!m_coverStream)
        return true;
    AVPacket *packet = av_packet_alloc();
    bool ok = packet && av_new_packet(packet, int(m_cover.size())) >= 0;
    if (ok) {
        std::memcpy(packet->data, m_cover.data(), m_cover.size());
        packet->flags |= AV_PKT_FLAG_KEY;
        packet->pts = packet->dts = 0;
        // The muxers that take a cover read it from its stream's packet before the sound's.
        ok = m_muxer.write(packet, m_coverStream, AVRational { 1, 90000 });
    }
    av_packet_free(&packet);
    return ok;
}

void Converter::closeAll()
{
    m_videoEncoder.close();
    m_audioEncoder.close();
    m_videoDecoder.close();
    m_audioDecoder.close();
    sws_freeContext(m_scaler);
    m_scaler = nullptr;
    swr_free(&m_resampler);
    m_muxer.discard();
    avformat_close_input(&m_input);
    m_copied.clear();
    m_coverStream = nullptr;
    m_sound.clear();
    av_frame_free(&m_nextPicture);
    av_frame_free(&m_nextSound);
}

// The time of the picture on screen at the time (the last one that starts at or before it), read
// from the packets after the key frame before it; the time itself when there are no pictures. The
// input is left anywhere.
int64_t Converter::pictureShownAt(int64_t time, AVPacket *packet)
{
    const auto video = std::find_if(m_copied.begin(), m_copied.end(), [](const CopiedStream &s) { return s.video; });
    if (video == m_copied.end() || av_seek_frame(m_input, -1, time, AVSEEK_FLAG_BACKWARD) < 0)
        return time;
    const AVStream *in = m_input->streams[video->input];
    int64_t shown = AV_NOPTS_VALUE;
    while (av_read_frame(m_input, packet) >= 0) {
        const bool ours = packet->stream_index == video->input;
        const int64_t pts
            = ours && packet->pts != AV_NOPTS_VALUE ? av_rescale_q(packet->pts, in->time_base, AV_TIME_BASE_Q) : 0;
        const int64_t dts
            = ours && packet->dts != AV_NOPTS_VALUE ? av_rescale_q(packet->dts, in->time_base, AV_TIME_BASE_Q) : pts;
        av_packet_unref(packet);
        if (!ours)
            continue;
        // A picture shown at or before the time is decoded at or before it.
        if (dts > time)
            break;
        if (pts <= time && (shown == AV_NOPTS_VALUE || pts > shown))
            shown = pts;
    }
    return shown == AV_NOPTS_VALUE ? time : shown;
}

// Stream copy: from the key frame at or before the start; time stamps move so that the picture on
// screen at the start is at 0 (the run starts with it, within a picture of the start asked for, and
// the sound keeps its place against it), leaving the pictures before it at negative times for the
// container's edit list, as a cut by stream copy does. Sound before it is left out.
bool Converter::runCopy()
{
    AVPacket *packet = av_packet_alloc();
    if (!packet)
        return false;
    m_copyOrigin = inputStart() + m_start;
    if (m_start > 0) {
        m_copyOrigin = pictureShownAt(m_copyOrigin, packet);
        if (av_seek_frame(m_input, -1, m_copyOrigin, AVSEEK_FLAG_BACKWARD) < 0)
            engineLog("converter: cannot seek \"%s\"; copying from its start", m_inputPath.c_str());
    }
    bool ok = true;
    while (ok && !m_abortRequested && !m_failed) {
        const int result = av_read_frame(m_input, packet);
        if (result == AVERROR_EOF)
            break;
        if (result < 0) {
            engineLog("converter: reading \"%s\" failed: %s", m_inputPath.c_str(), errorText(result).c_str());
            ok = false;
            break;
        }
        ok = copyPacket(packet);
        av_packet_unref(packet);
        const bool allEnded
            = std::all_of(m_copied.begin(), m_copied.end(), [](const CopiedStream &s) { return s.ended; });
        if (allEnded)
            break;
    }
    av_packet_free(&packet);
    return ok && !m_failed;
}

bool Converter::copyPacket(AVPacket *packet)
{
    auto it = std::find_if(
        m_copied.begin(), m_copied.end(), [packet](const CopiedStream &s) { return s.input == packet->stream_index; });
    if (it == m_copied.end() || it->ended)
        return true;
    const AVStream *in = m_input->streams[packet->stream_index];
    const int64_t stamp = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
    if (stamp == AV_NOPTS_VALUE)
        return true;
    const int64_t origin = av_rescale_q(m_copyOrigin, AV_TIME_BASE_Q, in->time_base);
    const int64_t relative = av_rescale_q(stamp - origin, in->time_base, AV_TIME_BASE_Q);
    if (m_length > 0 && relative >= m_length) {
        it->ended = true;
        return true;
    }
    if (it->video) {
        if (!it->keySeen && !(packet->flags & AV_PKT_FLAG_KEY))
            return true;
        it->keySeen = true;
    } else {
        const int64_t length = av_rescale_q(packet->duration, in->time_base, AV_TIME_BASE_Q);
        if (relative + length <= 0)
            return true;
    }
    noteDone(relative);
    packet->pts = packet->pts != AV_NOPTS_VALUE ? packet->pts - origin : AV_NOPTS_VALUE;
    packet->dts = packet->dts != AV_NOPTS_VALUE ? packet->dts - origin : AV_NOPTS_VALUE;
    packet->pos = -1;
    return m_muxer.write(packet, it->output, in->time_base);
}

} // namespace nxc
