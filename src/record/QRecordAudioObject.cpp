#include "record/QRecordAudioObject.h"

#include "app/base/GlobalHelpers.h"
#include "app/base/Log.h"
#include "engine/nxc_record.h"
#include "platform/PulseAudioCapture.h"
#include "record/AudioStampClock.h"
#include "record/QAudioFrameBuffer.h"

#include <algorithm>
#include <utility>
#include <vector>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

constexpr int kRoundMs = 10;
// How often a start that waits for the device's first samples looks again.
constexpr int kFirstSamplesPollMs = 2;
constexpr int kSilenceFrames = 64;
constexpr int64_t kSilenceBackdate = 100000;
constexpr int kBufferedBlocks = 4;
// A level meter's thread wakes at least this often when no sound comes, to see whether it is stopped.
constexpr int kMeterWaitMs = 100;
// The meters fall by an eighth with each level, from at most 100: after this many zeros in a row
// they show 0, and more zeros would only wake the GUI to paint the same picture.
constexpr int kQuietLevels = 100;

int trackSeek(void *, nxc_track *, int64_t)
{
    writeLog("TrackSeekPro---->");
    return 0;
}

// How long without data before a silence block is put in: five server fragments, kept between
// 100 ms and 1 s.
int64_t noDataIntervalMicroseconds(int64_t fragmentMicroseconds)
{
    if (fragmentMicroseconds <= 0)
        return 1000000;
    return std::clamp<int64_t>(fragmentMicroseconds * 5 / 1000, 100, 1000) * 1000;
}

} // namespace

QRecordAudioObject::QRecordAudioObject(int type, QObject *parent)
    : QObject(parent)
    , m_type(type)
    , m_frame(nxc_frame_create())
{
}

QRecordAudioObject::~QRecordAudioObject()
{
    stop();
    stopThread();
    dropNextTrack();
    for (Cut &cut : m_handover.lock()->cuts)
        nxc_track_release(cut.nextTrack);
    nxc_frame_release(m_frame);
    nxc_track_release(m_track);
}

void QRecordAudioObject::setRecorder(nxc_recorder *recorder)
{
    m_recorder = recorder;
}

void QRecordAudioObject::setMeteringEnabled(bool enabled)
{
    m_metering = enabled;
}

void QRecordAudioObject::setLevelMeterOnly(bool meterOnly)
{
    m_levelMeterOnly = meterOnly;
}

void QRecordAudioObject::setActive(bool active)
{
    // The time base first, so the capture thread never sees the object active with an old one.
    m_startTime = clockMicroseconds();
    m_active = active;
}

void QRecordAudioObject::setPausedTime(int64_t pausedTime)
{
    m_pausedTime.set(pausedTime);
}

void QRecordAudioObject::setSourceName(const QString &name)
{
    m_sourceName.set(name);
}

QString QRecordAudioObject::sourceName() const
{
    return m_sourceName.get();
}

void QRecordAudioObject::setVolume(float volume)
{
    m_volume = volume;
}

void QRecordAudioObject::start()
{
    if (!m_stopped)
        return;
    // A thread asked to stop ends first: it would go on if it saw the object started again.
    stopThread();
    m_stopped = false;
    m_running = false;
    m_heard = false;
    m_lostFrames = 0;
    m_active = false;
    setPausedTime(0);
    emit sigAudioRecordObjectStart();
    if (!QUtilThread::start()) {
        m_stopped = true;
        return;
    }
    while (!m_running)
        sleepMicroseconds(kRoundMs * 1000);
}

bool QRecordAudioObject::waitForFirstSamples(int timeoutMs) const
{
    const int64_t deadline = clockMicroseconds() + int64_t(timeoutMs) * 1000;
    while (!m_heard) {
        // A capture that does not run (stopped, or its device failed) has nothing to wait for.
        if (m_stopped || !m_handover.lock()->capturing)
            return true;
        if (clockMicroseconds() >= deadline)
            return false;
        sleepMicroseconds(kFirstSamplesPollMs * 1000);
    }
    return true;
}

void QRecordAudioObject::stop()
{
    // A thread asked to stop before is waited for here.
    m_stopped = true;
    stopThread();
}

void QRecordAudioObject::askToStop()
{
    if (m_stopped)
        return;
    m_stopped = true;
    stopEvent().set();
}

void QRecordAudioObject::resetRecorder(bool bReboot)
{
    stop();
    if (m_type == Microphone && bReboot)
        start();
}

