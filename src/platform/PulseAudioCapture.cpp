/*
 * Records from one PulseAudio source on the caller's thread: the private main loop moves only
 * while a method here turns it. open() connects, looks up the defaults, picks a source and starts
 * the stream, all against one deadline. The caller then turns the loop with pump() or
 * waitForData() and takes audio with peek() followed by drop(). drop() counts the frames taken,
 * and latencyMicroseconds() sets that count against the server's write index to tell when the next
 * frame was captured. Failing steps record their name and error code through fail().
 */
#include "platform/PulseAudioCapture.h"
#include "platform/PulseAudioRelease.h"

#include <pulse/pulseaudio.h>

#include <algorithm>

#include <time.h>

namespace {

// Deadlines are measured on the monotonic clock, so setting the system time neither stretches nor
// cuts a wait.
int64_t nowMicroseconds()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

// The speaker bits of the WAVE channel mask, which the media engine shares.
uint64_t maskBit(pa_channel_position_t position)
{
    switch (position) {
    case PA_CHANNEL_POSITION_FRONT_LEFT:
        return 0x1;
    case PA_CHANNEL_POSITION_FRONT_RIGHT:
        return 0x2;
    case PA_CHANNEL_POSITION_FRONT_CENTER:
        return 0x4;
    case PA_CHANNEL_POSITION_LFE:
        return 0x8;
    case PA_CHANNEL_POSITION_REAR_LEFT:
        return 0x10;
    case PA_CHANNEL_POSITION_REAR_RIGHT:
        return 0x20;
    case PA_CHANNEL_POSITION_FRONT_LEFT_OF_CENTER:
        return 0x40;
    case PA_CHANNEL_POSITION_FRONT_RIGHT_OF_CENTER:
        return 0x80;
    case PA_CHANNEL_POSITION_REAR_CENTER:
        return 0x100;
    case PA_CHANNEL_POSITION_SIDE_LEFT:
        return 0x200;
    case PA_CHANNEL_POSITION_SIDE_RIGHT:
        return 0x400;
    case PA_CHANNEL_POSITION_TOP_CENTER:
        return 0x800;
    case PA_CHANNEL_POSITION_TOP_FRONT_LEFT:
        return 0x1000;
    case PA_CHANNEL_POSITION_TOP_FRONT_CENTER:
        return 0x2000;
    case PA_CHANNEL_POSITION_TOP_FRONT_RIGHT:
        return 0x4000;
    case PA_CHANNEL_POSITION_TOP_REAR_LEFT:
        return 0x8000;
    case PA_CHANNEL_POSITION_TOP_REAR_CENTER:
        return 0x10000;
    case PA_CHANNEL_POSITION_TOP_REAR_RIGHT:
        return 0x20000;
    default:
        return 0;
    }
}

// Gives a mask only if each channel has its own bit: front left and front right make 0x1 | 0x2 =
// 0x3. A position without a bit, such as mono, or one that occurs twice gives 0 for the whole map,
// because a partial mask would name fewer speakers than there are channels.
uint64_t maskOf(const pa_channel_map &map)
{
    uint64_t mask = 0;
    for (int i = 0; i < map.channels; ++i) {
        const uint64_t bit = maskBit(map.map[i]);
        if (!bit || (mask & bit))
            return 0;
        mask |= bit;
    }
    return mask;
}

// Filled by the callbacks below while waitFor() turns the loop. It lives on open()'s stack, so no
// operation that points to it may outlast that call.
struct Lookup {
    QString defaultSink;
    QString defaultSource;
    QString sinkMonitor;
    bool sourceFound = false;
    bool sourceIsMonitor = false;
    pa_sample_spec spec {};
    pa_channel_map map {};
};

void onServerInfo(pa_context *, const pa_server_info *info, void *user)
{
    auto *lookup = static_cast<Lookup *>(user);
    if (!info)
        return;
    lookup->defaultSink = QString::fromUtf8(info->default_sink_name ? info->default_sink_name : "");
    lookup->defaultSource = QString::fromUtf8(info->default_source_name ? info->default_source_name : "");
}

void onSinkInfo(pa_context *, const pa_sink_info *info, int eol, void *user)
{
    // The server calls this once for the item and once more to end the list, or only with an error
    // mark when the name is unknown. Those closing calls carry no info and must leave the fields
    // as they are.
    if (eol || !info)
        return;
    static_cast<Lookup *>(user)->sinkMonitor = QString::fromUtf8(info->monitor_source_name);
}

void onSourceInfo(pa_context *, const pa_source_info *info, int eol, void *user)
{
    if (eol || !info)
        return;
    auto *lookup = static_cast<Lookup *>(user);
    lookup->sourceFound = true;
    // A monitor source names the sink it listens to; a real input has the invalid index here.
    lookup->sourceIsMonitor = info->monitor_of_sink != PA_INVALID_INDEX;
    lookup->spec = info->sample_spec;
    lookup->map = info->channel_map;
}

} // namespace

