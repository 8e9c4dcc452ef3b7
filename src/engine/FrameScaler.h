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
