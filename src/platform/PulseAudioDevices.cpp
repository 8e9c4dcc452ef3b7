/*
 * Keeps a snapshot of the PulseAudio server's cards, their inputs and the default sink, and
 * answers queries from it without asking the server. A threaded main loop connects, subscribes to
 * changes and runs passes of four list queries; the last answer builds a snapshot, which is
 * published under its own lock, wakes start() and calls the change callback. Setters write the new
 * value into the snapshot first, then queue the request to the server. When the server is lost the
 * snapshot is emptied and a timer tries again. The connection and pass state belong to the loop
 * thread, or to whoever holds the loop's lock.
 */
#include "platform/PulseAudioDevices.h"

#include <pulse/pulseaudio.h>

#include <chrono>
#include <cmath>
#include <map>

namespace {

// How long the loop waits before it tries a lost server again.
constexpr pa_usec_t kReconnectDelay = 1000 * 1000;

// Averages the channels and rounds to whole percent of PA_VOLUME_NORM: an average of 32768 against
// 65536 gives 50. Amplified volumes come out above 100.
int percentOf(const pa_cvolume &volume)
{
    // A volume with no channels is invalid, for example; -1 marks the level as unknown.
    if (!pa_cvolume_valid(&volume))
        return -1;
    return int(std::lround(double(pa_cvolume_avg(&volume)) * 100.0 / PA_VOLUME_NORM));
}

// Takes the device description property, else the fallback, else an empty string, so neither
// pointer has to be set.
QString description(const pa_proplist *properties, const char *fallback)
{
    const char *text = properties ? pa_proplist_gets(properties, PA_PROP_DEVICE_DESCRIPTION) : nullptr;
    return QString::fromUtf8(text ? text : (fallback ? fallback : ""));
}

} // namespace

// One pass over the server's lists; when the last answer is in, the snapshot is built and published.
struct PulseAudioDevices::Collector {
    // The card index is kept beside the input because the card list and the source list are
    // separate answers; build() joins them.
    struct Source {
        uint32_t card = PA_INVALID_INDEX;
        PulseAudioDevices::Input input;
    };
    struct Sink {
        int volume = -1, mute = 0, channels = 0;
    };
    PulseAudioDevices *owner = nullptr;
    // Answers still due in this pass. Each query must lead to exactly one done(), or the pass ends
    // too early or never.
    int pending = 0;
    // One failed answer spoils the whole pass, so a half-filled list is never published.
    bool failed = false;
    QString defaultSource, defaultSink;
    std::map<uint32_t, QString> cards; // by index, so devices keep the server's order
    std::map<uint32_t, Source> sources;
    std::map<QString, Sink> sinks;

    // Counts one answer in. The last one deletes the collector, so a caller must not touch it
    // after done() returns.
    void done()
    {
        if (--pending > 0)
            return;
        // Copied out because the members are gone after delete this, while the owner is still
        // needed.
        PulseAudioDevices *devices = owner;
        // Nothing is published from a failed pass; the previous snapshot stays in place.
        if (failed) {
            devices->m_collecting = nullptr;
            delete this;
            return;
        }
        devices->publish(build());
        // Cleared before requestRefresh() below, which would otherwise take this pass as still
        // running and only set the flag again.
        devices->m_collecting = nullptr;
        delete this;
        if (devices->m_refreshAgain)
            devices->requestRefresh();
    }

    // Lists the cards first, in index order, then the sources without a known card, each as a
    // device of its own. With cards 0 and 3, a source on card 3 goes to devices[1], and a source
    // with no card becomes devices[2].
    Snapshot build() const
    {
        Snapshot snapshot;
        std::map<uint32_t, size_t> deviceOfCard;
        for (const auto &card : cards) {
            // The size before push_back is the position the card is about to take. Positions are
            // stored rather than pointers, since later push_backs may move the devices.
            deviceOfCard[card.first] = snapshot.devices.size();
            // A card without any recording source still appears, with an empty input list.
            snapshot.devices.push_back({ card.second, {} });
        }
        for (const auto &entry : sources) {
            const Source &source = entry.second;
            const auto owned = deviceOfCard.find(source.card);
            if (owned != deviceOfCard.end())
                snapshot.devices[owned->second].inputs.push_back(source.input);
            else
                snapshot.devices.push_back({ source.input.description, { source.input } });
        }
        snapshot.defaultSource = defaultSource;
        snapshot.defaultSink = defaultSink;
        // If the default sink is not in the list, the snapshot keeps its initial volume, mute and
        // channel values.
        const auto sink = sinks.find(defaultSink);
        if (sink != sinks.end()) {
            snapshot.sinkVolume = sink->second.volume;
            snapshot.sinkMute = sink->second.mute;
            snapshot.sinkChannels = sink->second.channels;
        }
        return snapshot;
    }
};

