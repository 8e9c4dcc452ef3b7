// The audio devices of the machine as the main screen's audio panel sees them: devices with
// recording inputs, the default recording input, the device that stands for system sound, and
// volume and mute of each. Indexes are positions in the current list; volumes are percentages.
#pragma once

#include <QString>

#include <functional>
#include <memory>

class AudioDeviceEnumerator {
public:
    virtual ~AudioDeviceEnumerator() = default;

    virtual int deviceCount() const = 0;
    virtual int inputCount(int device) const = 0;
    virtual QString deviceName(int device) const = 0; // may be empty
    virtual QString inputName(int device, int input) const = 0; // may be empty

    // Negative when there is none; 0 with the out values set when there is.
    virtual int getSystemSoundDevice(int *device, int *input) const = 0;
    virtual int getDefaultRecorder(int *device, int *input) const = 0;
    virtual int setDefaultRecorder(int device, int input) = 0;

    // Volumes are negative when unknown; mute is 1 when muted.
    virtual int getSystemVolume(int device, int input) const = 0;
    virtual int getMicVolume(int device, int input) const = 0;
    virtual int getSystemMute(int device, int input) const = 0;
    virtual int getMicMute(int device, int input) const = 0;
    virtual int setSystemVolume(int device, int input, int volume) = 0;
    virtual int setMicVolume(int device, int input, int volume) = 0;
    virtual int setSystemMute(int device, int input, int mute) = 0;
    virtual int setMicMute(int device, int input, int mute) = 0;

    // Non-zero when devices or inputs changed since the last acknowledgement.
    virtual int isDeviceListChanged() const = 0;
    virtual void acknowledgeDeviceListChange() = 0;

    // Asks to be told, on any thread, after each change of devices, defaults, volume or mute.
    // True when the object does tell (the caller may then stop asking on a timer); an empty
    // callback stops the telling, and no call of the old one is under way once this returns.
    virtual bool setChangeCallback(std::function<void()> callback)
    {
        (void)callback;
        return false;
    }
};

// The machine's device object over the sound server, or null when no server answered within
// timeoutMs (then the caller works without device control).
std::unique_ptr<AudioDeviceEnumerator> createAudioDeviceEnumerator(int timeoutMs = 1000);
