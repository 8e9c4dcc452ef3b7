// Engine set-up, sources, parameter sets, frames, tracks, blobs, wave buffers and events.
#include "engine/Handles.h"
#include "engine/nxc_record.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

extern "C" {
#include <libavutil/error.h>
#include <libavutil/log.h>
}

namespace nxc {

namespace {

struct EngineSettings {
    std::mutex mutex;
    nxc_log_function logFunction = nullptr;
    void *logUser = nullptr;
    std::string dataDir;
    std::map<int, std::pair<int, int>> numbered;
};

EngineSettings &settings()
{
    static EngineSettings instance;
    return instance;
}

std::atomic<int> g_threadCount { 0 };

// How far a recording's video encoding runs below the program's other threads, in nice steps
// (each step weighs 1.25 times less with the scheduler when the processor is short).
constexpr int kEncodingSteps = 5;

int storeEngineOp(int op, int a, int b)
{
    std::lock_guard<std::mutex> lock(settings().mutex);
    settings().numbered[op] = { a, b };
    return 1;
}

void forwardFfmpegLog(void *object, int level, const char *format, va_list args)
{
    if (level > AV_LOG_ERROR)
        return;
    char line[512];
    int printPrefix = 1;
    av_log_format_line2(object, level, format, args, line, sizeof line, &printPrefix);
    const size_t length = std::strlen(line);
    if (length && line[length - 1] == '\n')
        line[length - 1] = 0;
    engineLog("ffmpeg: %s", line);
}

} // namespace

void engineLog(const char *format, ...)
{
    char line[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    std::lock_guard<std::mutex> lock(settings().mutex);
    if (settings().logFunction)
        settings().logFunction(settings().logUser, line);
    else
        std::fprintf(stderr, "engine: %s\n", line);
}

void routeFfmpegLog()
{
    static std::once_flag logging;
    std::call_once(logging, [] { av_log_set_callback(forwardFfmpegLog); });
}

std::string errorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

int engineThreadCount()
{
    return g_threadCount.load();
}

int64_t monotonicMicroseconds()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

void lowerEncodingPriority()
{
    // Linux keeps the nice value per thread; new threads take their creator's.
    const auto thread = id_t(syscall(SYS_gettid));
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, thread);
    if (errno == 0)
        setpriority(PRIO_PROCESS, thread, std::min(nice + kEncodingSteps, 19));
}

nxc_wave_buffer *allocateWaveBuffer(uint32_t sampleCount, uint32_t channels)
{
    const uint32_t offset = (sizeof(nxc_wave_buffer) + 15) & ~15u;
    void *memory = std::malloc(offset + size_t(sampleCount) * channels * sizeof(int16_t) + 16);
    if (!memory)
        return nullptr;
    auto *buffer = new (memory) nxc_wave_buffer;
    buffer->dataOffset = offset;
    buffer->sampleCount = sampleCount;
    buffer->channels = channels;
    return buffer;
}

void freeWaveBuffer(nxc_wave_buffer *buffer)
{
    buffer->tag = 0;
    std::free(buffer);
}

int sampleCodeBytes(int code)
{
    switch (code) {
    case NXC_SAMPLE_U8:
        return 1;
    case NXC_SAMPLE_S16:
        return 2;
    case NXC_SAMPLE_S32:
    case NXC_SAMPLE_F32:
        return 4;
    case NXC_SAMPLE_F64:
        return 8;
    default:
        return 0;
    }
}

} // namespace nxc

using nxc::isValid;

// ---- Engine set-up ----

int nxc_engine_set_thread_count(int count)
{
    nxc::g_threadCount = count > 0 ? count : 0;
    return 1;
}

int nxc_engine_op_1276(int a, int b)
{
    return nxc::storeEngineOp(1276, a, b);
}

int nxc_engine_op_121(int a, int b)
{
    return nxc::storeEngineOp(121, a, b);
}

int nxc_engine_op_919(int value)
{
    return nxc::storeEngineOp(919, value, 0);
}

int nxc_engine_op_116(int value)
{
    return nxc::storeEngineOp(116, value, 0);
}

int nxc_engine_set_data_dir(const char *path)
{
    if (!path)
        return 0;
    std::lock_guard<std::mutex> lock(nxc::settings().mutex);
    nxc::settings().dataDir = path;
    return 1;
}

void nxc_engine_set_log_function(nxc_log_function function, void *user)
{
    std::lock_guard<std::mutex> lock(nxc::settings().mutex);
    nxc::settings().logFunction = function;
    nxc::settings().logUser = user;
}

