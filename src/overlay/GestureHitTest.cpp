/*
 * Answers which handle of an overlay item lies under a pixel and which cursor suits it. hitTest
 * turns the pointer back by the item's rotation instead of turning the item, so its checks work on
 * upright squares and an upright body through pointInQuad. The result can be passed to
 * cursorForHandle, which adds the rotation back by picking a resize arrow for the turned edge or
 * corner. The point and angle helpers hold no state; only the rotate picture is cached.
 */
#include "overlay/GestureHitTest.h"

#include "app/base/AppPaths.h"
#include "app/base/GlobalHelpers.h"

#include <QPixmap>

#include <algorithm>
#include <cmath>

// Moves the centre to the origin, applies the rotation matrix and moves back. About (0, 0), a
// quarter turn takes (10, 0) to about (0, 10), which is downwards on the screen.
QPointF rotatePoint(double px, double py, double cx, double cy, double radians)
{
    const double c = std::cos(radians);
    const double s = std::sin(radians);
    return QPointF(cx + (px - cx) * c - (py - cy) * s, cy + (px - cx) * s + (py - cy) * c);
}

QPointF rotatePointDegrees(double px, double py, double cx, double cy, double degrees)
{
    return rotatePoint(px, py, cx, cy, degrees * kGesturePi / 180);
}

double signedAngleDegrees(double ax, double ay, double bx, double by, double cx, double cy)
{
    // atan2 takes the x difference first: angles run from the y axis, as the drags expect.
    double t = std::atan2(ax - cx, ay - cy) - std::atan2(bx - cx, by - cy);
    // Each atan2 lies within half a turn of zero, so the difference is less than or equal to one
    // full turn either way and a single correction is enough: 170 - (-170) = 340 becomes -20.
    if (t > kGesturePi)
        t -= kGestureTwoPi;
    if (t < -kGesturePi)
        t += kGestureTwoPi;
    return t * 180 / kGesturePi;
}

double pointDistance(const QPointF &p, const QPointF &q)
{
    return std::hypot(p.x() - q.x(), p.y() - q.y());
}

// Counts the edges that a ray from the point towards larger x crosses; each crossing flips the
// answer.
bool pointInQuad(double px, double py, const QPointF quad[4])
{
    bool inside = false;
    for (int i = 0; i < 4; ++i) {
        const QPointF &a = quad[i];
        const QPointF &b = quad[(i + 1) % 4];
        // A level edge would divide by zero in the crossing formula. In an upright rectangle the
        // two vertical edges decide alone.
        if (a.y() == b.y())
            continue;
        if (py < std::min(a.y(), b.y()) || py > std::max(a.y(), b.y()))
            continue;
        // The strict comparison makes the left border belong to the quad and the right one not:
        // for x from 0 to 10, a point at 0 crosses one edge, a point at 10 none.
        if (px < a.x() + (py - a.y()) * (b.x() - a.x()) / (b.y() - a.y()))
            inside = !inside;
    }
    return inside;
}

QPointF rotateHandlePoint(int position, double left, double top, double w, double h, int handleSize)
{
    // One and a half handle sizes, with the half cut to whole pixels: size 9 gives 4 + 9 = 13.
    const int m = handleSize / 2 + handleSize;
    const double cx = left + w * 0.5;
    const double cy = top + h * 0.5;
    switch (position) {
    case RotateLeft:
        return QPointF(left - m, cy);
    case RotateAbove:
        return QPointF(cx, top - m);
    case RotateRight:
        return QPointF(left + w + m, cy);
    case RotateBelow:
        return QPointF(cx, top + h + m);
    default:
        return QPointF(cx + m, cy);
    }
}

namespace {

// The half side is a whole number, so an odd side is not quite centred: side 9 around 20 covers 16
// up to, but not including, 25.
bool inSquare(const QPointF &pointer, const QPointF &centre, int side)
{
    const double x0 = centre.x() - side / 2;
    const double y0 = centre.y() - side / 2;
    const QPointF square[4] = { { x0, y0 }, { x0 + side, y0 }, { x0 + side, y0 + side }, { x0, y0 + side } };
    return pointInQuad(pointer.x(), pointer.y(), square);
}

} // namespace

