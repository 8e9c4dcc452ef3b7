// Turns the BGRA pictures pushed into a recording into frames of the video encoder: blends the
// overlay picture in, converts (libyuv for BGRA to 4:2:0 and BGRA copies, swscale for scaling and
// other formats) and pads a picture one pixel short of the encoder's even size by repeating its edge.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

namespace nxc {

class PictureConverter {
public:
    PictureConverter() = default;
    ~PictureConverter();
    PictureConverter(const PictureConverter &) = delete;
    PictureConverter &operator=(const PictureConverter &) = delete;

    void start(AVPixelFormat format, int width, int height);
    // A PNG blended over each picture, scaled by the given factors of the picture's size. False
    // when it does not decode; the pictures then go without it.
    bool setOverlay(const std::vector<uint8_t> &png, double scaleX, double scaleY);
    void reset();

    // A new frame of the picture (rows stride bytes apart, blended in place); null when there is no
    // memory or, with the reason in *failure, when no conversion exists.
    AVFrame *convert(uint8_t *pixels, int width, int height, int stride, std::string *failure);
    // A new black frame, for a recording that got no picture at all.
    AVFrame *blackFrame() const;

private:
    AVFrame *newFrame() const;
    void blendOverlay(uint8_t *pixels, int width, int height, int stride);

    AVPixelFormat m_format = AV_PIX_FMT_NONE;
    int m_width = 0;
    int m_height = 0;
    SwsContext *m_scaler = nullptr;
    std::vector<uint8_t> m_overlay; // BGRA, m_overlayWidth x m_overlayHeight
    int m_overlayWidth = 0;
    int m_overlayHeight = 0;
    double m_overlayScaleX = 1.0;
    double m_overlayScaleY = 1.0;
    std::vector<uint8_t> m_overlayScaled; // the overlay at the size of the last picture
    int m_overlayScaledWidth = 0;
    int m_overlayScaledHeight = 0;
};

} // namespace nxc
