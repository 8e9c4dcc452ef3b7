// The sound of a recording: system sound and the microphone, each pushed into the recorder, or
// with both the microphone into a track of its own that the recording mixes in. A split hands the
// running captures on to the next part, so no sound is lost or doubled at the cut.
#pragma once

#include <functional>

#include "record/AudioCapture.h"

#include <cstdint>

struct nxc_params;
struct nxc_recorder;
class RecordSetting;

class RecordAudioSources {
public:
    // The captures stay owned by the recording object.
    RecordAudioSources(AudioCapture &systemSound, AudioCapture &microphone);

    void prepare(nxc_recorder *recorder, float volume);
    // Starts the captures the settings ask for and tells the recording how to mix them; returns
    // once each has had its first samples (or kFirstSamplesWaitMs have passed), so that the
    // recording's time 0 never falls before the sound.
    void start(nxc_params *params, const RecordSetting &record);
    // A source's server renders sound up to two seconds ahead while no one reads it with a short
    // latency (the first recording after the default output changed): its first samples come only
    // once that has played.
    static constexpr int kFirstSamplesWaitMs = 2500;
    void setActive(bool active);
    void resumed(int64_t pausedTime);
    void stop();

    // At the moment of a split's cut: the sound from seam (monotonic microseconds) on waits for
    // the next part.
    void cut(int64_t seam);
    // Before the next part of a split opens: its parameters mix in the microphone's next track
    // when the microphone feeds one.
    void prepareSplit(nxc_params *params);
    // The next part did not open; the captures go on into the current one.
    void cancelSplit();
    // At the split's switch: the captures go on into next from the seam on; each of the two calls
    // passed (on its own thread, or at once when it does not run) once its sound before the seam
    // has reached the part that ends.
    void handOver(nxc_recorder *next, const AudioCapture::Seam &seam, const std::function<void()> &passed);

private:
    AudioCapture &m_systemSound;
    AudioCapture &m_microphone;
};