// ---- Sources ----

nxc_source *nxc_source_create_from_path(const char *path, int mode)
{
    if (!path || !*path)
        return nullptr;
    auto *source = new nxc_source;
    source->path = path;
    source->mode = mode;
    return source;
}

nxc_source *nxc_source_create_from_memory(const void *bytes, size_t size, int flags)
{
    if (!bytes || size == 0)
        return nullptr;
    auto *source = new nxc_source;
    const auto *begin = static_cast<const uint8_t *>(bytes);
    source->bytes.assign(begin, begin + size);
    source->flags = flags;
    return source;
}

int nxc_source_set_key(nxc_source *source, uint32_t key)
{
    if (!isValid(source))
        return 0;
    source->key = key;
    return 1;
}

void nxc_source_release(nxc_source *source)
{
    if (!isValid(source))
        return;
    source->tag = 0;
    delete source;
}

// ---- Parameter sets ----

nxc_params *nxc_params_create(void)
{
    return new nxc_params;
}

void nxc_params_release(nxc_params *params)
{
    if (!isValid(params))
        return;
    params->tag = 0;
    delete params;
}

int nxc_params_set_video_codec(nxc_params *params, int32_t codecId)
{
    if (!isValid(params))
        return 0;
    params->videoCodec = codecId;
    return 1;
}

int nxc_params_set_audio_codec(nxc_params *params, int32_t codecId)
{
    if (!isValid(params))
        return 0;
    params->audioCodec = codecId;
    return 1;
}

int nxc_params_set_video_profile(nxc_params *params, int profile)
{
    if (!isValid(params))
        return 0;
    params->videoProfile = profile;
    return 1;
}

int nxc_params_set_video_size(nxc_params *params, int width, int height)
{
    if (!isValid(params) || width < 0 || height < 0 || width > 16384 || height > 16384)
        return 0;
    params->width = width;
    params->height = height;
    return 1;
}

int nxc_params_set_frame_rate(nxc_params *params, int numerator, int denominator)
{
    if (!isValid(params) || numerator <= 0 || denominator <= 0)
        return 0;
    params->frameRateNum = numerator;
    params->frameRateDen = denominator;
    return 1;
}

int nxc_params_set_video_quality(nxc_params *params, int quality)
{
    if (!isValid(params))
        return 0;
    params->videoQuality = quality;
    return 1;
}

int nxc_params_set_video_bit_rate(nxc_params *params, int bitRate)
{
    if (!isValid(params) || bitRate < 0)
        return 0;
    params->videoBitRate = bitRate;
    return 1;
}

int nxc_params_set_audio_channels(nxc_params *params, int channels)
{
    if (!isValid(params) || channels <= 0 || channels > 8)
        return 0;
    params->audioChannels = channels;
    return 1;
}

int nxc_params_set_audio_sample_rate(nxc_params *params, int sampleRate)
{
    if (!isValid(params) || sampleRate < 1000 || sampleRate > 384000)
        return 0;
    params->audioSampleRate = sampleRate;
    return 1;
}

int nxc_params_set_audio_bit_rate(nxc_params *params, int bitRate)
{
    if (!isValid(params) || bitRate < 0)
        return 0;
    params->audioBitRate = bitRate;
    return 1;
}

int nxc_params_set_output_size(nxc_params *params, int width, int height)
{
    if (!isValid(params) || width < 0 || height < 0 || width > 16384 || height > 16384)
        return 0;
    params->outputWidth = width;
    params->outputHeight = height;
    return 1;
}

int nxc_params_select_overlay(nxc_params *params, int layer)
{
    if (!isValid(params))
        return 0;
    params->overlayLayer = layer;
    return 1;
}

int nxc_params_set_overlay_image(nxc_params *params, const nxc_source *picture)
{
    if (!isValid(params))
        return 0;
    if (!picture) {
        params->overlayImage.clear();
        return 1;
    }
    if (!isValid(picture) || picture->bytes.empty())
        return 0;
    params->overlayImage = picture->bytes;
    return 1;
}

int nxc_params_set_overlay_scale(nxc_params *params, double x, double y)
{
    if (!isValid(params) || !(x > 0) || !(y > 0))
        return 0;
    params->overlayScaleX = x;
    params->overlayScaleY = y;
    return 1;
}

