// The recorder's video: pushes (lent pictures, copies into pooled buffers, repeats) into the picture
// ring, and the thread that converts, keeps the frame rate constant and encodes.
#include "engine/Recorder.h"

#include <cstring>

namespace nxc {

int64_t Recorder::slotAt(int64_t time) const
{
    return av_rescale_q_rnd(time, AVRational { 1, 1000000 }, av_inv_q(m_frameRate), AV_ROUND_DOWN);
}

bool Recorder::slotNow(int64_t *slot, int64_t *time) const
{
    const auto clock = m_time.lock();
    const int64_t now = clockNow();
    *time = clock->recordedAt(now);
    *slot = slotAt(*time);
    // Paused, the time stands in the output frame the pause fell in. That frame still takes the
    // picture that was being made as the pause came (the caller grabs at the frame's start and
    // pushes when done), as long as the frame would not have ended yet; later pictures are
    // refused. A recording cut at a press keeps its last frame's picture so. One paused from an
    // earlier moment takes none.
    return !clock->paused || (clock->pictureAtPause && slotAt(*time + now - clock->pauseStart) == *slot);
}

bool Recorder::wantsVideo() const
{
    std::shared_lock<std::shared_mutex> gate(m_pushGate);
    int64_t slot = 0;
    int64_t time = 0;
    if (m_state != NXC_STATE_RUNNING || !m_withVideo)
        return false;
    const bool inTime = slotNow(&slot, &time);
    const auto push = m_push.lock();
    return (inTime || missesItsFirstPicture(*push)) && slot > push->lastSlot && m_videoQueue.hasRoom();
}

// A recording paused at a press before its first picture (a cut that came right after the one that
// began it) still takes that picture: a video track with none could not be played. One paused from
// an earlier moment (a cut while paused) takes none: the user paused to leave that screen out.
bool Recorder::missesItsFirstPicture(const PushState &push) const
{
    return !push.hasPicture && m_time.lock()->pictureAtPause;
}

bool Recorder::pushVideo(const nxc_frame &frame)
{
    const bool lent = frame.release != nullptr;
    bool answer = false;
    std::shared_lock<std::shared_mutex> gate(m_pushGate);
    const auto push = m_push.lock();
    PictureItem *item = nullptr;
    if (frame.pixelFormat != NXC_PIXEL_BGRA || frame.width <= 0 || frame.height <= 0 || !frame.planes[0]
        || frame.strides[0] < frame.width * 4
        || !(item = claimSlot(*push, lent ? LentPicture : CopiedPicture, &answer))) {
        if (lent)
            frame.release(frame.owner);
        return answer;
    }
    item->width = frame.width;
    item->height = frame.height;
    if (lent) {
        // The owner's buffer goes down the pipeline as it is: no copy on the caller's thread.
        item->data = const_cast<uint8_t *>(frame.planes[0]);
        item->stride = frame.strides[0];
        item->release = frame.release;
        item->owner = frame.owner;
    } else {
        std::vector<uint8_t> &pixels = m_videoQueue.freeBuffer();
        const size_t rowBytes = size_t(frame.width) * 4;
        pixels.resize(rowBytes * frame.height);
        for (int y = 0; y < frame.height; ++y)
            std::memcpy(pixels.data() + y * rowBytes, frame.planes[0] + size_t(y) * frame.strides[0], rowBytes);
        item->data = pixels.data();
        item->stride = int(rowBytes);
    }
    push->hasPicture = true;
    ++m_counters.accepted;
    m_videoQueue.put();
    return true;
}

bool Recorder::repeatVideo()
{
    bool answer = false;
    std::shared_lock<std::shared_mutex> gate(m_pushGate);
    const auto push = m_push.lock();
    if (!claimSlot(*push, Repeat, &answer))
        return answer;
    ++m_counters.reused;
    m_videoQueue.put();
    return true;
}

// With the pipeline's gate and the push lock held: when the current output frame still wants a
// picture and the queue has room, the queue's free place stamped with it. Pictures that come too
// soon or while paused are answered true (nothing is wrong), those that find no room are dropped
// and counted; a repeat with no picture before it is answered false.
PictureItem *Recorder::claimSlot(PushState &push, SlotUse use, bool *answer)
{
    *answer = false;
    if (m_state != NXC_STATE_RUNNING || !m_withVideo || (use == Repeat && !push.hasPicture))
        return nullptr;
    *answer = true;
    if (use != Repeat)
        ++m_counters.pushed;
    int64_t slot = 0;
    int64_t time = 0;
    const bool inTime = slotNow(&slot, &time);
    if ((!inTime && !missesItsFirstPicture(push)) || slot <= push.lastSlot)
        return nullptr; // paused, or this output frame already has its picture
    PictureItem *item = m_videoQueue.freePlace();
    if (!item) {
        ++m_counters.dropped;
        return nullptr;
    }
    item->index = slot;
    item->time = time;
    push.lastSlot = slot;
    return item;
}

void Recorder::videoLoop()
{
    lowerEncodingPriority();
    if (!waitUntilReady())
        return;
    AVFrame *last = nullptr;
    int64_t lastSerial = 0;
    int64_t next = 0;
    while (PictureItem *item = m_videoQueue.take()) {
        AVFrame *picture = nullptr;
        int64_t serial = 0;
        // A picture that comes while the file lags is dropped for a repeat of the last: the file
        // gets new pictures as often as its folder takes them. One that falls on a key frame is
        // kept: the key frame costs as much whatever it shows.
        const bool giveWay = item->data && last && !m_videoEncoder.keyFrameDue(item->index) && m_muxer.picturesWait();
        if (giveWay)
            ++m_counters.dropped;
        if ((!item->data || giveWay) && last) {
            picture = av_frame_clone(last); // the screen did not change, or the file lags
            serial = lastSerial;
        } else if (item->data && !m_muxer.failed()) {
            picture = convertPicture(*item);
            serial = ++m_pictureSerial;
        }
        const int64_t index = item->index;
        const int64_t time = item->time;
        m_videoQueue.done();
        if (picture && index >= next) {
            // Slots nobody filled repeat the previous picture: the frame rate stays constant.
            while (next < index) {
                encodeVideo(last ? last : picture, last ? lastSerial : serial, next++);
                ++m_counters.repeated;
            }
            encodeVideo(picture, serial, next++);
            av_frame_free(&last);
            last = picture;
            lastSerial = serial;
        } else {
            av_frame_free(&picture);
        }
        fireEvent(NXC_EVENT_FRAME, time);
    }
    finishVideo(last, lastSerial, next);
}

AVFrame *Recorder::convertPicture(PictureItem &item)
{
    std::string failure;
    AVFrame *picture = m_pictures.convert(item.data, item.width, item.height, item.stride, &failure);
    if (!failure.empty())
        m_muxer.fail("%s", failure.c_str());
    return picture;
}

// A picture the encoder has had twice is shown again by a copy of the last frame, which costs no
// encoding, until a key frame is due; the key frame is asked for on the frame where it falls.
bool Recorder::encodeVideo(const AVFrame *picture, int64_t serial, int64_t index)
{
    const bool same = serial == m_encodedSerial;
    const bool keyDue = m_videoEncoder.keyFrameDue(index);
    if (same && m_encodedTwice && !keyDue && m_videoEncoder.copyLast(index)) {
        ++m_counters.encoded;
        ++m_counters.copied;
        return true;
    }
    AVFrame *frame = av_frame_clone(picture);
    if (!frame)
        return false;
    frame->pts = index;
    frame->pict_type = keyDue ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
    const bool ok = m_videoEncoder.encode(frame);
    av_frame_free(&frame);
    m_encodedTwice = same;
    m_encodedSerial = serial;
    if (ok)
        ++m_counters.encoded;
    return ok;
}

// The file's video lasts as long as the recording: the last picture (black if none came) repeats
// up to the end.
void Recorder::finishVideo(AVFrame *last, int64_t serial, int64_t next)
{
    if (!m_muxer.failed()) {
        const int64_t total = av_rescale_q(m_finalTime, AVRational { 1, 1000000 }, av_inv_q(m_frameRate));
        if (!last && next < total) {
            last = m_pictures.blackFrame();
            serial = ++m_pictureSerial;
        }
        while (last && next < total) {
            encodeVideo(last, serial, next++);
            ++m_counters.repeated;
        }
        m_videoEncoder.finish();
    }
    av_frame_free(&last);
}

} // namespace nxc