int QRecordAudioObject::blockLevel(nxc_frame *frame)
{
    nxc_wave_buffer *magnitudes = nxc_frame_convert_audio(frame, NXC_WAVE_MAGNITUDES);
    if (!magnitudes)
        return 0;
    const uint32_t count = nxc_wave_get_sample_count(magnitudes) * nxc_wave_get_channels(magnitudes);
    const auto *values = reinterpret_cast<const int16_t *>(
        reinterpret_cast<const uint8_t *>(magnitudes) + nxc_wave_get_data_offset(magnitudes));
    int64_t sum = 0;
    for (uint32_t i = 0; i < count; ++i)
        sum += values[i];
    nxc_frame_release_converted(frame, magnitudes);
    return count ? int(sum / count) : 0;
}

void QRecordAudioObject::OnExecute()
{
    // Capture keeps up best above normal priority; without the right to raise it, it runs as is.
    setpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)), -10);
    writeLog("[UI] %d:AudioObject::OnExecute in--->", m_type);
    const bool ok = capture();
    writeLog("[UI] %d:AudioObject::OnExecute end--->", m_type);
    emit emitVolume(-10000);
    if (!ok && m_recorder.load())
        emit emitAudioRecordFail();
    emit sigAudioRecordObjectFinished();
}

bool QRecordAudioObject::failStep(const char *step, int code)
{
    writeLog("[UI] %d:%s failed: %#08x", m_type, step, unsigned(code));
    return false;
}

void QRecordAudioObject::replaceTrack(const PulseAudioCapture &device)
{
    m_rate = device.sampleRate();
    m_channels = device.channels();
    m_channelMask = device.channelMask();
    makeTrackLike(&m_track);
}

void QRecordAudioObject::makeTrackLike(nxc_track **track) const
{
    nxc_track_release(*track);
    *track = nxc_track_create(NXC_MEDIA_AUDIO);
    nxc_track_set_format(*track, NXC_TRACK_AUDIO_FRAMES);
    nxc_track_set_sample_rate(*track, m_rate);
    nxc_track_set_channels(*track, m_channels);
    if (m_channelMask)
        nxc_track_set_channel_layout(*track, m_channelMask);
    nxc_track_set_sample_format(*track, NXC_SAMPLE_F32);
    nxc_track_set_bits_per_sample(*track, 32);
    nxc_track_set_callback(*track, trackSeek, nullptr);
}

nxc_track *QRecordAudioObject::prepareNextTrack()
{
    const auto handover = m_handover.lock();
    if (!handover->capturing || m_recorder.load() || m_rate <= 0)
        return nullptr;
    makeTrackLike(&handover->preparedTrack);
    return handover->preparedTrack;
}

void QRecordAudioObject::cut(int64_t seam)
{
    const std::lock_guard<std::mutex> delivering(m_delivering);
    const auto handover = m_handover.lock();
    // A cut whose next part is not known yet ended the part already.
    if (!handover->cuts.empty() && !handover->cuts.back().known)
        return;
    Cut cut;
    cut.id = ++handover->lastId;
    cut.seam.seam = seam;
    cut.seam.nextStart = seam;
    handover->cuts.push_back(std::move(cut));
    m_seamDue = true;
}

void QRecordAudioObject::dropNextTrack()
{
    const auto handover = m_handover.lock();
    nxc_track_release(handover->preparedTrack);
    handover->preparedTrack = nullptr;
    // Only the newest cut can still be without its next part; the cuts before it stand.
    if (!handover->cuts.empty() && !handover->cuts.back().known)
        handover->cuts.pop_back();
    m_seamDue = !handover->cuts.empty();
}

void QRecordAudioObject::forgetCut()
{
    {
        const auto handover = m_handover.lock();
        while (!handover->cuts.empty() && !handover->cuts.back().known)
            handover->cuts.pop_back();
        m_seamDue = !handover->cuts.empty();
    }
    dropHeld();
}

void QRecordAudioObject::handOver(nxc_recorder *next, const Seam &seam, std::function<void()> passed)
{
    {
        const auto handover = m_handover.lock();
        if (handover->cuts.empty() || handover->cuts.back().known) {
            Cut cut;
            cut.id = ++handover->lastId;
            cut.seam.seam = seam.seam;
            handover->cuts.push_back(std::move(cut));
        }
        // The seam stays where the cut put it: the capture may be past it already.
        Cut &cut = handover->cuts.back();
        cut.seam.nextStart = seam.nextStart;
        cut.seam.nextPaused = seam.nextPaused;
        cut.known = true;
        cut.next = next;
        cut.nextTrack = std::exchange(handover->preparedTrack, nullptr);
        cut.passed = std::move(passed);
        m_seamDue = true;
        if (handover->capturing)
            return;
    }
    // No capture runs: nothing waits for the parts that end.
    Cut cut;
    while (takeKnownCut(&cut))
        switchParts(cut, nullptr);
}

