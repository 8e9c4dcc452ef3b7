// Playback control: the requests of the API thread and the answers it waits for.
#include "engine/Player.h"

#include <algorithm>
#include <chrono>

extern "C" {
#include <libavutil/rational.h>
}

namespace nxc {

namespace {

// How long the API thread waits for a picture it asked for (open, step, seek with wait) before it
// gives up; a damaged file may never give one.
constexpr auto kAnswerTimeout = std::chrono::seconds(5);

// The subtitle streams the container's header names.
int countSubtitleStreams(const std::string &path)
{
    AVFormatContext *context = nullptr;
    // When opening fails, libavformat frees the context and leaves the pointer null, so the early
    // return has nothing to close.
    if (avformat_open_input(&context, path.c_str(), nullptr, nullptr) < 0)
        return 0;
    int count = 0;
    for (unsigned i = 0; i < context->nb_streams; ++i)
        count += context->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_SUBTITLE ? 1 : 0;
    avformat_close_input(&context);
    return count;
}

} // namespace

// A negative size becomes 0. A forced size counts only when both numbers are above 0, so 640 by 0
// leaves the picture at the decoder's own size.
Playback::Playback(const PlayerOutput &output, std::string path, int width, int height)
    : m_output(output)
    , m_path(std::move(path))
    , m_forcedWidth(std::max(0, width))
    , m_forcedHeight(std::max(0, height))
{
}

// The flag is set under the mutex so that a thread which has just tested it cannot fall asleep
// past the wake. The lock is released before the joins, because the threads need it to leave their
// loops, and the frames are freed only once no thread can touch them.
Playback::~Playback()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_quit = true;
    }
    m_wake.notify_all();
    if (m_videoThread.joinable())
        m_videoThread.join();
    if (m_audioThread.joinable())
        m_audioThread.join();
    av_frame_free(&m_current);
    av_frame_free(&m_effected);
}

// Both decoders are opened here, before any thread exists. If the first picture does not come in
// time this returns false with the threads still running, and the destructor then stops them.
bool Playback::open()
{
    const bool video = m_video.open(m_path, AVMEDIA_TYPE_VIDEO);
    const bool audio = m_audio.open(m_path, AVMEDIA_TYPE_AUDIO);
    if (!video && !audio) {
        engineLog("player: nothing to play in \"%s\"", m_path.c_str());
        return false;
    }
    m_hasAudio = audio;
    m_subtitleStreams = countSubtitleStreams(m_path);
    m_length = std::max(video ? m_video.length() : 0, audio ? m_audio.length() : 0);
    m_frameDuration = video ? m_video.frameDuration() : 40000;
    std::unique_lock<std::mutex> lock(m_mutex);
    // The seek to 0 is requested before the threads start, so the serial is already 1 when a
    // thread that has seen 0 compares it, and its first job is to go to the start.
    requestSeekLocked(0, true);
    const uint64_t serial = m_seekSerial;
    if (video)
        m_videoThread = std::thread(&Playback::videoLoop, this);
    if (audio)
        m_audioThread = std::thread(&Playback::audioLoop, this);
    if (video && !m_answer.wait_for(lock, kAnswerTimeout, [&] { return m_seekShown >= serial; })) {
        engineLog("player: no picture decoded from \"%s\"", m_path.c_str());
        return false;
    }
    return true;
}

void Playback::play()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_playing)
        return;
    // Playing again after the end starts over from 0; the seek request also clears m_ended.
    if (m_ended) {
        requestSeekLocked(0, true);
    }
    m_playing = true;
    m_stopped = false;
    m_clock.setRunning(true);
    m_wake.notify_all();
}

// m_stopped is left alone, so pausing a stopped player still reports it as stopped.
void Playback::pause()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_playing = false;
    m_clock.setRunning(false);
    m_wake.notify_all();
}

void Playback::stop()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_playing = false;
    m_clock.setRunning(false);
    requestSeekLocked(0, true);
    m_stopped = true;
    m_wake.notify_all();
}

