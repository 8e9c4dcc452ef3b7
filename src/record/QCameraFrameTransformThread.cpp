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
    return angle == 90 || angle == 270;
}

QImage turned(const QImage &picture, int angle)
{
    QTransform rotation;
    rotation.rotate(angle);
    return picture.transformed(rotation, Qt::FastTransformation);
}

// A quarter-turned W x H picture is H x W; the centred cut of aspect W:H is scaled to the size.
// libyuv turns and scales without filtering, as Qt's fast transformation does, several times
// quicker on camera-sized pictures.
QImage turnedAndCut(const QImage &picture, const CameraTransformSettings &s, const QSize &size)
{
    const int w = picture.width();
    const int h = picture.height();
    QImage source = picture.mirrored(s.flipH, s.flipV);
    if (source.depth() != 32)
        source = source.convertToFormat(QImage::Format_ARGB32);
    QImage turnedPicture(h, w, source.format());
    if (size.isEmpty() || turnedPicture.isNull()
        || libyuv::ARGBRotate(source.constBits(), int(source.bytesPerLine()), turnedPicture.bits(),
               int(turnedPicture.bytesPerLine()), w, h, s.rotation == 90 ? libyuv::kRotate90 : libyuv::kRotate270)
            != 0)
        return QImage();
    const QRect cut = fitRectInSize(QRect(0, 0, w, h), h, w);
    QImage result(size, source.format());
    const uchar *from = turnedPicture.constBits() + cut.y() * turnedPicture.bytesPerLine() + cut.x() * 4;
    libyuv::ARGBScale(from, int(turnedPicture.bytesPerLine()), cut.width(), cut.height(), result.bits(),
        int(result.bytesPerLine()), size.width(), size.height(), libyuv::kFilterNone);
    return result;
}

// Only the disc of the centred square stays; the rest becomes transparent. Painted on an image,
// since pixmaps belong to the GUI thread.
QImage roundOnly(const QImage &picture)
{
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
    const QSize size
        = s.target.isNull() ? picture.size() : fitSizeInRect(s.target, picture.width(), picture.height()).size();
    QImage result;
    if (quarterTurn(s.rotation))
        result = turnedAndCut(picture, s, size);
    else
        result = turned(
            picture.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation).mirrored(s.flipH, s.flipV), s.rotation);
    return s.shape == 1 ? roundOnly(result) : result;
}

QImage recordingTransform(const QImage &picture, const CameraTransformSettings &s)
{
    if (picture.isNull())
        return picture;
    if (quarterTurn(s.rotation))
        return turnedAndCut(picture, s, picture.size());
    if (s.rotation == 0)
        return picture.mirrored(s.flipH, s.flipV);
    return turned(picture.mirrored(s.flipH, s.flipV), s.rotation);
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
    if (image.isNull())
        return false;
    image = transform(image);
    return true;
}

QImage QCameraFrameTransformThread::transform(const QImage &picture)
{
    return previewTransform(picture, m_settings.get());
}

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
    stopProcessing();
}

void QCameraRecordingImageTransformThread::setWatermarkPainter(QWatermarkPainter *painter)
{
    m_watermark.set(Watermark { painter, nullptr });
}

void QCameraRecordingImageTransformThread::setWatermark(
    double scale, const WatermarkImageSetting &image, const WatermarkTextSetting &text)
{
    auto own = std::make_shared<OwnWatermark>();
    own->image = image;
    own->text = text;
    own->painter.setScale(scale);
    own->painter.setImageSetting(&own->image);
    own->painter.setTextSetting(&own->text);
    own->painter.loadWatermarkImage();
    QWatermarkPainter *painter = &own->painter;
    m_watermark.set(Watermark { painter, std::move(own) });
}

void QCameraRecordingImageTransformThread::clearWatermark()
{
    m_watermark.set(Watermark());
}

QImage QCameraRecordingImageTransformThread::transform(const QImage &picture)
{
    QImage result = recordingTransform(picture, m_settings.get());
    if (result.isNull())
        return result;
    const auto watermark = m_watermark.lock();
    if (watermark->painter) {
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
    image = webcamOverlayPicture(image, m_look.get());
    return !image.isNull();
}