namespace {

using Collector = PulseAudioDevices::Collector;

// Called once per query, unlike the list callbacks; a null info means that the query failed.
void onServerInfo(pa_context *, const pa_server_info *info, void *data)
{
    auto *collector = static_cast<Collector *>(data);
    if (info) {
        collector->defaultSource = QString::fromUtf8(info->default_source_name ? info->default_source_name : "");
        collector->defaultSink = QString::fromUtf8(info->default_sink_name ? info->default_sink_name : "");
    } else {
        collector->failed = true;
    }
    collector->done();
}

// Called once per card with eol 0, then a last time with eol above zero at the end of the list or
// below zero on error. Only that last call counts as an answer, and it carries no info to read.
void onCardInfo(pa_context *, const pa_card_info *info, int eol, void *data)
{
    auto *collector = static_cast<Collector *>(data);
    if (eol) {
        collector->failed |= eol < 0;
        collector->done();
        return;
    }
    collector->cards[info->index] = description(info->proplist, info->name);
}

void onSourceInfo(pa_context *, const pa_source_info *info, int eol, void *data)
{
    auto *collector = static_cast<Collector *>(data);
    if (eol) {
        collector->failed |= eol < 0;
        collector->done();
        return;
    }
    // Monitors record what a sink plays and are not inputs to choose from. As they are left out,
    // getDefaultRecorder() finds nothing when the default source is a monitor.
    if (info->monitor_of_sink != PA_INVALID_INDEX)
        return;
    Collector::Source source;
    source.card = info->card;
    source.input.source = QString::fromUtf8(info->name);
    source.input.description = QString::fromUtf8(info->description ? info->description : "");
    source.input.volume = percentOf(info->volume);
    source.input.mute = info->mute ? 1 : 0;
    source.input.channels = info->volume.channels;
    collector->sources[info->index] = source;
}

void onSinkInfo(pa_context *, const pa_sink_info *info, int eol, void *data)
{
    auto *collector = static_cast<Collector *>(data);
    if (eol) {
        collector->failed |= eol < 0;
        collector->done();
        return;
    }
    // Keyed by name, not index, because the server info names the default sink only by its name.
    collector->sinks[QString::fromUtf8(info->name)]
        = { percentOf(info->volume), info->mute ? 1 : 0, int(info->volume.channels) };
}

void onContextState(pa_context *, void *data)
{
    static_cast<PulseAudioDevices *>(data)->contextStateChanged();
}

// The event's type and index are ignored: whatever changed, the lists are read again as a whole.
void onSubscription(pa_context *, pa_subscription_event_type_t, uint32_t, void *data)
{
    static_cast<PulseAudioDevices *>(data)->requestRefresh();
}

void onRetry(pa_mainloop_api *api, pa_time_event *event, const struct timeval *, void *data)
{
    // The timer event is freed here, before connectContext() clears the pointer to it, so that no
    // one keeps a freed event.
    api->time_free(event);
    auto *devices = static_cast<PulseAudioDevices *>(data);
    devices->connectContext();
}

// Gives each channel the same level, with percent held to 0..100 and at least one channel. The
// division rounds down, 33 giving 21626, and percentOf() rounds that back to 33.
pa_cvolume volumeOf(int channels, int percent)
{
    pa_cvolume volume;
    const int clamped = std::max(0, std::min(percent, 100));
    pa_cvolume_set(&volume, unsigned(std::max(channels, 1)), pa_volume_t(uint64_t(clamped) * PA_VOLUME_NORM / 100));
    return volume;
}

} // namespace

