// The sound of a recording: system sound and the microphone, each pushed into the recorder, or
// with both the microphone into a track of its own that the recording mixes in.
#pragma once

#include <cstdint>

struct nxc_params;
struct nxc_recorder;
class AudioCapture;
class RecordSetting;

class RecordAudioSources {
public:
    // The captures stay owned by the recording object.
    RecordAudioSources(AudioCapture &systemSound, AudioCapture &microphone);

    void prepare(nxc_recorder *recorder, float volume);
    // Starts the captures the settings ask for and tells the recording how to mix them.
    void start(nxc_params *params, const RecordSetting &record);
    void setActive(bool active);
    void resumed(int64_t pausedTime);
    void stop();

private:
    AudioCapture &m_systemSound;
    AudioCapture &m_microphone;
};