int nxc_params_op_1025(nxc_params *params, nxc_track *track)
{
    if (!isValid(params))
        return 0;
    if (!track) {
        params->extraTrack.reset();
        return 1;
    }
    if (!isValid(track))
        return 0;
    params->extraTrack = track->core;
    return 1;
}

int nxc_params_set_metadata(nxc_params *params, const char *key, const void *value)
{
    if (!isValid(params) || !key || !*key)
        return 0;
    if (std::strcmp(key, "cover_image") == 0) {
        const auto *blob = static_cast<const nxc_blob *>(value);
        if (!blob) {
            params->coverImage.clear();
            return 1;
        }
        if (!isValid(blob))
            return 0;
        params->coverImage = blob->bytes;
        return 1;
    }
    if (!value)
        params->metadata.erase(key);
    else
        params->metadata[key] = static_cast<const char *>(value);
    return 1;
}

int nxc_params_set_volume(nxc_params *params, int percent)
{
    if (!isValid(params))
        return 0;
    params->volume = percent;
    return 1;
}

int nxc_params_set_audio_speed(nxc_params *params, int percent)
{
    if (!isValid(params))
        return 0;
    params->audioSpeed = percent;
    return 1;
}

int nxc_params_set_audio_rate(nxc_params *params, int percent)
{
    if (!isValid(params))
        return 0;
    params->audioRate = percent;
    return 1;
}

int nxc_params_set_audio_bands(nxc_params *params, const double *first, const double *second, int count)
{
    if (!isValid(params) || count < 0 || (count > 0 && (!first || !second)))
        return 0;
    params->bandsFirst.assign(first, first + count);
    params->bandsSecond.assign(second, second + count);
    return 1;
}

static int storeParamsOp(nxc_params *params, int op, int value)
{
    if (!isValid(params))
        return 0;
    params->numbered[op] = value;
    return 1;
}

int nxc_params_op_955(nxc_params *params, int value)
{
    return storeParamsOp(params, 955, value);
}

int nxc_params_op_221(nxc_params *params, int value)
{
    return storeParamsOp(params, 221, value);
}

int nxc_params_op_377(nxc_params *params, int value)
{
    return storeParamsOp(params, 377, value);
}

int nxc_params_op_619(nxc_params *params, int value)
{
    return storeParamsOp(params, 619, value);
}

int nxc_params_op_931(nxc_params *params, int value)
{
    return storeParamsOp(params, 931, value);
}

int nxc_params_op_63(nxc_params *params, int value)
{
    return storeParamsOp(params, 63, value);
}

// ---- Events ----

int64_t nxc_event_get_time(const nxc_event *event)
{
    return isValid(event) ? event->time : 0;
}

// ---- Frames ----

nxc_frame *nxc_frame_create(void)
{
    return new nxc_frame;
}

void nxc_frame_release(nxc_frame *frame)
{
    if (!isValid(frame))
        return;
    frame->tag = 0;
    delete frame;
}

int nxc_frame_set_pixel_format(nxc_frame *frame, int format)
{
    if (!isValid(frame) || format != NXC_PIXEL_BGRA)
        return 0;
    frame->pixelFormat = format;
    return 1;
}

int nxc_frame_set_video_size(nxc_frame *frame, int width, int height)
{
    if (!isValid(frame) || width <= 0 || height <= 0 || width > 16384 || height > 16384)
        return 0;
    frame->width = width;
    frame->height = height;
    return 1;
}

int nxc_frame_set_plane(nxc_frame *frame, int plane, const void *data, int stride)
{
    if (!isValid(frame) || plane < 0 || plane > 3 || stride < 0)
        return 0;
    frame->planes[plane] = static_cast<const uint8_t *>(data);
    frame->strides[plane] = stride;
    return 1;
}

int nxc_frame_set_owner(nxc_frame *frame, void (*release)(void *user), void *user)
{
    if (!isValid(frame))
        return 0;
    frame->release = release;
    frame->owner = user;
    return 1;
}

int nxc_frame_set_time(nxc_frame *frame, int64_t time)
{
    if (!isValid(frame))
        return 0;
    frame->time = time;
    return 1;
}

int nxc_frame_set_sample_format(nxc_frame *frame, int code)
{
    if (!isValid(frame) || nxc::sampleCodeBytes(code) == 0)
        return 0;
    frame->sampleCode = code;
    return 1;
}

int nxc_frame_set_sample_rate(nxc_frame *frame, int sampleRate)
{
    if (!isValid(frame) || sampleRate < 1000 || sampleRate > 384000)
        return 0;
    frame->sampleRate = sampleRate;
    return 1;
}

