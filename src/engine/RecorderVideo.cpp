// The recorder's video: pushes into pooled buffers, and the thread that converts, keeps the frame
// rate constant and encodes.
#include "engine/Recorder.h"

#include <cstring>

namespace nxc {

bool Recorder::slotNow(int64_t *slot, int64_t *time) const
{
    std::lock_guard<std::mutex> lock(m_timeMutex);
    if (m_paused)
        return false;
    *time = recordedAt(clockNow());
    *slot = av_rescale_q_rnd(*time, AVRational { 1, 1000000 }, av_inv_q(m_videoEncoder.frameRate()), AV_ROUND_DOWN);
    return true;
}

bool Recorder::wantsVideo() const
{
    std::shared_lock<std::shared_mutex> gate(m_pushGate);
    int64_t slot = 0;
    int64_t time = 0;
    if (m_state != NXC_STATE_RUNNING || !m_videoEncoder.isOpen() || !slotNow(&slot, &time))
        return false;
    std::lock_guard<std::mutex> lock(m_videoMutex);
    return slot > m_lastSlot && m_videoQueue.size() < kVideoQueueLimit && !m_freeBuffers.empty();
}

bool Recorder::pushVideo(const nxc_frame &frame)
{
    const bool lent = frame.release != nullptr;
    VideoItem item;
    bool answer = false;
    std::shared_lock<std::shared_mutex> gate(m_pushGate);
    if (frame.pixelFormat != NXC_PIXEL_BGRA || frame.width <= 0 || frame.height <= 0 || !frame.planes[0]
        || frame.strides[0] < frame.width * 4 || !claimSlot(&item, lent ? LentPicture : CopiedPicture, &answer)) {
        if (lent)
            frame.release(frame.owner);
        return answer;
    }
    item.width = frame.width;
    item.height = frame.height;
    if (lent) {
        // The owner's buffer goes down the pipeline as it is: no copy on the caller's thread.
        item.data = const_cast<uint8_t *>(frame.planes[0]);
        item.stride = frame.strides[0];
        item.release = frame.release;
        item.owner = frame.owner;
    } else {
        const size_t rowBytes = size_t(frame.width) * 4;
        item.pooled->resize(rowBytes * frame.height);
        for (int y = 0; y < frame.height; ++y)
            std::memcpy(item.pooled->data() + y * rowBytes, frame.planes[0] + size_t(y) * frame.strides[0], rowBytes);
        item.data = item.pooled->data();
        item.stride = int(rowBytes);
    }
    queueVideo(item);
    return true;
}

bool Recorder::repeatVideo()
{
    VideoItem item;
    bool answer = false;
    std::shared_lock<std::shared_mutex> gate(m_pushGate);
    if (!claimSlot(&item, Repeat, &answer))
        return answer;
    ++m_counters.reused;
    queueVideo(item);
    return true;
}

// With the pipeline's gate held by the caller: when the current output frame still wants a
// picture and the queue has room, stamps item with it. Pictures that come too soon or while paused
// are answered true (nothing is wrong), those that find no room are dropped and counted; a repeat
// with no picture before it is answered false.
bool Recorder::claimSlot(VideoItem *item, SlotUse use, bool *answer)
{
    const bool needsBuffer = use == CopiedPicture;
    *answer = false;
    if (m_state != NXC_STATE_RUNNING || !m_videoEncoder.isOpen())
        return false;
    if (use != Repeat)
        ++m_counters.pushed;
    if (!slotNow(&item->index, &item->time)) {
        *answer = true; // paused
        return false;
    }
    std::lock_guard<std::mutex> lock(m_videoMutex);
    if (use == Repeat && !m_hasPicture)
        return false;
    *answer = true;
    if (item->index <= m_lastSlot)
        return false;
    if (m_videoQueue.size() >= kVideoQueueLimit || (needsBuffer && m_freeBuffers.empty())) {
        ++m_counters.dropped;
        return false;
    }
    if (needsBuffer) {
        item->pooled = m_freeBuffers.back();
        m_freeBuffers.pop_back();
    }
    m_lastSlot = item->index;
    return true;
}

void Recorder::queueVideo(const VideoItem &item)
{
    {
        std::lock_guard<std::mutex> lock(m_videoMutex);
        m_videoQueue.push_back(item);
        m_hasPicture = m_hasPicture || item.data;
    }
    if (item.data)
        ++m_counters.accepted;
    m_videoWake.notify_one();
}

// The picture's buffer goes back to the pool or to its owner.
void Recorder::giveBack(VideoItem &item)
{
    if (item.pooled) {
        std::lock_guard<std::mutex> lock(m_videoMutex);
        m_freeBuffers.push_back(item.pooled);
    } else if (item.release) {
        item.release(item.owner);
    }
    item.pooled = nullptr;
    item.release = nullptr;
}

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
        AVFrame *picture = nullptr;
        if (!item.data && last)
            picture = av_frame_clone(last); // the screen did not change
        else if (item.data && !m_muxer.failed())
            picture = convertPicture(item);
        giveBack(item);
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
    finishVideo(last, next);
}

AVFrame *Recorder::convertPicture(VideoItem &item)
{
    std::string failure;
    AVFrame *picture = m_pictures.convert(item.data, item.width, item.height, item.stride, &failure);
    if (!failure.empty())
        m_muxer.fail("%s", failure.c_str());
    return picture;
}

bool Recorder::encodeVideo(const AVFrame *picture, int64_t index)
{
    AVFrame *frame = av_frame_clone(picture);
    if (!frame)
        return false;
    frame->pts = index;
    frame->pict_type = AV_PICTURE_TYPE_NONE;
    const bool ok = m_videoEncoder.encode(frame);
    av_frame_free(&frame);
    if (ok)
        ++m_counters.encoded;
    return ok;
}

// The file's video lasts as long as the recording: the last picture (black if none came) repeats
// up to the end.
void Recorder::finishVideo(AVFrame *last, int64_t next)
{
    if (!m_muxer.failed()) {
        const int64_t total
            = av_rescale_q(m_finalTime, AVRational { 1, 1000000 }, av_inv_q(m_videoEncoder.frameRate()));
        if (!last && next < total)
            last = m_pictures.blackFrame();
        while (last && next < total) {
            encodeVideo(last, next++);
            ++m_counters.repeated;
        }
        m_videoEncoder.finish();
    }
    av_frame_free(&last);
}

} // namespace nxc
