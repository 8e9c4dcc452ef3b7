#include "record/WebcamPicture.h"

#include "app/base/GlobalHelpers.h"
#include "config/CameraSetting.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <libyuv.h>

namespace {

bool turnedByAQuarter(int angle)
{
    return angle == 90 || angle == 270;
}

// The picture at the size, nearest pixel, as Qt's fast transformation gives it; libyuv does it
// several times quicker. Straight alpha leaves premultiplied, ready to blend.
QImage scaledForBlending(const QImage &picture, const QSize &size)
{
    if (picture.depth() != 32 || size.isEmpty())
        return picture.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    const bool straight = picture.format() == QImage::Format_ARGB32;
    QImage out(size, straight ? QImage::Format_ARGB32_Premultiplied : picture.format());
    libyuv::ARGBScale(picture.constBits(), int(picture.bytesPerLine()), picture.width(), picture.height(), out.bits(),
        int(out.bytesPerLine()), size.width(), size.height(), libyuv::kFilterNone);
    if (straight)
        libyuv::ARGBAttenuate(
            out.constBits(), int(out.bytesPerLine()), out.bits(), int(out.bytesPerLine()), size.width(), size.height());
    return out;
}

// The frame mirrored and turned as the look says, at the target's size or aspect.
QImage orientedPicture(const QImage &frame, const WebcamOverlayLook &look, const QSize &target)
{
    QTransform rotation;
    rotation.rotate(look.angle);
    if (turnedByAQuarter(look.angle)) {
        const QImage turned = frame.mirrored(look.flipH, look.flipV).transformed(rotation, Qt::FastTransformation);
        return turned.copy(fitRectInSize(QRect(QPoint(0, 0), target), turned.width(), turned.height()));
    }
    return scaledForBlending(frame, target)
        .mirrored(look.flipH, look.flipV)
        .transformed(rotation, Qt::FastTransformation);
}

// The circle inscribed in the size as an antialiased alpha mask. Painting through a clip path costs
// more than the rest of the webcam picture together, so the mask is drawn once per size (and per
// thread: the capture thread and the overlay worker both use it) and laid over each picture with a
// plain composition.
const QImage &circleMask(const QSize &size)
{
    thread_local QImage mask;
    if (mask.size() != size) {
        mask = QImage(size, QImage::Format_ARGB32_Premultiplied);
        mask.fill(Qt::transparent);
        QPainter painter(&mask);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        painter.drawEllipse(QRectF(webcamCircleSquare(size)));
    }
    return mask;
}

QSize overlaySize(const QSize &frame, const WebcamOverlayLook &look)
{
    return QSize(int(frame.width() * look.scaleW), int(frame.height() * look.scaleH));
}

} // namespace

WebcamOverlayLook overlayLook(const CameraSetting &camera)
{
    return { camera.bFlipH, camera.bFlipV, camera.nAngle, camera.eShape, camera.dOverlayScaleW, camera.dOverlayScaleH };
}

QImage webcamOverlayPicture(const QImage &frame, const WebcamOverlayLook &look)
{
    const QSize target = overlaySize(frame.size(), look);
    if (frame.isNull() || target.isEmpty() || (look.shape != WebcamRectangle && look.shape != WebcamCircle))
        return QImage();
    QImage picture = orientedPicture(frame, look, target);
    // Keyed pictures carry straight alpha; premultiplied once here, at the small size, they blend
    // on the fast path instead of being converted span by span.
    if (picture.hasAlphaChannel() && picture.format() != QImage::Format_ARGB32_Premultiplied)
        picture = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (picture.size() != target)
        picture = picture.scaled(target);
    if (look.shape == WebcamCircle) {
        if (picture.format() != QImage::Format_ARGB32_Premultiplied)
            picture = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QPainter round(&picture);
        round.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        round.drawImage(0, 0, circleMask(target));
    }
    return picture;
}

void drawWebcamPicture(QImage &image, const QImage &frame, const CameraSetting &camera, const QImage &prepared)
{
    if (frame.isNull())
        return;
    const WebcamOverlayLook look = overlayLook(camera);
    const QSize size = overlaySize(frame.size(), look);
    // A prepared picture of another size was made before the settings changed: made again here.
    const QImage picture = !prepared.isNull() && prepared.size() == size ? prepared : webcamOverlayPicture(frame, look);
    if (picture.isNull())
        return;
    QPainter painter(&image);
    painter.drawImage(
        QPoint(int(image.width() * camera.dOverlayLeft), int(image.height() * camera.dOverlayTop)), picture);
}

QRect webcamCircleSquare(const QSize &size)
{
    const int side = qMin(size.width(), size.height());
    return QRect((size.width() - side) / 2, (size.height() - side) / 2, side, side);
}

namespace {

// Everything of the picture's rectangle but the circle.
QPainterPath outsideCircle(const QSize &size)
{
    QPainterPath outside;
    outside.addRect(QRectF(QPointF(0, 0), QSizeF(size)));
    QPainterPath circle;
    circle.addEllipse(QRectF(webcamCircleSquare(size)));
    return outside.subtracted(circle);
}

QImage paintOutsideCircle(QImage image, QPainter::CompositionMode mode, const QColor &colour)
{
    if (image.isNull())
        return image;
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setCompositionMode(mode);
    painter.fillPath(outsideCircle(image.size()), colour);
    painter.end();
    return image;
}

} // namespace

QImage blackenOutsideCircle(const QImage &picture)
{
    return paintOutsideCircle(picture, QPainter::CompositionMode_SourceOver, Qt::black);
}

QImage clearOutsideCircle(const QImage &picture)
{
    QImage image = picture;
    if (!image.hasAlphaChannel())
        image = image.convertToFormat(QImage::Format_ARGB32);
    return paintOutsideCircle(image, QPainter::CompositionMode_Clear, Qt::transparent);
}