// Raising the serial is what makes the request visible. Requests that pile up collapse into the
// newest: a thread that last saw 4 and wakes at 7 goes straight to the target of 7. The end flags
// are cleared with it, or checkEndLocked could end playback on the ends of the old place.
void Playback::requestSeekLocked(int64_t position, bool exact)
{
    position = std::clamp<int64_t>(position, 0, std::max<int64_t>(0, m_length));
    ++m_seekSerial;
    m_seekTarget = position;
    m_seekExact = exact;
    m_ended = false;
    m_videoEnd = m_audioEnd = false;
    moveClock(position);
    m_wake.notify_all();
}

// With a sound device the ceiling starts at the position itself, and writeSound raises it as
// pieces reach the sink.
void Playback::moveClock(int64_t position)
{
    m_clock.setCeiling(m_soundDevice ? position : PlayerClock::kNoCeiling);
    m_clock.set(position);
}

void Playback::seek(int64_t position, bool wait)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    requestSeekLocked(position, !m_keyFrameSeeks);
    // The test is "at least this serial", so a newer seek from another thread answers this wait
    // too. A timeout is not reported, and the request stays in force.
    if (wait && hasVideo()) {
        const uint64_t serial = m_seekSerial;
        m_answer.wait_for(lock, kAnswerTimeout, [&] { return m_seekShown >= serial || m_quit; });
    }
}

bool Playback::step(int direction)
{
    // pause() takes m_mutex itself, so it has to run before the lock below.
    pause();
    if (!hasVideo())
        return false;
    std::unique_lock<std::mutex> lock(m_mutex);
    // A step goes from the picture of the last seek, so that seek must be shown first.
    const uint64_t sought = m_seekSerial;
    if (!m_answer.wait_for(lock, kAnswerTimeout, [&] { return m_seekShown >= sought; }))
        return false;
    // With the picture on show at 80000, the target is 79999, a time that belongs to the picture
    // before it; at 0 the target stays 0. frameTime() takes m_frameMutex while m_mutex is held,
    // the lock order to keep everywhere.
    if (direction < 0) {
        // Back: an exact seek to just before the picture on show.
        requestSeekLocked(std::max<int64_t>(0, frameTime() - 1), true);
        const uint64_t serial = m_seekSerial;
        if (!m_answer.wait_for(lock, kAnswerTimeout, [&] { return m_seekShown >= serial; }))
            return false;
    } else {
        const uint64_t serial = ++m_stepSerial;
        m_wake.notify_all();
        if (!m_answer.wait_for(lock, kAnswerTimeout, [&] { return m_stepDone >= serial; }))
            return false;
    }
    // The sound follows the picture, so playing on starts where the step left off.
    const int64_t shown = [&] {
        std::lock_guard<std::mutex> frameLock(m_frameMutex);
        return m_currentTime;
    }();
    moveClock(shown);
    // A resync leaves m_seekSerial as it is, so nobody waiting for a seek is disturbed while the
    // sound thread moves to the shown picture.
    ++m_resyncSerial;
    m_resyncTarget = shown;
    m_wake.notify_all();
    return true;
}

// The choice and the resync are raised under one lock, because the sound thread looks at the
// choice only when it handles a seek or resync. With pictures, the new stream starts at the one on
// show, otherwise at the clock.
void Playback::selectAudioStream(int index)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_audioThread.joinable())
        return;
    const int64_t shown = [&] {
        std::lock_guard<std::mutex> frameLock(m_frameMutex);
        return hasVideo() ? m_currentTime : m_clock.now();
    }();
    ++m_audioChoiceSerial;
    m_audioChoice = index;
    moveClock(shown);
    ++m_resyncSerial;
    m_resyncTarget = shown;
    m_wake.notify_all();
}

void Playback::refresh()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_refreshSerial;
    m_wake.notify_all();
}