// System sound ignores the chosen name and always uses the default sink's monitor. For a
// microphone, an explicit choice is taken as it is, even if it is a monitor. A default source that
// is a monitor is refused, since it would record what the machine plays instead of a voice. An
// empty result means there is nothing to record, and open() then fails.
QString PulseAudioCapture::chooseSource(Kind kind, const QString &chosen, const ServerDefaults &defaults)
{
    if (kind == Kind::SystemSound)
        return defaults.sinkMonitor;
    if (!chosen.isEmpty())
        return chosen;
    return defaults.defaultSourceIsMonitor ? QString() : defaults.defaultSource;
}

PulseAudioCapture::~PulseAudioCapture()
{
    close();
}

// Code 0 means "ask the context for its last error". The result is always false, so a caller can
// return it directly.
bool PulseAudioCapture::fail(const char *step, int code)
{
    m_failedStep = step;
    m_errorCode = code ? code : (m_context ? pa_context_errno(m_context) : PA_ERR_INTERNAL);
    return false;
}

// One turn of the loop, split into its three steps because pa_mainloop_iterate() takes no time
// limit. The timeout is kept from going negative, which would mean waiting without end. A turn in
// which nothing happened still returns true.
bool PulseAudioCapture::iterate(int64_t timeoutMicroseconds)
{
    if (pa_mainloop_prepare(m_loop, int(std::max<int64_t>(0, timeoutMicroseconds))) < 0)
        return false;
    if (pa_mainloop_poll(m_loop) < 0)
        return false;
    return pa_mainloop_dispatch(m_loop) >= 0;
}

// The condition is tested before the clock, so something already done succeeds even after the
// deadline. The deadline is a point in time, not a duration, which lets consecutive waits share
// one budget.
template <typename Ready> bool PulseAudioCapture::waitUntil(Ready ready, int64_t deadline)
{
    while (!ready()) {
        const int64_t left = deadline - nowMicroseconds();
        if (left <= 0 || !iterate(left))
            return false;
    }
    return true;
}

// Takes over the caller's reference to the operation and releases it on every path. A null
// operation means the request could not be issued. The wait also ends when the context fails,
// since no answer would come then.
bool PulseAudioCapture::waitFor(pa_operation *operation, int64_t deadline)
{
    if (!operation)
        return false;
    const bool done = waitUntil(
        [&] {
            return pa_operation_get_state(operation) != PA_OPERATION_RUNNING
                || !PA_CONTEXT_IS_GOOD(pa_context_get_state(m_context));
        },
        deadline);
    // After a timeout the answer could still arrive and write through a pointer to the caller's
    // Lookup, so the callback is cut off first.
    if (pa_operation_get_state(operation) == PA_OPERATION_RUNNING)
        pa_operation_cancel(operation);
    pa_operation_unref(operation);
    return done && PA_CONTEXT_IS_GOOD(pa_context_get_state(m_context));
}

