// The structures behind the engine's opaque handles, shared by the engine's source files.
#pragma once

#include "engine/nxc_types.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

namespace nxc {

// Every handle derives from LiveHandle: while it lives its address is in the set of live handles
// of its kind, and each function looks the handle up there before using it. A released, foreign
// or never-made pointer is refused without being read. (A new handle that happens to get a
// released one's address is live again; only its owner can tell them apart.)
template <typename T> class LiveHandle {
public:
    static bool isLive(const T *handle)
    {
        if (!handle)
            return false;
        Registry &r = registry();
        std::lock_guard<std::mutex> lock(r.mutex);
        return r.live.count(static_cast<const void *>(handle)) != 0;
    }

    // Refused from now on: a release calls it first, so nothing reaches a handle being torn down.
    void retire()
    {
        Registry &r = registry();
        std::lock_guard<std::mutex> lock(r.mutex);
        r.live.erase(key());
    }

protected:
    LiveHandle() { add(); }
    // A copied handle (a frame handed to a callback by value) is a handle of its own.
    LiveHandle(const LiveHandle &) { add(); }
    LiveHandle &operator=(const LiveHandle &) { return *this; }
    ~LiveHandle() { retire(); }

private:
    struct Registry {
        std::mutex mutex;
        std::unordered_set<const void *> live;
    };
    static Registry &registry()
    {
        static Registry instance;
        return instance;
    }
    const void *key() const { return static_cast<const void *>(static_cast<const T *>(this)); }
    void add()
    {
        Registry &r = registry();
        std::lock_guard<std::mutex> lock(r.mutex);
        r.live.insert(key());
    }
};

template <typename T> bool isValid(const T *handle)
{
    return LiveHandle<T>::isLive(handle);
}

// Engine log; lines go to the function set with nxc_engine_set_log_function, else to stderr.
void engineLog(const char *format, ...) __attribute__((format(printf, 1, 2)));

// The per-user data folder the program gave (nxc_engine_set_data_dir); empty when none was given.
std::string engineDataDir();

// Sends FFmpeg's own error lines to the engine log instead of the terminal (idempotent).
void routeFfmpegLog();
// FFmpeg's text for one of its error codes.
std::string errorText(int code);

// Encoder threads chosen at engine set-up (0 = automatic).
int engineThreadCount();

// A bit rate as bits per second; small values are kilobits per second.
inline int bitsPerSecond(int value)
{
    return value > 0 && value < 1000 ? value * 1000 : value;
}

int64_t monotonicMicroseconds();

// Moves the calling thread (and the threads it starts from now on) a few steps below the others in
// the scheduler's favour: a recording's encoding yields to the capture on the GUI thread and to the
// user's programs when the processor is short, and its queue takes up the wait.
void lowerEncodingPriority();

// Whoever reads a track (a recorder mixing it in, a player showing it) registers as its sink.
class TrackSink {
public:
    virtual ~TrackSink() = default;
    virtual void trackFrame(const nxc_frame &frame) = 0;
};

struct TrackCore {
    std::mutex mutex; // guards sink and the values below
    int mediaType = 0;
    uint32_t format = 0;
    int sampleCode = -1;
    int sampleRate = 0;
    int channels = 0;
    uint64_t channelMask = 0;
    int bitsPerSample = 0;
    int width = 0;
    int height = 0;
    nxc_track_callback callback = nullptr;
    void *callbackUser = nullptr;
    TrackSink *sink = nullptr;
};

} // namespace nxc

struct nxc_source : nxc::LiveHandle<nxc_source> {
    std::string path;
    int mode = 0;
    std::vector<uint8_t> bytes;
    int flags = 0;
    uint32_t key = 0;
};

struct nxc_params : nxc::LiveHandle<nxc_params> {
    int32_t videoCodec = NXC_CODEC_NONE;
    int32_t audioCodec = 0;
    int videoProfile = 0;
    int width = 0;
    int height = 0;
    int frameRateNum = 0;
    int frameRateDen = 0;
    int videoQuality = 0;
    int videoBitRate = 0;
    int audioChannels = 2;
    int audioSampleRate = 44100;
    int audioBitRate = 0;
    int outputWidth = 0;
    int outputHeight = 0;
    int overlayLayer = 0;
    std::vector<uint8_t> overlayImage;
    double overlayScaleX = 1.0;
    double overlayScaleY = 1.0;
    std::shared_ptr<nxc::TrackCore> extraTrack;
    std::map<std::string, std::string> metadata;
    std::vector<uint8_t> coverImage;
    int volume = 100;
    int audioSpeed = 100;
    int audioRate = 100;
    std::vector<double> bandsFirst;
    std::vector<double> bandsSecond;
    std::map<int, int> numbered; // numbered settings by operation number
};

struct nxc_frame : nxc::LiveHandle<nxc_frame> {
    int pixelFormat = -1;
    int width = 0;
    int height = 0;
    const uint8_t *planes[4] = {};
    int strides[4] = {};
    void (*release)(void *) = nullptr; // the owner of lent planes, see nxc_frame_set_owner
    void *owner = nullptr;
    int64_t time = 0;
    int sampleCode = -1;
    int sampleRate = 0;
    int channels = 0;
    uint64_t channelMask = 0;
    const void *audio = nullptr;
    int sampleFrames = 0;
};

struct nxc_track : nxc::LiveHandle<nxc_track> {
    std::shared_ptr<nxc::TrackCore> core = std::make_shared<nxc::TrackCore>();
};

struct nxc_blob : nxc::LiveHandle<nxc_blob> {
    std::vector<uint8_t> bytes;
};

// Followed in the same allocation by the 16-bit values, dataOffset bytes from its start.
struct nxc_wave_buffer : nxc::LiveHandle<nxc_wave_buffer> {
    uint32_t dataOffset = 0;
    uint32_t sampleCount = 0;
    uint32_t channels = 0;
};

struct nxc_event : nxc::LiveHandle<nxc_event> {
    int64_t time = 0;
};

namespace nxc {

nxc_wave_buffer *allocateWaveBuffer(uint32_t sampleCount, uint32_t channels);
void freeWaveBuffer(nxc_wave_buffer *buffer);
inline int16_t *waveData(nxc_wave_buffer *buffer)
{
    return reinterpret_cast<int16_t *>(reinterpret_cast<uint8_t *>(buffer) + buffer->dataOffset);
}

// Bytes per sample of a sample code, 0 for an unknown code.
int sampleCodeBytes(int code);

} // namespace nxc
