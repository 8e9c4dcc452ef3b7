// The recorder behind nxc_recorder: pictures and audio pushed by the program become one media file.
//
// Pipeline: a push copies the picture into a pooled buffer (or keeps a lent one) and returns; a
// repeat marks a slot for the last picture when the screen did not change; the stamp comes from the
// recorder's clock less paused time, and only the first picture of each output frame slot is kept
// (constant frame rate). The video thread converts (PictureConverter), repeats the previous frame
// for slots nobody filled and encodes. The audio thread places each source's blocks on the output's
// time line, where their stamps say against the drift of the source's own sample clock
// (SourcePlacement), and mixes them with inserted sounds (AudioMixer) a little behind real time, so
// late capture blocks still land in place, and encodes. Both encoders write to one Muxer. Queues are
// bounded; what does not fit is dropped at the entrance and counted.
//
// An open that returns at once (openLater) makes the file and starts the clock and the intake; the
// encoders, the file's header and the pipeline's start follow on a thread of its own, while pushed
// pictures wait in the ring (those that find no room are dropped, and their output frames repeat
// the one before) and audio in the inbox. The video and audio threads wait for it before they take
// anything; a failure there fails the recording as a failed write does. The file itself is
// written behind (WriteBehind): a disk that stops answering holds neither the encoders nor the
// caller, and one that has not made the file within moments of the open makes it once it answers.
//
// Recorder.cpp holds set-up, time and the end of a recording; RecorderVideo.cpp and
// RecorderAudio.cpp each stream's pushes and thread (pictures wait in a PictureRing, which shares
// no lock with the video thread); RecorderApi.cpp the C face.
//
// Lock order. A thread holding one of these takes only those below it, never one above:
//   1. m_pushGate: shared by every push, alone by stop (stop holds nothing else when it takes it).
//   2. the attached track's TrackCore::mutex: held while the track hands a block to trackFrame.
//   3. m_push: the video pushes, one at a time, with the producing end of m_videoQueue.
//   4. m_time: the clock, pauses and final time.
//   5. leaves, each taken alone and released before anything else is taken: m_audioInbox (the
//      audio queue), m_sounds, m_callback, m_opening, the Muxer's write lock (a write that fails lets it go
//      before it reports, and the report reads the time and then the callback; the one exception to
//      "alone": a write holding it hands its bytes to the file's WriteBehind queue, and waits there
//      while the file lags past its bounds; that queue's threads take no other lock and report a
//      failure holding none), the mixer's wave lock, and the
//      engine's registry of live handles (looked up before a call, never held in one).
// The video and audio threads hold none of 1-4 while they convert, mix or encode, nor does the
// opening thread while it opens. Each lock but
// the gate lives in a Guarded with the data it guards, so that data is reached only through it.
#pragma once

#include "engine/AudioMixer.h"
#include "engine/CodecTable.h"
#include "engine/Encoder.h"
#include "engine/Guarded.h"
#include "engine/Handles.h"
#include "engine/Muxer.h"
#include "engine/PictureConverter.h"
#include "engine/PictureRing.h"
#include "engine/nxc_record.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <thread>
#include <vector>

namespace nxc {

// The samples a part of a recording leaves past its last whole audio frame, handed to the part
// that goes on from it (nxc_recorder_continue_sound): a container that cannot mark the padding of
// a last frame (raw ADTS) would play it as silence in the seam. The next part begins with them,
// its encoder started on the whole frames before them.
class SoundCarry {
public:
    // The part that ends, once (later calls change nothing): false when the next part no longer
    // waits for them; the part that ends encodes them itself then.
    bool give(const std::vector<float> &samples);
    // The next part: the samples once given, or none once the time is up; either way a give from
    // then on is refused.
    std::vector<float> take(std::chrono::milliseconds timeout);

private:
    struct State {
        std::vector<float> samples;
        bool given = false;
        bool taken = false;
    };
    Guarded<State> m_state;
    std::condition_variable m_given;
};

class Recorder : public TrackSink {
public:
    explicit Recorder(nxc_recorder *handle);
    ~Recorder() override;