// A failure returns at once and leaves the parts built so far in the members; the next open() or
// the destructor frees them through close(). timeoutMs covers the whole sequence, not each step.
bool PulseAudioCapture::open(Kind kind, const QString &chosenSource, int timeoutMs, Use use)
{
    close();
    m_failedStep = "";
    m_errorCode = 0;
    const int64_t deadline = nowMicroseconds() + int64_t(timeoutMs) * 1000;
    m_loop = pa_mainloop_new();
    if (!m_loop)
        return fail("pa_mainloop_new", PA_ERR_INTERNAL);
    m_context = pa_context_new(pa_mainloop_get_api(m_loop), "Lumivane Vidorra");
    if (!m_context)
        return fail("pa_context_new", PA_ERR_INTERNAL);
    // The flag keeps the library from starting a sound server when none is running.
    if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        return fail("pa_context_connect");
    const bool connected = waitUntil(
        [this] {
            const pa_context_state_t state = pa_context_get_state(m_context);
            return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
        },
        deadline);
    // If the wait succeeded but the context is not ready, the context holds the reason, and code 0
    // fetches it. An unfinished wait is reported as a timeout.
    if (!connected || pa_context_get_state(m_context) != PA_CONTEXT_READY)
        return fail("pa_context_connect", connected ? 0 : PA_ERR_TIMEOUT);

    Lookup lookup;
    if (!waitFor(pa_context_get_server_info(m_context, onServerInfo, &lookup), deadline))
        return fail("pa_context_get_server_info");
    ServerDefaults defaults;
    defaults.defaultSource = lookup.defaultSource;
    if (kind == Kind::SystemSound && !lookup.defaultSink.isEmpty()) {
        const QByteArray sink = lookup.defaultSink.toUtf8();
        if (!waitFor(pa_context_get_sink_info_by_name(m_context, sink.constData(), onSinkInfo, &lookup), deadline))
            return fail("pa_context_get_sink_info_by_name");
        defaults.sinkMonitor = lookup.sinkMonitor;
    }
    // The default source is examined only when it would be used, to learn whether it is a monitor.
    // A chosen source needs no such test.
    if (kind == Kind::Microphone && chosenSource.isEmpty() && !lookup.defaultSource.isEmpty()) {
        const QByteArray source = lookup.defaultSource.toUtf8();
        if (!waitFor(
                pa_context_get_source_info_by_name(m_context, source.constData(), onSourceInfo, &lookup), deadline))
            return fail("pa_context_get_source_info_by_name");
        defaults.defaultSourceIsMonitor = lookup.sourceIsMonitor;
    }
    m_source = chooseSource(kind, chosenSource, defaults);
    if (m_source.isEmpty())
        return fail(kind == Kind::SystemSound ? "no default sink" : "no microphone source", PA_ERR_NOENTITY);

    const QByteArray source = m_source.toUtf8();
    // The lookup of the default source may already have set this flag. It has to be cleared
    // because an unknown name also completes the operation, so only the flag tells whether the
    // source exists.
    lookup.sourceFound = false;
    if (!waitFor(pa_context_get_source_info_by_name(m_context, source.constData(), onSourceInfo, &lookup), deadline)
        || !lookup.sourceFound)
        return fail("pa_context_get_source_info_by_name", lookup.sourceFound ? 0 : PA_ERR_NOENTITY);

    // Float samples at the source's own rate and layout: nothing is converted on the way, and the
    // engine takes float as it is.
    pa_sample_spec spec;
    spec.format = PA_SAMPLE_FLOAT32NE;
    spec.rate = lookup.spec.rate;
    spec.channels = lookup.spec.channels;
    pa_channel_map map = lookup.map;
    // The stream's channel map must have as many channels as its sample format, or pa_stream_new()
    // refuses the pair.
    if (map.channels != spec.channels)
        pa_channel_map_init_auto(&map, spec.channels, PA_CHANNEL_MAP_DEFAULT);
    m_rate = int(spec.rate);
    m_channels = spec.channels;
    m_mask = maskOf(map);

    m_stream = pa_stream_new(m_context, "Recording", &spec, &map);
    if (!m_stream)
        return fail("pa_stream_new");
    pa_buffer_attr attr;
    // For 48000 Hz stereo float, 8 bytes a frame, the two seconds allowed here are 768000 bytes. A
    // fragment is 10 ms or 3840 bytes when recording, and 50 ms or 19200 bytes otherwise, which
    // wakes the loop less often.
    attr.maxlength = uint32_t(pa_usec_to_bytes(2000000, &spec));
    attr.fragsize = uint32_t(pa_usec_to_bytes(use == Use::Recording ? 10000 : 50000, &spec));
    // These fields matter only for playback; -1 leaves them to the server.
    attr.tlength = attr.prebuf = attr.minreq = uint32_t(-1);
    // The timing flags keep the stream's latency figure current between the server's updates.
    const auto timing = use == Use::Recording ? PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE : 0;
    // ADJUST_LATENCY asks the server to fit the device's own latency to the fragment size.
    // DONT_MOVE ties the stream to this source, so the rate, channel count and mask read above
    // keep describing what is recorded.
    const auto flags = pa_stream_flags_t(PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE | timing);
    if (pa_stream_connect_record(m_stream, source.constData(), &attr, flags) < 0)
        return fail("pa_stream_connect_record");
    const bool ready = waitUntil(
        [this] {
            const pa_stream_state_t state = pa_stream_get_state(m_stream);
            return state == PA_STREAM_READY || !PA_STREAM_IS_GOOD(state);
        },
        deadline);
    if (!ready || pa_stream_get_state(m_stream) != PA_STREAM_READY)
        return fail("pa_stream_connect_record", ready ? 0 : PA_ERR_TIMEOUT);
    // The server may grant a different fragment size from the one requested, so the duration is
    // computed from the granted one.
    const pa_buffer_attr *actual = pa_stream_get_buffer_attr(m_stream);
    m_fragment = int64_t(pa_bytes_to_usec(actual ? actual->fragsize : attr.fragsize, &spec));
    // Both counts start again with the new stream, whose write index latencyMicroseconds()
    // compares them with.
    m_taken = m_peeked = 0;
    m_lastTimingRequest = nowMicroseconds();
    return true;
}