QRecordAudioObject::FrontCut QRecordAudioObject::frontCut()
{
    const auto handover = m_handover.lock();
    FrontCut front;
    if (handover->cuts.empty())
        return front;
    const Cut &cut = handover->cuts.front();
    front.exists = true;
    front.id = cut.id;
    front.seam = cut.seam.seam;
    front.known = cut.known;
    return front;
}

bool QRecordAudioObject::takeKnownCut(Cut *cut)
{
    const auto handover = m_handover.lock();
    if (handover->cuts.empty() || !handover->cuts.front().known)
        return false;
    *cut = std::move(handover->cuts.front());
    handover->cuts.pop_front();
    m_seamDue = !handover->cuts.empty();
    return true;
}

// On the capture thread (or with none running): the blocks still waiting belong to the part that
// ends; from here on the blocks go to the next part, stamped on its time base.
void QRecordAudioObject::switchParts(Cut &cut, const PulseAudioCapture *device)
{
    if (device)
        drainAll(*device);
    if (m_recorder.load())
        m_recorder = cut.next;
    if (cut.nextTrack) {
        nxc_track_release(m_track);
        m_track = std::exchange(cut.nextTrack, nullptr);
    }
    m_startTime = cut.seam.nextStart;
    m_pausedTime.set(cut.seam.nextPaused);
    m_pastSeam = false;
    if (cut.passed)
        std::exchange(cut.passed, nullptr)();
    if (!device || !m_held)
        return;
    // Held sound may reach past a later cut's seam too.
    const std::unique_ptr<QAudioFrameBuffer> held = std::move(m_held);
    while (const QAudioFrameBuffer::Record *record = held->front()) {
        deliver(record->data, record->length / device->bytesPerFrame(), record->time, *device);
        held->popFront();
    }
}

void QRecordAudioObject::hold(
    const uint8_t *data, int sampleFrames, int64_t capturedAt, const PulseAudioCapture &device)
{
    if (sampleFrames <= 0)
        return;
    if (!m_held)
        m_held = std::make_unique<QAudioFrameBuffer>();
    m_held->append({ const_cast<uint8_t *>(data), device.bytesPerFrame() * sampleFrames, capturedAt });
}

void QRecordAudioObject::dropHeld()
{
    while (m_held && m_held->count() > 0)
        m_held->popFront();
    m_pastSeam = false;
}

void QRecordAudioObject::setBlockFormat(nxc_frame *frame, const PulseAudioCapture &device) const
{
    nxc_frame_set_sample_format(frame, NXC_SAMPLE_F32);
    nxc_frame_set_sample_rate(frame, device.sampleRate());
    nxc_frame_set_channels(frame, device.channels());
    if (device.channelMask())
        nxc_frame_set_channel_mask(frame, device.channelMask());
}

void QRecordAudioObject::deliver(
    const uint8_t *data, int sampleFrames, int64_t capturedAt, const PulseAudioCapture &device)
{
    const int rate = device.sampleRate();
    while (m_seamDue || m_pastSeam) {
        const FrontCut front = frontCut();
        if (m_pastSeam && (!front.exists || front.id != m_pastCut)) {
            // The cut was taken back: the part so far ended at its seam, and what waited goes.
            dropHeld();
            continue;
        }
        if (!m_pastSeam) {
            if (!front.exists)
                break;
            if (redeliverPast(front.seam, device))
                continue;
            if (sampleFrames <= 0 || capturedAt + int64_t(sampleFrames) * 1000000 / rate <= front.seam)
                break;
            // The samples that start before the seam are the ending part's last ones.
            const int64_t ahead = front.seam - capturedAt;
            const int before
                = int(std::clamp<int64_t>(ahead > 0 ? (ahead * rate + 999999) / 1000000 : 0, 0, sampleFrames));
            if (before > 0)
                feed(data, before, capturedAt, device);
            data += size_t(before) * device.bytesPerFrame();
            sampleFrames -= before;
            capturedAt += int64_t(before) * 1000000 / rate;
            m_pastSeam = true;
            m_pastCut = front.id;
        }
        if (!front.known) {
            hold(data, sampleFrames, capturedAt, device);
            return;
        }
        Cut cut;
        if (takeKnownCut(&cut))
            switchParts(cut, &device);
    }
    if (sampleFrames > 0)
        feed(data, sampleFrames, capturedAt, device);
}

