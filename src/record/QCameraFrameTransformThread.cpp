/*
 * Turns, mirrors, sizes and watermarks webcam pictures on worker threads. Each worker takes a
 * picture through processItem and replaces it in place; the first two share that step and differ
 * in the transform it calls, one preparing previews, the other recording pictures. The pixel work
 * sits in free functions without shared state, while settings, look and watermark live in guarded
 * members that other threads may replace between pictures. Mirroring comes before turning
 * throughout, so the same settings give the same orientation in a preview and in a recording.
 */
#include "record/QCameraFrameTransformThread.h"

#include "app/base/GlobalHelpers.h"
#include "config/WatermarkSetting.h"
#include "overlay/QWatermarkPainter.h"
#include "record/WebcamPicture.h"

#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include <libyuv.h>

namespace {

bool quarterTurn(int angle)
{
    // Exact values only: 450 or -90 is not taken as a quarter turn and goes through Qt's general
    // rotation instead.
    return angle == 90 || angle == 270;
}

QImage turned(const QImage &picture, int angle)
{
    QTransform rotation;
    rotation.rotate(angle);
    return picture.transformed(rotation, Qt::FastTransformation);
}

// A picture to write into: kept memory when a keeper is given, fresh otherwise.
QImage blank(RecycledPictures *memory, const QSize &size, QImage::Format format)
{
    return memory ? memory->take(size, format) : QImage(size, format);
}

// A quarter-turned W x H picture is H x W; the centred cut of aspect W:H is scaled to the size.
// libyuv turns and scales without filtering, as Qt's fast transformation does, several times
// quicker on camera-sized pictures. The picture is 32-bit and already mirrored.
QImage turnedAndCut(
    const QImage &source, int rotation, const QSize &size, RecycledPictures *memory = nullptr, bool upsideDown = false)
{
    const int w = source.width();
    const int h = source.height();
    QImage turnedPicture = blank(memory, QSize(h, w), source.format());
    // The size and memory checks come first, so libyuv is not handed a missing buffer. A negative
    // height makes it read the rows from the bottom up, which flips the picture before it is
    // turned.
    if (size.isEmpty() || turnedPicture.isNull()
        || libyuv::ARGBRotate(source.constBits(), int(source.bytesPerLine()), turnedPicture.bits(),
               int(turnedPicture.bytesPerLine()), w, upsideDown ? -h : h,
               rotation == 90 ? libyuv::kRotate90 : libyuv::kRotate270)
            != 0)
        return QImage();
    // For 640 x 480 the turned picture is 480 x 640; the 4:3 cut is 480 x 360 starting at row 140,
    // and it is then scaled to the size asked for.
    const QRect cut = fitRectInSize(QRect(0, 0, w, h), h, w);
    QImage result = blank(memory, size, source.format());
    if (result.isNull())
        return result;
    // Address of the cut's first pixel, at 4 bytes a pixel. The stride passed on stays that of the
    // whole turned picture, so each row step lands on the same column of the next row.
    const uchar *from = turnedPicture.constBits() + cut.y() * turnedPicture.bytesPerLine() + cut.x() * 4;
    libyuv::ARGBScale(from, int(turnedPicture.bytesPerLine()), cut.width(), cut.height(), result.bits(),
        int(result.bytesPerLine()), size.width(), size.height(), libyuv::kFilterNone);
    return result;
}

QImage as32Bit(const QImage &picture)
{
    // The libyuv calls here move 4-byte pixels, so other depths are converted. A picture that
    // already has 32 bits comes back sharing its pixels, which is why results are written
    // elsewhere.
    return picture.depth() == 32 ? picture : picture.convertToFormat(QImage::Format_ARGB32);
}

// Only the disc of the centred square stays; the rest becomes transparent. Painted on an image,
// since pixmaps belong to the GUI thread.
QImage roundOnly(const QImage &picture)
{
    // Premultiplied, so the half-covered pixels of the antialiased edge blend without a further
    // conversion while painting.
    QImage round(picture.size(), QImage::Format_ARGB32_Premultiplied);
    round.fill(Qt::transparent);
    QPainter painter(&round);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addEllipse(QRectF(webcamCircleSquare(picture.size())));
    painter.setClipPath(clip, Qt::ReplaceClip);
    painter.drawImage(0, 0, picture);
    painter.end();
    return round;
}

} // namespace

