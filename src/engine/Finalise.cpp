#include "engine/Finalise.h"

#include "engine/Handles.h"
#include "engine/KillPoint.h"

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <utility>

extern "C" {
#include <libavformat/avformat.h>
}

namespace nxc {

std::string regularCopyPath(const std::string &path)
{
    // A hidden name beside the file: folder listings never show the half-written copy.
    const std::string::size_type slash = path.rfind('/');
    return slash == std::string::npos ? "." + path + ".regular"
                                      : path.substr(0, slash + 1) + "." + path.substr(slash + 1) + ".regular";
}

namespace {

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

bool makeRegularMp4(const std::string &path, const char *muxer, const std::vector<int64_t> &streamEnds)
{
    const std::string temporary = regularCopyPath(path);
    struct stat before = {};
    const bool known = ::stat(path.c_str(), &before) == 0;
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
            stream->time_base = input->streams[i]->time_base;
            stream->avg_frame_rate = input->streams[i]->avg_frame_rate;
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
        ok = index < held.size() && writeHeld(index) && (held[index] = av_packet_clone(packet)) != nullptr;
        av_packet_unref(packet);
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
    if (output && output->pb)
        ok = avio_closep(&output->pb) >= 0 && ok;
    avformat_free_context(output);
    avformat_close_input(&input);
    av_packet_free(&packet);
    // Someone who changed the file meanwhile (a tag editor) keeps their change: the copy would
    // undo it.
    struct stat after = {};
    const bool unchanged = known && ::stat(path.c_str(), &after) == 0 && after.st_size == before.st_size
        && after.st_mtim.tv_sec == before.st_mtim.tv_sec && after.st_mtim.tv_nsec == before.st_mtim.tv_nsec;
    if (ok && !unchanged)
        engineLog("recorder: \"%s\" changed while it was made regular; it stays as it is", path.c_str());
    if (ok && unchanged) {
        holdForKillAt("regular-copy-written");
        if (std::rename(temporary.c_str(), path.c_str()) == 0) {
            holdForKillAt("final-file-in-place");
            return true;
        }
    }
    std::remove(temporary.c_str());
    engineLog("recorder: \"%s\" stays a fragmented MP4 (it plays, but some players seek slowly)", path.c_str());
    return false;
}

namespace {

// One thread runs the queued jobs in order; it starts with the first job and is joined when the
// process ends, after the queue has run dry. A job may queue another (a recording closed here
// queues the rewrite of its file), which then runs before the queue counts as idle.
class FinishingQueue {
public:
    ~FinishingQueue()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_closing = true;
        }
        m_wake.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }

    void push(std::function<void()> job)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_jobs.push_back(std::move(job));
        if (!m_thread.joinable())
            m_thread = std::thread([this] { run(); });
        m_wake.notify_all();
    }

    void waitIdle()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_idle.wait(lock, [this] { return m_jobs.empty() && !m_busy; });
    }

private:
    void run()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_closing || !m_jobs.empty(); });
            if (m_jobs.empty())
                return;
            const std::function<void()> job = std::move(m_jobs.front());
            m_jobs.pop_front();
            m_busy = true;
            lock.unlock();
            job();
            lock.lock();
            m_busy = false;
            if (m_jobs.empty())
                m_idle.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<std::function<void()>> m_jobs;
    bool m_busy = false;
    bool m_closing = false;
    std::thread m_thread;
};

FinishingQueue &finishingQueue()
{
    static FinishingQueue queue;
    return queue;
}

} // namespace

void makeRegularMp4Later(const std::string &path, const char *muxer, const std::vector<int64_t> &streamEnds)
{
    finishingQueue().push([path, muxer, streamEnds] { makeRegularMp4(path, muxer, streamEnds); });
}

void finishLater(std::function<void()> job)
{
    finishingQueue().push(std::move(job));
}

void waitForFinishing()
{
    finishingQueue().waitIdle();
}

} // namespace nxc