// The loop goes last because the stream and the context were created on its API and still use it
// while they are released.
void PulseAudioCapture::close()
{
    releasePulseStream(m_stream, m_context);
    if (m_loop) {
        pa_mainloop_free(m_loop);
        m_loop = nullptr;
    }
}

bool PulseAudioCapture::alive() const
{
    return m_stream && pa_context_get_state(m_context) == PA_CONTEXT_READY
        && pa_stream_get_state(m_stream) == PA_STREAM_READY;
}

// Turns the loop for the full time even if audio arrives early, unlike waitForData(). The audio
// waits in the stream's buffer for peek().
bool PulseAudioCapture::pump(int ms)
{
    if (!alive())
        return fail(m_stream ? "pa_stream" : "pa_context_connect", PA_ERR_BADSTATE);
    // The server's own updates come further apart as a stream ages (up to 1.5 s), and a sink's
    // latency can move in between; asking every 50 ms keeps the figure close to the truth and gives
    // the stamp clock a reading each time.
    constexpr int64_t kTimingEvery = 50000;
    if (nowMicroseconds() - m_lastTimingRequest >= kTimingEvery) {
        m_lastTimingRequest = nowMicroseconds();
        // Dropping the reference does not cancel the request. The answer arrives in a later turn
        // of the loop and updates the stream's own timing record, so no callback is needed.
        if (pa_operation *operation = pa_stream_update_timing_info(m_stream, nullptr, nullptr))
            pa_operation_unref(operation);
    }
    return turnUntil(nowMicroseconds() + int64_t(ms) * 1000, false);
}

// True also when the time ran out without audio; false means the connection or the stream is lost.
// Whether there is data shows in the peek() that follows.
bool PulseAudioCapture::waitForData(int ms)
{
    if (!alive())
        return fail(m_stream ? "pa_stream" : "pa_context_connect", PA_ERR_BADSTATE);
    return turnUntil(nowMicroseconds() + int64_t(ms) * 1000, true);
}