// The order of the checks decides where handles overlap on a small item: edges win over corners,
// corners over the rotate handle, and the body comes last.
GestureHandle hitTest(const GestureData &item, int px, int py, int surfaceWidth, int surfaceHeight, bool centreOnly)
{
    const int left = roundedInt(surfaceWidth * item.x);
    const int top = roundedInt(surfaceHeight * item.y);
    const int w = roundedInt(surfaceWidth * item.width);
    const int h = roundedInt(surfaceHeight * item.height);
    const double cx = left + w * 0.5;
    const double cy = top + h * 0.5;

    // Turns the pointer by the rest of the full circle, which undoes the rotation: 30 degrees
    // becomes 330. A negative rotation works too, as -30 gives 390, the same as 30.
    const QPointF pointer = rotatePoint(px, py, cx, cy, (360 - item.rotation % 360) * kGesturePi / 180);
    const int side = item.handleSize;
    auto hits = [&](double hx, double hy) { return inSquare(pointer, QPointF(hx, hy), side); };

    if (!item.noEdgeHandles) {
        if (hits(cx, top))
            return HandleTop;
        if (hits(left, cy))
            return HandleLeft;
        if (hits(left + w, cy))
            return HandleRight;
        if (hits(cx, top + h))
            return HandleBottom;
    }
    if (hits(left, top + h))
        return HandleBottomLeft;
    if (hits(left + w, top))
        return HandleTopRight;
    if (hits(left + w, top + h))
        return HandleBottomRight;
    if (hits(left, top))
        return HandleTopLeft;
    if (item.rotatable) {
        const QPointF rotate = rotateHandlePoint(item.rotateHandlePosition, left, top, w, h, side);
        if (hits(rotate.x(), rotate.y()))
            return HandleRotate;
    }
    if (centreOnly)
        return hits(cx, cy) ? HandleBody : HandleNone;
    const QPointF body[4] = { { double(left), double(top) }, { double(left + w), double(top) },
        { double(left + w), double(top + h) }, { double(left), double(top + h) } };
    return pointInQuad(pointer.x(), pointer.y(), body) ? HandleBody : HandleNone;
}

QString rotateCursorPath()
{
    return resourcePath() + QStringLiteral("/image/library/rotate.png");
}

namespace {

// Hovering asks for the rotate cursor on every move: the picture is read once per path.
QCursor rotateCursor()
{
    static QString loadedPath;
    static QPixmap picture;
    const QString path = rotateCursorPath();
    // The path is remembered even when loading fails, so a missing picture is not read again on
    // each move; the arrow stands in for it.
    if (path != loadedPath) {
        loadedPath = path;
        picture = QPixmap(path);
    }
    if (picture.isNull())
        return QCursor(Qt::ArrowCursor);
    return QCursor(picture, picture.width() / 2, picture.height() / 2);
}

} // namespace

QCursor cursorForHandle(int handle, int rotation)
{
    int r = rotation % 360;
    if (r <= 0)
        r += 360;
    // A double arrow looks the same after half a turn, so 200 degrees counts as 20. The step above
    // makes negative values positive first: -30 becomes 330, then 150, which is sector 3.
    r %= 180;
    int sector = 0; // 0 near level, 1 around 45, 2 near upright, 3 around 135 degrees
    if (r >= 23 && r <= 67)
        sector = 1;
    else if (r >= 68 && r <= 112)
        sector = 2;
    else if (r >= 113 && r <= 157)
        sector = 3;

    // Each table starts with the arrow of the unrotated handle and advances 45 degrees clockwise
    // per sector. A top-left corner turned by 45 degrees points straight up, hence the vertical
    // arrow second.
    static const Qt::CursorShape kFDiagFirst[4]
        = { Qt::SizeFDiagCursor, Qt::SizeVerCursor, Qt::SizeBDiagCursor, Qt::SizeHorCursor };
    static const Qt::CursorShape kBDiagFirst[4]
        = { Qt::SizeBDiagCursor, Qt::SizeHorCursor, Qt::SizeFDiagCursor, Qt::SizeVerCursor };
    static const Qt::CursorShape kHorFirst[4]
        = { Qt::SizeHorCursor, Qt::SizeFDiagCursor, Qt::SizeVerCursor, Qt::SizeBDiagCursor };
    static const Qt::CursorShape kVerFirst[4]
        = { Qt::SizeVerCursor, Qt::SizeBDiagCursor, Qt::SizeHorCursor, Qt::SizeFDiagCursor };
    switch (handle) {
    case HandleTopLeft:
    case HandleBottomRight:
        return QCursor(kFDiagFirst[sector]);
    case HandleBottomLeft:
    case HandleTopRight:
        return QCursor(kBDiagFirst[sector]);
    case HandleLeft:
    case HandleRight:
        return QCursor(kHorFirst[sector]);
    case HandleTop:
    case HandleBottom:
        return QCursor(kVerFirst[sector]);
    case HandleBody:
        return QCursor(Qt::SizeAllCursor);
    case HandleRotate:
        return rotateCursor();
    default:
        return QCursor(Qt::ArrowCursor);
    }
}
