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
    if (frame.pixelFormat != NXC_PIXEL_BGRA || frame.width <= 0 || frame.height <= 0 || !frame.planes[0]
        || frame.strides[0] < frame.width * 4)
        return false;
    std::shared_lock<std::shared_mutex> gate(m_pushGate);
    if (m_state != NXC_STATE_RUNNING || !m_videoEncoder.isOpen())
        return false;
    ++m_counters.pushed;
    int64_t slot = 0;
    int64_t time = 0;
    if (!slotNow(&slot, &time))
        return true; // paused
    std::vector<uint8_t> *pixels;
    {
        std::lock_guard<std::mutex> lock(m_videoMutex);
        if (slot <= m_lastSlot)
            return true; // this output frame already has its picture
        if (m_videoQueue.size() >= kVideoQueueLimit || m_freeBuffers.empty()) {
            ++m_counters.dropped;
            return true;
        }
        pixels = m_freeBuffers.back();
        m_freeBuffers.pop_back();
        m_lastSlot = slot;
    }
    const size_t rowBytes = size_t(frame.width) * 4;
    pixels->resize(rowBytes * frame.height);
    if (size_t(frame.strides[0]) == rowBytes) {
        std::memcpy(pixels->data(), frame.planes[0], rowBytes * frame.height);
    } else {
        for (int y = 0; y < frame.height; ++y)
            std::memcpy(pixels->data() + y * rowBytes, frame.planes[0] + size_t(y) * frame.strides[0], rowBytes);
    }
    {
        std::lock_guard<std::mutex> lock(m_videoMutex);
        m_videoQueue.push_back(VideoItem { slot, time, frame.width, frame.height, pixels });
    }
    ++m_counters.accepted;
    m_videoWake.notify_one();
    return true;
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
        AVFrame *picture = m_muxer.failed() ? nullptr : convertPicture(item);
        {
            std::lock_guard<std::mutex> lock(m_videoMutex);
            m_freeBuffers.push_back(item.pixels);
        }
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
    AVFrame *picture = m_pictures.convert(item.pixels->data(), item.width, item.height, &failure);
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
