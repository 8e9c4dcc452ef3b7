/*
 * Converts BGRA pictures into newly allocated frames in the format and size given to start(),
 * which must run before convert() or blackFrame(). setOverlay() decodes a PNG once into BGRA;
 * convert() then blends a scaled copy of it into the caller's own pixels before it allocates the
 * frame. A picture that fits the target to within a pixel goes through libyuv and has its edges
 * padded, and the rest goes through a swscale context kept between calls. reset() drops that
 * context and the overlay but keeps the target format and size.
 */
#include "engine/PictureConverter.h"

#include "engine/FrameScaler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <libyuv.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

namespace nxc {

namespace {

// The whole file goes to the decoder as one packet. If the picture decodes but no swscale
// conversion exists, pixels is left all zero, which is fully transparent, so blending it changes
// nothing.
bool decodePng(const std::vector<uint8_t> &bytes, std::vector<uint8_t> *pixels, int *width, int *height)
{
    const AVCodec *decoder = avcodec_find_decoder(AV_CODEC_ID_PNG);
    AVCodecContext *context = decoder ? avcodec_alloc_context3(decoder) : nullptr;
    AVPacket *packet = av_packet_alloc();
    AVFrame *frame = av_frame_alloc();
    bool ok = false;
    if (context && packet && frame && avcodec_open2(context, decoder, nullptr) == 0
        && av_new_packet(packet, int(bytes.size())) == 0) {
        // The bytes are copied because av_new_packet allocates the padding after the data that
        // FFmpeg decoders may read into; the vector has none.
        std::memcpy(packet->data, bytes.data(), bytes.size());
        if (avcodec_send_packet(context, packet) == 0 && avcodec_receive_frame(context, frame) == 0) {
            *width = frame->width;
            *height = frame->height;
            const size_t pictureBytes = size_t(frame->width) * frame->height * 4;
            // The extra bytes give swscale room past the last row while it writes; the resize
            // below cuts them off, so the size is width * height * 4 again.
            pixels->assign(pictureBytes + kSwscaleOverrunBytes, 0);
            SwsContext *sws = sws_getContext(frame->width, frame->height, AVPixelFormat(frame->format), frame->width,
                frame->height, AV_PIX_FMT_BGRA, SWS_POINT, nullptr, nullptr, nullptr);
            if (sws) {
                uint8_t *dst[4] = { pixels->data() };
                int dstStride[4] = { frame->width * 4 };
                sws_scale(sws, frame->data, frame->linesize, 0, frame->height, dst, dstStride);
                sws_freeContext(sws);
                ok = true;
            }
            pixels->resize(pictureBytes);
        }
    }
    // Each of these accepts a pointer that is still null, so every failure above can fall through
    // to here.
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&context);
    return ok;
}

// Fills the column right of the picture and the row below it from their neighbours.
void padEdges(AVFrame *picture, int width, int height, int bytesPerPixel)
{
    // Touches the first plane alone. In 4:2:0 the chroma planes round up, so a 1919 wide picture
    // already fills the 960 chroma columns of a 1920 wide frame.
    uint8_t *plane = picture->data[0];
    const int lineSize = picture->linesize[0];
    if (picture->width > width) {
        for (int y = 0; y < height; ++y) {
            uint8_t *row = plane + size_t(y) * lineSize;
            std::memcpy(row + width * bytesPerPixel, row + (width - 1) * bytesPerPixel, bytesPerPixel);
        }
    }
    // Must follow the column loop: the copy spans the full frame width, so the corner pixel comes
    // from the column just filled.
    if (picture->height > height)
        std::memcpy(plane + size_t(height) * lineSize, plane + size_t(height - 1) * lineSize,
            size_t(picture->width) * bytesPerPixel);
}

} // namespace

PictureConverter::~PictureConverter()
{
    reset();
}

void PictureConverter::start(AVPixelFormat format, int width, int height)
{
    m_format = format;
    m_width = width;
    m_height = height;
}

bool PictureConverter::setOverlay(const std::vector<uint8_t> &png, double scaleX, double scaleY)
{
    m_overlay.clear();
    m_overlayScaled.clear();
    // A zero size cannot equal the size blendOverlay() computes, which is at least 1x1, so the
    // next picture scales the new overlay afresh.
    m_overlayScaledWidth = m_overlayScaledHeight = 0;
    m_overlayScaleX = scaleX;
    m_overlayScaleY = scaleY;
    // An empty PNG turns the overlay off and counts as success.
    return png.empty() || decodePng(png, &m_overlay, &m_overlayWidth, &m_overlayHeight);
}

void PictureConverter::reset()
{
    sws_freeContext(m_scaler);
    // sws_freeContext leaves the pointer as it was; without this line the next
    // sws_getCachedContext would be handed a freed context.
    m_scaler = nullptr;
    m_overlay.clear();
    m_overlayScaled.clear();
    m_overlayScaledWidth = m_overlayScaledHeight = 0;
}

