// Recording one PulseAudio source, polled from the caller's thread. The connection has a main loop
// of its own that turns only while the caller waits in pump(), so a capture thread needs no second
// thread and no locks: it pumps, then takes what has arrived.
#pragma once

#include <QString>

#include <cstdint>

struct pa_mainloop;
struct pa_context;
struct pa_stream;
struct pa_operation;

class PulseAudioCapture {
public:
    enum class Kind { SystemSound, Microphone };
    // A recording takes sound in 10 ms pieces with the server's timing kept current for its time
    // stamps; a level meter needs neither, and takes 50 ms pieces so its thread mostly sleeps.
    enum class Use { Recording, LevelMeter };

    // What the server names as its defaults, for choosing a source.
    struct ServerDefaults {
        QString sinkMonitor; // the monitor source of the default sink
        QString defaultSource;
        bool defaultSourceIsMonitor = false;
    };

    // System sound is the default sink's monitor. The microphone is the chosen source, else the
    // default source, unless that is itself a monitor: then there is no microphone (empty result).
    static QString chooseSource(Kind kind, const QString &chosen, const ServerDefaults &defaults);

    PulseAudioCapture() = default;
    ~PulseAudioCapture();
    PulseAudioCapture(const PulseAudioCapture &) = delete;
    PulseAudioCapture &operator=(const PulseAudioCapture &) = delete;

    // Connects, finds the source and starts recording 32-bit float samples at the source's own
    // rate and channels. The stream never moves to another device: when its source goes away the
    // capture ends. False, with failedStep() and errorCode() set, on failure or after timeoutMs.
    bool open(Kind kind, const QString &chosenSource, int timeoutMs = 5000, Use use = Use::Recording);
    void close();

    // Turns the main loop for about ms milliseconds. False once the stream or the server is gone.
    bool pump(int ms);
    // Turns the main loop until captured sound waits to be taken or about ms milliseconds have
    // passed, asking the server nothing: a level meter's loop. False once the stream or the server
    // is gone.
    bool waitForData(int ms);
    // The next captured block, borrowed until drop(); false when nothing waits. A gap in the
    // stream comes as data == nullptr with its length.
    bool peek(const void **data, int *sampleFrames);
    void drop();
    // How much audio waits to be taken, in microseconds.
    int64_t bufferedMicroseconds() const;
    // The server's latency of the oldest sample not yet taken: how long ago it was captured, or, on
    // the monitor of a sink that renders ahead, minus how long until it plays. False until the
    // server has sent its timing. *at is the monotonic time the figure held for: the moment the
    // server took its last timing update, which pump() asks for every 50 ms; the figure is the
    // same until the next one comes.
    bool latencyMicroseconds(int64_t *latency, int64_t *at) const;
    // Sample frames taken off the stream since it opened, gaps included.
    int64_t takenFrames() const { return m_taken; }

    QString sourceName() const { return m_source; }
    int sampleRate() const { return m_rate; }
    int channels() const { return m_channels; }
    // WAVE-style speaker bits of the channels, 0 when a channel has no such bit.
    uint64_t channelMask() const { return m_mask; }
    int bitsPerSample() const { return 32; }
    int bytesPerFrame() const { return 4 * m_channels; }
    // How much audio the server hands over at a time.
    int64_t fragmentMicroseconds() const { return m_fragment; }

    const char *failedStep() const { return m_failedStep; }
    int errorCode() const { return m_errorCode; }

private:
    bool fail(const char *step, int code = 0);
    bool iterate(int64_t timeoutMicroseconds);
    bool waitFor(pa_operation *operation, int64_t deadline);
    template <typename Ready> bool waitUntil(Ready ready, int64_t deadline);
    bool alive() const;
    bool turnUntil(int64_t deadline, bool untilData);

    pa_mainloop *m_loop = nullptr;
    pa_context *m_context = nullptr;
    pa_stream *m_stream = nullptr;
    QString m_source;
    int m_rate = 0;
    int m_channels = 0;
    uint64_t m_mask = 0;
    int64_t m_fragment = 0;
    int64_t m_taken = 0;
    int64_t m_peeked = 0;
    int64_t m_lastTimingRequest = 0;
    const char *m_failedStep = "";
    int m_errorCode = 0;
};
