/*
 * Plays interleaved 16-bit samples through a PulseAudio stream whose protocol work runs on the
 * library's own loop thread, while callers use the public methods from theirs. Opening connects
 * the context first, then the stream, and the other calls do nothing until a stream exists. Both
 * threads share the context and stream under the loop's lock, and callbacks merely signal a
 * waiting caller, which then rechecks the state itself. Control requests wait for the server's
 * reply, while writing polls for room and may take fewer frames than offered.
 */
#include "platform/PulseAudioPlayback.h"
#include "platform/PulseAudioRelease.h"

#include <QDebug>

#include <pulse/pulseaudio.h>

#include <algorithm>

#include <unistd.h>

namespace {

// Target buffer: enough to ride out a busy moment, short enough that pause and seek feel at once.
constexpr int64_t kBufferMicroseconds = 120000;
// Together with the 4 ms poll this gives a write roughly 25 tries before it gives up.
constexpr int kWriteWaitMs = 100;
constexpr useconds_t kPollMicroseconds = 4000;

// Wakes the threads blocked in pa_threaded_mainloop_wait. The 0 means the loop thread does not
// pause for the woken thread to accept the signal.
void signalLoop(pa_threaded_mainloop *loop)
{
    pa_threaded_mainloop_signal(loop, 0);
}

// Must be called with the loop locked; the wait releases the lock while it sleeps, which lets the
// loop thread run the callbacks. Any signal ends a wait, including one from a write request, so
// the operation's state is tested again each time. A null operation, meaning the request could not
// be sent, returns at once.
void waitOperation(pa_threaded_mainloop *loop, pa_operation *operation)
{
    if (!operation)
        return;
    while (pa_operation_get_state(operation) == PA_OPERATION_RUNNING)
        pa_threaded_mainloop_wait(loop);
    pa_operation_unref(operation);
}

void operationDone(pa_stream *, int, void *loop)
{
    signalLoop(static_cast<pa_threaded_mainloop *>(loop));
}

} // namespace

PulseAudioPlayback::~PulseAudioPlayback()
{
    close();
}

bool PulseAudioPlayback::open(int *sampleRate, int channels, int timeoutMs)
{
    // Drops an earlier connection, so opening again starts from null pointers.
    close();
    // Two bytes per sample: 4 bytes a frame for stereo, 2 for mono.
    m_frameBytes = 2 * channels;
    m_loop = pa_threaded_mainloop_new();
    if (!m_loop || pa_threaded_mainloop_start(m_loop) < 0) {
        qWarning("Sound playback: no PulseAudio main loop");
        close();
        return false;
    }
    pa_threaded_mainloop_lock(m_loop);
    m_context = pa_context_new(pa_threaded_mainloop_get_api(m_loop), "vidorra player");
    pa_context_set_state_callback(
        m_context, [](pa_context *, void *loop) { signalLoop(static_cast<pa_threaded_mainloop *>(loop)); }, m_loop);
    // Without a running server the connection fails instead of starting one. No stream exists yet,
    // so this waitReady waits for the context alone.
    bool ready = pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0 && waitReady(timeoutMs);
    if (ready) {
        const int rate = serverRate(timeoutMs);
        // When the server gives no rate, the caller's own value stays and the stream is made with
        // that.
        if (rate > 0)
            *sampleRate = rate;
        m_rate = *sampleRate;
        pa_sample_spec spec { PA_SAMPLE_S16LE, uint32_t(m_rate), uint8_t(channels) };
        m_stream = pa_stream_new(m_context, "playback", &spec, nullptr);
        pa_stream_set_state_callback(
            m_stream, [](pa_stream *, void *loop) { signalLoop(static_cast<pa_threaded_mainloop *>(loop)); }, m_loop);
        pa_stream_set_write_callback(
            m_stream, [](pa_stream *, size_t, void *loop) { signalLoop(static_cast<pa_threaded_mainloop *>(loop)); },
            m_loop);
        pa_stream_set_latency_update_callback(
            m_stream, [](pa_stream *, void *loop) { signalLoop(static_cast<pa_threaded_mainloop *>(loop)); }, m_loop);
        pa_buffer_attr attributes;
        attributes.maxlength = uint32_t(-1);
        // At 48000 Hz stereo, 120 ms is 5760 frames, or 23040 bytes. The fields set to -1 leave
        // the choice to the server.
        attributes.tlength = uint32_t(pa_usec_to_bytes(kBufferMicroseconds, &spec));
        attributes.prebuf = uint32_t(-1);
        attributes.minreq = uint32_t(-1);
        attributes.fragsize = uint32_t(-1);
        // Automatic updates keep fetching timing from the server and interpolation estimates
        // between them, so latency can be read without a round trip. The last flag makes the
        // server fit the sink's own latency to the target length too.
        const auto flags
            = pa_stream_flags_t(PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE | PA_STREAM_ADJUST_LATENCY);
        ready = pa_stream_connect_playback(m_stream, nullptr, &attributes, flags, nullptr, nullptr) >= 0
            && waitReady(timeoutMs);
    }
    pa_threaded_mainloop_unlock(m_loop);
    if (!ready) {
        // Logged before close(), which clears the context that holds the error code.
        qWarning("Sound playback: cannot open a stream on the default sink (%s)",
            m_context ? pa_strerror(pa_context_errno(m_context)) : "no context");
        close();
    }
    return ready;
}

