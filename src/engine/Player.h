// The structure behind a player handle and the playback it runs: a video thread and a sound
// thread, each with its own demuxer and decoder (MediaDecoder), driven by one master clock
// (PlayerClock). The API thread only sets requests under the mutex and wakes the threads; the
// threads answer by serial numbers, so a request is never lost and never done twice.
#pragma once

#include "engine/ChromaKeyer.h"
#include "engine/FrameScaler.h"
#include "engine/Handles.h"
#include "engine/MediaDecoder.h"
#include "engine/PictureEffects.h"
#include "engine/PlayerClock.h"
#include "engine/nxc_player.h"

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace nxc {

// The presenter and sink registered at engine start, as a player takes them when it opens.
struct PlayerOutput {
    nxc_video_presenter presenter {};
    nxc_audio_sink sink {};
};
PlayerOutput registeredPlayerOutput();

// One place a shown picture goes: an X window, a frame callback, or both.
struct VideoTarget {
    uint64_t window = 0;
    nxc_video_callback callback = nullptr;
    void *user = nullptr;
    FrameScaler scaler;
    std::vector<uint8_t> pixels; // the picture at the window's size, kept for refreshes
    int width = 0;
    int height = 0;
    FrameScaler callbackScaler;
    std::vector<uint8_t> callbackPixels;
};

class Playback {
public:
    Playback(const PlayerOutput &output, std::string path, int width, int height);
    ~Playback();
    Playback(const Playback &) = delete;
    Playback &operator=(const Playback &) = delete;

    // Opens the streams, starts the threads and shows the first picture; false when the file has
    // neither pictures nor sound that decode.
    bool open();
    const std::string &path() const { return m_path; }

    void play();
    void pause();
    void stop();
    // Exact unless key-frame seeks are on; with wait, returns once the picture is shown.
    void seek(int64_t position, bool wait);
    void setKeyFrameSeeks(bool on) { m_keyFrameSeeks = on; }
    bool keyFrameSeeks() const { return m_keyFrameSeeks; }
    bool step(int direction);
    void refresh();

    int state();
    bool ended();
    bool paused();
    int64_t position();
    int64_t length() const { return m_length; }
    int64_t frameTime();
    bool hasVideo() const { return m_video.isOpen(); }
    bool hasAudio() const { return m_hasAudio; }
    // How many subtitle streams the file holds.
    int subtitleStreams() const { return m_subtitleStreams; }
    int frameWidth() const;
    int frameHeight() const;
    int displayWidth() const;
    int displayHeight() const;

    void setWindow(int slot, uint64_t window);
    void setCallback(int slot, nxc_video_callback callback, void *user);
    void *grab(int width, int height);
    // The edit effects for the pictures from now on; the picture on show is shown again with them.
    void setEffects(const PictureEffectSettings &settings);
    bool drawnBoxes(int layer, DrawnBox *text, DrawnBox *image) { return m_effects.drawnBoxes(layer, text, image); }
    // Plays the file's sound stream of that index among its sound streams (-1 the main one) from
    // the position on show; the main one when that one does not decode.
    void selectAudioStream(int index);

    // The player's volume goes to the sink's stream when the sink takes one, else into the samples.
    void setVolume(int percent);
    void setRendererVolume(int percent) { m_rendererVolume = percent; }
    void *takeAudioData();

    // Counts for benchmarks: pictures shown and dropped as late.
    int64_t shownCount() const { return m_shown; }
    int64_t droppedCount() const { return m_dropped; }

private:
    void videoLoop();
    AVFrame *seekVideo(int64_t target, bool exact, AVFrame **following);
    void show(AVFrame *frame);
    void presentTo(VideoTarget &target, const AVFrame *frame, bool rescale);
    void representCurrent();

    void audioLoop();
    struct SoundBuffer;
    bool decodeSound(SoundBuffer &sound, int64_t skipUntil);
    void writeSound(SoundBuffer &sound, void *stream, std::unique_lock<std::mutex> &lock);
    void keepLevels(const int16_t *samples, int count);

    // Called with m_mutex held: ends playback once both streams are done and their end is due.
    bool checkEndLocked();
    void requestSeekLocked(int64_t position, bool exact);
    // Puts the clock at a media time; with a sound device the clock waits there for the sound.
    void moveClock(int64_t position);

    const PlayerOutput m_output;
    const std::string m_path;
    const int m_forcedWidth;
    const int m_forcedHeight;
    MediaDecoder m_video;
    MediaDecoder m_audio; // the sound thread's alone once it runs
    bool m_hasAudio = false;
    int m_subtitleStreams = 0;
    int64_t m_length = 0;
    int64_t m_frameDuration = 40000;
    PlayerClock m_clock;

    std::mutex m_mutex; // guards the requests and answers below
    std::condition_variable m_wake; // wakes the threads
    std::condition_variable m_answer; // wakes the API thread
    bool m_quit = false;
    bool m_playing = false;
    bool m_ended = false;
    bool m_stopped = true;
    uint64_t m_seekSerial = 0;
    int64_t m_seekTarget = 0;
    bool m_seekExact = true;
    uint64_t m_seekShown = 0;
    uint64_t m_stepSerial = 0;
    uint64_t m_stepDone = 0;
    uint64_t m_refreshSerial = 0;
    uint64_t m_resyncSerial = 0; // sound alone goes to m_resyncTarget (after a frame step)
    int64_t m_resyncTarget = 0;
    uint64_t m_audioChoiceSerial = 0; // the sound thread opens stream m_audioChoice
    uint64_t m_volumeSerial = 0; // the sound thread gives the sink's stream m_volume
    int m_audioChoice = -1;
    bool m_videoEnd = false;
    int64_t m_videoEndTime = 0;
    bool m_audioEnd = false;
    int64_t m_audioEndTime = 0;

    std::mutex m_frameMutex; // guards the shown picture and the targets
    AVFrame *m_current = nullptr;
    AVFrame *m_effected = nullptr; // m_current with the effects, null without any
    PictureEffects m_effects;
    int64_t m_currentTime = 0;
    VideoTarget m_targets[2];

    std::mutex m_levelMutex;
    std::vector<int16_t> m_levels; // magnitudes of the sound played since the last take
    int m_levelRate = 44100;

    std::atomic<int> m_volume { 100 };
    std::atomic<int> m_rendererVolume { 100 };
    std::atomic<bool> m_keyFrameSeeks { false };
    std::atomic<bool> m_soundDevice { false }; // the sound thread plays through a sink
    std::atomic<bool> m_sinkVolume { false }; // ... whose stream takes m_volume
    std::atomic<int64_t> m_shown { 0 };
    std::atomic<int64_t> m_dropped { 0 };
    std::thread m_videoThread;
    std::thread m_audioThread;
};

} // namespace nxc

struct nxc_player : nxc::LiveHandle<nxc_player> {
    int mode = -1;
    std::unique_ptr<nxc::Playback> playback;
    std::unique_ptr<nxc::ChromaKeyer> keyer; // mode 1 only: keys pictures fed by a track
    uint64_t windows[2] = {};
    nxc_video_callback callbacks[2] = {};
    void *callbackUsers[2] = {};
    int volume = 100;
    int rendererVolume = 100;
    // Values of the operations whose effect the preview of edit settings gives later, by name.
    std::mutex valueMutex;
    std::map<std::string, std::vector<double>> values;
    std::map<std::string, std::string> texts;
};
