/*
 * Turns each camera frame from the queue into a picture that owns its pixels and emits it from
 * process(). videoFrameToImage() maps the frame, copies the pixels when Qt has an image format for
 * the layout, and otherwise lets libyuv convert them; either way the mapping ends before the alpha
 * bytes are set. A frame that cannot be mapped or converted gives a null image, which is still
 * emitted, so receivers have to expect one.
 */
#include "record/QVFrameCvtImgThread.h"

#include <libyuv.h>

namespace {

// libyuv names formats by their bytes in memory order reversed: its "ARGB" is B, G, R, A in
// memory, which is a QImage's RGB32 on a little-endian machine.
QImage convertYuv(QVideoFrame &frame)
{
    const int w = frame.width();
    const int h = frame.height();
    QImage out(w, h, QImage::Format_RGB32);
    if (out.isNull())
        return out;
    uint8_t *dst = out.bits();
    const int dstStride = out.bytesPerLine();
    const uint8_t *p0 = frame.bits(0);
    const int s0 = frame.bytesPerLine(0);
    const bool planes = frame.planeCount() >= 2;
    const uint8_t *p1 = planes ? frame.bits(1) : nullptr;
    const int s1 = planes ? frame.bytesPerLine(1) : 0;
    const uint8_t *p2 = frame.planeCount() >= 3 ? frame.bits(2) : nullptr;
    const int s2 = frame.planeCount() >= 3 ? frame.bytesPerLine(2) : 0;
    // Stays -1 for a layout without a case and for a planar frame that lacks a chroma plane, so
    // both end as a null image.
    int result = -1;
    switch (frame.pixelFormat()) {
    case QVideoFrame::Format_YUV420P:
        if (p1 && p2)
            result = libyuv::I420ToARGB(p0, s0, p1, s1, p2, s2, dst, dstStride, w, h);
        break;
    case QVideoFrame::Format_YV12: // V plane before U
        if (p1 && p2)
            result = libyuv::I420ToARGB(p0, s0, p2, s2, p1, s1, dst, dstStride, w, h);
        break;
    case QVideoFrame::Format_NV12:
        if (p1)
            result = libyuv::NV12ToARGB(p0, s0, p1, s1, dst, dstStride, w, h);
        break;
    case QVideoFrame::Format_NV21:
        if (p1)
            result = libyuv::NV21ToARGB(p0, s0, p1, s1, dst, dstStride, w, h);
        break;
    case QVideoFrame::Format_YUYV:
        result = libyuv::YUY2ToARGB(p0, s0, dst, dstStride, w, h);
        break;
    case QVideoFrame::Format_UYVY:
        result = libyuv::UYVYToARGB(p0, s0, dst, dstStride, w, h);
        break;
    default:
        break;
    }
    return result == 0 ? out : QImage();
}

// Camera pictures are opaque whatever the padding byte says.
void makeOpaque(QImage &image)
{
    // A null image has depth 0 and leaves here, as do 16-bit and 24-bit pictures, which have no
    // fourth byte per pixel.
    if (image.depth() != 32)
        return;
    for (int y = 0; y < image.height(); ++y) {
        uchar *p = image.scanLine(y);
        for (int x = 0; x < image.width(); ++x)
            p[x * 4 + 3] = 255;
    }
}

} // namespace

QImage videoFrameToImage(const QVideoFrame &source)
{
    QVideoFrame frame(source);
    if (!frame.map(QAbstractVideoBuffer::ReadOnly))
        return QImage();
    QImage image;
    const QImage::Format format = QVideoFrame::imageFormatFromPixelFormat(frame.pixelFormat());
    // The QImage around bits() only borrows the mapped memory, so copy() has to come before
    // unmap().
    if (format != QImage::Format_Invalid)
        image = QImage(frame.bits(), frame.width(), frame.height(), frame.bytesPerLine(), format).copy();
    else
        image = convertYuv(frame);
    frame.unmap();
    makeOpaque(image);
    return image;
}

QVFrameCvtImgThread::QVFrameCvtImgThread(QObject *parent)
    : FrameQueueStage<QVideoFrame>(parent)
{
}

QVFrameCvtImgThread::~QVFrameCvtImgThread()
{
    // Stopped here because process() is this class's override, which can no longer be reached once
    // this destructor has ended.
    stopProcessing();
}

void QVFrameCvtImgThread::process(QVideoFrame &frame)
{
    emit sigWebcamImage(videoFrameToImage(frame));
}
