#include "record/QCameraFrameTransformThread.h"

#include "app/base/GlobalHelpers.h"
#include "overlay/QWatermarkPainter.h"
#include "record/WebcamPicture.h"

#include <QMutexLocker>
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
    QMutexLocker lock(&m_transformMutex);
    m_settings = settings;
}

CameraTransformSettings QCameraFrameTransformThread::getTransformSettings() const
{
    QMutexLocker lock(&m_transformMutex);
    return m_settings;
}

bool QCameraFrameTransformThread::processItem(QImage &image)
{
    if (image.isNull()) {
        msleep(kFrameQueueIdleMs);
        return false;
    }
    QMutexLocker lock(&m_transformMutex);
    m_current = image;
    image = transform(m_current);
    m_current = QImage();
    return true;
}

QImage QCameraFrameTransformThread::transform(const QImage &picture)
{
    return previewTransform(picture, m_settings);
}

QCameraRecordingImageTransformThread::QCameraRecordingImageTransformThread(QObject *parent)
    : QCameraFrameTransformThread(parent)
{
}

void QCameraRecordingImageTransformThread::setWatermarkPainter(QWatermarkPainter *painter)
{
    QMutexLocker lock(&m_transformMutex);
    m_watermarkPainter = painter;
}

QImage QCameraRecordingImageTransformThread::transform(const QImage &picture)
{
    QImage result = recordingTransform(picture, m_settings);
    if (m_watermarkPainter && !result.isNull()) {
        m_watermarkPainter->setPaintDevice(&result);
        m_watermarkPainter->OnDrawWatermarkEx();
    }
    return result;
}

QCameraOverlayTransformThread::QCameraOverlayTransformThread(QObject *parent)
    : QueueProcessThread(parent)
{
}

void QCameraOverlayTransformThread::setLook(const WebcamOverlayLook &look)
{
    QMutexLocker lock(&m_lookMutex);
    m_look = look;
}

bool QCameraOverlayTransformThread::processItem(QImage &image)
{
    WebcamOverlayLook look;
    {
        QMutexLocker lock(&m_lookMutex);
        look = m_look;
    }
    image = webcamOverlayPicture(image, look);
    return !image.isNull();
}
