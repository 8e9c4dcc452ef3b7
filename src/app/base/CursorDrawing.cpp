#include "app/base/CursorDrawing.h"

#include "platform/X11Pointer.h"

#include <QPainter>

namespace {

// One channel of the blend: D + ((S - D) * a) >> 8, the shift rounding toward minus infinity.
inline int blendChannel(int source, int destination, int alpha)
{
    return qBound(0, destination + (((source - destination) * alpha) >> 8), 255);
}

// Blends straight ARGB32 pixels into the image's 32-bit pixels, touching only the cursor's part
// of the image; the blended pixels become opaque.
bool blendColorCursor(QImage &image, const QImage &color, const QPoint &topLeft)
{
    const QRect target = QRect(topLeft, color.size()) & image.rect();
    if (target.isEmpty())
        return false;
    const QImage source
        = color.format() == QImage::Format_ARGB32 ? color : color.convertToFormat(QImage::Format_ARGB32);
    for (int y = target.top(); y <= target.bottom(); ++y) {
        auto *to = reinterpret_cast<QRgb *>(image.scanLine(y)) + target.left();
        const auto *from
            = reinterpret_cast<const QRgb *>(source.constScanLine(y - topLeft.y())) + (target.left() - topLeft.x());
        for (int i = 0; i < target.width(); ++i) {
            const QRgb s = from[i];
            const int a = qAlpha(s);
            if (a == 0)
                continue;
            if (a == 255) {
                to[i] = s;
                continue;
            }
            const QRgb d = to[i];
            to[i] = qRgb(blendChannel(qRed(s), qRed(d), a), blendChannel(qGreen(s), qGreen(d), a),
                blendChannel(qBlue(s), qBlue(d), a));
        }
    }
    return true;
}

// ANDs the first picture into the painter's device, then XORs the second, leaving the painter's
// composition mode as it found it.
void drawMasks(QPainter &painter, const QPoint &topLeft, const QImage &andMask, const QRect &andPart,
    const QImage &xorMask, const QRect &xorPart)
{
    const QPainter::CompositionMode previous = painter.compositionMode();
    painter.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
    painter.drawImage(topLeft, andMask, andPart);
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter.drawImage(topLeft, xorMask, xorPart);
    painter.setCompositionMode(previous);
}

bool isPixelImage(const QImage &image)
{
    switch (image.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        return true;
    default:
        return false;
    }
}

} // namespace

CursorIcon cursorIconFromX11(const X11CursorImage &cursor)
{
    return { cursor.image.convertToFormat(QImage::Format_ARGB32), QImage(), cursor.hotSpot };
}

bool drawCursorIcon(QImage &image, const CursorIcon &cursor, int x, int y)
{
    if (image.isNull() || (cursor.color.isNull() && cursor.mask.isNull()))
        return false;
    const QPoint topLeft(x - cursor.hotSpot.x(), y - cursor.hotSpot.y());
    if (!cursor.color.isNull() && cursor.color.depth() == 32) {
        if (isPixelImage(image))
            return blendColorCursor(image, cursor.color, topLeft);
        // Frames of other formats are rare enough to go through the painter.
        if (!QRect(topLeft, cursor.color.size()).intersects(image.rect()))
            return false;
        QPainter painter(&image);
        painter.drawImage(topLeft, cursor.color);
        return true;
    }
    if (cursor.mask.isNull())
        return false;
    const bool monochrome = cursor.color.isNull();
    const QImage &xorMask = monochrome ? cursor.mask : cursor.color;
    QRect andPart = cursor.mask.rect();
    QRect xorPart = xorMask.rect();
    if (monochrome && cursor.mask.height() == 2 * cursor.mask.width()) {
        andPart.setHeight(cursor.mask.width());
        xorPart = andPart.translated(0, andPart.height());
    }
    QPainter painter(&image);
    drawMasks(painter, topLeft, cursor.mask, andPart, xorMask, xorPart);
    return true;
}

bool drawCurrentCursor(QImage &image, int x, int y)
{
    X11CursorImage current;
    return x11CurrentCursor(&current) && drawX11Cursor(image, current, x, y);
}

bool drawX11Cursor(QImage &image, const X11CursorImage &current, int x, int y)
{
    // The cursor seldom changes between frames: convert it only when the server shows another.
    struct Converted {
        bool valid = false;
        quint32 serial = 0;
        bool hidden = false;
        CursorIcon icon;
    };
    thread_local Converted cache;
    if (!cache.valid || cache.serial != current.serial) {
        cache.valid = true;
        cache.serial = current.serial;
        cache.hidden = x11CursorHidden(current);
        cache.icon = cache.hidden ? CursorIcon() : cursorIconFromX11(current);
    }
    return !cache.hidden && drawCursorIcon(image, cache.icon, x, y);
}
