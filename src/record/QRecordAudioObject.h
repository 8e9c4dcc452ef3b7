// Capture of system sound (type 1, the monitor of the default output) or the microphone (type 2,
// the chosen or default input) on a thread of its own, fed to the media engine with time stamps.
//
// With a recorder handle the blocks go into the recorder's audio input through a small frame
// buffer; without one (system sound and microphone recorded together) they go into an 'AFRM'
// track of the object's own, which the recording attaches as its second source. Blocks reach the
// engine only while the object is active; they are metered for the level meters in any case.
//
// At a split the running capture is handed over to the next part (handOver): the blocks are cut at
// the seam, the sound before it reaches the part that ends and the sound from it the next one, so
// every sample goes into exactly one part and the device is never closed in between. The seam may
// be set first (cut), at the moment of the cut: the sound from it on then waits for the handover.
// Cuts are kept in order, however many come before the capture's next block.
#pragma once

#include "engine/Guarded.h"
#include "record/AudioCapture.h"
#include "record/base/QUtilThread.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

struct nxc_recorder;
struct nxc_frame;
struct nxc_track;
class QAudioFrameBuffer;
class PulseAudioCapture;

class QRecordAudioObject : public QObject, public QUtilThread {
    Q_OBJECT
public:
    enum Type { SystemSound = 1, Microphone = 2 };

    explicit QRecordAudioObject(int type, QObject *parent = nullptr);
    ~QRecordAudioObject() override;

    int type() const { return m_type; }
    // The recorder to push into; null makes the object feed its own track.
    void setRecorder(nxc_recorder *recorder);
    void setMeteringEnabled(bool enabled);
    // An object that only feeds level meters, never a recording: it takes sound in larger pieces
    // and sleeps in between, and says nothing once a silence has brought the meters down to 0.
    // Set before start().
    void setLevelMeterOnly(bool meterOnly);
    // Restarts the time base: stamps count from this call.
    void setActive(bool active);
    // Taken off the stamps of the own track (the engine's paused time on resume).
    void setPausedTime(int64_t pausedTime);
    // The own track of the last capture run (null before the first).
    nxc_track *track() const { return m_track; }
    // The microphone's PulseAudio source; empty for the default source.
    void setSourceName(const QString &name);
    QString sourceName() const;

    // Starts the capture thread and returns once the device records or its set-up has failed.
    // Does nothing unless stopped.
    void start();
    // Ends the capture thread and returns once its buffered blocks have reached the engine. Safe
    // in every state: before any start, twice, or after the device ended the thread by itself.
    void stop();
    // Asks the capture thread to end and returns at once; the next start, stop or the destructor
    // waits for it.
    void askToStop();
    bool isStopped() const { return m_stopped; }
    // Returns once the device has given its first samples since the start, or at once when the
    // capture does not run; false after timeoutMs. A source that no one read with a short latency
    // can give nothing for up to the length its players buffer.
    bool waitForFirstSamples(int timeoutMs) const;
    // Sample frames the sound server dropped since the start because the capture took them too
    // late (a machine too busy to run it): the recording holds silence in their place.
    int64_t lostSampleFrames() const { return m_lostFrames; }

    // Where a split puts its cut: samples captured from seam on (monotonic microseconds) belong to
    // the next part, whose stamps count from nextStart, less nextPaused on the own track.
    using Seam = AudioCapture::Seam;
    // A split's first step, at the moment of the cut: samples captured from seam on no longer go to
    // the part that ends; they wait for handOver, which gives them to the next part. Cuts and
    // handovers may come faster than the capture's blocks: each is passed in turn. A second cut
    // before the first one's handover changes nothing (the part ended at the first). Returns once
    // the capture gives the part that ends nothing past the seam any more; what it gave it before
    // is that part's sound, so a split pauses that part only after this.
    void cut(int64_t seam);
    // For a split of a capture that feeds its own track: a new track of the running device's format
    // for the next part to mix in; the capture moves to it at the handover. Null when the capture
    // does not run or pushes into a recorder.
    nxc_track *prepareNextTrack();
    // The next part did not open: the track made for it is let go, what waited since the newest
    // cut is dropped, and the capture goes on as it was; the cuts before it stand.
    void dropNextTrack();
    // Moves the capture on to the next part at the seam: the recorder next (or the track made by
    // prepareNextTrack). passed runs once every sample before the seam has reached the part that
    // ends (on the capture thread, or at once when no capture runs); until then that part must
    // take audio.
    void handOver(nxc_recorder *next, const Seam &seam, std::function<void()> passed);

