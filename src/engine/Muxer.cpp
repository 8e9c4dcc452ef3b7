#include "engine/Muxer.h"

#include "engine/Finalise.h"
#include "engine/Handles.h"
#include "engine/KillPoint.h"
#include "engine/LengthInPlace.h"
#include "engine/WriteBehind.h"

#include <algorithm>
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
// Microseconds, as FFmpeg's tool has it by default.
constexpr int kTransportClockLead = 700000;

std::string formatted(const char *format, va_list args)
{
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    return text;
}

bool isMatroska(const char *muxer)
{
    return std::strcmp(muxer, "matroska") == 0 || std::strcmp(muxer, "webm") == 0;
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
    m_wholeFile.reset();
    {
        std::lock_guard<std::mutex> lock(m_writeMutex);
        m_wholeEnd = 0;
    }
    m_wholeWritten = -1;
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

Muxer::AudioPadding Muxer::audioPadding(AVCodecID codec) const
{
    const char *muxer = m_container ? m_container->ffmpegMuxer : "";
    // Matroska's codec delay would be the mark of the priming, but FFmpeg writes it for Opus alone
    // (see prepareStreams) and reads it for no other codec; it reads every block's DiscardPadding.
    if (isMatroska(muxer) && codec != AV_CODEC_ID_OPUS)
        return AudioPadding::Discarded;
    if (std::strcmp(muxer, "adts") == 0)
        return AudioPadding::LeftOut;
    return AudioPadding::Kept;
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

bool Muxer::openFile(std::chrono::milliseconds fileWait)
{
    if (m_output->pb || (m_output->oformat->flags & AVFMT_NOFILE))
        return true;
    m_headerWaited = fileWait.count() < 0;
    if (m_headerWaited) {
        fileWait = kStartDiskWait;
        m_startDue = std::chrono::steady_clock::now() + kStartDiskWait;
    }
    m_keptForItsFolder = false;
    if (m_writesBehind) {
        // The writing thread's failure is told as a failed write's, whenever it comes.
        m_writer = std::make_unique<WriteBehind>(
            m_path,
            [this](int error) {
                noteWriteError(AVERROR(error));
                fail("writing \"%s\" failed: %s", m_path.c_str(), std::strerror(error));
            },
            m_recordedLength);
        m_output->pb = m_writer->context();
        const int made = m_writer->waitForFile(fileWait);
        if (made >= 0) {
            if (made == 0) {
                log("\"%s\" is not made yet: its disk does not answer; the recording goes on into memory",
                    m_path.c_str());
                m_headerWaited = false;
            }
            return true;
        }
        log("cannot create \"%s\": %s", m_path.c_str(), std::strerror(-made));
        closeOutput();
        return false;
    }
    const bool existed = fileExists(m_path);
    const int result = avio_open(&m_output->pb, m_path.c_str(), AVIO_FLAG_WRITE);
    if (result < 0) {
        noteWriteError(result);
        log("cannot create \"%s\": %s", m_path.c_str(), errorText(result).c_str());
        return false;
    }
    m_fileMade = !existed;
    return true;
}

bool Muxer::start()
{
    if (!openFile())
        return false;
    AVDictionary *options = nullptr;
    if (m_container->fragmentedMp4) {
        // The index waits for every stream's first packet (see write): it then holds the edit
        // lists that mark the audio codec's priming and a picture stream's reorder delay, and no
        // stream needs to be moved to keep its first stamp from going below 0 (a picture moved by
        // the priming would show its first frame that much longer).
        av_dict_set(&options, "movflags", "empty_moov+delay_moov+default_base_moof+frag_keyframe", 0);
        av_dict_set(&options, "frag_duration", kFragmentMicroseconds, 0);
    }
    if (isMatroska(m_container->ffmpegMuxer))
        av_dict_set(&options, "cluster_time_limit", kClusterMilliseconds, 0);
    if (m_container->singlePicture)
        av_dict_set(&options, "update", "1", 0);
    // A transport stream's clock reference leads its streams' stamps by this much (it starts here,
    // and the stamps twice as far in), as FFmpeg's own tool writes them: a reader then has the
    // clock before the first packet it times, and every reader times sound against picture alike.
    if (std::strcmp(m_container->ffmpegMuxer, "mpegts") == 0)
        m_output->max_delay = kTransportClockLead;
    m_output->flush_packets = 1;
    int result = avformat_write_header(m_output, &options);
    av_dict_free(&options);
    // What the header wrote reaches the disk now, so that a disk that refuses it refuses the start;
    // one that takes it slowly or not at all leaves it written behind, and the recording goes on.
    if (result >= 0 && m_output->pb) {
        avio_flush(m_output->pb);
        if (m_writer && m_headerWaited) {
            const auto left
                = std::chrono::duration_cast<std::chrono::milliseconds>(m_startDue - std::chrono::steady_clock::now());
            if (!m_writer->waitWritten(std::max(left, std::chrono::milliseconds(0))))
                log("the header of \"%s\" is not on its disk %lld ms after the start; the recording goes on, "
                    "written behind",
                    m_path.c_str(), static_cast<long long>(kStartDiskWait.count()));
        }
        if (m_writer && m_headerWaited && m_failedWriteErrno != 0)
            result = AVERROR(m_failedWriteErrno.load());
        result = m_output->pb->error < 0 ? m_output->pb->error : result;
    }
    if (result < 0) {
        noteWriteError(result);
        log("cannot write the header of \"%s\": %s", m_path.c_str(), errorText(result).c_str());
        discard();
        return false;
    }
    m_headerWritten = true;
    prepareStreams();
    std::lock_guard<std::mutex> lock(m_writeMutex);
    noteWholeEndLocked();
    m_headerEnd = m_wholeEnd;
    return true;
}

void Muxer::prepareStreams()
{
    m_streamEnds.assign(m_output->nb_streams, 0);
    m_streamSeen.assign(m_output->nb_streams, false);
    m_indexWritten = false;
    // Matroska marks Opus's priming as the track's codec delay, which readers take off the
    // blocks' times; the encoder stamps the first packet that much before the start already. The
    // blocks go where the mark expects them, so the sound starts at 0 with the picture and no
    // stream is moved to keep a stamp from going below 0.
    const bool matroska = isMatroska(m_container->ffmpegMuxer);
    m_codecDelays.assign(m_output->nb_streams, 0);
    for (unsigned i = 0; matroska && i < m_output->nb_streams; ++i) {
        const AVStream *stream = m_output->streams[i];
        const AVCodecParameters *codec = stream->codecpar;
        if (codec->codec_id == AV_CODEC_ID_OPUS && codec->initial_padding > 0)
            m_codecDelays[i] = av_rescale_q(codec->initial_padding, AVRational { 1, 48000 }, stream->time_base);
    }
}

bool Muxer::write(AVPacket *packet, const AVStream *stream, AVRational timeBase)
{
    packet->stream_index = stream->index;
    av_packet_rescale_ts(packet, timeBase, stream->time_base);
    const int64_t delay = size_t(stream->index) < m_codecDelays.size() ? m_codecDelays[size_t(stream->index)] : 0;
    if (delay && packet->pts != AV_NOPTS_VALUE)
        packet->pts += delay;
    if (delay && packet->dts != AV_NOPTS_VALUE)
        packet->dts += delay;
    int result;
    {
        std::lock_guard<std::mutex> lock(m_writeMutex);
        if (m_failed) {
            av_packet_unref(packet);
            return false;
        }
        if (!m_writer)
            holdWhileTold("VIDORRA_HOLD_WRITES");
        // A folder slower than the recording, with no journal to take the difference: the encoders
        // wait here, so pictures are dropped at the entrance. The file keeps its layout (its
        // fragments and interleaving): a kill takes what waits and the fragment in progress.
        else
            m_writer->paceHandOver();
        if (packet->pts != AV_NOPTS_VALUE && size_t(stream->index) < m_streamEnds.size()) {
            int64_t &end = m_streamEnds[size_t(stream->index)];
            end = std::max(end, packet->pts + packet->duration);
        }
        if (m_container->fragmentedMp4) {
            // Each stream's packets go into the fragment as they come (the muxer interleaves the
            // fragment itself), so the muxer holds every stream's first packet as soon as it is
            // written: the index, whose edit lists are made from those, goes out with them.
            result = av_write_frame(m_output, packet);
            av_packet_unref(packet);
            if (result >= 0 && !m_indexWritten && size_t(stream->index) < m_streamSeen.size()) {
                m_streamSeen[size_t(stream->index)] = true;
                m_indexWritten = std::find(m_streamSeen.begin(), m_streamSeen.end(), false) == m_streamSeen.end();
                if (m_indexWritten)
                    result = flushBufferedLocked();
            }
        } else {
            result = av_interleaved_write_frame(m_output, packet);
        }
        if (m_flushWanted.exchange(false) && !m_flushEachPacket)
            m_flushEachPacket = std::strcmp(m_container->ffmpegMuxer, "ogg") != 0;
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

bool Muxer::picturesWait() const
{
    return m_writer && m_writer->picturesWait();
}

int Muxer::flushBufferedLocked()
{
    // Muxers that cut fragments or clusters write the one in progress on a null packet.
    if (!m_headerWritten || !(m_output->oformat->flags & AVFMT_ALLOW_FLUSH))
        return 0;
    int result = av_write_frame(m_output, nullptr);
    // An MP4 whose index waits for the first fragment writes only the index on its first flush.
    if (result >= 0 && m_container->fragmentedMp4)
        result = av_write_frame(m_output, nullptr);
    return result < 0 ? result : 0;
}

void Muxer::flushFromNowOn()
{
    int result;
    {
        // A write in progress holds the lock for as long as its disk takes (a share that does not
        // answer, for minutes): the caller, the stop on the GUI thread, does not wait for it. The
        // writer flushes once its write returns, and the trailer flushes the rest.
        std::unique_lock<std::mutex> lock(m_writeMutex, std::try_to_lock);
        if (!lock.owns_lock()) {
            m_flushWanted = true;
            return;
        }
        if (m_failed || !m_output)
            return;
        // Ogg marks the end of each stream (the samples its last packet holds) on its last page,
        // which only the trailer writes, and only while that page is still held: pages written
        // one by one would end the file with no end marked, and the codec's padding would play.
        m_flushEachPacket = std::strcmp(m_container->ffmpegMuxer, "ogg") != 0;
        // The fragment in progress goes to the writer at once, past its bounds of what waits.
        if (m_writer)
            m_writer->handOverWithoutWait(true);
        result = flushBufferedLocked();
        if (m_writer)
            m_writer->handOverWithoutWait(false);
        if (result >= 0 && m_output->pb && m_output->pb->error < 0)
            result = m_output->pb->error;
        if (result >= 0)
            noteWholeEndLocked();
    }
    // What the flush handed over reaches the file before the stop goes on, so that a program killed
    // right after keeps it, unless the disk does not answer within moments: then the stop goes on.
    if (result >= 0 && m_writer)
        m_writer->waitWritten(kFlushReachesFileWait);
    if (result < 0) {
        noteWriteError(result);
        fail("writing \"%s\" failed: %s", m_path.c_str(), errorText(result).c_str());
    }
}

void Muxer::noteWholeEndLocked()
{
    if (!m_output || !m_output->pb)
        return;
    m_wholeEnd = avio_tell(m_output->pb);
    if (m_writer)
        m_writer->markWholeEnd(m_wholeEnd);
    if (m_container && m_container->fragmentedMp4)
        noteRegularCopyDue(m_path, m_wholeEnd);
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
        const int result = closeOutput();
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
    std::vector<int64_t> streamEnds(m_streamEnds.size(), 0);
    for (size_t i = 0; fragmented && i < streamEnds.size(); ++i)
        streamEnds[i] = av_rescale_q(m_streamEnds[i], m_output->streams[i]->time_base, AVRational { 1, 1000000 });
    const bool written = m_headerWritten;
    const char *muxer = m_container ? m_container->ffmpegMuxer : nullptr;
    discard();
    m_wholeFile = std::make_shared<std::atomic<bool>>(ok);
    bool copyDue = false;
    // A file whose folder failed is left as it is: what it lacks waits in the journal, to be
    // written into it as it stood.
    if (written && m_failedWriteErrno != 0 && m_keptForItsFolder)
        log("\"%s\" stays as its failed folder left it, for what waits in its journal", m_path.c_str());
    else if (written && m_failedWriteErrno != 0)
        trimAfterFailedWrite();
    else if (ok && fragmented && !fileExists(m_path))
        keepFragmentsWhereTheyWent();
    else if (ok && fragmented && !hasRoomToRewrite(m_path))
        keepFragmentsForLater();
    else if ((copyDue = ok && fragmented))
        makeRegularMp4Later(m_path, muxer, streamEnds, m_wholeFile);
    // Nothing is copied through the folder again: nothing of that is left to write.
    if (!copyDue)
        forgetRegularCopy(m_path);
    return ok;
}

void Muxer::keepFragmentsForLater()
{
    // The copy would take the disk's last bytes from whatever else writes to it, and fail there: the
    // file stays in fragments, to be made regular as a recording a full disk cut short is, once
    // the disk has that room.
    *m_wholeFile = false;
    log("\"%s\" stays in fragments: its disk has no room to make it regular", m_path.c_str());
    const std::string path = m_path;
    finishLater(path, [path] { writeLengthInPlace(path); });
}

void Muxer::keepFragmentsWhereTheyWent()
{
    // Moved away with its folder, or deleted: the regular copy would be made beside a path that
    // is no longer there. The fragments play where the file went; that is no want of room.
    *m_wholeFile = false;
    log("\"%s\" is no longer at its path (moved or deleted): it stays in fragments wherever it went", m_path.c_str());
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
    // Written behind, only what reached the file counts.
    if (m_wholeWritten >= 0)
        wholeEnd = std::min(wholeEnd, m_wholeWritten);
    if (wholeEnd <= m_headerEnd) {
        if (std::remove(m_path.c_str()) == 0)
            log("\"%s\" held no media when its writes failed; removed", m_path.c_str());
        return;
    }
    if (file.st_size > wholeEnd) {
        if (::truncate(m_path.c_str(), off_t(wholeEnd)) == 0)
            log("\"%s\" cut back to its last whole part (%lld of %lld bytes)", m_path.c_str(),
                static_cast<long long>(wholeEnd), static_cast<long long>(file.st_size));
        else
            log("\"%s\" could not be cut back to its last whole part: %s", m_path.c_str(), std::strerror(errno));
    }
    // Until there is room to make it whole, its header gives the length of what it kept: read from
    // the file, on the finishing thread, so that a stop does not wait for it.
    const std::string path = m_path;
    finishLater(path, [path] { writeLengthInPlace(path); });
}

int Muxer::closeOutput()
{
    if (!m_writer)
        return avio_closep(&m_output->pb);
    // The disk's answer is waited for here: on the finishing thread, or after a failure.
    const int result = m_writer->close();
    m_output->pb = nullptr;
    m_fileMade = m_writer->fileMade();
    m_wholeWritten = m_writer->wholeEndWritten();
    m_keptForItsFolder = m_writer->keptForItsFolder();
    m_writer.reset();
    return result;
}

void Muxer::discard()
{
    if (m_output) {
        if (m_output->pb)
            closeOutput();
    }
    const bool headerless = m_fileMade && !m_headerWritten;
    if (m_output) {
        avformat_free_context(m_output);
        m_output = nullptr;
    }
    if (headerless)
        std::remove(m_path.c_str());
    m_fileMade = false;
    m_headerWritten = false;
    m_flushEachPacket = false;
    m_flushWanted = false;
    m_codecDelays.clear();
    m_streamEnds.clear();
    m_streamSeen.clear();
}

} // namespace nxc
