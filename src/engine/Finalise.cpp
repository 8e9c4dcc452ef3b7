#include "engine/Finalise.h"

#include "engine/Handles.h"
#include "engine/KillPoint.h"
#include "engine/LengthInPlace.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <thread>
#include <utility>

extern "C" {
#include <libavformat/avformat.h>
}

namespace nxc {

namespace {

// The regular copies due or being made, by their file's path: the file's size as its muxer handed
// it, and what the copy handed to its folder so far. Read by the program to tell what is left to
// write.
struct RegularCopy {
    int64_t fileBytes = 0;
    int64_t written = 0;
};
struct RegularCopies {
    std::mutex mutex;
    std::map<std::string, RegularCopy> files;
};

RegularCopies &regularCopies()
{
    static RegularCopies *copies = new RegularCopies; // a copy may end after the process's teardown
    return *copies;
}

// What the copy's output handed to its file: FFmpeg's file output holds up to 256 KiB before it
// writes them, and those are still to be taken by the folder, however far the copy has read.
int64_t handedToFile(AVIOContext *output)
{
    return avio_tell(output) - int64_t(output->buf_ptr - output->buffer);
}

void noteCopyWritten(const std::string &path, AVIOContext *output)
{
    const int64_t written = handedToFile(output);
    RegularCopies &copies = regularCopies();
    std::lock_guard<std::mutex> lock(copies.mutex);
    const auto found = copies.files.find(path);
    if (found != copies.files.end())
        found->second.written = written;
}

} // namespace

void noteRegularCopyDue(const std::string &path, int64_t fileBytes)
{
    RegularCopies &copies = regularCopies();
    std::lock_guard<std::mutex> lock(copies.mutex);
    RegularCopy &copy = copies.files[path];
    copy.fileBytes = std::max(copy.fileBytes, fileBytes);
}

void forgetRegularCopy(const std::string &path)
{
    RegularCopies &copies = regularCopies();
    std::lock_guard<std::mutex> lock(copies.mutex);
    copies.files.erase(path);
}

int64_t regularCopyLeft(const std::string &path)
{
    RegularCopies &copies = regularCopies();
    std::lock_guard<std::mutex> lock(copies.mutex);
    const auto found = copies.files.find(path);
    return found == copies.files.end() ? 0 : std::max<int64_t>(0, found->second.fileBytes - found->second.written);
}

std::string regularCopyPath(const std::string &path)
{
    // A hidden name beside the file, so that folder listings never show the half-written copy,
    // that holds the file's inode number: a file of the user's that merely bears the plain name
    // is never taken for the copy, written over or removed.
    struct stat file = {};
    if (::lstat(path.c_str(), &file) != 0 || !S_ISREG(file.st_mode))
        return std::string();
    const std::string mark = "." + std::to_string(uint64_t(file.st_ino)) + ".regular";
    const std::string::size_type slash = path.rfind('/');
    return slash == std::string::npos ? "." + path + mark
                                      : path.substr(0, slash + 1) + "." + path.substr(slash + 1) + mark;
}

bool removeRegularCopy(const std::string &path)
{
    const std::string copy = regularCopyPath(path);
    struct stat file = {};
    return !copy.empty() && ::lstat(copy.c_str(), &file) == 0 && S_ISREG(file.st_mode)
        && std::remove(copy.c_str()) == 0;
}

void dropMadeUpBlockAlign(AVCodecParameters *codec)
{
    switch (codec->codec_id) {
    case AV_CODEC_ID_MP2:
    case AV_CODEC_ID_MP3:
    case AV_CODEC_ID_AC3:
    case AV_CODEC_ID_EAC3:
    case AV_CODEC_ID_AAC:
    case AV_CODEC_ID_VORBIS:
    case AV_CODEC_ID_OPUS:
    case AV_CODEC_ID_FLAC:
    case AV_CODEC_ID_DTS:
    case AV_CODEC_ID_ALAC:
        codec->block_align = 0;
        break;
    default:
        break;
    }
}

bool writeFlacSampleCount(uint8_t *streamInfo, int64_t samples)
{
    // After the block and frame sizes, 20 bits of sample rate, 3 of channels and 5 of sample
    // size, then 36 bits of sample count.
    constexpr int kCountAt = 13;
    if (samples <= 0 || samples >= (int64_t(1) << 36))
        return false;
    streamInfo[kCountAt] = uint8_t((streamInfo[kCountAt] & 0xF0) | ((samples >> 32) & 0x0F));
    for (int i = 0; i < 4; ++i)
        streamInfo[kCountAt + 1 + i] = uint8_t(samples >> (24 - 8 * i));
    return true;
}

namespace {

// The STREAMINFO block of FLAC (its extradata in FFmpeg) holds the stream's sample count, which
// the FLAC muxer writes from the header alone when the copy brings no new block: set it to what
// the packets hold.
void setFlacSampleCount(AVCodecParameters *codec, int64_t samples)
{
    if (codec->codec_id == AV_CODEC_ID_FLAC && codec->extradata_size == kFlacStreamInfoBytes)
        writeFlacSampleCount(codec->extradata, samples);
}

// Raw sound cut off in the middle of a sample frame by a kill: the whole frames only.
void dropPartialSampleFrame(const AVCodecParameters *codec, AVPacket *packet)
{
    if (codec->codec_type == AVMEDIA_TYPE_AUDIO && codec->block_align > 0
        && av_get_exact_bits_per_sample(codec->codec_id) > 0)
        packet->size -= packet->size % codec->block_align;
}

// A packet the file's end cut short (a kill left the file there): FFmpeg gives what bytes there
// are and marks it corrupt. A picture cut so would end the file broken, and sound cut so would
// play noise: it is no packet of the recording.
bool cutShortByTheEnd(const AVPacket *packet)
{
    return (packet->flags & AV_PKT_FLAG_CORRUPT) != 0;
}

// The last packet of a stream ends where its stream does, when that is known and comes sooner.
void endAt(AVPacket *packet, const AVStream *in, const std::vector<int64_t> &streamEnds)
{
    const size_t index = size_t(packet->stream_index);
    if (index >= streamEnds.size() || streamEnds[index] <= 0 || packet->pts == AV_NOPTS_VALUE)
        return;
    const int64_t end = av_rescale_q(streamEnds[index], AVRational { 1, 1000000 }, in->time_base);
    if (end > packet->pts && (packet->duration <= 0 || end - packet->pts < packet->duration))
        packet->duration = end - packet->pts;
}

} // namespace

bool readPacketSpan(const std::string &path, PacketSpan &span)
{
    span = PacketSpan();
    AVFormatContext *input = nullptr;
    if (avformat_open_input(&input, path.c_str(), nullptr, nullptr) != 0)
        return false;
    AVPacket *packet = av_packet_alloc();
    if (!packet || avformat_find_stream_info(input, nullptr) < 0) {
        av_packet_free(&packet);
        avformat_close_input(&input);
        return false;
    }
    const size_t streams = input->nb_streams;
    std::vector<int64_t> first(streams, AV_NOPTS_VALUE);
    std::vector<int64_t> last(streams, AV_NOPTS_VALUE);
    int64_t start = INT64_MAX;
    int64_t end = INT64_MIN;
    // A read error ends the file: a kill leaves its last packet cut off.
    while (av_read_frame(input, packet) >= 0) {
        const AVStream *stream = input->streams[packet->stream_index];
        const AVMediaType type = stream->codecpar->codec_type;
        const int64_t stamp = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
        if (packet->size > 0 && !cutShortByTheEnd(packet)
            && (type == AVMEDIA_TYPE_VIDEO || type == AVMEDIA_TYPE_AUDIO)) {
            ++span.packets;
            if (stamp != AV_NOPTS_VALUE) {
                const int64_t stampEnd = stamp + std::max<int64_t>(packet->duration, 0);
                const size_t index = size_t(packet->stream_index);
                first[index] = first[index] == AV_NOPTS_VALUE ? stamp : std::min(first[index], stamp);
                last[index] = last[index] == AV_NOPTS_VALUE ? stampEnd : std::max(last[index], stampEnd);
                start = std::min(start, av_rescale_q(stamp, stream->time_base, AV_TIME_BASE_Q));
                end = std::max(end, av_rescale_q(stampEnd, stream->time_base, AV_TIME_BASE_Q));
            }
        }
        av_packet_unref(packet);
    }
    span.duration = end > start ? end - start : 0;
    span.everyStream = span.duration;
    span.streamLengths.resize(streams, 0);
    for (size_t i = 0; i < streams; ++i) {
        const AVMediaType type = input->streams[i]->codecpar->codec_type;
        if (type != AVMEDIA_TYPE_VIDEO && type != AVMEDIA_TYPE_AUDIO)
            continue;
        if (first[i] == AV_NOPTS_VALUE) {
            span.everyStream = 0;
            continue;
        }
        span.streamLengths[i] = last[i] - first[i];
        const int64_t streamEnd = av_rescale_q(last[i], input->streams[i]->time_base, AV_TIME_BASE_Q) - start;
        span.everyStream = std::max<int64_t>(0, std::min(span.everyStream, streamEnd));
    }
    av_packet_free(&packet);
    avformat_close_input(&input);
    return true;
}

namespace {

// Whether a packet of sound lasts past the presented time line's start, 0: the priming that an
// MP4's edit list leaves out lies before it. A packet whose stamp or length is not known counts.
bool soundReachesStart(const AVPacket *packet, const AVStream *stream)
{
    const int64_t stamp = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
    if (stamp == AV_NOPTS_VALUE || stamp >= 0)
        return true;
    const AVCodecParameters *codec = stream->codecpar;
    int64_t length = packet->duration;
    // A fragment's last packet may carry no length: an encoder's frame is as long as every other.
    if (length <= 0 && codec->frame_size > 0 && codec->sample_rate > 0)
        length = av_rescale_q(codec->frame_size, AVRational { 1, codec->sample_rate }, stream->time_base);
    return length <= 0 || stamp + length > 0;
}

} // namespace

bool presentsMedia(const std::string &path)
{
    AVFormatContext *input = nullptr;
    if (avformat_open_input(&input, path.c_str(), nullptr, nullptr) != 0)
        return true;
    AVPacket *packet = av_packet_alloc();
    bool media = !packet || avformat_find_stream_info(input, nullptr) < 0;
    while (!media && av_read_frame(input, packet) >= 0) {
        const AVStream *stream = input->streams[packet->stream_index];
        const AVMediaType type = stream->codecpar->codec_type;
        if (packet->size > 0 && type == AVMEDIA_TYPE_VIDEO)
            media = true;
        else if (packet->size > 0 && type == AVMEDIA_TYPE_AUDIO)
            media = soundReachesStart(packet, stream);
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    avformat_close_input(&input);
    return media;
}

bool hasRoomToRewrite(const std::string &path)
{
    // The copy is about as large as the file: its index may outgrow the fragment or cluster
    // headers it takes the place of, and what else writes to the disk meanwhile wants some room.
    constexpr uint64_t kSpareBytes = 1 << 20;
    struct stat file = {};
    struct statvfs disk = {};
    if (::stat(path.c_str(), &file) != 0 || ::statvfs(path.c_str(), &disk) != 0)
        return false;
    const uint64_t size = uint64_t(file.st_size);
    return uint64_t(disk.f_bavail) * disk.f_frsize >= size + size / 16 + kSpareBytes;
}

bool rewriteByStreamCopy(
    const std::string &path, const char *muxer, const PacketSpan *span, const std::vector<int64_t> &streamEnds)
{
    const std::string temporary = regularCopyPath(path);
    struct stat before = {};
    const bool known = ::stat(path.c_str(), &before) == 0;
    // Only a regular file is rewritten (a link stays a link), and nothing already at the copy's
    // name is written over.
    struct stat existing = {};
    if (temporary.empty() || ::lstat(temporary.c_str(), &existing) == 0) {
        engineLog("recorder: \"%s\" is no regular file, or its copy's name is taken; it stays as it is", path.c_str());
        return false;
    }
    AVFormatContext *input = nullptr;
    AVFormatContext *output = nullptr;
    AVPacket *packet = av_packet_alloc();
    bool ok = packet && avformat_open_input(&input, path.c_str(), nullptr, nullptr) == 0
        && avformat_find_stream_info(input, nullptr) >= 0
        && avformat_alloc_output_context2(&output, nullptr, muxer, temporary.c_str()) >= 0;
    for (unsigned i = 0; ok && i < input->nb_streams; ++i) {
        AVStream *stream = avformat_new_stream(output, nullptr);
        ok = stream && avcodec_parameters_copy(stream->codecpar, input->streams[i]->codecpar) >= 0;
        if (ok) {
            stream->codecpar->codec_tag = 0;
            dropMadeUpBlockAlign(stream->codecpar);
            stream->time_base = input->streams[i]->time_base;
            stream->avg_frame_rate = input->streams[i]->avg_frame_rate;
            if (span && i < span->streamLengths.size() && stream->codecpar->sample_rate > 0)
                setFlacSampleCount(stream->codecpar,
                    av_rescale_q(span->streamLengths[i], input->streams[i]->time_base,
                        AVRational { 1, stream->codecpar->sample_rate }));
        }
    }
    if (ok) {
        av_dict_copy(&output->metadata, input->metadata, 0);
        ok = avio_open(&output->pb, temporary.c_str(), AVIO_FLAG_WRITE) >= 0
            && avformat_write_header(output, nullptr) >= 0;
    }
    // Each stream's packet waits for the next one of its stream, so that its last is known.
    std::vector<AVPacket *> held(ok ? input->nb_streams : 0, nullptr);
    auto writeHeld = [&](unsigned index) {
        AVPacket *waiting = held[index];
        if (!waiting)
            return true;
        av_packet_rescale_ts(waiting, input->streams[index]->time_base, output->streams[index]->time_base);
        waiting->pos = -1;
        const bool written = av_interleaved_write_frame(output, waiting) >= 0;
        av_packet_free(&held[index]);
        return written;
    };
    while (ok && av_read_frame(input, packet) >= 0) {
        const unsigned index = unsigned(packet->stream_index);
        if (index < held.size())
            dropPartialSampleFrame(input->streams[index]->codecpar, packet);
        if (packet->size > 0 && !cutShortByTheEnd(packet))
            ok = index < held.size() && writeHeld(index) && (held[index] = av_packet_clone(packet)) != nullptr;
        av_packet_unref(packet);
        if (ok)
            noteCopyWritten(path, output->pb);
    }
    for (unsigned index = 0; ok && index < held.size(); ++index) {
        if (held[index])
            endAt(held[index], input->streams[index], streamEnds);
        ok = writeHeld(index);
    }
    for (AVPacket *waiting : held)
        av_packet_free(&waiting);
    if (ok)
        ok = av_write_trailer(output) >= 0;
    if (ok)
        noteCopyWritten(path, output->pb);
    if (output && output->pb)
        ok = avio_closep(&output->pb) >= 0 && ok;
    avformat_free_context(output);
    avformat_close_input(&input);
    av_packet_free(&packet);
    // Someone who changed the file meanwhile (a tag editor) keeps their change: the copy would
    // undo it.
    struct stat after = {};
    const bool unchanged = known && ::stat(path.c_str(), &after) == 0 && after.st_ino == before.st_ino
        && after.st_size == before.st_size && after.st_mtim.tv_sec == before.st_mtim.tv_sec
        && after.st_mtim.tv_nsec == before.st_mtim.tv_nsec;
    if (ok && !unchanged)
        engineLog("recorder: \"%s\" changed while it was rewritten; it stays as it is", path.c_str());
    if (ok && unchanged) {
        holdForKillAt("regular-copy-written");
        if (std::rename(temporary.c_str(), path.c_str()) == 0) {
            holdForKillAt("final-file-in-place");
            return true;
        }
    }
    std::remove(temporary.c_str());
    return false;
}

bool makeRegularMp4(const std::string &path, const char *muxer, const std::vector<int64_t> &streamEnds)
{
    const bool made = rewriteByStreamCopy(path, muxer, nullptr, streamEnds);
    forgetRegularCopy(path);
    if (made)
        return true;
    engineLog("recorder: \"%s\" stays a fragmented MP4 (it plays, but some players seek slowly)", path.c_str());
    // Its movie header gives no length: readers that take the length from there find it meanwhile.
    writeLengthInPlace(path);
    return false;
}

namespace {

// The jobs of one file run in order on a thread of that file's, which ends when they have run
// dry; the files themselves are finished side by side, so that a short part's file is not held
// back behind a long one being made regular on a slow disk. A job may queue another of its file
// (a recording closed here queues the rewrite of its file), which then runs before the file
// counts as final. The queue is never destroyed: a thread still finishing a file at the end of
// the process must find it (see waitForFinishing).
class FinishingQueue {
public:
    void push(const std::string &file, std::function<void()> job)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::deque<std::function<void()>> &jobs = m_files[file];
        jobs.push_back(std::move(job));
        if (jobs.size() == 1 && !m_running.count(file)) {
            m_running.insert(file);
            std::thread([this, file] { run(file); }).detach();
        }
    }

    bool waitIdle(std::chrono::steady_clock::time_point deadline)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_done.wait_until(lock, deadline, [this] { return m_running.empty(); });
    }

    bool waitFile(const std::string &file, std::chrono::steady_clock::time_point deadline)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_done.wait_until(lock, deadline, [this, &file] { return !m_running.count(file); });
    }

private:
    void run(const std::string &file)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            std::deque<std::function<void()>> &jobs = m_files[file];
            if (jobs.empty()) {
                m_files.erase(file);
                m_running.erase(file);
                m_done.notify_all();
                return;
            }
            const std::function<void()> job = std::move(jobs.front());
            jobs.pop_front();
            lock.unlock();
            job();
            lock.lock();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_done;
    std::map<std::string, std::deque<std::function<void()>>> m_files;
    std::set<std::string> m_running; // the files whose thread runs
};

FinishingQueue &finishingQueue()
{
    static FinishingQueue *queue = new FinishingQueue;
    return *queue;
}

// What far off means to a wait: a deadline no wait reaches.
std::chrono::steady_clock::time_point deadlineIn(int timeoutMs)
{
    if (timeoutMs < 0)
        return std::chrono::steady_clock::time_point::max();
    return std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
}

} // namespace

void makeRegularMp4Later(const std::string &path, const char *muxer, const std::vector<int64_t> &streamEnds,
    std::shared_ptr<std::atomic<bool>> whole)
{
    finishingQueue().push(path, [path, muxer, streamEnds, whole] {
        if (!makeRegularMp4(path, muxer, streamEnds) && whole)
            *whole = false;
    });
}

void finishLater(const std::string &file, std::function<void()> job)
{
    finishingQueue().push(file, std::move(job));
}

bool waitForFinishing(int timeoutMs)
{
    return finishingQueue().waitIdle(deadlineIn(timeoutMs));
}

bool waitForFile(const std::string &file, int timeoutMs)
{
    return finishingQueue().waitFile(file, deadlineIn(timeoutMs));
}

} // namespace nxc