    void setEventCallback(nxc_event_callback callback, void *user);
    bool setClock(nxc_clock_function clock, void *user);
    bool open(const std::string &path, const char *format, const nxc_params &params);
    // As open, but returns once the file is made, recording from start (a clock reading, at the
    // latest now) on (nxc_recorder_open_later).
    bool openLater(const std::string &path, const char *format, const nxc_params &params, int64_t start);
    int state() const { return m_state.load(); }
    int writeError() const { return m_muxer.failedWriteErrno(); }
    bool pushVideo(const nxc_frame &frame);
    bool repeatVideo();
    bool wantsVideo() const;
    bool pushAudio(const nxc_frame &frame);
    void trackFrame(const nxc_frame &frame) override;
    int64_t time() const;
    nxc_wave_buffer *takeWave(int kind);
    bool pause();
    // The pause as from an earlier clock reading (nxc_recorder_pause_from).
    bool pauseFrom(int64_t from);
    int64_t resume();
    // The recording ends now: its time stands, and nothing pushed from here on is taken. What was
    // taken still drains into the file at the stop, which may come later and on another thread.
    void endIntake();
    bool stop();
    // Drains the pipeline, frees the encoders and what feeds them (once their last packet is handed
    // to the file, before its slow disk is waited for) and finishes the file. last: the recorder
    // goes after it, so the pictures' pool goes then too rather than waiting for another open.
    bool close(bool last = false);
    // After close: whether its file is whole (see Muxer::wholeFile).
    std::shared_ptr<const std::atomic<bool>> wholeFile() const { return m_muxer.wholeFile(); }
    const std::string &path() const { return m_path; } // the file it records into
    bool setSoundFile(const char *path);
    bool insertSound(int64_t time);
    // This recording's sound goes on from previous's (nxc_recorder_continue_sound): false when
    // either records no sound, previous goes on in another already, or this one began its sound.
    bool continueSoundFrom(Recorder &previous);
    void stats(nxc_recorder_stats *stats) const;
    void notePushTime(int64_t microseconds);

private:
    static constexpr size_t kVideoQueueLimit = 6;
    // How long an open that returns at once waits for its disk to make the file: a disk that
    // answers makes it within moments, and a file it cannot make is refused then; one that does
    // not answer makes it later, while the recording goes on into memory.
    static constexpr std::chrono::milliseconds kFileWait { 500 };
    static constexpr size_t kAudioQueueLimit = 400;
    // Audio is mixed this far behind the clock, so capture blocks that arrive late still find their
    // place.
    static constexpr int64_t kMixLatency = 250000;

    // What an open makes ready after its checks: the encoders and what the file gets besides.
    struct OutputPlan {
        VideoEncoderSettings video;
        AudioEncoderSettings audio;
        std::vector<uint8_t> overlayImage;
        double overlayScaleX = 1.0;
        double overlayScaleY = 1.0;
        std::map<std::string, std::string> metadata;
        std::shared_ptr<TrackCore> extraTrack;
    };
    // Where an open stands. The opening thread moves it on from Readying; the video and audio
    // threads wait for that, and so does the file's flush once the intake has ended.
    enum class Readiness { Ready, Readying, Failed };
    struct Opening {
        Readiness readiness = Readiness::Ready;
        bool intakeEnded = false;
    };