// Compares only what a list on screen is made of: defaults, names, sources and descriptions, in
// order. Volume, mute and channel counts are left out, so moving a volume slider does not count as
// a changed list.
bool PulseAudioDevices::Snapshot::sameListAs(const Snapshot &other) const
{
    if (defaultSource != other.defaultSource || defaultSink != other.defaultSink
        || devices.size() != other.devices.size())
        return false;
    for (size_t i = 0; i < devices.size(); ++i) {
        const Device &a = devices[i], &b = other.devices[i];
        if (a.name != b.name || a.inputs.size() != b.inputs.size())
            return false;
        for (size_t j = 0; j < a.inputs.size(); ++j) {
            if (a.inputs[j].source != b.inputs[j].source || a.inputs[j].description != b.inputs[j].description)
                return false;
        }
    }
    return true;
}

PulseAudioDevices::PulseAudioDevices() = default;

// Takes the connection down under the lock, stops the thread, and only then frees what its
// callbacks used.
PulseAudioDevices::~PulseAudioDevices()
{
    if (!m_loop)
        return;
    pa_threaded_mainloop_lock(m_loop);
    m_stopping = true;
    if (m_context) {
        // Callbacks go first, since disconnecting changes the state and would otherwise call
        // serverLost() on an object being destroyed.
        pa_context_set_state_callback(m_context, nullptr, nullptr);
        pa_context_set_subscribe_callback(m_context, nullptr, nullptr);
        pa_context_disconnect(m_context);
    }
    // The lock must be released before the stop, which waits for the loop thread to end; that
    // thread needs the lock to get there.
    pa_threaded_mainloop_unlock(m_loop);
    pa_threaded_mainloop_stop(m_loop);
    if (m_context)
        pa_context_unref(m_context);
    // A pass still waiting for answers dies with the loop; its callbacks can no longer run.
    delete m_collecting;
    // Freed last, because the context was built on this loop's API.
    pa_threaded_mainloop_free(m_loop);
}

// Connects and waits for the first snapshot. Only publish() sets ready, so without a server this
// waits out timeoutMs and returns false, although the loop goes on retrying until the object is
// destroyed.
bool PulseAudioDevices::start(int timeoutMs)
{
    m_loop = pa_threaded_mainloop_new();
    if (!m_loop)
        return false;
    pa_threaded_mainloop_lock(m_loop);
    connectContext();
    // The loop thread needs this lock to handle answers, so it must not be held during the wait
    // below.
    pa_threaded_mainloop_unlock(m_loop);
    if (pa_threaded_mainloop_start(m_loop) < 0)
        return false;
    return m_published.waitFor(
        m_publishedSignal, std::chrono::milliseconds(timeoutMs), [](const Published &p) { return p.ready; });
}

// Replaces any earlier context with a new one, as a failed context cannot be connected again. Runs
// on the loop thread or under its lock.
void PulseAudioDevices::connectContext()
{
    // The timer that led here is already freed; clearing the pointer lets serverLost() set a new
    // one.
    m_retry = nullptr;
    if (m_stopping)
        return;
    if (m_context) {
        // Without this, disconnecting the old context could report its end as a fresh loss of the
        // server.
        pa_context_set_state_callback(m_context, nullptr, nullptr);
        pa_context_set_subscribe_callback(m_context, nullptr, nullptr);
        pa_context_disconnect(m_context);
        pa_context_unref(m_context);
    }
    m_context = pa_context_new(pa_threaded_mainloop_get_api(m_loop), "vidorra devices");
    pa_context_set_state_callback(m_context, onContextState, this);
    pa_context_set_subscribe_callback(m_context, onSubscription, this);
    // With PA_CONTEXT_NOAUTOSPAWN a missing server is not started from here; the retry timer waits
    // for one to appear.
    if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        serverLost();
}

void PulseAudioDevices::contextStateChanged()
{
    switch (pa_context_get_state(m_context)) {
    case PA_CONTEXT_READY: {
        const auto mask = pa_subscription_mask_t(PA_SUBSCRIPTION_MASK_SOURCE | PA_SUBSCRIPTION_MASK_SINK
            | PA_SUBSCRIPTION_MASK_CARD | PA_SUBSCRIPTION_MASK_SERVER);
        // Subscribing comes before the first pass, so a change made while that pass runs brings an
        // event and a further pass. The unref gives up only this reference; the request itself
        // goes on.
        if (pa_operation *operation = pa_context_subscribe(m_context, mask, nullptr, nullptr))
            pa_operation_unref(operation);
        requestRefresh();
        break;
    }
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED:
        serverLost();
        break;
    default:
        break;
    }
}

