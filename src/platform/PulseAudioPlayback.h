// Playing 16-bit sound on the default PulseAudio sink for the media engine's players. The stream's
// latency (what was written but not yet heard) is what the players' clocks run on, so it is asked
// with interpolated timing and the buffer is kept short.
#pragma once

#include <cstdint>

struct pa_threaded_mainloop;
struct pa_context;
struct pa_stream;

class PulseAudioPlayback {
public:
    PulseAudioPlayback() = default;
    ~PulseAudioPlayback();
    PulseAudioPlayback(const PulseAudioPlayback &) = delete;
    PulseAudioPlayback &operator=(const PulseAudioPlayback &) = delete;

    // Connects and starts a stream of interleaved signed 16-bit samples at the server's own rate,
    // which *sampleRate receives: a sink asked for another rate may switch and stall meanwhile.
    // False (with a log line) when there is no server or it refuses.
    bool open(int *sampleRate, int channels, int timeoutMs = 3000);
    void close();

    // Writes what fits, waiting up to about 100 ms for room; the number of frames taken.
    int write(const int16_t *samples, int frames);
    int64_t latencyMicroseconds();
    void setPaused(bool paused);
    void flush();
    // The stream's volume in percent of the sound as it is; 0 mutes it.
    void setVolume(int percent);

private:
    bool waitReady(int timeoutMs);
    int serverRate(int timeoutMs);

    pa_threaded_mainloop *m_loop = nullptr;
    pa_context *m_context = nullptr;
    pa_stream *m_stream = nullptr;
    int m_frameBytes = 4;
    int m_rate = 44100;
};