// The rate the server runs its sinks at by default; 0 when it does not answer. Called locked.
int PulseAudioPlayback::serverRate(int timeoutMs)
{
    struct Answer {
        pa_threaded_mainloop *loop;
        int rate = 0;
        bool done = false;
    } answer { m_loop };
    pa_operation *operation = pa_context_get_server_info(
        m_context,
        [](pa_context *, const pa_server_info *info, void *user) {
            auto *answer = static_cast<Answer *>(user);
            // A failed query delivers a null info, which becomes rate 0.
            answer->rate = info ? int(info->sample_spec.rate) : 0;
            answer->done = true;
            signalLoop(answer->loop);
        },
        &answer);
    if (!operation)
        return 0;
    const pa_usec_t deadline = pa_rtclock_now() + pa_usec_t(timeoutMs) * 1000;
    while (!answer.done && pa_operation_get_state(operation) == PA_OPERATION_RUNNING && pa_rtclock_now() < deadline)
        pa_threaded_mainloop_wait(m_loop);
    pa_operation_unref(operation);
    return answer.rate;
}

// Waits (with the loop locked) until the context and, when made, the stream are ready.
bool PulseAudioPlayback::waitReady(int timeoutMs)
{
    // The state is examined before the deadline, so a connection that is ready counts even if it
    // became so late.
    const pa_usec_t deadline = pa_rtclock_now() + pa_usec_t(timeoutMs) * 1000;
    for (;;) {
        const pa_context_state_t context = pa_context_get_state(m_context);
        if (!PA_CONTEXT_IS_GOOD(context))
            return false;
        const bool contextReady = context == PA_CONTEXT_READY;
        if (contextReady && !m_stream)
            return true;
        if (contextReady && m_stream) {
            const pa_stream_state_t stream = pa_stream_get_state(m_stream);
            if (stream == PA_STREAM_READY)
                return true;
            if (!PA_STREAM_IS_GOOD(stream))
                return false;
        }
        if (pa_rtclock_now() > deadline)
            return false;
        pa_threaded_mainloop_wait(m_loop);
    }
}

void PulseAudioPlayback::close()
{
    // The loop thread is stopped first, so no callback can run during the release and no lock is
    // needed. The caller must not hold the lock here, since stopping waits for that thread to end.
    // The loop is freed last because the stream and context use it.
    if (m_loop)
        pa_threaded_mainloop_stop(m_loop);
    releasePulseStream(m_stream, m_context);
    if (m_loop) {
        pa_threaded_mainloop_free(m_loop);
        m_loop = nullptr;
    }
}

