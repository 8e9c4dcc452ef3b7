#include "record/WebcamPicture.h"

#include "app/base/GlobalHelpers.h"
#include "config/CameraSetting.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

bool turnedByAQuarter(int angle)
{
    return angle == 90 || angle == 270;
}

// The frame mirrored and turned as the settings say, at the target's size or aspect.
QImage orientedPicture(const QImage &frame, const CameraSetting &camera, const QRect &target)
{
    QTransform rotation;
    rotation.rotate(camera.nAngle);
    if (turnedByAQuarter(camera.nAngle)) {
        const QImage turned
            = frame.mirrored(camera.bFlipH, camera.bFlipV).transformed(rotation, Qt::FastTransformation);
        return turned.copy(fitRectInSize(target, turned.width(), turned.height()));
    }
    return frame.scaled(target.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation)
        .mirrored(camera.bFlipH, camera.bFlipV)
        .transformed(rotation, Qt::FastTransformation);
}

// The picture through the circle inscribed in the target's size, laid at the picture's origin.
QPixmap roundPicture(const QImage &picture, const QSize &target)
{
    QPixmap round(picture.size());
    round.fill(Qt::transparent);
    QPainter painter(&round);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const int side = qMin(target.width(), target.height());
    QPainterPath clip;
    clip.addEllipse(QRectF((target.width() - side) / 2.0, (target.height() - side) / 2.0, side, side));
    painter.setClipPath(clip);
    painter.drawImage(0, 0, picture);
    painter.end();
    return round;
}

} // namespace

void drawWebcamPicture(QImage &image, const QImage &frame, const CameraSetting &camera)
{
    if (frame.isNull())
        return;
    const QRect target(int(image.width() * camera.dOverlayLeft), int(image.height() * camera.dOverlayTop),
        int(frame.width() * camera.dOverlayScaleW), int(frame.height() * camera.dOverlayScaleH));
    if (target.isEmpty())
        return;
    const QImage picture = orientedPicture(frame, camera, target);
    QPainter painter(&image);
    if (camera.eShape == WebcamRectangle)
        painter.drawImage(target, picture);
    else if (camera.eShape == WebcamCircle)
        painter.drawPixmap(target, roundPicture(picture, target.size()));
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