QImage previewTransform(const QImage &picture, const CameraTransformSettings &s)
{
    if (picture.isNull())
        return picture;
    // A null target keeps the picture's size; otherwise the size is fitted into the target with
    // the picture's proportions.
    const QSize size
        = s.target.isNull() ? picture.size() : fitSizeInRect(s.target, picture.width(), picture.height()).size();
    QImage result;
    // A quarter turn works on the full picture and scales last, since the cut has to be made from
    // the turned one. Other angles scale first and turn afterwards; an angle such as 45 then gives
    // a picture larger than the size, as Qt returns the turned picture's bounding box.
    if (quarterTurn(s.rotation))
        result = turnedAndCut(as32Bit(picture).mirrored(s.flipH, s.flipV), s.rotation, size);
    else
        result = turned(
            picture.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation).mirrored(s.flipH, s.flipV), s.rotation);
    return s.shape == 1 ? roundOnly(result) : result;
}

QImage recordingTransform(const QImage &picture, const CameraTransformSettings &s, RecycledPictures *memory)
{
    // Returning the picture itself keeps its pixel address, and the recording stage relies on that
    // to tell whether it may paint on the result.
    if (picture.isNull() || (s.rotation == 0 && !s.flipH && !s.flipV))
        return picture;
    // Odd angles go through Qt, without the kept memory and with a result that grows to the
    // bounding box. Past this point the rotation is 0, 90, 180 or 270.
    if (!quarterTurn(s.rotation) && s.rotation != 180 && s.rotation != 0)
        return turned(picture.mirrored(s.flipH, s.flipV), s.rotation);
    // Every step writes into memory of its own through libyuv, so a stage's kept memory serves
    // them all. Upside down costs no pass of its own: the next step reads the rows from the bottom.
    const QImage source = as32Bit(picture);
    const int w = source.width();
    const int h = source.height();
    QImage from = source;
    // A vertical flip still owed. The first libyuv step that runs pays it by reading with a
    // negative height, and it must be cleared then, or the next step would flip the picture back.
    bool upsideDown = s.flipV;
    if (s.flipH) {
        QImage mirrored = blank(memory, source.size(), source.format());
        if (mirrored.isNull())
            return mirrored;
        // Mirrors the columns and, with a negative height, the rows in the same pass.
        libyuv::ARGBMirror(source.constBits(), int(source.bytesPerLine()), mirrored.bits(),
            int(mirrored.bytesPerLine()), w, upsideDown ? -h : h);
        if (s.rotation == 0)
            return mirrored;
        from = mirrored;
        upsideDown = false;
    }
    if (quarterTurn(s.rotation))
        return turnedAndCut(from, s.rotation, from.size(), memory, upsideDown);
    QImage result = blank(memory, source.size(), source.format());
    if (result.isNull())
        return result;
    // Two cases get here: a half turn, or no turn with a vertical flip alone. In the second the
    // copy with negative rows is the whole flip.
    const int rows = upsideDown ? -h : h;
    int status = 0;
    if (s.rotation == 180)
        status = libyuv::ARGBRotate(from.constBits(), int(from.bytesPerLine()), result.bits(),
            int(result.bytesPerLine()), w, rows, libyuv::kRotate180);
    else
        status = libyuv::ARGBCopy(
            from.constBits(), int(from.bytesPerLine()), result.bits(), int(result.bytesPerLine()), w, rows);
    // A libyuv failure gives a null picture rather than a partly written one.
    return status == 0 ? result : QImage();
}

QCameraFrameTransformThread::QCameraFrameTransformThread(QObject *parent)
    : QueueProcessThread(parent)
{
}

