#include "engine/Muxer.h"

#include "engine/Finalise.h"
#include "engine/Handles.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace nxc {

namespace {

// Fragments and clusters of at most a second: a recording cut short by a crash stays playable.
constexpr const char *kFragmentMicroseconds = "1000000";
constexpr const char *kClusterMilliseconds = "1000";

std::string formatted(const char *format, va_list args)
{
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    return text;
}

bool fileExists(const std::string &path)
{
    struct stat existing;
    return ::stat(path.c_str(), &existing) == 0;
}

} // namespace

Muxer::Muxer(const char *owner, FailureHandler onFailure)
    : m_owner(owner)
    , m_onFailure(std::move(onFailure))
{
}

Muxer::~Muxer()
{
    discard();
}

bool Muxer::create(const std::string &path, const ContainerChoice &container)
{
    discard();
    m_path = path;
    m_container = &container;
    m_failed = false;
    m_failedWriteErrno = 0;
    m_headerEnd = 0;
    {
        std::lock_guard<std::mutex> lock(m_writeMutex);
        m_wholeEnd = 0;
    }
    const int result = avformat_alloc_output_context2(&m_output, nullptr, container.ffmpegMuxer, path.c_str());
    if (result < 0 || !m_output) {
        log("muxer %s unavailable: %s", container.ffmpegMuxer, errorText(result).c_str());
        discard();
        return false;
    }
    return true;
}

bool Muxer::wantsGlobalHeader() const
{
    return m_output && (m_output->oformat->flags & AVFMT_GLOBALHEADER);
}

AVStream *Muxer::addStream(const AVCodecContext *encoder)
{
    AVStream *stream = m_output ? avformat_new_stream(m_output, nullptr) : nullptr;
    if (!stream || avcodec_parameters_from_context(stream->codecpar, encoder) < 0)
        return nullptr;
    stream->time_base = encoder->time_base;
    return stream;
}

void Muxer::setMetadata(const char *key, const char *value)
{
    av_dict_set(&m_output->metadata, key, value, 0);
}

bool Muxer::start()
{
    const bool existed = fileExists(m_path);
    if (!(m_output->oformat->flags & AVFMT_NOFILE)) {
        const int result = avio_open(&m_output->pb, m_path.c_str(), AVIO_FLAG_WRITE);
        if (result < 0) {
            noteWriteError(result);
            log("cannot create \"%s\": %s", m_path.c_str(), errorText(result).c_str());
            return false;
        }
    }
    AVDictionary *options = nullptr;
    if (m_container->fragmentedMp4) {
        av_dict_set(&options, "movflags", "empty_moov+default_base_moof+frag_keyframe", 0);
        av_dict_set(&options, "frag_duration", kFragmentMicroseconds, 0);
    }
    if (std::strcmp(m_container->ffmpegMuxer, "matroska") == 0 || std::strcmp(m_container->ffmpegMuxer, "webm") == 0)
        av_dict_set(&options, "cluster_time_limit", kClusterMilliseconds, 0);
    if (m_container->singlePicture)
        av_dict_set(&options, "update", "1", 0);
    m_output->flush_packets = 1;
    const int result = avformat_write_header(m_output, &options);
    av_dict_free(&options);
    if (result < 0) {
        noteWriteError(result);
        log("cannot write the header of \"%s\": %s", m_path.c_str(), errorText(result).c_str());
        discard();
        if (!existed)
            std::remove(m_path.c_str());
        return false;
    }
    m_headerWritten = true;
    std::lock_guard<std::mutex> lock(m_writeMutex);
    noteWholeEndLocked();
    m_headerEnd = m_wholeEnd;
    return true;
}

bool Muxer::write(AVPacket *packet, const AVStream *stream, AVRational timeBase)
{
    packet->stream_index = stream->index;
    av_packet_rescale_ts(packet, timeBase, stream->time_base);
    int result;
    {
        std::lock_guard<std::mutex> lock(m_writeMutex);
        if (m_failed) {
            av_packet_unref(packet);
            return false;
        }
        result = av_interleaved_write_frame(m_output, packet);
        if (result >= 0 && m_flushEachPacket)
            result = flushBufferedLocked();
        if (result >= 0 && m_output->pb && m_output->pb->error < 0)
            result = m_output->pb->error;
        if (result >= 0)
            noteWholeEndLocked();
    }
    if (result < 0) {
        noteWriteError(result);
        fail("writing \"%s\" failed: %s", m_path.c_str(), errorText(result).c_str());
        return false;
    }
    return true;
}