int nxc_frame_set_channels(nxc_frame *frame, int channels)
{
    if (!isValid(frame) || channels <= 0 || channels > 32)
        return 0;
    frame->channels = channels;
    return 1;
}

int nxc_frame_set_channel_mask(nxc_frame *frame, uint64_t mask)
{
    if (!isValid(frame))
        return 0;
    frame->channelMask = mask;
    return 1;
}

int nxc_frame_set_audio_data(nxc_frame *frame, const void *data, int sampleFrames)
{
    if (!isValid(frame) || sampleFrames < 0 || (sampleFrames > 0 && !data))
        return 0;
    frame->audio = data;
    frame->sampleFrames = sampleFrames;
    return 1;
}

static inline int16_t toS16(double value)
{
    const double scaled = std::lround(value * 32767.0);
    return int16_t(scaled > 32767 ? 32767 : (scaled < -32768 ? -32768 : scaled));
}

nxc_wave_buffer *nxc_frame_convert_audio(nxc_frame *frame, int kind)
{
    if (!isValid(frame) || !frame->audio || frame->sampleFrames <= 0 || frame->channels <= 0)
        return nullptr;
    const int bytes = nxc::sampleCodeBytes(frame->sampleCode);
    if (bytes == 0)
        return nullptr;
    nxc_wave_buffer *buffer = nxc::allocateWaveBuffer(uint32_t(frame->sampleFrames), uint32_t(frame->channels));
    if (!buffer)
        return nullptr;
    int16_t *out = nxc::waveData(buffer);
    const size_t count = size_t(frame->sampleFrames) * frame->channels;
    const auto *in = static_cast<const uint8_t *>(frame->audio);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t *p = in + i * bytes;
        int16_t value = 0;
        switch (frame->sampleCode) {
        case NXC_SAMPLE_U8:
            value = int16_t((int(*p) - 128) * 256);
            break;
        case NXC_SAMPLE_S16: {
            int16_t v;
            std::memcpy(&v, p, 2);
            value = v;
            break;
        }
        case NXC_SAMPLE_S32: {
            int32_t v;
            std::memcpy(&v, p, 4);
            value = int16_t(v >> 16);
            break;
        }
        case NXC_SAMPLE_F32: {
            float v;
            std::memcpy(&v, p, 4);
            value = toS16(v);
            break;
        }
        case NXC_SAMPLE_F64: {
            double v;
            std::memcpy(&v, p, 8);
            value = toS16(v);
            break;
        }
        }
        if (kind == NXC_WAVE_MAGNITUDES)
            value = value == -32768 ? int16_t(32767) : int16_t(value < 0 ? -value : value);
        out[i] = value;
    }
    return buffer;
}

void nxc_frame_release_converted(nxc_frame *frame, nxc_wave_buffer *buffer)
{
    if (isValid(buffer))
        nxc::freeWaveBuffer(buffer);
}

int nxc_frame_get_width(const nxc_frame *frame)
{
    return isValid(frame) ? frame->width : 0;
}

int nxc_frame_get_height(const nxc_frame *frame)
{
    return isValid(frame) ? frame->height : 0;
}

int nxc_frame_get_plane_stride(const nxc_frame *frame, int plane)
{
    return isValid(frame) && plane >= 0 && plane < 4 ? frame->strides[plane] : 0;
}

const void *nxc_frame_get_plane_data(const nxc_frame *frame, int plane)
{
    return isValid(frame) && plane >= 0 && plane < 4 ? frame->planes[plane] : nullptr;
}

// ---- Wave buffers ----

uint32_t nxc_wave_get_data_offset(const nxc_wave_buffer *buffer)
{
    return isValid(buffer) ? buffer->dataOffset : 0;
}

uint32_t nxc_wave_get_sample_count(const nxc_wave_buffer *buffer)
{
    return isValid(buffer) ? buffer->sampleCount : 0;
}

uint32_t nxc_wave_get_channels(const nxc_wave_buffer *buffer)
{
    return isValid(buffer) ? buffer->channels : 0;
}

// ---- Tracks ----

nxc_track *nxc_track_create(int mediaType)
{
    if (mediaType != NXC_MEDIA_VIDEO && mediaType != NXC_MEDIA_AUDIO && mediaType != NXC_MEDIA_SUBTITLE)
        return nullptr;
    auto *track = new nxc_track;
    track->core->mediaType = mediaType;
    return track;
}