AVFrame *PictureConverter::newFrame() const
{
    AVFrame *picture = av_frame_alloc();
    if (!picture)
        return nullptr;
    picture->format = m_format;
    picture->width = m_width;
    picture->height = m_height;
    // av_frame_free also sets picture to null, so a failed allocation returns null below.
    if (av_frame_get_buffer(picture, 0) < 0)
        av_frame_free(&picture);
    return picture;
}

AVFrame *PictureConverter::convert(uint8_t *pixels, int width, int height, int stride, std::string *failure)
{
    // The caller's pixels are changed here even if the conversion fails afterwards.
    if (!m_overlay.empty())
        blendOverlay(pixels, width, height, stride);
    AVFrame *picture = newFrame();
    if (!picture)
        return nullptr;
    // For a 1920 wide target, a width of 1919 or 1920 passes; 1921 gives -1 and has to be scaled,
    // as does 1918.
    const bool padOnly
        = m_width - width >= 0 && m_width - width <= 1 && m_height - height >= 0 && m_height - height <= 1;
    const bool yuv420 = m_format == AV_PIX_FMT_YUV420P || m_format == AV_PIX_FMT_YUVJ420P;
    if (padOnly && (yuv420 || m_format == AV_PIX_FMT_BGRA)) {
        if (m_format == AV_PIX_FMT_BGRA) {
            // What libyuv calls ARGB is B, G, R, A in memory order, which matches FFmpeg's BGRA.
            libyuv::ARGBCopy(pixels, stride, picture->data[0], picture->linesize[0], width, height);
        } else {
            auto toI420 = m_format == AV_PIX_FMT_YUVJ420P ? libyuv::ARGBToJ420 : libyuv::ARGBToI420;
            toI420(pixels, stride, picture->data[0], picture->linesize[0], picture->data[1], picture->linesize[1],
                picture->data[2], picture->linesize[2], width, height);
        }
        padEdges(picture, width, height, m_format == AV_PIX_FMT_BGRA ? 4 : 1);
        return picture;
    }
    // Returns the same context while sizes and format match, else frees it and makes another, so
    // the result must replace m_scaler even when it is null.
    m_scaler = sws_getCachedContext(
        m_scaler, width, height, AV_PIX_FMT_BGRA, m_width, m_height, m_format, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!m_scaler) {
        av_frame_free(&picture);
        *failure = "no conversion from " + std::to_string(width) + "x" + std::to_string(height) + " BGRA to "
            + av_get_pix_fmt_name(m_format);
        return nullptr;
    }
    const uint8_t *source[4] = { pixels };
    const int sourceStride[4] = { stride };
    sws_scale(m_scaler, source, sourceStride, 0, height, picture->data, picture->linesize);
    return picture;
}

AVFrame *PictureConverter::blackFrame() const
{
    AVFrame *picture = newFrame();
    if (picture) {
        // av_image_fill_black takes ptrdiff_t line sizes, while the frame stores them as int.
        ptrdiff_t lines[4] = { picture->linesize[0], picture->linesize[1], picture->linesize[2], picture->linesize[3] };
        av_image_fill_black(picture->data, lines, m_format,
            m_format == AV_PIX_FMT_YUVJ420P ? AVCOL_RANGE_JPEG : AVCOL_RANGE_MPEG, m_width, m_height);
    }
    return picture;
}

void PictureConverter::blendOverlay(uint8_t *pixels, int width, int height, int stride)
{
    // The factors apply to the incoming picture's size: 0.1 of a 1920 wide picture gives 192
    // columns. The minimum of 1 keeps a tiny factor from yielding an empty image.
    const int w = std::max(1, int(std::lround(width * m_overlayScaleX)));
    const int h = std::max(1, int(std::lround(height * m_overlayScaleY)));
    if (m_overlayScaledWidth != w || m_overlayScaledHeight != h) {
        m_overlayScaled.assign(size_t(w) * h * 4, 0);
        libyuv::ARGBScale(m_overlay.data(), m_overlayWidth * 4, m_overlayWidth, m_overlayHeight, m_overlayScaled.data(),
            w * 4, w, h, libyuv::kFilterBilinear);
        m_overlayScaledWidth = w;
        m_overlayScaledHeight = h;
    }
    // The overlay starts at the top left corner; a factor above 1 makes it larger than the
    // picture, and the surplus is cut off here.
    const int rows = std::min(h, height);
    const int columns = std::min(w, width);
    for (int y = 0; y < rows; ++y) {
        uint8_t *dst = pixels + size_t(y) * stride;
        const uint8_t *src = m_overlayScaled.data() + size_t(y) * w * 4;
        for (int x = 0; x < columns; ++x, dst += 4, src += 4) {
            const int a = src[3];
            if (a == 0)
                continue;
            // Straight alpha blend, with 127 added to round to nearest: 100 under 200 at alpha 128
            // gives 38427 / 255 = 150. The picture's own alpha byte is left alone.
            for (int c = 0; c < 3; ++c)
                dst[c] = uint8_t((dst[c] * (255 - a) + src[c] * a + 127) / 255);
        }
    }
}

} // namespace nxc