void QCameraFrameTransformThread::setTransformSettings(const CameraTransformSettings &settings)
{
    m_settings.set(settings);
}

CameraTransformSettings QCameraFrameTransformThread::getTransformSettings() const
{
    return m_settings.get();
}

bool QCameraFrameTransformThread::processItem(QImage &image)
{
    // A null picture is refused before the transform, so the settings are not even read for it.
    if (image.isNull())
        return false;
    image = transform(image);
    return true;
}

QImage QCameraFrameTransformThread::transform(const QImage &picture)
{
    return previewTransform(picture, m_settings.get());
}

// The painter holds pointers to the two settings. Members are destroyed in reverse order, so it
// must stay declared after them to go first.
struct QCameraRecordingImageTransformThread::OwnWatermark {
    WatermarkImageSetting image;
    WatermarkTextSetting text;
    QWatermarkPainter painter;
};

QCameraRecordingImageTransformThread::QCameraRecordingImageTransformThread(QObject *parent)
    : QCameraFrameTransformThread(parent)
{
}

QCameraRecordingImageTransformThread::~QCameraRecordingImageTransformThread()
{
    // Stopped here and not left to a base class: the worker calls this class's transform and uses
    // m_watermark and m_memory, which are gone once this destructor ends.
    stopProcessing();
}

void QCameraRecordingImageTransformThread::setWatermarkPainter(QWatermarkPainter *painter)
{
    // With no owner stored beside it, the painter's lifetime stays with the caller; an own
    // watermark set earlier is dropped.
    m_watermark.set(Watermark { painter, nullptr });
}

void QCameraRecordingImageTransformThread::setWatermark(
    double scale, const WatermarkImageSetting &image, const WatermarkTextSetting &text)
{
    // Built completely before it is published, so the worker cannot meet a half-configured
    // painter. Living on the heap, the settings keep their addresses when the shared pointer
    // moves.
    auto own = std::make_shared<OwnWatermark>();
    own->image = image;
    own->text = text;
    own->painter.setScale(scale);
    own->painter.setImageSetting(&own->image);
    own->painter.setTextSetting(&own->text);
    own->painter.loadWatermarkImage();
    // Fetched before own is moved from, as own is empty afterwards.
    QWatermarkPainter *painter = &own->painter;
    m_watermark.set(Watermark { painter, std::move(own) });
}

void QCameraRecordingImageTransformThread::clearWatermark()
{
    m_watermark.set(Watermark());
}

QImage QCameraRecordingImageTransformThread::transform(const QImage &picture)
{
    QImage result = recordingTransform(picture, m_settings.get(), &m_memory);
    if (result.isNull())
        return result;
    // The lock lasts until the return, so clearing or replacing the watermark cannot destroy the
    // painter while it draws.
    const auto watermark = m_watermark.lock();
    if (watermark->painter) {
        // The watermark goes on a picture of this stage's own, never on the camera's.
        if (result.constBits() == picture.constBits()) {
            // Equal pixel addresses mean the transform had nothing to do and returned the camera's
            // picture. It is copied into kept memory, after conversion to 32 bits where needed.
            const QImage source = as32Bit(picture);
            result = m_memory.take(source.size(), source.format());
            if (result.isNull())
                return result;
            libyuv::ARGBCopy(source.constBits(), int(source.bytesPerLine()), result.bits(), int(result.bytesPerLine()),
                source.width(), source.height());
        }
        // The device is a local picture, so it has to be set again before each drawing.
        watermark->painter->setPaintDevice(&result);
        watermark->painter->OnDrawWatermarkEx();
    }
    return result;
}

QCameraOverlayTransformThread::QCameraOverlayTransformThread(QObject *parent)
    : QueueProcessThread(parent)
{
}

void QCameraOverlayTransformThread::setLook(const WebcamOverlayLook &look)
{
    m_look.set(look);
}

bool QCameraOverlayTransformThread::processItem(QImage &image)
{
    // The overlay replaces the camera picture in place; false reports that none could be made.
    image = webcamOverlayPicture(image, m_look.get());
    return !image.isNull();
}
