// The player's video thread: decodes ahead by one picture, shows each when the master clock
// reaches its time, drops pictures that come too late, and answers seeks, steps and refreshes.
#include "engine/Player.h"

#include <algorithm>
#include <chrono>

namespace nxc {

namespace {

// A picture later than this behind the clock is dropped, unless nothing was shown for a while:
// a slow machine then still sees pictures, only fewer.
constexpr int64_t kLongestFreeze = 200000;
// Sleeps while waiting for a picture's time are cut into pieces this long (microseconds), so a
// request is never answered late.
constexpr int64_t kWaitSlice = 20000;
// Pictures decoded but not yet handed out: frame threads plus B-picture reordering, with room.
constexpr int64_t kDecoderLead = 24;
// How far before a time past the end the last picture is looked for.
constexpr int64_t kTailSearch = 5000000;

struct FrameFree {
    void operator()(AVFrame *frame) const { av_frame_free(&frame); }
};
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;

} // namespace

AVFrame *Playback::seekVideo(int64_t target, bool exact, AVFrame **following)
{
    *following = nullptr;
    m_video.seek(target);
    // Far before the time, pictures nothing refers to are skipped; near it every picture decodes.
    // "Near" leaves room for what the decoder's threads and reordering still hold.
    const int64_t near = target - kDecoderLead * m_frameDuration;
    const int64_t keyFrame = m_video.keyFrameBefore(target);
    m_video.setSkipUnreferenced(exact && keyFrame >= 0 && keyFrame < near - kDecoderLead * m_frameDuration);
    FramePtr best;
    for (;;) {
        FramePtr frame(av_frame_alloc());
        if (!frame || m_video.next(frame.get()) < 0)
            break;
        const int64_t time = m_video.frameTime(frame.get());
        if (time >= near)
            m_video.setSkipUnreferenced(false);
        if (!exact)
            return frame.release();
        if (best && time > target) {
            *following = frame.release();
            break;
        }
        best = std::move(frame);
        if (time + m_frameDuration > target)
            break;
    }
    m_video.setSkipUnreferenced(false);
    if (!best && target > 0) {
        // Nothing at or after the key frame: the time lies past the last picture, which is shown.
        m_video.seek(std::max<int64_t>(0, target - kTailSearch));
        for (FramePtr frame(av_frame_alloc()); frame && m_video.next(frame.get()) == 0; frame.reset(av_frame_alloc()))
            best = std::move(frame);
    }
    return best.release();
}

void Playback::videoLoop()
{
    FramePtr pending;
    uint64_t seenSeek = 0;
    uint64_t seenStep = 0;
    uint64_t seenRefresh = 0;
    int64_t lastShownAt = monotonicMicroseconds();
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_quit) {
        if (seenSeek != m_seekSerial) {
            seenSeek = m_seekSerial;
            const int64_t target = m_seekTarget;
            const bool exact = m_seekExact;
            lock.unlock();
            AVFrame *following = nullptr;
            FramePtr frame(seekVideo(target, exact, &following));
            pending.reset(following);
            if (frame)
                show(frame.release());
            lastShownAt = monotonicMicroseconds();
            lock.lock();
            m_seekShown = std::max(m_seekShown, seenSeek);
            m_videoEnd = false;
            m_answer.notify_all();
            continue;
        }
        if (seenStep != m_stepSerial) {
            seenStep = m_stepSerial;
            lock.unlock();
            if (!pending) {
                pending.reset(av_frame_alloc());
                if (m_video.next(pending.get()) < 0)
                    pending.reset();
            }
            if (pending)
                show(pending.release());
            lock.lock();
            m_stepDone = seenStep;
            m_answer.notify_all();
            continue;
        }
        if (seenRefresh != m_refreshSerial) {
            seenRefresh = m_refreshSerial;
            lock.unlock();
            representCurrent();
            lock.lock();
            continue;
        }
        if (!m_playing || m_videoEnd) {
            m_wake.wait(lock);
            continue;
        }
        lock.unlock();
        if (!pending) {
            pending.reset(av_frame_alloc());
            const int result = m_video.next(pending.get());
            if (result < 0) {
                pending.reset();
                lock.lock();
                m_videoEnd = true;
                m_videoEndTime = frameTime() + m_frameDuration;
                continue;
            }
        }
        const int64_t time = m_video.frameTime(pending.get());
        lock.lock();
        auto interrupted = [&] {
            return m_quit || !m_playing || seenSeek != m_seekSerial || seenStep != m_stepSerial
                || seenRefresh != m_refreshSerial;
        };
        for (int64_t wait; !interrupted() && (wait = time - m_clock.now()) > 0;)
            m_wake.wait_for(lock, std::chrono::microseconds(std::min(wait, kWaitSlice)));
        if (interrupted())
            continue;
        lock.unlock();
        const int64_t now = monotonicMicroseconds();
        if (m_clock.now() - time > m_frameDuration && now - lastShownAt < kLongestFreeze) {
            pending.reset();
            ++m_dropped;
        } else {
            show(pending.release());
            lastShownAt = now;
            ++m_shown;
        }
        lock.lock();
    }
}