// Starts one pass over the server's lists. Must run on the loop thread or under its lock, as
// m_collecting and m_refreshAgain have no lock of their own.
void PulseAudioDevices::requestRefresh()
{
    // Events come in bursts; one pass at a time, and one more after it when any came meanwhile.
    if (m_collecting) {
        // Three events during one pass set the same flag, so one more pass follows, not three.
        m_refreshAgain = true;
        return;
    }
    m_refreshAgain = false;
    if (!m_context || pa_context_get_state(m_context) != PA_CONTEXT_READY)
        return;
    auto *collector = new Collector;
    collector->owner = this;
    // Must equal the number of queries below, each of which ends in one done().
    collector->pending = 4;
    m_collecting = collector;
    pa_operation *operations[] = {
        pa_context_get_server_info(m_context, onServerInfo, collector),
        pa_context_get_card_info_list(m_context, onCardInfo, collector),
        pa_context_get_source_info_list(m_context, onSourceInfo, collector),
        pa_context_get_sink_info_list(m_context, onSinkInfo, collector),
    };
    for (pa_operation *operation : operations) {
        if (operation) {
            pa_operation_unref(operation);
        } else {
            // A query that could not be sent gets no callback, so its answer is counted here as a
            // failed one. The collector outlives this loop's reads: the count can reach zero here
            // only at the last of the four.
            collector->failed = true;
            collector->done();
        }
    }
}

void PulseAudioDevices::publish(Snapshot snapshot)
{
    {
        const auto published = m_published.lock();
        // The first snapshot is not a change, as nothing was shown before it.
        if (published->ready && !snapshot.sameListAs(published->snapshot))
            published->changed = true;
        published->snapshot = std::move(snapshot);
        published->ready = true;
    }
    // The snapshot's lock is released by now, so woken waiters and the callback can read it at
    // once.
    m_publishedSignal.notify_all();
    tellChange();
}

// Runs after each publish, volume changes included, and after a lost server; isDeviceListChanged()
// tells whether the list itself differs. The callback's lock is held during the call, so
// setChangeCallback() waits for a running callback to finish.
void PulseAudioDevices::tellChange()
{
    const auto callback = m_changeCallback.lock();
    if (*callback)
        (*callback)();
}

// The callback normally runs on the loop thread. It must not call this method, whose lock is held
// at that time, nor the setters, which take the loop's lock and may not do so from that thread.
bool PulseAudioDevices::setChangeCallback(std::function<void()> callback)
{
    *m_changeCallback.lock() = std::move(callback);
    return true;
}

// Drops the unfinished pass, empties the snapshot and sets a timer for the next attempt.
void PulseAudioDevices::serverLost()
{
    if (m_collecting) {
        // Its outstanding answers are never delivered once the context has failed.
        delete m_collecting;
        m_collecting = nullptr;
    }
    {
        const auto published = m_published.lock();
        // Marks a change only if there was something to lose, so repeated failed attempts do not
        // raise the flag again. ready stays set, and the list of a returning server therefore
        // counts as a change.
        if (!published->snapshot.devices.empty() || !published->snapshot.defaultSink.isEmpty())
            published->changed = true;
        published->snapshot = Snapshot();
    }
    tellChange();
    // A timer already set stands, so two reports of one loss do not lead to two connections.
    if (m_stopping || m_retry)
        return;
    pa_mainloop_api *api = pa_threaded_mainloop_get_api(m_loop);
    struct timeval when;
    pa_timeval_add(pa_gettimeofday(&when), kReconnectDelay);
    // Goes through a timer instead of calling connectContext() directly: that calls back here on
    // failure, and the two would recurse without a pause while the server is down.
    m_retry = api->time_new(api, &when, onRetry, this);
}

// Returns nullptr for an index out of range, including device -1, which stands for system sound.
// The pointer leads into the snapshot and holds only while the caller keeps m_published locked.
const PulseAudioDevices::Input *PulseAudioDevices::inputAt(const Snapshot &snapshot, int device, int input)
{
    if (device < 0 || size_t(device) >= snapshot.devices.size())
        return nullptr;
    const auto &inputs = snapshot.devices[size_t(device)].inputs;
    if (input < 0 || size_t(input) >= inputs.size())
        return nullptr;
    return &inputs[size_t(input)];
}

