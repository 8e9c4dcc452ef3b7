// The C face of frames (pictures and sound blocks), wave buffers and blobs.
#include "engine/Handles.h"
#include "engine/nxc_record.h"

#include <cmath>
#include <cstring>

using nxc::isValid;

nxc_frame *nxc_frame_create(void)
{
    return new nxc_frame;
}

void nxc_frame_release(nxc_frame *frame)
{
    if (!isValid(frame))
        return;
    frame->retire();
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

int64_t nxc_frame_get_time(const nxc_frame *frame)
{
    return isValid(frame) ? frame->time : 0;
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
    blob->retire();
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
