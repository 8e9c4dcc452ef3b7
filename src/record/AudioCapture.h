// What a recording captures sound through: system sound or the microphone, fed to the engine
// (or to a track of the capture's own) on a thread of its own. DesktopAudioCapture captures from
// the sound server; tests put in a capture that only records what it was told.
#pragma once

#include <QObject>

#include <cstdint>
#include <functional>

struct nxc_recorder;
struct nxc_track;

class AudioCapture : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The recorder to push into; null makes the capture feed its own track.
    virtual void setRecorder(nxc_recorder *recorder) = 0;
    virtual void setMeteringEnabled(bool enabled) = 0;
    virtual void setVolume(float volume) = 0;
    // Restarts the time base: stamps count from this call.
    virtual void setActive(bool active) = 0;
    // Taken off the stamps of the own track (the engine's paused time on resume).
    virtual void setPausedTime(int64_t pausedTime) = 0;
    // The own track of the last capture run (null before the first).
    virtual nxc_track *track() const = 0;
    // Returns once the device records or its set-up has failed; nothing unless stopped.
    virtual void start() = 0;
    // Returns once the captured sound has reached the engine; safe in every state.
    virtual void stop() = 0;
    // Returns once the running capture has had its first samples from the device, false after
    // timeoutMs; true at once when it does not run.
    virtual bool waitForFirstSamples(int timeoutMs) = 0;

    // A split that hands the running capture on to the next part. Samples captured from seam on
    // (monotonic microseconds) belong to the next part, stamped from nextStart and, on the own
    // track, less nextPaused.
    struct Seam {
        int64_t seam = 0;
        int64_t nextStart = 0;
        int64_t nextPaused = 0;
    };
    // A split's first step, at the moment of the cut, before the next part exists: samples
    // captured from seam on no longer go to the part that ends, and wait for handOver to give
    // them to the next one.
    virtual void cut(int64_t seam) = 0;
    // A capture that feeds its own track makes the next part's track ahead of the handover; null
    // for any other.
    virtual nxc_track *prepareNextTrack() = 0;
    // The next part did not open: the track made for it goes, what waited since the cut is
    // dropped, and the capture goes on as it was.
    virtual void dropNextTrack() = 0;
    // From the seam on the capture feeds next (or its next track). passed runs once, when every
    // sample before the seam has reached the part that ends, or at once when nothing captures.
    virtual void handOver(nxc_recorder *next, const Seam &seam, std::function<void()> passed) = 0;

signals:
    // The capture failed while it had a recorder to feed.
    void emitAudioRecordFail();
    // The level of the sound captured, for the meters.
    void emitVolume(int level);
};