PulseAudioDevices::Input *PulseAudioDevices::inputAt(Snapshot &snapshot, int device, int input)
{
    // The cast only gives back the write access that the caller's non-const snapshot already had.
    return const_cast<Input *>(inputAt(static_cast<const Snapshot &>(snapshot), device, input));
}

// Queues one request and returns 0 once it is queued, not once the server has carried it out; -1
// means no connection or a refused request. Callers let go of m_published first: the loop thread
// takes it while holding the loop's lock, and the opposite order could deadlock.
template <typename Send> int PulseAudioDevices::sendLocked(Send send)
{
    // The loop thread holds its lock only while it handles an answer, never while it waits on the
    // socket, so this returns at once even when the server has stopped answering.
    pa_threaded_mainloop_lock(m_loop);
    pa_operation *operation = nullptr;
    if (m_context && pa_context_get_state(m_context) == PA_CONTEXT_READY)
        operation = send(m_context);
    if (operation)
        pa_operation_unref(operation);
    pa_threaded_mainloop_unlock(m_loop);
    // The pointer is only tested against null here; the reference is already given up.
    return operation ? 0 : -1;
}

int PulseAudioDevices::deviceCount() const
{
    const auto published = m_published.lock();
    const auto &snapshot = published->snapshot;
    return int(snapshot.devices.size());
}

int PulseAudioDevices::inputCount(int device) const
{
    const auto published = m_published.lock();
    const auto &snapshot = published->snapshot;
    if (device < 0 || size_t(device) >= snapshot.devices.size())
        return 0;
    return int(snapshot.devices[size_t(device)].inputs.size());
}

QString PulseAudioDevices::deviceName(int device) const
{
    const auto published = m_published.lock();
    const auto &snapshot = published->snapshot;
    if (device < 0 || size_t(device) >= snapshot.devices.size())
        return QString();
    return snapshot.devices[size_t(device)].name;
}

QString PulseAudioDevices::inputName(int device, int input) const
{
    const auto published = m_published.lock();
    const auto &snapshot = published->snapshot;
    const Input *found = inputAt(snapshot, device, input);
    return found ? found->description : QString();
}

// System sound is not in the device list; it is addressed as device -1, input 0. Without a default
// sink the result is -1 and the outputs are left untouched.
int PulseAudioDevices::getSystemSoundDevice(int *device, int *input) const
{
    const auto published = m_published.lock();
    const auto &snapshot = published->snapshot;
    if (snapshot.defaultSink.isEmpty())
        return -1;
    *device = -1;
    *input = 0;
    return 0;
}

int PulseAudioDevices::getDefaultRecorder(int *device, int *input) const
{
    const auto published = m_published.lock();
    const auto &snapshot = published->snapshot;
    for (size_t i = 0; i < snapshot.devices.size(); ++i) {
        const auto &inputs = snapshot.devices[i].inputs;
        for (size_t j = 0; j < inputs.size(); ++j) {
            // Matched by source name, since positions in the list can shift from one snapshot to
            // the next.
            if (inputs[j].source == snapshot.defaultSource) {
                *device = int(i);
                *input = int(j);
                return 0;
            }
        }
    }
    return -1;
}

int PulseAudioDevices::setDefaultRecorder(int device, int input)
{
    QByteArray name;
    {
        const auto published = m_published.lock();
        auto &snapshot = published->snapshot;
        const Input *found = inputAt(snapshot, device, input);
        if (!found)
            return -1;
        // Copied while the lock is held, as found may dangle once another thread publishes.
        name = found->source.toUtf8();
        // Written ahead of the server, so getDefaultRecorder() gives the new choice at once. When
        // the server confirms it, the next snapshot compares equal and the list is not marked as
        // changed.
        snapshot.defaultSource = found->source;
    }
    return sendLocked([&](pa_context *context) {
        return pa_context_set_default_source(context, name.constData(), nullptr, nullptr);
    });
}

// Only device -1 has a system volume; -1 as the result means unknown. The input index is ignored.
int PulseAudioDevices::getSystemVolume(int device, int) const
{
    const auto published = m_published.lock();
    const auto &snapshot = published->snapshot;
    return device == -1 && !snapshot.defaultSink.isEmpty() ? snapshot.sinkVolume : -1;
}

