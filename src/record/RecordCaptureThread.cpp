#include "record/RecordCaptureThread.h"

#include "engine/nxc_record.h"

#include <algorithm>
#include <chrono>

#include <pthread.h>

namespace {

// The longest single wait between two frames: the recording's clock may be one a test moves by
// hand, so the time left is read again at least this often.
constexpr int64_t kLongestWaitUs = 5000;
constexpr int64_t kMicrosecondsPerSecond = 1000000;

} // namespace

RecordCaptureThread::RecordCaptureThread(RecordFrameStep &step)
    : m_step(step)
{
}

RecordCaptureThread::~RecordCaptureThread()
{
    stop();
}

int64_t RecordCaptureThread::frameStart(int64_t index, int rateNum, int rateDen)
{
    // Rounded up: the engine puts a picture into the frame its time falls in, rounding down.
    const int64_t scaled = index * kMicrosecondsPerSecond * rateDen;
    return (scaled + rateNum - 1) / rateNum;
}

int64_t RecordCaptureThread::frameAt(int64_t time, int rateNum, int rateDen)
{
    return time * rateNum / (kMicrosecondsPerSecond * rateDen);
}

void RecordCaptureThread::start(int rateNum, int rateDen)
{
    stop();
    m_rateNum = rateNum > 0 ? rateNum : 30;
    m_rateDen = rateDen > 0 ? rateDen : 1;
    m_control.lock()->stop = false;
    m_thread = std::thread([this] { run(); });
}

void RecordCaptureThread::stop()
{
    if (m_thread.joinable()) {
        m_control.lock()->stop = true;
        m_wake.notify_all();
        m_thread.join();
    }
    betweenFrames([this] { applySwitches(false); });
}

void RecordCaptureThread::switchRecorder(nxc_recorder *recorder, std::function<void()> partEnded)
{
    m_control.lock()->switches.push_back({ recorder, std::move(partEnded) });
    if (isRunning())
        m_wake.notify_all();
    else
        betweenFrames([this] { applySwitches(false); });
}

void RecordCaptureThread::applySwitches(bool onCaptureThread)
{
    for (;;) {
        Switch next;
        bool pictureFirst = false;
        {
            const auto control = m_control.lock();
            if (control->switches.empty())
                return;
            next = std::move(control->switches.front());
            control->switches.pop_front();
            // Switches that come back to back: the picture of each is made now, or a part that
            // ends at once would hold no picture at all. After a cut's mark it is kept as the next
            // part's first; after a part's start it is that part's own when it has none yet (the
            // part is paused by the next mark, which lets in its first picture alone).
            pictureFirst = onCaptureThread && !control->switches.empty();
        }
        m_step.setRecorder(next.next);
        if (pictureFirst)
            takeFrame(m_handOver.get());
        if (next.partEnded)
            next.partEnded();
    }
}

void RecordCaptureThread::betweenFrames(const std::function<void()> &work)
{
    const std::lock_guard<std::mutex> frame(m_frameMutex);
    work();
}

void RecordCaptureThread::makeWantedPictureNow()
{
    betweenFrames([this] {
        FrameHandOver handOver = m_handOver.get();
        if (handOver.pictureWanted)
            takeFrame(std::move(handOver));
    });
}

void RecordCaptureThread::takeFrame(FrameHandOver handOver)
{
    if (handOver.webcamShown && m_webcamPictures)
        m_webcamPictures(&handOver.webcamFrame, &handOver.webcamOverlay);
    m_step.takeFrame(handOver);
}

void RecordCaptureThread::setPictureWanted(bool wanted)
{
    m_handOver.lock()->pictureWanted = wanted;
}

void RecordCaptureThread::pictureMade(QImage picture)
{
    // Until the GUI side has taken it and asks again, no later frame makes another.
    m_handOver.lock()->pictureWanted = false;
    m_picture.set(std::move(picture));
    if (m_pictureReady)
        m_pictureReady();
}

void RecordCaptureThread::noteFrame(int64_t lateUs, int64_t workUs)
{
    const auto stats = m_stats.lock();
    ++stats->frames;
    if (lateUs >= frameStart(1, m_rateNum, m_rateDen))
        ++stats->late;
    stats->longestLateUs = std::max(stats->longestLateUs, lateUs);
    stats->longestWorkUs = std::max(stats->longestWorkUs, workUs);
    stats->workUs += workUs;
}

void RecordCaptureThread::run()
{
    // Named for profilers and for the tests that read how long it waited for a processor.
    pthread_setname_np(pthread_self(), kThreadName);
    nxc_recorder *current = nullptr;
    int64_t index = -1; // the next frame's; -1 until the recorder's time tells it
    for (;;) {
        int64_t waitUs = 0;
        {
            const std::lock_guard<std::mutex> frame(m_frameMutex);
            if (m_control.lock()->stop)
                return;
            applySwitches(true);
            if (m_step.recorder() != current) {
                current = m_step.recorder();
                index = -1;
            }
            const int64_t now = nxc_recorder_get_time(current);
            if (index < 0)
                index = frameAt(now, m_rateNum, m_rateDen);
            const int64_t due = frameStart(index, m_rateNum, m_rateDen);
            if (now >= due) {
                // A frame made late (the machine was busy) is made for the frame it falls in.
                const int64_t late = now - due;
                index = std::max(index, frameAt(now, m_rateNum, m_rateDen));
                const auto began = std::chrono::steady_clock::now();
                takeFrame(m_handOver.get());
                ++index;
                noteFrame(late,
                    std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - began)
                        .count());
                continue;
            }
            waitUs = std::min(due - now, kLongestWaitUs);
        }
        const bool stopped = m_control.waitFor(m_wake, std::chrono::microseconds(waitUs), [](const Control &control) {
            return control.stop || !control.switches.empty();
        }) && m_control.lock()->stop;
        if (stopped)
            return;
    }
}
