// The audio device list over PulseAudio introspection. A threaded main loop keeps a snapshot of
// cards, sources and the default sink up to date from the server's change events; every read
// answers from that snapshot and every write is sent without waiting for the reply, so a hung
// server never blocks the caller (the GUI thread polls this every 200 ms).
//
// Devices are sound cards; a source that belongs to no card is a device of its own. Inputs are a
// device's sources that are not monitors, named by their descriptions. System sound is the
// default sink, reported as device -1 and input 0 (it is no recording input).
#pragma once

#include "engine/Guarded.h"
#include "platform/AudioDeviceEnumerator.h"

#include <condition_variable>
#include <cstdint>
#include <vector>

struct pa_threaded_mainloop;
struct pa_context;
struct pa_time_event;

class PulseAudioDevices : public AudioDeviceEnumerator {
public:
    struct Input {
        QString source; // the server's source name
        QString description;
        int volume = -1; // percent, the mean of the channels
        int mute = 0;
        int channels = 0;
    };
    struct Device {
        QString name;
        std::vector<Input> inputs;
    };
    struct Snapshot {
        std::vector<Device> devices;
        QString defaultSource;
        QString defaultSink;
        int sinkVolume = -1;
        int sinkMute = 0;
        int sinkChannels = 0;
        // True when the lists differ in what the panel shows: devices, inputs, the defaults.
        bool sameListAs(const Snapshot &other) const;
    };

    PulseAudioDevices();
    ~PulseAudioDevices() override;
    PulseAudioDevices(const PulseAudioDevices &) = delete;
    PulseAudioDevices &operator=(const PulseAudioDevices &) = delete;

    // Starts the loop and waits up to timeoutMs for the first snapshot. False when no server
    // answered in time; the object then keeps trying in the background but is best dropped.
    bool start(int timeoutMs);

    int deviceCount() const override;
    int inputCount(int device) const override;
    QString deviceName(int device) const override;
    QString inputName(int device, int input) const override;
    int getSystemSoundDevice(int *device, int *input) const override;
    int getDefaultRecorder(int *device, int *input) const override;
    int setDefaultRecorder(int device, int input) override;
    int getSystemVolume(int device, int input) const override;
    int getMicVolume(int device, int input) const override;
    int getSystemMute(int device, int input) const override;
    int getMicMute(int device, int input) const override;
    int setSystemVolume(int device, int input, int volume) override;
    int setMicVolume(int device, int input, int volume) override;
    int setSystemMute(int device, int input, int mute) override;
    int setMicMute(int device, int input, int mute) override;
    int isDeviceListChanged() const override;
    void acknowledgeDeviceListChange() override;
    bool setChangeCallback(std::function<void()> callback) override;

    // The loop thread's side; public only for the C callbacks.
    struct Collector;
    void connectContext();
    void contextStateChanged();
    void requestRefresh();
    void publish(Snapshot snapshot);
    void serverLost();
    void tellChange();

private:
    // What the loop thread last published, as the other threads read it.
    struct Published {
        Snapshot snapshot;
        bool ready = false;
        bool changed = false;
    };
    static const Input *inputAt(const Snapshot &snapshot, int device, int input);
    static Input *inputAt(Snapshot &snapshot, int device, int input);
    template <typename Send> int sendLocked(Send send);

    pa_threaded_mainloop *m_loop = nullptr;
    pa_context *m_context = nullptr; // loop thread only
    pa_time_event *m_retry = nullptr;
    Collector *m_collecting = nullptr; // loop thread only
    bool m_refreshAgain = false;
    bool m_stopping = false;

    Guarded<Published> m_published;
    // Told after each snapshot the loop thread publishes.
    Guarded<std::function<void()>> m_changeCallback;
    std::condition_variable m_publishedSignal;
};