int PulseAudioDevices::getMicVolume(int device, int input) const
{
    const auto published = m_published.lock();
    const auto &snapshot = published->snapshot;
    const Input *found = inputAt(snapshot, device, input);
    return found ? found->volume : -1;
}

// Answers 0, not muted, for any other device, where getSystemVolume() answers -1.
int PulseAudioDevices::getSystemMute(int device, int) const
{
    const auto published = m_published.lock();
    const auto &snapshot = published->snapshot;
    return device == -1 ? snapshot.sinkMute : 0;
}

int PulseAudioDevices::getMicMute(int device, int input) const
{
    const auto published = m_published.lock();
    const auto &snapshot = published->snapshot;
    const Input *found = inputAt(snapshot, device, input);
    return found ? found->mute : 0;
}

int PulseAudioDevices::setSystemVolume(int device, int, int volume)
{
    QByteArray sink;
    pa_cvolume levels;
    {
        const auto published = m_published.lock();
        auto &snapshot = published->snapshot;
        if (device != -1 || snapshot.defaultSink.isEmpty())
            return -1;
        sink = snapshot.defaultSink.toUtf8();
        levels = volumeOf(snapshot.sinkChannels, volume);
        // Stores the level actually sent, not the one asked for: a request of 150 is held to 100
        // and reads back as 100.
        snapshot.sinkVolume = percentOf(levels);
    }
    // The lambda runs before sendLocked() returns, so capturing the local name and levels by
    // reference is enough.
    return sendLocked([&](pa_context *context) {
        return pa_context_set_sink_volume_by_name(context, sink.constData(), &levels, nullptr, nullptr);
    });
}

int PulseAudioDevices::setMicVolume(int device, int input, int volume)
{
    QByteArray source;
    pa_cvolume levels;
    {
        const auto published = m_published.lock();
        auto &snapshot = published->snapshot;
        Input *found = inputAt(snapshot, device, input);
        if (!found)
            return -1;
        source = found->source.toUtf8();
        // Uses the channel count the server reported for this source, so the volume fits its
        // channels.
        levels = volumeOf(found->channels, volume);
        found->volume = percentOf(levels);
    }
    return sendLocked([&](pa_context *context) {
        return pa_context_set_source_volume_by_name(context, source.constData(), &levels, nullptr, nullptr);
    });
}

int PulseAudioDevices::setSystemMute(int device, int, int mute)
{
    QByteArray sink;
    {
        const auto published = m_published.lock();
        auto &snapshot = published->snapshot;
        if (device != -1 || snapshot.defaultSink.isEmpty())
            return -1;
        sink = snapshot.defaultSink.toUtf8();
        // Any nonzero mute is stored and sent as 1, so readers see only 0 or 1 from here.
        snapshot.sinkMute = mute ? 1 : 0;
    }
    return sendLocked([&](pa_context *context) {
        return pa_context_set_sink_mute_by_name(context, sink.constData(), mute ? 1 : 0, nullptr, nullptr);
    });
}

int PulseAudioDevices::setMicMute(int device, int input, int mute)
{
    QByteArray source;
    {
        const auto published = m_published.lock();
        auto &snapshot = published->snapshot;
        Input *found = inputAt(snapshot, device, input);
        if (!found)
            return -1;
        source = found->source.toUtf8();
        found->mute = mute ? 1 : 0;
    }
    return sendLocked([&](pa_context *context) {
        return pa_context_set_source_mute_by_name(context, source.constData(), mute ? 1 : 0, nullptr, nullptr);
    });
}

// The flag stays up until acknowledgeDeviceListChange(), so several changes between two polls read
// as one.
int PulseAudioDevices::isDeviceListChanged() const
{
    const auto published = m_published.lock();
    return published->changed ? 1 : 0;
}

void PulseAudioDevices::acknowledgeDeviceListChange()
{
    const auto published = m_published.lock();
    published->changed = false;
}

// Returns nullptr if no snapshot arrives within timeoutMs; the destructor then stops the loop and
// its retries.
std::unique_ptr<AudioDeviceEnumerator> createAudioDeviceEnumerator(int timeoutMs)
{
    auto devices = std::make_unique<PulseAudioDevices>();
    if (!devices->start(timeoutMs))
        return nullptr;
    return devices;
}
