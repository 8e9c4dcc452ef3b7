// The recorder behind nxc_recorder: pictures and audio pushed by the program become one media file.
//
// Pipeline: a push copies the picture into a pooled buffer and returns; the stamp comes from the
// recorder's clock less paused time, and only the first picture of each output frame slot is kept
// (constant frame rate). The video thread converts (libyuv for BGRA to YUV 4:2:0, swscale for
// scaling and other formats), repeats the previous frame for slots nobody filled and encodes. The
// audio thread resamples each source onto the output's time line, mixes them with inserted sounds a
// little behind real time (so late capture blocks still land in place) and encodes. Both hand
// packets to the muxer. Queues are bounded; what does not fit is dropped at the entrance and counted.
#pragma once

#include "engine/CodecTable.h"
#include "engine/Handles.h"
#include "engine/nxc_record.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <thread>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace nxc {

class Recorder : public TrackSink {
public:
    explicit Recorder(nxc_recorder *handle);
    ~Recorder() override;

    void setEventCallback(nxc_event_callback callback, void *user);
    bool setClock(nxc_clock_function clock, void *user);
    bool open(const std::string &path, const char *format, const nxc_params &params);
    int state() const { return m_state.load(); }
    bool pushVideo(const nxc_frame &frame);
    bool wantsVideo() const;
    bool pushAudio(const nxc_frame &frame);
    void trackFrame(const nxc_frame &frame) override;
    int64_t time() const;
    nxc_wave_buffer *takeWave(int kind);
    bool pause();
    int64_t resume();
    bool stop();
    bool close();
    bool setSoundFile(const char *path);
    bool insertSound(int64_t time);
    void stats(nxc_recorder_stats *stats) const;
    void notePushTime(int64_t microseconds);

private:
    struct VideoItem {
        int64_t index = 0; // output frame slot
        int64_t time = 0; // recorded time of the picture
        int width = 0;
        int height = 0;
        std::vector<uint8_t> *pixels = nullptr;
    };
    struct AudioItem {
        int source = 0;
        int64_t time = 0; // recorded time of the first sample
        int sampleCode = 0;
        int sampleRate = 0;
        int channels = 0;
        uint64_t channelMask = 0;
        int sampleFrames = 0;
        std::vector<uint8_t> bytes;
    };
    // One audio source resampled to the output format, placed on the output's sample time line.
    struct SourceLine {
        SwrContext *swr = nullptr;
        int inCode = -1;
        int inRate = 0;
        int inChannels = 0;
        uint64_t inMask = 0;
        bool started = false;
        int64_t next = 0; // where the next converted sample goes
        int64_t start = 0; // time line index of samples.front()
        std::deque<float> samples;
    };
    struct SoundInsert {
        int64_t start = 0;
        std::shared_ptr<const std::vector<float>> samples;
    };

    bool openVideo(const nxc_params &params);
    bool openAudio(const nxc_params &params);
    bool loadOverlay(const std::vector<uint8_t> &png);
    void resetOutput();
    int64_t clockNow() const;
    int64_t recordedAt(int64_t now) const; // needs m_timeMutex
    // The output frame (and recorded time) of a picture pushed now; false while paused.
    bool slotNow(int64_t *slot, int64_t *time) const;
    bool pushAudioItem(int source, const nxc_frame &frame, int64_t recordedTime);
    void videoLoop();
    void audioLoop();
    AVFrame *convertPicture(VideoItem &item);
    void blendOverlay(uint8_t *pixels, int width, int height);
    bool encodeVideo(const AVFrame *picture, int64_t index);
    void placeAudio(AudioItem &item);
    void mixBlock(int sampleFrames, bool padToFrame);
    std::shared_ptr<const std::vector<float>> decodeSound(const std::string &path);
    bool drainEncoder(AVCodecContext *encoder, AVStream *stream);
    bool writePacket(AVPacket *packet, AVStream *stream, AVRational timeBase);
    void fail(const char *format, ...) __attribute__((format(printf, 2, 3)));
    void fireEvent(int event, int64_t time);
    void stopThreads();
    int64_t samplesAt(int64_t microseconds) const;

