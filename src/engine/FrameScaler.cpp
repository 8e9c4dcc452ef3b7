/*
 * Converts decoded frames to packed BGRA through swscale, and separately wraps BGRA rows in a BMP
 * file image in memory. The scaler keeps its conversion context between calls, so calls on one
 * object share that state. Its output can go to the BMP step with a stride of width * 4.
 */
#include "engine/FrameScaler.h"

#include <cstdlib>
#include <cstring>

namespace nxc {

namespace {

constexpr uint32_t kBmpHeaderBytes = 14 + 40; // file header, then BITMAPINFOHEADER

void putLe32(uint8_t *at, uint32_t value)
{
    // Shifting fixes the byte order whatever the host's: 54 is stored as 36 00 00 00 in hex.
    for (int i = 0; i < 4; ++i)
        at[i] = uint8_t(value >> (8 * i));
}

void putLe16(uint8_t *at, uint16_t value)
{
    at[0] = uint8_t(value);
    at[1] = uint8_t(value >> 8);
}

} // namespace

FrameScaler::~FrameScaler()
{
    sws_freeContext(m_context);
}

bool FrameScaler::scale(const AVFrame *frame, int width, int height, std::vector<uint8_t> *pixels)
{
    if (!frame || width <= 0 || height <= 0)
        return false;
    // Bilinear: at most the cost of ffmpeg's own scale filter, and no ringing on text.
    m_context = sws_getCachedContext(m_context, frame->width, frame->height, AVPixelFormat(frame->format), width,
        height, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    // The cached call frees a context that no longer matches, so its result must replace the old
    // pointer, even when null.
    if (!m_context)
        return false;
    // Room for what swscale writes past the last row (a 600 pixel wide thumbnail damaged the heap),
    // given back after the conversion.
    const size_t bytes = size_t(width) * height * 4;
    pixels->resize(bytes + kSwscaleOverrunBytes);
    uint8_t *planes[4] = { pixels->data() };
    int strides[4] = { width * 4 };
    sws_scale(m_context, frame->data, frame->linesize, 0, frame->height, planes, strides);
    pixels->resize(bytes);
    const AVPixelFormat format = AVPixelFormat(frame->format);
    // These sources carry their own alpha, which the conversion can pass on.
    if (format == AV_PIX_FMT_BGRA || format == AV_PIX_FMT_RGBA || format == AV_PIX_FMT_ARGB || format == AV_PIX_FMT_ABGR
        || format == AV_PIX_FMT_YUVA420P) {
        for (size_t i = 3; i < pixels->size(); i += 4)
            (*pixels)[i] = 0xFF;
    }
    return true;
}

void *bmpFileImage(const uint8_t *bgra, int width, int height, int stride)
{
    // Four-byte pixels keep rows on BMP's 4-byte boundary without padding; 2 x 2 gives 54 + 16 =
    // 70 bytes in total.
    const uint32_t rowBytes = uint32_t(width) * 4;
    const uint32_t total = kBmpHeaderBytes + rowBytes * uint32_t(height);
    // Zeroed memory leaves the unwritten header fields at 0, including compression, which means
    // plain RGB.
    auto *image = static_cast<uint8_t *>(std::calloc(1, total));
    if (!image)
        return nullptr;
    image[0] = 'B';
    image[1] = 'M';
    putLe32(image + 2, total);
    putLe32(image + 10, kBmpHeaderBytes);
    putLe32(image + 14, 40);
    putLe32(image + 18, uint32_t(width));
    putLe32(image + 22, uint32_t(height)); // positive: rows bottom-up
    putLe16(image + 26, 1);
    putLe16(image + 28, 32);
    putLe32(image + 34, rowBytes * uint32_t(height));
    // With height 3, source row 0 lands in file row 2; bytes between rowBytes and stride are
    // skipped.
    for (int y = 0; y < height; ++y)
        std::memcpy(image + kBmpHeaderBytes + size_t(height - 1 - y) * rowBytes, bgra + size_t(y) * stride, rowBytes);
    return image;
}

} // namespace nxc