    // Recorder.cpp
    // The checks of an open and what they allow at once: the container, its streams, the
    // encoders' settings (an unknown codec or one with no encoder here is refused), the muxer and
    // the file. Pictures wait in ring places with buffers filled now when fillRing is set, else
    // filled by their first copied pictures.
    bool prepare(
        const std::string &path, const char *format, const nxc_params &params, bool fillRing, OutputPlan *plan);
    // The encoders, the file's header and its metadata.
    bool makeReady(const OutputPlan &plan);
    // The recording runs from the clock reading start (at the latest now) and takes pushes; the
    // video and audio threads start, and take from the queues once the open is as far as readiness
    // says.
    void startRunning(const OutputPlan &plan, Readiness readiness, int64_t start);
    // The opening thread's work after openLater.
    void finishOpening(const OutputPlan &plan);
    // On the video and audio threads: waits for the opening thread; false when the open failed.
    bool waitUntilReady();
    bool openVideo(const VideoEncoderSettings &settings);
    bool openAudio(const AudioEncoderSettings &settings);
    void resetOutput();
    // The encoders, the converters, the mixer and the queued pictures: all that makes packets.
    void freeEncoding();
    int64_t clockNow() const;
    void onFailure(); // the muxer's handler: the recording turns failed
    void fireEvent(int event, int64_t time);
    void stopThreads();

    // RecorderVideo.cpp
    // The output frame that a recorded time falls in.
    int64_t slotAt(int64_t time) const;
    // The output frame (and recorded time) of a picture pushed now; false while paused, once the
    // output frame the pause fell in would have ended.
    bool slotNow(int64_t *slot, int64_t *time) const;
    enum SlotUse { CopiedPicture, LentPicture, Repeat };
    // The queue's place for the current output frame; null, with the push's answer in *answer,
    // when the picture goes no further.
    struct PushState;
    PictureItem *claimSlot(PushState &push, SlotUse use, bool *answer);
    // Paused before its first picture, and as a press came: it may still take that one picture.
    bool missesItsFirstPicture(const PushState &push) const;
    void videoLoop();
    AVFrame *convertPicture(PictureItem &item);
    // Pictures carry a serial number, which their clones share: the same number is the same
    // picture again.
    bool encodeVideo(const AVFrame *picture, int64_t serial, int64_t index);
    void finishVideo(AVFrame *last, int64_t serial, int64_t next);

    // RecorderAudio.cpp
    bool pushAudioItem(int source, const nxc_frame &frame, int64_t recordedTime);
    void audioLoop();
    void insertRequestedSounds();
    // The sample the mix ends at once the intake has ended.
    int64_t mixEnd() const;
    // Encodes the next samples of the mix, after what the part before left over; the sample after
    // them (after the padding, if padded).
    int64_t encodeMix(int sampleFrames, bool padToFrame);
    // Mixes the next samples into m_mix after what the part before left over; the pts of the first.
    int64_t mixAfterLead(int sampleFrames);
    int leadFrames() const;
    // Before the first encode: takes what the part before leaves over, when the container needs
    // it (see SoundCarry), waiting for that part's end within a bound; its last whole frames, given
    // with it, are encoded at once before the part's time.
    void takeLead();
    // At the stop: the last whole frames and what is left past them (perhaps nothing) go to the
    // part that goes on from here, when the container needs it; false to encode what is left here.
    bool carryOver(int sampleFrames);
    // The links end: a part that goes on from here waits no more, and one before gives nothing.
    void endSoundLinks();
    void encodeSilence(int sampleFrames, int64_t pts);

    nxc_recorder *m_handle;
    std::atomic<int> m_state { NXC_STATE_IDLE };
    mutable std::shared_mutex m_pushGate; // pushes share it; stop takes it alone, so no push outlives the pipeline

    struct EventCallback {
        nxc_event_callback function = nullptr;
        void *user = nullptr;
    };
    Guarded<EventCallback> m_callback;
    nxc_clock_function m_clock = nullptr;
    void *m_clockUser = nullptr;

    // Output; m_muxer.failed() is the recording's failed flag.
    std::string m_path;
    const ContainerChoice *m_container = nullptr;
    Muxer m_muxer { "recorder", [this](const std::string &) { onFailure(); } };
    // The streams and the output frame rate, set by the open's checks before the recording runs
    // and kept until the next open, so that pushes need not ask the encoders being opened.
    bool m_withVideo = false;
    bool m_withAudio = false;
    AVRational m_frameRate { 30, 1 };
    Guarded<Opening> m_opening;
    std::condition_variable m_openingDone; // notified when the opening thread moves m_opening on
    std::thread m_openingThread;