int PulseAudioPlayback::write(const int16_t *samples, int frames)
{
    if (!m_stream || frames <= 0)
        return 0;
    // Polled rather than waited for: a stream that gets no request (held, or not yet started)
    // sends no signal, and the loop has no timed wait.
    const pa_usec_t deadline = pa_rtclock_now() + kWriteWaitMs * 1000;
    for (;;) {
        // The lock is taken afresh each round and let go before the sleep; otherwise the loop
        // thread could not handle the server's requests and room would never grow.
        pa_threaded_mainloop_lock(m_loop);
        if (pa_stream_get_state(m_stream) != PA_STREAM_READY) {
            pa_threaded_mainloop_unlock(m_loop);
            return 0;
        }
        const size_t room = pa_stream_writable_size(m_stream);
        // size_t(-1) is the library's error value, not a size.
        if (room > 0 && room != size_t(-1)) {
            // Whole frames only: with 4-byte frames, 4096 bytes of room and 2000 frames offered,
            // 1024 are taken.
            int taken = int(std::min<size_t>(room / m_frameBytes, size_t(frames)));
            if (taken > 0
                && pa_stream_write(m_stream, samples, size_t(taken) * m_frameBytes, nullptr, 0, PA_SEEK_RELATIVE) < 0)
                taken = 0;
            pa_threaded_mainloop_unlock(m_loop);
            return taken;
        }
        pa_threaded_mainloop_unlock(m_loop);
        if (pa_rtclock_now() >= deadline)
            return 0;
        usleep(kPollMicroseconds);
    }
}

int64_t PulseAudioPlayback::latencyMicroseconds()
{
    if (!m_stream)
        return 0;
    pa_threaded_mainloop_lock(m_loop);
    pa_usec_t latency = 0;
    int negative = 0;
    const int result = pa_stream_get_latency(m_stream, &latency, &negative);
    pa_threaded_mainloop_unlock(m_loop);
    // Fails while no timing data has arrived yet; that reads as 0.
    if (result < 0)
        return 0;
    // The library gives size and sign apart: 1500 with the negative flag set becomes -1500.
    return negative ? -int64_t(latency) : int64_t(latency);
}

void PulseAudioPlayback::setPaused(bool paused)
{
    if (!m_stream)
        return;
    pa_threaded_mainloop_lock(m_loop);
    waitOperation(m_loop, pa_stream_cork(m_stream, paused ? 1 : 0, operationDone, m_loop));
    pa_threaded_mainloop_unlock(m_loop);
}

// The stream's own volume on the server, where the desktop's mixer shows and changes it too: percent
// as the mixer counts it (PulseAudio's cubic scale, 100 the sound as it is), and muted at 0.
void PulseAudioPlayback::setVolume(int percent)
{
    if (!m_stream)
        return;
    percent = std::clamp(percent, 0, 100);
    pa_threaded_mainloop_lock(m_loop);
    const uint32_t index = pa_stream_get_index(m_stream);
    if (index != PA_INVALID_INDEX) {
        pa_cvolume volume;
        // Each channel gets the same level; 50 percent of PA_VOLUME_NORM (65536) is 32768.
        pa_cvolume_set(&volume, pa_stream_get_sample_spec(m_stream)->channels,
            pa_volume_t(uint64_t(PA_VOLUME_NORM) * uint64_t(percent) / 100));
        const auto done = [](pa_context *, int, void *loop) { signalLoop(static_cast<pa_threaded_mainloop *>(loop)); };
        waitOperation(m_loop, pa_context_set_sink_input_volume(m_context, index, &volume, done, m_loop));
        waitOperation(m_loop, pa_context_set_sink_input_mute(m_context, index, percent == 0 ? 1 : 0, done, m_loop));
    }
    pa_threaded_mainloop_unlock(m_loop);
}

// Discards what is buffered but not yet played, and returns once the server has replied.
void PulseAudioPlayback::flush()
{
    if (!m_stream)
        return;
    pa_threaded_mainloop_lock(m_loop);
    waitOperation(m_loop, pa_stream_flush(m_stream, operationDone, m_loop));
    pa_threaded_mainloop_unlock(m_loop);
}