int Muxer::flushBufferedLocked()
{
    // Muxers that cut fragments or clusters write the one in progress on a null packet.
    if (!m_headerWritten || !(m_output->oformat->flags & AVFMT_ALLOW_FLUSH))
        return 0;
    const int result = av_write_frame(m_output, nullptr);
    return result < 0 ? result : 0;
}

void Muxer::flushFromNowOn()
{
    int result;
    {
        std::lock_guard<std::mutex> lock(m_writeMutex);
        if (m_failed || !m_output)
            return;
        m_flushEachPacket = true;
        result = flushBufferedLocked();
        if (result >= 0 && m_output->pb && m_output->pb->error < 0)
            result = m_output->pb->error;
        if (result >= 0)
            noteWholeEndLocked();
    }
    if (result < 0) {
        noteWriteError(result);
        fail("writing \"%s\" failed: %s", m_path.c_str(), errorText(result).c_str());
    }
}

void Muxer::noteWholeEndLocked()
{
    if (m_output && m_output->pb)
        m_wholeEnd = avio_tell(m_output->pb);
}

void Muxer::noteWriteError(int result)
{
    // FFmpeg's errors of the system's calls are the negated error numbers; its own lie far below.
    constexpr int kLargestErrno = 4095;
    const int number = result < 0 && -result <= kLargestErrno ? -result : EIO;
    int none = 0;
    m_failedWriteErrno.compare_exchange_strong(none, number);
}

void Muxer::fail(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    const std::string text = formatted(format, args);
    va_end(args);
    engineLog("%s: %s", m_owner.c_str(), text.c_str());
    m_failed = true;
    if (m_onFailure)
        m_onFailure(text);
}

void Muxer::log(const char *format, ...) const
{
    va_list args;
    va_start(args, format);
    engineLog("%s: %s", m_owner.c_str(), formatted(format, args).c_str());
    va_end(args);
}

bool Muxer::finish()
{
    bool ok = !m_failed;
    if (m_headerWritten) {
        const int result = av_write_trailer(m_output);
        if (result < 0 && ok) {
            log("finishing \"%s\" failed: %s", m_path.c_str(), errorText(result).c_str());
            ok = false;
        }
    }
    if (m_output && m_output->pb) {
        // A write that fails in the trailer (the disk filled just then) is a failed write too.
        int writeError = m_output->pb->error;
        const int result = avio_closep(&m_output->pb);
        if (result < 0 && ok) {
            log("closing \"%s\" failed: %s", m_path.c_str(), errorText(result).c_str());
            ok = false;
        }
        if (writeError >= 0)
            writeError = result;
        if (writeError < 0)
            noteWriteError(writeError);
    }
    const bool fragmented = m_container && m_container->fragmentedMp4 && m_headerWritten;
    const bool written = m_headerWritten;
    const char *muxer = m_container ? m_container->ffmpegMuxer : nullptr;
    discard();
    if (written && m_failedWriteErrno != 0)
        trimAfterFailedWrite();
    else if (ok && fragmented)
        makeRegularMp4Later(m_path, muxer);
    return ok;
}

void Muxer::trimAfterFailedWrite()
{
    // Only a file of our own: a device (the always-full one of the tests) is neither cut nor removed.
    struct stat file;
    if (::stat(m_path.c_str(), &file) != 0 || !S_ISREG(file.st_mode))
        return;
    int64_t wholeEnd;
    {
        std::lock_guard<std::mutex> lock(m_writeMutex);
        wholeEnd = m_wholeEnd;
    }
    if (wholeEnd <= m_headerEnd) {
        if (std::remove(m_path.c_str()) == 0)
            log("\"%s\" held no media when its writes failed; removed", m_path.c_str());
        return;
    }
    if (file.st_size <= wholeEnd)
        return;
    if (::truncate(m_path.c_str(), off_t(wholeEnd)) == 0)
        log("\"%s\" cut back to its last whole part (%lld of %lld bytes)", m_path.c_str(),
            static_cast<long long>(wholeEnd), static_cast<long long>(file.st_size));
    else
        log("\"%s\" could not be cut back to its last whole part: %s", m_path.c_str(), std::strerror(errno));
}

void Muxer::discard()
{
    if (m_output) {
        if (m_output->pb)
            avio_closep(&m_output->pb);
        avformat_free_context(m_output);
        m_output = nullptr;
    }
    m_headerWritten = false;
    m_flushEachPacket = false;
}

} // namespace nxc