void Playback::show(AVFrame *frame)
{
    std::lock_guard<std::mutex> lock(m_frameMutex);
    av_frame_free(&m_current);
    av_frame_free(&m_effected);
    m_current = frame;
    m_currentTime = m_video.frameTime(frame);
    m_effected = m_effects.apply(frame, m_currentTime);
    for (VideoTarget &target : m_targets)
        presentTo(target, m_effected ? m_effected : frame, true);
}

void Playback::setEffects(const PictureEffectSettings &settings)
{
    m_effects.configure(settings);
    std::lock_guard<std::mutex> lock(m_frameMutex);
    if (!m_current)
        return;
    av_frame_free(&m_effected);
    m_effected = m_effects.apply(m_current, m_currentTime);
    for (VideoTarget &target : m_targets)
        presentTo(target, m_effected ? m_effected : m_current, true);
}

void Playback::representCurrent()
{
    std::lock_guard<std::mutex> lock(m_frameMutex);
    if (!m_current)
        return;
    for (VideoTarget &target : m_targets)
        presentTo(target, m_effected ? m_effected : m_current, false);
}

void Playback::presentTo(VideoTarget &target, const AVFrame *frame, bool rescale)
{
    const nxc_video_presenter &presenter = m_output.presenter;
    int width = 0;
    int height = 0;
    if (target.window && presenter.present && presenter.window_size
        && presenter.window_size(presenter.user, target.window, &width, &height) && width > 1 && height > 1) {
        if (rescale || width != target.width || height != target.height || target.pixels.empty()) {
            target.width = width;
            target.height = height;
            if (!target.scaler.scale(frame, width, height, &target.pixels))
                target.pixels.clear();
        }
        if (!target.pixels.empty())
            presenter.present(presenter.user, target.window, target.pixels.data(), width, height, width * 4);
    }
    if (!target.callback || !rescale)
        return;
    nxc_frame picture;
    picture.width = frame->width;
    picture.height = frame->height;
    picture.time = m_video.frameTime(frame);
    if (frame->format == AV_PIX_FMT_YUV420P) {
        picture.pixelFormat = NXC_PIXEL_I420;
        for (int plane = 0; plane < 3; ++plane) {
            picture.planes[plane] = frame->data[plane];
            picture.strides[plane] = frame->linesize[plane];
        }
    } else {
        if (!target.callbackScaler.scale(frame, frame->width, frame->height, &target.callbackPixels))
            return;
        picture.pixelFormat = NXC_PIXEL_BGRA;
        picture.planes[0] = target.callbackPixels.data();
        picture.strides[0] = frame->width * 4;
    }
    target.callback(target.user, &picture);
}

} // namespace nxc
