/*
 * Takes a recording from its opening through its running time to the finished file, and runs the
 * threads that do the work. prepare checks and creates, makeReady opens the encoders and starts
 * the muxer, and startRunning sets the clock and launches the video and audio threads; open does
 * these in turn, openLater leaves makeReady to a thread of its own. At the end, endIntake shuts
 * out new pushes, stopThreads drains what was taken, and close finishes the file and returns to
 * idle. m_state decides which calls are accepted, and the clock in m_time gives the recorded time
 * less its pauses.
 */
#include "engine/Recorder.h"

#include "engine/KillPoint.h"

#include <algorithm>

#include <malloc.h>

namespace nxc {

namespace {

// Memory freed by the engine's threads stays in their allocator's arenas, held by the process,
// until it is handed back: after a part's encoders and after its file's chunks, hundreds of MB.
void giveMemoryBack()
{
    // The 0 asks glibc to leave no spare room at the top of the heap.
    malloc_trim(0);
}

} // namespace

// The recorder is a member of the handle it is given, which is still being constructed here, so
// the pointer is only stored and must not be read through yet.
Recorder::Recorder(nxc_recorder *handle)
    : m_handle(handle)
{
    routeFfmpegLog();
    // The encoders go on into memory while the disk does not answer.
    m_muxer.setWritesBehind(true);
    // How long the recording has run, by the clock the pictures and sound are stamped with: a kill
    // takes from its end what the file lacks of that, whatever the pipeline still held.
    m_muxer.setRecordedLength([this] { return time(); });
}

Recorder::~Recorder()
{
    // Joins the threads that are still running, since destroying a joinable std::thread ends the
    // process. On an idle recorder it returns at once, without an event.
    close();
}

void Recorder::setEventCallback(nxc_event_callback callback, void *user)
{
    m_callback.set(EventCallback { callback, user });
}

bool Recorder::setClock(nxc_clock_function clock, void *user)
{
    // The start and the pauses are readings of one clock, so it can change only between
    // recordings; a new one midway would make their differences meaningless.
    if (m_state != NXC_STATE_IDLE)
        return false;
    m_clock = clock;
    m_clockUser = user;
    return true;
}

// ---- Opening ----

bool Recorder::open(const std::string &path, const char *format, const nxc_params &params)
{
    OutputPlan plan;
    if (!prepare(path, format, params, true, &plan))
        return false;
    if (!makeReady(plan)) {
        resetOutput();
        return false;
    }
    // The clock is read after makeReady, so the time spent opening the encoders is not part of the
    // recording.
    startRunning(plan, Readiness::Ready, clockNow());
    return true;
}

bool Recorder::openLater(const std::string &path, const char *format, const nxc_params &params, int64_t start)
{
    OutputPlan plan;
    if (!prepare(path, format, params, false, &plan))
        return false;
    // Must come before the thread is made: it sets m_opening to Readying, which would otherwise
    // overwrite the thread's own answer and leave the video and audio threads waiting. It also
    // reads the plan, which the next step moves away.
    startRunning(plan, Readiness::Readying, start);
    m_openingThread = std::thread([this, plan = std::move(plan)] { finishOpening(plan); });
    return true;
}

// Leaves m_state idle whatever the outcome; startRunning changes it. The early refusals return
// before m_muxer.create, so only a failure from there on has to undo anything through resetOutput.
bool Recorder::prepare(
    const std::string &path, const char *format, const nxc_params &params, bool fillRing, OutputPlan *plan)
{
    if (m_state != NXC_STATE_IDLE) {
        engineLog("recorder: open while a recording is open");
        return false;
    }
    m_container = findContainer(format);
    if (!m_container) {
        engineLog("recorder: unknown output format \"%s\"", format);
        return false;
    }
    m_path = path;
    m_finalTime = 0;
    m_intakeEnded = false;
    m_counters.pushed = m_counters.accepted = m_counters.dropped = m_counters.encoded = m_counters.repeated = 0;
    m_counters.audioDropped = m_counters.maxPush = m_counters.reused = m_counters.copied = 0;
    m_pictureSerial = 0;
    m_encodedSerial = -1;
    m_encodedTwice = false;
    m_lead.clear();
    m_leadTaken = false;
    m_lastFrames.clear();
    m_soundLinks.set(SoundLinks());

    const bool wantVideo = params.videoCodec != NXC_CODEC_NONE;
    // An audio codec of 0 also means no sound, whereas for video only NXC_CODEC_NONE does.
    const bool wantAudio = params.audioCodec != 0 && params.audioCodec != NXC_CODEC_NONE;
    if (wantVideo && !m_container->video)
        engineLog("recorder: \"%s\" holds no video; recording audio only", format);
    if (wantAudio && !m_container->audio)
        engineLog("recorder: \"%s\" holds no audio; recording video only", format);
    m_withVideo = wantVideo && m_container->video;
    m_withAudio = wantAudio && m_container->audio;
    if (!m_withVideo && !m_withAudio) {
        engineLog("recorder: nothing to record into \"%s\"", format);
        return false;
    }
    // Two sizes are kept: the pictures' own and the encoded one, each standing in for the other
    // where it is not given. With outputWidth 1920 and width 1280, pictures of 1920 are encoded at
    // 1280; with only width 1280 set, both are 1280.
    m_sourceWidth = params.outputWidth > 0 ? params.outputWidth : params.width;
    m_sourceHeight = params.outputHeight > 0 ? params.outputHeight : params.height;
    VideoEncoderSettings &video = plan->video;
    video.codecId = uint32_t(params.videoCodec);
    video.width = params.width > 0 ? params.width : m_sourceWidth;
    video.height = params.height > 0 ? params.height : m_sourceHeight;
    if (params.frameRateNum > 0)
        video.frameRate = AVRational { params.frameRateNum, params.frameRateDen };
    video.profile = params.videoProfile;
    video.quality = params.videoQuality;
    video.bitRate = bitsPerSecond(params.videoBitRate);
    video.lowerPriority = true;
    AudioEncoderSettings &audio = plan->audio;
    audio.codecId = uint32_t(params.audioCodec);
    audio.sampleRate = params.audioSampleRate;
    audio.channels = params.audioChannels;
    audio.bitRate = bitsPerSecond(params.audioBitRate);
    plan->overlayImage = params.overlayImage;
    plan->overlayScaleX = params.overlayScaleX;
    plan->overlayScaleY = params.overlayScaleY;
    plan->metadata = params.metadata;
    if (m_withAudio)
        plan->extraTrack = params.extraTrack;

    // The chain stops at the first refusal, so openFile is reached only when the codecs asked for
    // are accepted. canOpenVideo also fills m_frameRate, which pushes after openLater use before
    // the encoder is open.
    if (!m_muxer.create(path, *m_container) || (m_withVideo && !m_videoEncoder.canOpenVideo(video, &m_frameRate))
        || (m_withAudio && !m_audioEncoder.canOpenAudio(audio))
        || !m_muxer.openFile(fillRing ? std::chrono::milliseconds(-1) : kFileWait)) {
        resetOutput();
        return false;
    }
    // Queued pictures and the one being converted.
    if (m_withVideo)
        m_videoQueue.start(kVideoQueueLimit + 1, fillRing ? size_t(m_sourceWidth) * m_sourceHeight * 4 : 0);
    return true;
}

bool Recorder::makeReady(const OutputPlan &plan)
{
    if ((m_withVideo && !openVideo(plan.video)) || (m_withAudio && !openAudio(plan.audio)))
        return false;
    if (m_withVideo && !m_pictures.setOverlay(plan.overlayImage, plan.overlayScaleX, plan.overlayScaleY))
        engineLog("recorder: overlay picture does not decode; recording without it");
    for (const auto &entry : plan.metadata) {
        // A "year" is stored under the key "date". The map runs in key order, so a year would come
        // after a given date and replace it; it is skipped when both are there.
        const bool year = entry.first == "year";
        if (year && plan.metadata.count("date"))
            continue;
        m_muxer.setMetadata(year ? "date" : entry.first.c_str(), entry.second.c_str());
    }
    // Encoders and metadata come before this because FFmpeg takes streams and tags into the file
    // when its header is written.
    if (!m_muxer.start())
        return false;
    holdForKillAt("recording-file-made");
    const char *videoCodec = m_videoEncoder.isOpen() ? m_videoEncoder.context()->codec->name : "";
    engineLog("recorder: recording \"%s\" as %s%s%s", m_path.c_str(), m_container->ffmpegMuxer,
        *videoCodec ? ", video " : "", videoCodec);
    return true;
}

void Recorder::startRunning(const OutputPlan &plan, Readiness readiness, int64_t start)
{
    if (plan.extraTrack) {
        m_track = plan.extraTrack;
        // The track holds this mutex while it hands over a block, so the sink never changes in the
        // middle of one. endIntake clears it the same way.
        std::lock_guard<std::mutex> lock(m_track->mutex);
        m_track->sink = this;
    }
    m_opening.set(Opening { readiness, false });
    {
        const int64_t now = clockNow();
        const auto clock = m_time.lock();
        // A start later than now is cut to now. One 2 s earlier gives m_mixBehind 250000 + 2000000
        // = 2250000, so the sound of those two seconds still finds its place in the mix.
        clock->start = std::min(start, now);
        m_mixBehind = kMixLatency + now - clock->start;
        clock->paused = false;
        clock->pausedTotal = 0;
        clock->pauses.clear();
    }
    m_push.set(PushState());
    m_audioInbox.lock()->stop = false;
    // Set once the clock, push state and inbox are fresh, because pushes and time() go by it.
    // onFailure acts only on a running recording, so a failure reported before this point had no
    // effect, and the muxer is asked again right after.
    m_state = NXC_STATE_RUNNING;
    // A file that its disk could not make after the open's wait fails the recording now.
    if (m_muxer.failed())
        onFailure();
    if (m_withVideo)
        m_videoThread = std::thread(&Recorder::videoLoop, this);
    if (m_withAudio)
        m_audioThread = std::thread(&Recorder::audioLoop, this);
}

void Recorder::finishOpening(const OutputPlan &plan)
{
    const bool ready = makeReady(plan);
    if (!ready)
        m_muxer.fail("\"%s\" could not be made ready to record", m_path.c_str());
    bool intakeEnded;
    {
        // endIntake sets intakeEnded and reads readiness under this same lock, while here
        // readiness is set and intakeEnded read. Whichever side comes second sees the other's
        // mark, so the flush is neither missed nor asked for twice.
        const auto opening = m_opening.lock();
        opening->readiness = ready ? Readiness::Ready : Readiness::Failed;
        intakeEnded = opening->intakeEnded;
    }
    m_openingDone.notify_all();
    // The intake ended while the file was being made ready: what is recorded reaches the file at once
    // from here on, as it would have from the end.
    if (ready && intakeEnded)
        m_muxer.flushFromNowOn();
}

bool Recorder::waitUntilReady()
{
    // After a plain open the readiness is Ready from the start and this does not wait. Once moved
    // on from Readying it stays put for the rest of the recording, so reading it again under a
    // second lock gives the same answer.
    m_opening.wait(m_openingDone, [](const Opening &opening) { return opening.readiness != Readiness::Readying; });
    return m_opening.lock()->readiness == Readiness::Ready;
}

bool Recorder::openVideo(const VideoEncoderSettings &settings)
{
    if (!m_videoEncoder.openVideo(settings))
        return false;
    const AVCodecContext *encoder = m_videoEncoder.context();
    // Takes format and size from the opened encoder rather than from the settings, so converted
    // pictures match what it really accepts.
    m_pictures.start(encoder->pix_fmt, encoder->width, encoder->height);
    if (encoder->width != m_sourceWidth || encoder->height != m_sourceHeight)
        engineLog("recorder: pictures of %dx%d are encoded at %dx%d", m_sourceWidth, m_sourceHeight, encoder->width,
            encoder->height);
    return true;
}

bool Recorder::openAudio(const AudioEncoderSettings &settings)
{
    if (!m_audioEncoder.openAudio(settings))
        return false;
    m_mixer.start(m_audioEncoder.context()->ch_layout, m_audioEncoder.context()->sample_rate);
    return true;
}

void Recorder::resetOutput()
{
    // close comes here after it has already called freeEncoding, so each of those steps must bear
    // being repeated on something already emptied.
    freeEncoding();
    m_muxer.discard();
}

void Recorder::freeEncoding()
{
    m_videoEncoder.close();
    m_audioEncoder.close();
    m_pictures.reset();
    m_mixer.reset();
    m_videoQueue.clear();
    m_audioInbox.lock()->blocks.clear();
}

// ---- Time ----

int64_t Recorder::clockNow() const
{
    return m_clock ? m_clock(m_clockUser) : monotonicMicroseconds();
}

// With start 1000000, 500000 already paused and a pause running since 4000000, a reading of
// 5000000 gives 5000000 - 1000000 - 500000 - 1000000 = 2500000, the same as at 4000000: time
// stands still while paused. A reading before the start gives 0.
int64_t Recorder::Clock::recordedAt(int64_t now) const
{
    const int64_t pausedNow = paused ? now - pauseStart : 0;
    return std::max<int64_t>(0, now - start - pausedTotal - pausedNow);
}

int64_t Recorder::time() const
{
    if (m_state != NXC_STATE_RUNNING)
        return m_finalTime;
    // Takes m_time itself, so a caller already holding that lock must use recordedAt directly, as
    // endIntake does.
    const auto clock = m_time.lock();
    return clock->recordedAt(clockNow());
}

bool Recorder::pause()
{
    if (m_state != NXC_STATE_RUNNING)
        return false;
    const auto clock = m_time.lock();
    // A second pause keeps the first one's beginning and still returns true.
    if (!clock->paused) {
        clock->paused = true;
        clock->pauseStart = clockNow();
        clock->pictureAtPause = true;
    }
    return true;
}

bool Recorder::pauseFrom(int64_t from)
{
    if (m_state != NXC_STATE_RUNNING)
        return false;
    const auto clock = m_time.lock();
    if (!clock->paused) {
        // Not before what was recorded already: the start, or the end of the last pause.
        const int64_t running = clock->start + (clock->pauses.empty() ? 0 : clock->pauses.back().second);
        clock->paused = true;
        // If the last pause ended at 8 s and it is now 12 s, a from of 5 s becomes 8 s, 10 s
        // stays, and 15 s becomes 12 s. The inner max keeps the upper bound from falling below the
        // lower one, which std::clamp requires.
        clock->pauseStart = std::clamp(from, running, std::max(running, clockNow()));
        clock->pictureAtPause = false;
    }
    return true;
}

int64_t Recorder::resume()
{
    const auto clock = m_time.lock();
    if (clock->paused && m_state == NXC_STATE_RUNNING) {
        const int64_t now = clockNow();
        // Pauses are kept as offsets from the start, while pauseStart is a plain clock reading.
        // With start 1000000, a pause from 4000000 to 6000000 is stored as 3000000 to 5000000 and
        // adds 2000000 to the total.
        clock->pauses.emplace_back(clock->pauseStart - clock->start, now - clock->start);
        clock->pausedTotal += now - clock->pauseStart;
        clock->paused = false;
    }
    return clock->pausedTotal;
}

// ---- Failures, events and figures ----

void Recorder::onFailure()
{
    // Read before the state changes, since time() answers with m_finalTime once the recording no
    // longer runs. The exchange lets only the first failure of a running recording set the time
    // and send the event.
    const int64_t when = time();
    int expected = NXC_STATE_RUNNING;
    if (m_state.compare_exchange_strong(expected, NXC_STATE_FAILED)) {
        m_finalTime = when;
        fireEvent(NXC_EVENT_ERROR, when);
    }
}

void Recorder::fireEvent(int event, int64_t time)
{
    // Works on a copy, so the program's function runs without the callback lock. The event object
    // lives on this stack and is gone when the call returns.
    const EventCallback callback = m_callback.get();
    if (!callback.function)
        return;
    nxc_event object;
    object.time = time;
    callback.function(callback.user, m_handle, event, &object);
}

void Recorder::notePushTime(int64_t microseconds)
{
    int64_t seen = m_counters.maxPush.load();
    // A failed exchange reloads seen, so the loop ends either with this value stored or with one
    // at least as large from another thread.
    while (microseconds > seen && !m_counters.maxPush.compare_exchange_weak(seen, microseconds)) { }
}

void Recorder::stats(nxc_recorder_stats *stats) const
{
    stats->frames_pushed = m_counters.pushed;
    stats->frames_accepted = m_counters.accepted;
    stats->frames_dropped = m_counters.dropped;
    stats->frames_encoded = m_counters.encoded;
    stats->frames_repeated = m_counters.repeated;
    stats->audio_frames_dropped = m_counters.audioDropped;
    stats->max_push_microseconds = m_counters.maxPush;
    stats->frames_reused = m_counters.reused;
    stats->frames_copied = m_counters.copied;
    const AudioMixer::Figures &placed = m_mixer.figures();
    const int rate = placed.sampleRate;
    // 480 samples at 48000 give 10000 microseconds; a rate of 0 gives 0 instead of a division by
    // zero.
    auto microseconds = [rate](int64_t samples) { return rate > 0 ? samples * 1000000 / rate : 0; };
    stats->audio_jumps = placed.jumps;
    stats->audio_corrections = placed.corrections;
    stats->audio_corrected_microseconds = microseconds(placed.correctedSamples);
    stats->audio_late_microseconds = microseconds(placed.lateSamples);
    stats->frames_waiting = int64_t(m_videoQueue.waiting());
    stats->audio_frames_waiting = int64_t(m_audioInbox.lock()->blocks.size());
}

// ---- Stop and close ----

void Recorder::stopThreads()
{
    // The opening thread first: once it is done the video and audio threads know whether to take
    // what waits.
    if (m_openingThread.joinable())
        m_openingThread.join();
    m_videoQueue.end();
    m_audioInbox.lock()->stop = true;
    m_audioWake.notify_all();
    if (m_videoThread.joinable())
        m_videoThread.join();
    if (m_audioThread.joinable())
        m_audioThread.join();
    // Comes after the audio thread is joined, as that thread may still hand its last samples to
    // the part that goes on from here.
    endSoundLinks();
}

void Recorder::endIntake()
{
    const int state = m_state;
    if (m_intakeEnded || (state != NXC_STATE_RUNNING && state != NXC_STATE_FAILED))
        return;
    m_intakeEnded = true;
    // Before anything else: what was recorded so far reaches the file while the rest drains. A file
    // still being made ready is flushed by the opening thread once it is.
    bool ready;
    {
        const auto opening = m_opening.lock();
        opening->intakeEnded = true;
        ready = opening->readiness == Readiness::Ready;
    }
    if (ready)
        m_muxer.flushFromNowOn();
    {
        const auto clock = m_time.lock();
        m_finalTime = clock->recordedAt(clockNow());
    }
    if (m_track) {
        std::lock_guard<std::mutex> lock(m_track->mutex);
        m_track->sink = nullptr;
    }
    // Waits for the pushes under way and holds back new ones while the state changes. The track's
    // mutex is released before this, because the gate stands above it in the lock order.
    std::unique_lock<std::shared_mutex> gate(m_pushGate);
    int expected = NXC_STATE_RUNNING;
    // The exchange leaves a failed recording marked as failed.
    m_state.compare_exchange_strong(expected, NXC_STATE_STOPPED);
}

bool Recorder::stop()
{
    const int state = m_state;
    const bool threads = m_openingThread.joinable() || m_videoThread.joinable() || m_audioThread.joinable();
    // After endIntake the state is already stopped, so a later stop is let through by the threads
    // it still has to join. Once they are joined, another stop of a stopped recording returns
    // false.
    if (state != NXC_STATE_RUNNING && state != NXC_STATE_FAILED && !(m_intakeEnded && threads))
        return false;
    if (threads) {
        endIntake();
        stopThreads();
    }
    return !m_muxer.failed();
}

bool Recorder::close(bool last)
{
    if (m_state == NXC_STATE_IDLE)
        return false;
    stop();
    m_track.reset();
    // Every packet is with the muxer now: the encoders, their threads and the pictures go before
    // the file's end is waited for, which on a slow folder takes minutes while the next part
    // records beside it.
    freeEncoding();
    if (last)
        m_videoQueue.release();
    giveMemoryBack();
    // Even a failed recording gets its trailer where the disk allows, so what was written plays.
    const bool ok = m_muxer.finish();
    resetOutput();
    giveMemoryBack();
    // Idle comes before the event, so a callback that asks for the state already sees the recorder
    // closed.
    m_state = NXC_STATE_IDLE;
    fireEvent(NXC_EVENT_CLOSED, m_finalTime);
    return ok;
}

} // namespace nxc
