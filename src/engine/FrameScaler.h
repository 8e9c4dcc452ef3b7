// Decoded pictures as BGRA at a chosen size, for windows, snapshots and thumbnails, and as BMP
// file images, the form in which snapshots and thumbnails leave the engine.
#pragma once

#include <cstdint>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

namespace nxc {

// swscale's vector code writes whole blocks of pixels: where a row's width is not a multiple of
// them (a 600 pixel wide BGRA picture), it runs up to some tens of bytes past the row's end, and
// past the buffer after the last row. A packed picture it writes into has this much more room.
constexpr size_t kSwscaleOverrunBytes = 256;

class FrameScaler {
public:
    FrameScaler() = default;
    ~FrameScaler();
    FrameScaler(const FrameScaler &) = delete;
    FrameScaler &operator=(const FrameScaler &) = delete;

    // The frame scaled to width x height into pixels (resized to fit, stride width * 4), alpha
    // opaque. False when no conversion exists.
    bool scale(const AVFrame *frame, int width, int height, std::vector<uint8_t> *pixels);

private:
    SwsContext *m_context = nullptr;
};

// A 32-bit bottom-up BMP file image of the BGRA pixels (malloc'ed, freed with std::free); null
// when there is no memory.
void *bmpFileImage(const uint8_t *bgra, int width, int height, int stride);

} // namespace nxc