// Streams that are done decoding are not enough, since the clock must also reach the later end:
// with pictures ending at 10000000 and sound at 10020000, playback ends at 10020000. A paused
// player does not end here. Once set, the answer stays true until a seek request clears it.
bool Playback::checkEndLocked()
{
    if (m_ended || !m_playing)
        return m_ended;
    const bool videoDone = !hasVideo() || m_videoEnd;
    const bool audioDone = !hasAudio() || m_audioEnd;
    const int64_t end = std::max(hasVideo() ? m_videoEndTime : 0, hasAudio() ? m_audioEndTime : 0);
    if (videoDone && audioDone && m_clock.now() >= end) {
        m_ended = true;
        m_playing = false;
        m_clock.setRunning(false);
        m_clock.set(std::max<int64_t>(end, m_length));
        m_wake.notify_all();
    }
    return m_ended;
}

bool Playback::ended()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return checkEndLocked();
}

bool Playback::paused()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    checkEndLocked();
    return !m_playing;
}

int Playback::state()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (checkEndLocked())
        return NXC_PLAYER_ENDED;
    if (m_playing)
        return NXC_PLAYER_PLAYING;
    return m_stopped ? NXC_PLAYER_STOPPED : NXC_PLAYER_PAUSED;
}

int64_t Playback::position()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        checkEndLocked();
    }
    // The clamp is needed because checkEndLocked may leave the clock past m_length, when a stream
    // ran longer than its stated length.
    return std::clamp<int64_t>(m_clock.now(), 0, std::max<int64_t>(0, m_length));
}

int64_t Playback::frameTime()
{
    // Without video this goes through position(), which locks m_mutex, so a caller that already
    // holds m_mutex must have checked hasVideo() first, as step() does.
    if (!hasVideo())
        return position();
    std::lock_guard<std::mutex> lock(m_frameMutex);
    return m_currentTime;
}

int Playback::frameWidth() const
{
    if (m_forcedWidth > 0 && m_forcedHeight > 0)
        return m_forcedWidth;
    return hasVideo() ? m_video.codec()->width : 0;
}

int Playback::frameHeight() const
{
    if (m_forcedWidth > 0 && m_forcedHeight > 0)
        return m_forcedHeight;
    return hasVideo() ? m_video.codec()->height : 0;
}

int Playback::displayWidth() const
{
    if (!hasVideo())
        return 0;
    // The container's pixel aspect goes before the codec's. Only the width is stretched: 720
    // pixels at 16:15 display as 768. Unknown or square pixels give 0, meaning the frame size
    // needs no correction.
    const AVRational aspect = m_video.stream()->sample_aspect_ratio.num ? m_video.stream()->sample_aspect_ratio
                                                                        : m_video.codec()->sample_aspect_ratio;
    if (aspect.num <= 0 || aspect.den <= 0 || aspect.num == aspect.den)
        return 0;
    return int(av_rescale(frameWidth(), aspect.num, aspect.den));
}

int Playback::displayHeight() const
{
    return displayWidth() > 0 ? frameHeight() : 0;
}

void Playback::setWindow(int slot, uint64_t window)
{
    {
        std::lock_guard<std::mutex> lock(m_frameMutex);
        m_targets[slot].window = window;
        m_targets[slot].width = m_targets[slot].height = 0;
    }
    // Called after m_frameMutex is released: refresh() takes m_mutex, and step() takes the two in
    // the opposite order, so nesting them here could deadlock.
    refresh();
}

void Playback::setCallback(int slot, nxc_video_callback callback, void *user)
{
    std::lock_guard<std::mutex> lock(m_frameMutex);
    m_targets[slot].callback = callback;
    m_targets[slot].user = user;
}

// Gives the picture with its effects when there are any. If either size is 0 or less, both are
// replaced by the picture's own. The lock is held through the scaling so the frame cannot be
// swapped or freed meanwhile.
void *Playback::grab(int width, int height)
{
    std::lock_guard<std::mutex> lock(m_frameMutex);
    if (!m_current)
        return nullptr;
    const AVFrame *shown = m_effected ? m_effected : m_current;
    if (width <= 0 || height <= 0) {
        width = m_effected ? m_effected->width : frameWidth();
        height = m_effected ? m_effected->height : frameHeight();
    }
    FrameScaler scaler;
    std::vector<uint8_t> pixels;
    if (!scaler.scale(shown, width, height, &pixels))
        return nullptr;
    return bmpFileImage(pixels.data(), width, height, width * 4);
}

} // namespace nxc