    nxc_recorder *m_handle;
    std::atomic<int> m_state { NXC_STATE_IDLE };
    std::atomic<bool> m_failed { false };
    mutable std::shared_mutex m_pushGate; // pushes share it; stop takes it alone, so no push outlives the pipeline

    std::mutex m_callbackMutex;
    nxc_event_callback m_callback = nullptr;
    void *m_callbackUser = nullptr;
    nxc_clock_function m_clock = nullptr;
    void *m_clockUser = nullptr;

    // Output.
    std::string m_path;
    const ContainerChoice *m_container = nullptr;
    AVFormatContext *m_output = nullptr;
    bool m_headerWritten = false;
    std::mutex m_muxMutex;

    // Time: all in clock microseconds since the start.
    mutable std::mutex m_timeMutex;
    int64_t m_start = 0;
    bool m_paused = false;
    int64_t m_pauseStart = 0;
    int64_t m_pausedTotal = 0;
    std::vector<std::pair<int64_t, int64_t>> m_pauses;
    std::atomic<int64_t> m_finalTime { 0 };

    // Video.
    AVCodecContext *m_videoEncoder = nullptr;
    AVStream *m_videoStream = nullptr;
    AVPixelFormat m_pixelFormat = AV_PIX_FMT_NONE;
    AVRational m_frameRate { 30, 1 };
    int m_sourceWidth = 0;
    int m_sourceHeight = 0;
    SwsContext *m_scaler = nullptr;
    std::vector<uint8_t> m_overlay; // BGRA, m_overlayWidth x m_overlayHeight
    int m_overlayWidth = 0;
    int m_overlayHeight = 0;
    std::vector<uint8_t> m_overlayScaled;
    int m_overlayScaledWidth = 0;
    int m_overlayScaledHeight = 0;
    double m_overlayScaleX = 1.0;
    double m_overlayScaleY = 1.0;
    mutable std::mutex m_videoMutex;
    std::condition_variable m_videoWake;
    std::deque<VideoItem> m_videoQueue;
    std::vector<std::unique_ptr<std::vector<uint8_t>>> m_pool;
    std::vector<std::vector<uint8_t> *> m_freeBuffers;
    int64_t m_lastSlot = -1;
    bool m_videoStop = false;
    std::thread m_videoThread;

    // Audio.
    AVCodecContext *m_audioEncoder = nullptr;
    AVStream *m_audioStream = nullptr;
    AVChannelLayout m_layout {};
    int m_sampleRate = 0;
    int m_frameSize = 0;
    bool m_fixedFrameSize = false;
    SwrContext *m_outputConverter = nullptr;
    SourceLine m_sources[2];
    int64_t m_mixPosition = 0;
    std::vector<SoundInsert> m_inserts;
    std::vector<std::pair<std::string, std::shared_ptr<const std::vector<float>>>> m_soundCache;
    mutable std::mutex m_audioMutex;
    std::condition_variable m_audioWake;
    std::deque<AudioItem> m_audioQueue;
    bool m_audioStop = false;
    std::thread m_audioThread;
    std::shared_ptr<TrackCore> m_track;

    std::mutex m_soundMutex;
    std::string m_soundFile;
    std::vector<std::pair<int64_t, std::string>> m_soundRequests;

    std::mutex m_waveMutex;
    std::vector<int16_t> m_wave;

    struct Counters {
        std::atomic<int64_t> pushed { 0 }, accepted { 0 }, dropped { 0 }, encoded { 0 }, repeated { 0 },
            audioDropped { 0 }, maxPush { 0 };
    } m_counters;
};

} // namespace nxc

struct nxc_recorder {
    static constexpr uint32_t kTag = nxc::kRecorderTag;
    uint32_t tag = kTag;
    int kind = -1;
    nxc::Recorder recorder { this };
};