// The time left is worked out anew for each turn, as one turn may handle an unrelated event and
// return early. With a deadline already reached, as for 0 ms, the loop is not turned and only the
// states are checked.
bool PulseAudioCapture::turnUntil(int64_t deadline, bool untilData)
{
    for (int64_t left = deadline - nowMicroseconds(); left > 0; left = deadline - nowMicroseconds()) {
        if (!iterate(left))
            return fail("pa_mainloop_iterate", PA_ERR_INTERNAL);
        if (!alive() || (untilData && pa_stream_readable_size(m_stream) > 0))
            break;
    }
    // The context is checked before the stream, so a lost connection is reported as such and not
    // as a stream failure.
    if (pa_context_get_state(m_context) != PA_CONTEXT_READY)
        return fail("pa_context");
    if (pa_stream_get_state(m_stream) != PA_STREAM_READY)
        return fail("pa_stream");
    return true;
}

// The data belongs to the stream and is valid until drop(), which must follow each successful
// peek. Where the stream has a hole, PulseAudio sets the pointer to null but still gives a length:
// this returns true with a frame count, and the caller must handle the null and drop the piece
// like any other.
bool PulseAudioCapture::peek(const void **data, int *sampleFrames)
{
    if (!alive() || pa_stream_readable_size(m_stream) == 0)
        return false;
    size_t bytes = 0;
    if (pa_stream_peek(m_stream, data, &bytes) < 0) {
        fail("pa_stream_peek");
        return false;
    }
    if (bytes == 0)
        return false;
    *sampleFrames = int(bytes / size_t(bytesPerFrame()));
    m_peeked = *sampleFrames;
    return true;
}

// The count advances only if the library really discarded the fragment. Clearing m_peeked keeps a
// second drop() from counting the same frames again.
void PulseAudioCapture::drop()
{
    if (m_stream && pa_stream_drop(m_stream) == 0)
        m_taken += m_peeked;
    m_peeked = 0;
}

// The length of the audio waiting unread: 480 frames at 48000 Hz give 480 * 1000000 / 48000 =
// 10000 microseconds.
int64_t PulseAudioCapture::bufferedMicroseconds() const
{
    if (!m_stream || m_rate <= 0)
        return 0;
    const size_t bytes = pa_stream_readable_size(m_stream);
    if (bytes == size_t(-1))
        return 0;
    return int64_t(bytes / size_t(bytesPerFrame())) * 1000000 / m_rate;
}

// Tells how long before the moment "at" the next unread frame was captured. At 48000 Hz, with
// 480000 frames written (10 s), 20000 us still in the device and 479520 frames taken (9.99 s), it
// is 10020000 - 9990000 = 30000 us. On a monitor the sink's lead is subtracted, so the result can
// be negative: that frame has yet to be heard.
bool PulseAudioCapture::latencyMicroseconds(int64_t *latency, int64_t *at) const
{
    // The server's own figures as it last sent them, at the moment it took them: its write index
    // (what it has queued for us), the audio still in the device, and on a monitor how far ahead
    // the sink has rendered. The figure the library interpolates from them between updates starts
    // far off (by hundreds of milliseconds on a sink that renders ahead) and takes seconds to
    // settle; these hold from the first update.
    const pa_timing_info *timing = m_stream ? pa_stream_get_timing_info(m_stream) : nullptr;
    // There is no record until the server's first timing update. An index marked corrupt or below
    // zero gives no usable position, so the caller gets false and the outputs stay untouched.
    if (!timing || timing->write_index_corrupt || timing->write_index < 0 || m_rate <= 0)
        return false;
    // The timestamp is on the wall clock; moved onto the monotonic clock by the two clocks' gap now.
    timespec wall;
    clock_gettime(CLOCK_REALTIME, &wall);
    // With the wall clock at 1000 s and the monotonic clock at 200 s the gap is -800 s, and a
    // timestamp of 999.9 s becomes 199.9 s.
    const int64_t gap = nowMicroseconds() - (int64_t(wall.tv_sec) * 1000000 + wall.tv_nsec / 1000);
    *at = int64_t(timing->timestamp.tv_sec) * 1000000 + timing->timestamp.tv_usec + gap;
    // The stream position being captured at that moment, in microseconds of the stream.
    const int64_t written = int64_t(timing->write_index / bytesPerFrame()) * 1000000 / m_rate;
    const int64_t capturing = written + int64_t(timing->source_usec) - int64_t(timing->sink_usec);
    *latency = capturing - m_taken * 1000000 / m_rate;
    return true;
}