// A monitor's stamps run ahead of the clock (the sink renders ahead), and the GUI thread may be
// held between the press and the cut: blocks stamped past a seam can be in the frame buffer, fed
// to the part that ends, when the capture meets the cut. That part, paused at the seam, would drop
// them, and the next part would begin after them: sound lost in the seam. They go round again.
bool QRecordAudioObject::redeliverPast(int64_t seam, const PulseAudioCapture &device)
{
    const QAudioFrameBuffer::Record *newest = m_frameBuffer ? m_frameBuffer->back() : nullptr;
    const int bytesPerFrame = device.bytesPerFrame();
    const int64_t start = m_startTime;
    if (!newest
        || start + newest->time + int64_t(newest->length / bytesPerFrame) * 1000000 / device.sampleRate() <= seam)
        return false;
    const std::unique_ptr<QAudioFrameBuffer> waiting
        = std::exchange(m_frameBuffer, std::make_unique<QAudioFrameBuffer>());
    while (const QAudioFrameBuffer::Record *record = waiting->front()) {
        deliver(record->data, record->length / bytesPerFrame, start + record->time, device);
        waiting->popFront();
    }
    return true;
}

void QRecordAudioObject::feed(
    const uint8_t *data, int sampleFrames, int64_t capturedAt, const PulseAudioCapture &device)
{
    if (!m_active)
        return;
    const int64_t elapsed = capturedAt - m_startTime;
    const int bytesPerFrame = device.bytesPerFrame();
    setBlockFormat(m_frame, device);
    if (m_recorder.load()) {
        m_frameBuffer->append({ const_cast<uint8_t *>(data), bytesPerFrame * sampleFrames, elapsed });
        if (m_frameBuffer->count() > kBufferedBlocks)
            drainOne(m_frame, bytesPerFrame);
        return;
    }
    nxc_frame_set_audio_data(m_frame, data, sampleFrames);
    nxc_frame_set_time(m_frame, elapsed - m_pausedTime.get());
    nxc_track_push_frame(m_track, m_frame);
}

void QRecordAudioObject::drainAll(const PulseAudioCapture &device)
{
    if (!m_frameBuffer)
        return;
    setBlockFormat(m_frame, device);
    while (m_frameBuffer->count() > 0)
        drainOne(m_frame, device.bytesPerFrame());
}

void QRecordAudioObject::drainOne(nxc_frame *frame, int bytesPerFrame)
{
    const QAudioFrameBuffer::Record *record = m_frameBuffer->front();
    if (!record)
        return;
    nxc_frame_set_audio_data(frame, record->data, record->length / bytesPerFrame);
    nxc_frame_set_time(frame, record->time);
    nxc_recorder_push_audio_frame(m_recorder, frame);
    m_frameBuffer->popFront();
}

