// The thread that takes a screen recording's pictures. Each output frame's picture is taken at
// the frame's own start on the recording's clock (frame n at n / rate seconds of recorded time,
// the first at time 0), not at the next turn of a repeating timer, so a busy GUI thread delays
// no picture. The frame step it drives reads the screen on the capturers' own X connections; the
// GUI thread hands it what it needs (area, windows left out, webcam picture) ahead of time,
// under a small lock that no frame holds while it waits on the server.
#pragma once

#include "engine/Guarded.h"
#include "record/RecordFrameStep.h"

#include <QImage>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

struct nxc_recorder;

class RecordCaptureThread {
public:
    // The thread's name, as the system shows it.
    static constexpr const char *kThreadName = "screen capture";

    explicit RecordCaptureThread(RecordFrameStep &step);
    ~RecordCaptureThread();
    RecordCaptureThread(const RecordCaptureThread &) = delete;
    RecordCaptureThread &operator=(const RecordCaptureThread &) = delete;

    // Pictures at rateNum / rateDen frames a second of the step's recorder's recorded time, from
    // the frame due now on (frame 0 at the start, the next frame after a pause).
    void start(int rateNum, int rateDen);
    // Returns once no frame is being made; the step keeps its state for the next start.
    void stop();
    bool isRunning() const { return m_thread.joinable(); }
    // The next part of a split recording takes the pictures from its frame 0 on. Returns at once:
    // the frame in hand, if any, still goes to the part so far, and partEnded runs after it on the
    // capture thread (at once when no frame is being made), where the part so far may be let go.
    // Switches that come faster than the frames are made in turn, each part with a picture.
    // Null, between a cut's moment and its next part: one picture is made at once and kept for
    // the recorder switched to next (see RecordFrameStep::setRecorder).
    void switchRecorder(nxc_recorder *recorder, std::function<void()> partEnded);
    // Runs work while no frame is being made: the frame source may be set up again meanwhile.
    void betweenFrames(const std::function<void()> &work);
    // Makes the picture a snapshot or the thumbnail waits for from the screen as it is now, on the
    // calling thread, between frames; nothing when none waits. For a recording that ends before
    // its first frame's picture was made.
    void makeWantedPictureNow();

    // The GUI thread's hand-over: each frame reads the latest.
    Guarded<FrameHandOver> &handOver() { return m_handOver; }
    // A snapshot or the thumbnail waits for a picture (or none does any more).
    void setPictureWanted(bool wanted);
    // The frame step made the picture they wait for (on the capture thread).
    void pictureMade(QImage picture);
    // The picture made for them since the last call (null when none was).
    QImage takePicture() { return m_picture.take(); }
    // Called on the capture thread once a picture waits for takePicture.
    void setPictureReady(std::function<void()> ready) { m_pictureReady = std::move(ready); }
    // Gives the webcam picture and its overlay as they are now, on the capture thread; asked for
    // each frame that shows the webcam.
    void setWebcamPictures(std::function<void(QImage *frame, QImage *overlay)> pictures)
    {
        m_webcamPictures = std::move(pictures);
    }

    // How the frames of the recording so far kept time, for benchmarks and tests.
    struct Stats {
        int64_t frames = 0; // frames made (a picture, a repeat or nothing new for the engine)
        int64_t late = 0; // frames begun a whole frame or more after their time
        int64_t longestLateUs = 0; // the furthest a frame began after its time
        int64_t longestWorkUs = 0; // the longest a frame took, from its questions to the push
        int64_t workUs = 0; // all frames' time added up
    };
    Stats stats() const { return m_stats.get(); }
    void resetStats() { m_stats.set(Stats()); }

    // The first microsecond of recorded time that belongs to frame index at that rate.
    static int64_t frameStart(int64_t index, int rateNum, int rateDen);
    // The frame that the recorded time falls in.
    static int64_t frameAt(int64_t time, int rateNum, int rateDen);

private:
    void run();
    // One frame of the step, with the webcam picture as it is now when the frame shows it.
    void takeFrame(FrameHandOver handOver);
    void noteFrame(int64_t lateUs, int64_t workUs);

    RecordFrameStep &m_step;
    int m_rateNum = 30;
    int m_rateDen = 1;
    std::thread m_thread;
    // The stop request and the recorder switches on their way, which wake a wait between frames.
    // Switches are made in the order they came, however many came during one frame.
    struct Switch {
        nxc_recorder *next = nullptr;
        std::function<void()> partEnded;
    };
    struct Control {
        bool stop = false;
        std::deque<Switch> switches;
    };
    // Makes the switches on their way; with m_frameMutex held. On the capture thread, the picture
    // of each cut (the next part's first) is made as its switch is made; elsewhere (no capture
    // runs) no picture is made.
    void applySwitches(bool onCaptureThread);
    Guarded<Control> m_control;
    std::condition_variable m_wake;
    // Held while a frame is made: a recorder switch waits for the frame in hand.
    std::mutex m_frameMutex;
    Guarded<FrameHandOver> m_handOver;
    Guarded<QImage> m_picture;
    Guarded<Stats> m_stats;
    std::function<void()> m_pictureReady;
    std::function<void(QImage *, QImage *)> m_webcamPictures;
};