void nxc_track_release(nxc_track *track)
{
    if (!isValid(track))
        return;
    track->tag = 0;
    // A reader still attached keeps the core alive and simply receives nothing more.
    delete track;
}

template <typename Setter> static int setTrack(nxc_track *track, Setter setter)
{
    if (!isValid(track))
        return 0;
    std::lock_guard<std::mutex> lock(track->core->mutex);
    setter(*track->core);
    return 1;
}

int nxc_track_set_format(nxc_track *track, uint32_t tag)
{
    return setTrack(track, [tag](nxc::TrackCore &core) { core.format = tag; });
}

int nxc_track_set_sample_format(nxc_track *track, int code)
{
    if (code != NXC_PIXEL_BGRA && nxc::sampleCodeBytes(code) == 0)
        return 0;
    return setTrack(track, [code](nxc::TrackCore &core) { core.sampleCode = code; });
}

int nxc_track_set_sample_rate(nxc_track *track, int sampleRate)
{
    if (sampleRate < 1000 || sampleRate > 384000)
        return 0;
    return setTrack(track, [sampleRate](nxc::TrackCore &core) { core.sampleRate = sampleRate; });
}

int nxc_track_set_channels(nxc_track *track, int channels)
{
    if (channels <= 0 || channels > 32)
        return 0;
    return setTrack(track, [channels](nxc::TrackCore &core) { core.channels = channels; });
}

int nxc_track_set_channel_layout(nxc_track *track, uint64_t mask)
{
    return setTrack(track, [mask](nxc::TrackCore &core) { core.channelMask = mask; });
}

int nxc_track_set_bits_per_sample(nxc_track *track, int bits)
{
    if (bits < 0 || bits > 64)
        return 0;
    return setTrack(track, [bits](nxc::TrackCore &core) { core.bitsPerSample = bits; });
}

int nxc_track_set_video_size(nxc_track *track, int width, int height)
{
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384)
        return 0;
    return setTrack(track, [width, height](nxc::TrackCore &core) {
        core.width = width;
        core.height = height;
    });
}

int nxc_track_set_callback(nxc_track *track, nxc_track_callback callback, void *user)
{
    return setTrack(track, [callback, user](nxc::TrackCore &core) {
        core.callback = callback;
        core.callbackUser = user;
    });
}

int nxc_track_push_frame(nxc_track *track, const nxc_frame *frame)
{
    if (!isValid(track) || !isValid(frame))
        return 0;
    nxc::TrackCore &core = *track->core;
    std::lock_guard<std::mutex> lock(core.mutex);
    if (!core.sink)
        return 1;
    // Values the frame leaves unset come from the track's description.
    nxc_frame filled = *frame;
    if (filled.sampleCode < 0)
        filled.sampleCode = core.sampleCode;
    if (filled.sampleRate == 0)
        filled.sampleRate = core.sampleRate;
    if (filled.channels == 0)
        filled.channels = core.channels;
    if (filled.channelMask == 0)
        filled.channelMask = core.channelMask;
    if (filled.width == 0) {
        filled.width = core.width;
        filled.height = core.height;
    }
    core.sink->trackFrame(filled);
    return 1;
}

// ---- Blobs ----

nxc_blob *nxc_blob_create(const void *bytes, uint32_t size)
{
    if (!bytes && size > 0)
        return nullptr;
    auto *blob = new nxc_blob;
    const auto *begin = static_cast<const uint8_t *>(bytes);
    blob->bytes.assign(begin, begin + size);
    return blob;
}

void nxc_blob_release(nxc_blob *blob)
{
    if (!isValid(blob))
        return;
    blob->tag = 0;
    delete blob;
}

const void *nxc_blob_data(const nxc_blob *blob)
{
    return isValid(blob) && !blob->bytes.empty() ? blob->bytes.data() : nullptr;
}

uint32_t nxc_blob_size(const nxc_blob *blob)
{
    return isValid(blob) ? uint32_t(blob->bytes.size()) : 0;
}

uint32_t nxc_image_size(const void *bmp)
{
    if (!bmp)
        return 0;
    const auto *bytes = static_cast<const uint8_t *>(bmp);
    if (bytes[0] != 'B' || bytes[1] != 'M')
        return 0;
    return uint32_t(bytes[2]) | uint32_t(bytes[3]) << 8 | uint32_t(bytes[4]) << 16 | uint32_t(bytes[5]) << 24;
}