    // The level of a block: the mean of the absolute values of its samples as 16-bit numbers.
    static int blockLevel(nxc_frame *frame);

public slots:
    // Stops; a microphone object starts again when reboot is set (the device changed).
    void resetRecorder(bool bReboot);
    void setVolume(float volume);

signals:
    // 0 every round of the capture loop, the level of each metered block, -10000 at the end.
    void emitVolume(int nValue);
    // The capture failed while the object had a recorder handle.
    void emitAudioRecordFail();
    void sigAudioRecordObjectStart();
    void sigAudioRecordObjectFinished();

protected:
    void run() override { OnExecute(); }

private:
    void OnExecute();
    bool capture();
    bool meterOnly(PulseAudioCapture &device);
    void emitMeterLevel(int level);
    bool failStep(const char *step, int code);
    void replaceTrack(const PulseAudioCapture &device);
    void setBlockFormat(nxc_frame *frame, const PulseAudioCapture &device) const;
    void drainOne(nxc_frame *frame, int bytesPerFrame);
    void drainAll(const PulseAudioCapture &device);
    // One captured block on its way to the engine: cut at each seam it crosses, the sound before a
    // seam going to the part that ends there, and the sound past a seam whose next part is not
    // known yet held until it is.
    void deliver(const uint8_t *data, int sampleFrames, int64_t capturedAt, const PulseAudioCapture &device);
    // The blocks waiting in the frame buffer when the capture first meets a cut may lie past its
    // seam (see deliver): they are delivered again, ahead of the block in hand. False when none
    // does.
    bool redeliverPast(int64_t seam, const PulseAudioCapture &device);
    void feed(const uint8_t *data, int sampleFrames, int64_t capturedAt, const PulseAudioCapture &device);
    // A split's cut, from its moment until the capture has moved past it.
    struct Cut {
        uint64_t id = 0;
        Seam seam;
        bool known = false; // handOver came: the capture moves to next at the seam
        nxc_recorder *next = nullptr;
        nxc_track *nextTrack = nullptr; // owned until the capture moves to it
        std::function<void()> passed;
    };
    // What the capture thread reads of the oldest cut.
    struct FrontCut {
        bool exists = false;
        uint64_t id = 0;
        int64_t seam = 0;
        bool known = false;
    };
    FrontCut frontCut();
    // Takes the oldest cut when its next part is known (when no capture runs, or on the capture
    // thread past its seam).
    bool takeKnownCut(Cut *cut);
    // The capture moves to the cut's next part: what waits goes to the part that ends first, and
    // what was held since the seam is delivered again, so that sound crossing a later seam goes
    // to the part after it.
    void switchParts(Cut &cut, const PulseAudioCapture *device);
    // What the capture takes after a cut's seam, until the next part is known.
    void hold(const uint8_t *data, int sampleFrames, int64_t capturedAt, const PulseAudioCapture &device);
    void dropHeld();
    // On the capture thread, as it starts: a cut that no handover followed is over.
    void forgetCut();
    void makeTrackLike(nxc_track **track) const;

    const int m_type;
    std::atomic<nxc_recorder *> m_recorder { nullptr };
    std::atomic<bool> m_stopped { true };
    std::atomic<bool> m_running { false };
    std::atomic<bool> m_metering { false };
    std::atomic<bool> m_active { false };
    std::atomic<bool> m_levelMeterOnly { false };
    std::atomic<bool> m_heard { false }; // the device gave samples since the start
    std::atomic<int64_t> m_lostFrames { 0 };
    int m_quietLevels = 0; // zero levels in a row, on the capture thread
    nxc_frame *m_frame;
    nxc_track *m_track = nullptr;
    std::atomic<int64_t> m_startTime { 0 };
    std::unique_ptr<QAudioFrameBuffer> m_frameBuffer;
    float m_volume = 100.0f;
    Guarded<int64_t> m_pausedTime;
    Guarded<QString> m_sourceName;
    // The running device's format, for the next part's track.
    std::atomic<int> m_rate { 0 };
    std::atomic<int> m_channels { 0 };
    std::atomic<uint64_t> m_channelMask { 0 };
    // The cuts in the order they came: cuts come faster than the capture's blocks when the GUI
    // thread handles two presses back to back, and each ends a part of its own.
    struct Handover {
        bool capturing = false; // the capture thread takes blocks and will see a handover
        std::deque<Cut> cuts;
        nxc_track *preparedTrack = nullptr; // for the newest cut's next part, until its handover
        uint64_t lastId = 0;
    };
    Guarded<Handover> m_handover;
    // A cut is waiting to be passed: read by each block without the lock.
    std::atomic<bool> m_seamDue { false };
    // Held by the capture thread while it delivers a block, and by cut: a block is routed and
    // pushed wholly before a cut or wholly after it.
    std::mutex m_delivering;
    // The capture thread's: a block has reached the seam of the oldest cut (m_pastCut), and the
    // blocks from it on wait in m_held (times are when they were captured) for its next part.
    bool m_pastSeam = false;
    uint64_t m_pastCut = 0;
    std::unique_ptr<QAudioFrameBuffer> m_held;
};