    // Time: all in clock microseconds since the start.
    struct Clock {
        int64_t start = 0;
        bool paused = false;
        int64_t pauseStart = 0;
        // The picture being made as the pause came still fills its output frame; a pause from an
        // earlier moment had none being made.
        bool pictureAtPause = false;
        int64_t pausedTotal = 0;
        std::vector<std::pair<int64_t, int64_t>> pauses;
        // The recorded time at that clock reading: paused time does not count.
        int64_t recordedAt(int64_t now) const;
    };
    Guarded<Clock> m_time;
    std::atomic<int64_t> m_finalTime { 0 };
    bool m_intakeEnded = false; // by endIntake; the controlling thread's (the stop may follow on another)

    // Video.
    Encoder m_videoEncoder { m_muxer };
    PictureConverter m_pictures;
    int m_sourceWidth = 0;
    int m_sourceHeight = 0;
    // The pushes' own, taken one push at a time (the video thread never takes it). Its holder is
    // the only one that fills m_videoQueue's free places.
    struct PushState {
        int64_t lastSlot = -1;
        bool hasPicture = false; // a picture was queued, so a repeat has something to show
    };
    Guarded<PushState> m_push;
    PictureRing m_videoQueue;
    std::thread m_videoThread;

    // Audio.
    Encoder m_audioEncoder { m_muxer };
    AudioMixer m_mixer;
    std::vector<float> m_mix;
    // Blocks pushed and waiting for the audio thread; m_audioWake is notified after each change.
    struct AudioInbox {
        std::deque<AudioBlock> blocks;
        bool stop = false;
    };
    Guarded<AudioInbox> m_audioInbox;
    std::condition_variable m_audioWake;
    // How far the audio thread mixes behind the clock: kMixLatency, and as much again as the
    // recording began before its open (the sound of that time arrives with the open). Set before
    // the audio thread starts.
    int64_t m_mixBehind = kMixLatency;
    std::thread m_audioThread;
    std::shared_ptr<TrackCore> m_track;
    // The part this recording's sound goes on from (in), and the one that goes on from it (out).
    struct SoundLinks {
        std::shared_ptr<SoundCarry> in;
        std::shared_ptr<SoundCarry> out;
        bool began = false; // the audio thread has taken in, or found none
    };
    Guarded<SoundLinks> m_soundLinks;
    // The audio thread's: what the part before left over, for the first frame.
    std::vector<float> m_lead;
    bool m_leadTaken = false;
    // The audio thread's: the last whole frames it encoded, where a part may go on from here.
    std::vector<float> m_lastFrames;
    static constexpr int kPreRollFrames = 3;
    // How long a part waits for the end of the one before: its stop comes once the sound captured
    // before the cut has reached it, within moments. Blocks wait in the inbox meanwhile.
    static constexpr std::chrono::milliseconds kLeadWait { 2000 };

    // The click sound file and the insertions asked for, taken by the audio thread.
    struct SoundRequests {
        std::string file;
        std::vector<std::pair<int64_t, std::string>> pending;
    };
    Guarded<SoundRequests> m_sounds;

    struct Counters {
        std::atomic<int64_t> pushed { 0 }, accepted { 0 }, dropped { 0 }, encoded { 0 }, repeated { 0 },
            audioDropped { 0 }, maxPush { 0 }, reused { 0 }, copied { 0 };
    } m_counters;
    // The video thread's: the serial of the last picture made and of the one the encoder had last,
    // and whether it had that one twice (the second pass refines it).
    int64_t m_pictureSerial = 0;
    int64_t m_encodedSerial = -1;
    bool m_encodedTwice = false;
};

} // namespace nxc

struct nxc_recorder : nxc::LiveHandle<nxc_recorder> {
    int kind = -1;
    int option = 0; // nxc_recorder_set_option: kept, not interpreted
    nxc::Recorder recorder { this };
};