bool QRecordAudioObject::capture()
{
    PulseAudioCapture device;
    const auto kind
        = m_type == SystemSound ? PulseAudioCapture::Kind::SystemSound : PulseAudioCapture::Kind::Microphone;
    const auto use = m_levelMeterOnly ? PulseAudioCapture::Use::LevelMeter : PulseAudioCapture::Use::Recording;
    if (!device.open(kind, m_type == SystemSound ? QString() : sourceName(), 5000, use)) {
        failStep(device.failedStep(), device.errorCode());
        m_running = true;
        return false;
    }
    if (m_levelMeterOnly)
        return meterOnly(device);
    const int bytesPerFrame = device.bytesPerFrame();
    const int64_t interval = noDataIntervalMicroseconds(device.fragmentMicroseconds());
    m_frameBuffer = std::make_unique<QAudioFrameBuffer>();
    forgetCut();
    replaceTrack(device);
    m_handover.lock()->capturing = true;
    m_running = true;

    bool ok = true;
    int64_t lastData = clockMicroseconds();
    std::vector<uint8_t> silence(size_t(bytesPerFrame) * kSilenceFrames, 0);
    AudioStampClock stamps(device.sampleRate());
    int64_t lastReadingAt = 0; // each of the server's timing updates is one reading
    while (!m_stopped) {
        if (!device.pump(kRoundMs)) {
            ok = failStep(device.failedStep(), device.errorCode());
            writeLog("[UI] %d:Audio source \"%s\" is gone; the recording goes on without it", m_type,
                device.sourceName().toUtf8().constData());
            break;
        }
        emit emitVolume(0);
        const int64_t now = clockMicroseconds();
        // Only a device that has nothing waiting is silent: after a late wake-up the waiting
        // blocks are the sound of that time, and silence put ahead of them would push them later.
        if (now - lastData > interval && device.bufferedMicroseconds() == 0) {
            lastData = now;
            if (m_recorder.load() && m_active) {
                writeLog("[UI] %d:Audio No data:------", m_type);
                const int64_t elapsed = now - m_startTime;
                const std::lock_guard<std::mutex> delivering(m_delivering);
                deliver(silence.data(), kSilenceFrames,
                    m_startTime + (elapsed <= kSilenceBackdate ? 0 : elapsed - kSilenceBackdate), device);
                if (m_frameBuffer->count() > 1)
                    drainOne(m_frame, bytesPerFrame);
            }
        }

        // The blocks are stamped from the server's account of the stream's latency once it is
        // steady (until then, from the median of its readings so far), so a source whose latency
        // changes mid-way keeps its place against the picture. Before the first readings the newest
        // waiting sample is taken to have just arrived, and the waiting blocks are stamped back from
        // now by their length.
        const int64_t taken = device.takenFrames();
        const int64_t buffered = device.bufferedMicroseconds();
        if (taken > 0 || buffered > 0) {
            int64_t latency = 0;
            int64_t at = 0;
            if (!device.latencyMicroseconds(&latency, &at))
                stamps.missReading();
            else if (at != lastReadingAt)
                stamps.addReading(at, latency, taken);
            lastReadingAt = at;
        }
        const int64_t fallbackStart = now - buffered;
        const void *data = nullptr;
        int sampleFrames = 0;
        while (!m_stopped && device.peek(&data, &sampleFrames)) {
            const int64_t capturedAt = stamps.canStamp()
                ? stamps.stampOf(device.takenFrames())
                : fallbackStart + (device.takenFrames() - taken) * 1000000 / device.sampleRate();
            if (data && sampleFrames > 0) {
                m_heard = true;
                setBlockFormat(m_frame, device);
                nxc_frame_set_audio_data(m_frame, data, sampleFrames);
                if (m_metering)
                    emit emitVolume(blockLevel(m_frame));
                {
                    const std::lock_guard<std::mutex> delivering(m_delivering);
                    deliver(static_cast<const uint8_t *>(data), sampleFrames, capturedAt, device);
                }
                lastData = clockMicroseconds();
            } else if (sampleFrames > 0) {
                // A hole: the server dropped what the capture did not take in time.
                if (m_lostFrames == 0)
                    writeLog("[Audio] the sound server dropped %d sample frames of %s that the capture took too late: "
                             "the recording holds silence there",
                        sampleFrames, device.sourceName().toUtf8().constData());
                m_lostFrames += sampleFrames;
            }
            device.drop();
        }
    }

    // The capture ends before the seams still ahead: what waits belongs to the part that ends, and
    // each cut whose next part is known is passed in turn, with what was held for that part. Once
    // no capture runs, a handover that comes later switches at once.
    for (;;) {
        drainAll(device);
        Cut cut;
        {
            const auto handover = m_handover.lock();
            if (handover->cuts.empty() || !handover->cuts.front().known) {
                handover->capturing = false;
                break;
            }
            cut = std::move(handover->cuts.front());
            handover->cuts.pop_front();
            m_seamDue = !handover->cuts.empty();
        }
        switchParts(cut, &device);
    }
    // What came after a cut no next part followed has no part to go to.
    dropHeld();
    device.close();
    m_running = true;
    return ok;
}

void QRecordAudioObject::emitMeterLevel(int level)
{
    if (level != 0)
        m_quietLevels = 0;
    else if (m_quietLevels >= kQuietLevels)
        return;
    else
        ++m_quietLevels;
    emit emitVolume(level);
}

bool QRecordAudioObject::meterOnly(PulseAudioCapture &device)
{
    m_running = true;
    m_quietLevels = 0;
    // The meters smooth what they are given per value: each 10 ms of sound comes as a 0 and then
    // its level, as from a recording's capture rounds, so they move as they do during a recording.
    const int slice = std::max(1, device.sampleRate() / (1000 / kRoundMs));
    const int bytesPerFrame = device.bytesPerFrame();
    bool ok = true;
    while (!m_stopped) {
        if (!device.waitForData(kMeterWaitMs)) {
            ok = failStep(device.failedStep(), device.errorCode());
            break;
        }
        const void *data = nullptr;
        int sampleFrames = 0;
        while (!m_stopped && device.peek(&data, &sampleFrames)) {
            for (int at = 0; data && at < sampleFrames; at += slice) {
                setBlockFormat(m_frame, device);
                nxc_frame_set_audio_data(m_frame, static_cast<const uint8_t *>(data) + size_t(at) * bytesPerFrame,
                    std::min(slice, sampleFrames - at));
                emitMeterLevel(0);
                emitMeterLevel(m_metering ? blockLevel(m_frame) : 0);
            }
            device.drop();
        }
    }
    device.close();
    return ok;
}
