/*
 * Turns the selected items into marks and line segments, then paints them. buildOutline works in
 * the item's unrotated pixel rectangle: outlinePath lists the points, segmentAfter and connector
 * make the lines between them, and only then is each point turned about the item's centre. This
 * order matters because the shortening and the checks for vanished lines compare plain x or y
 * values. paintGestureSelection builds the outlines of the whole selection first, draws their
 * frames and then their handles, so no frame cuts through another item's handle.
 */
#include "overlay/GestureOutline.h"

#include "overlay/GestureHitTest.h"

#include <QPainter>

namespace {

// The handle value does more than label the point: segmentAfter uses it to choose the direction of
// the line that leaves the point, and buildOutline uses HandleBody to ask for the connector
// instead.
struct PathPoint {
    QPointF point;
    int handle;
};

// The points around the item, clockwise from the top-left, with the centre last when the item
// turns (it stands for the connector to the rotate handle). The bottom-right corner sits on
// whole pixels of the size.
QList<PathPoint> outlinePath(const GestureData &item, double left, double top, double w, double h)
{
    const double cx = left + w / 2;
    const double cy = top + h / 2;
    const bool edges = !item.noEdgeHandles;
    QList<PathPoint> path;
    path.append({ QPointF(left, top), HandleTopLeft });
    if (edges)
        path.append({ QPointF(cx, top), HandleTop });
    path.append({ QPointF(left + w, top), HandleTopRight });
    if (edges)
        path.append({ QPointF(left + w, cy), HandleRight });
    // The casts drop the fraction of the size only, not of left or top: a width of 100.7 puts this
    // corner at left + 100, while the top-right one stays at left + 100.7.
    path.append({ QPointF(left + static_cast<int>(w), top + static_cast<int>(h)), HandleBottomRight });
    if (edges)
        path.append({ QPointF(cx, top + h), HandleBottom });
    path.append({ QPointF(left, top + h), HandleBottomLeft });
    if (edges)
        path.append({ QPointF(left, cy), HandleLeft });
    if (item.rotatable)
        path.append({ QPointF(cx, cy), HandleBody });
    return path;
}

// From the edge midpoint nearest the rotate handle (the centre's right side for the inner
// position) to the handle, both ends pulled back by half a handle.
QVector<QPointF> connector(const GestureData &item, double left, double top, double w, double h)
{
    const int half = item.handleSize / 2;
    const double cx = left + w / 2;
    const double cy = top + h / 2;
    // Without edge handles there is no ring at the midpoint to stay clear of, so the line starts
    // on the edge itself.
    const double gap = item.noEdgeHandles ? 0 : half;
    const QPointF rotate = rotateHandlePoint(item.rotateHandlePosition, left, top, w, h, item.handleSize);
    switch (item.rotateHandlePosition) {
    case RotateLeft:
        return { QPointF(left - gap, cy), rotate + QPointF(half, 0) };
    case RotateAbove:
        return { QPointF(cx, top - gap), rotate + QPointF(0, half) };
    case RotateRight:
        return { QPointF(left + w + gap, cy), rotate - QPointF(half, 0) };
    case RotateBelow:
        return { QPointF(cx, top + h + gap), rotate - QPointF(0, half) };
    default:
        // With a handle size of 10 the handle's point is 15 to the right of the centre, so the
        // line runs from 5 to 10.
        return { QPointF(cx + half, cy), rotate - QPointF(half, 0) };
    }
}

// The segment from path point i to the next, pulled back by half a handle at both ends; empty
// when the ends meet or cross, which is how a narrow item loses its top and bottom lines.
QVector<QPointF> segmentAfter(const QList<PathPoint> &path, int i, int half)
{
    const QPointF p = path.at(i).point;
    const QPointF topLeft = path.first().point;
    // The last point wraps round to the top-left, which closes the frame.
    const QPointF next = i + 1 < path.size() ? path.at(i + 1).point : topLeft;
    QPointF start;
    QPointF end;
    bool drawn = false;
    switch (path.at(i).handle) {
    case HandleTopLeft:
    case HandleTop:
        start = p + QPointF(half, 0);
        end = next - QPointF(half, 0);
        // Each side of the frame tests its own direction of travel. With a half handle of 5 and
        // points 9 apart, start is at 5 and end at 4, so the line is dropped; points exactly 10
        // apart also give none.
        drawn = end.x() - start.x() > 0;
        break;
    case HandleTopRight:
    case HandleRight:
        start = p + QPointF(0, half);
        end = next - QPointF(0, half);
        drawn = end.y() - start.y() > 0;
        break;
    case HandleBottomRight:
    case HandleBottom:
        start = p - QPointF(half, 0);
        end = next + QPointF(half, 0);
        drawn = end.x() - start.x() < 0;
        break;
    case HandleBottomLeft: {
        // Without edge handles the next point is the centre, but the line closes on the top-left.
        const bool leftFollows = i + 1 < path.size() && path.at(i + 1).handle == HandleLeft;
        const QPointF target = leftFollows ? next : topLeft;
        start = p - QPointF(0, half);
        end = target + QPointF(0, half);
        drawn = end.y() - start.y() < 0;
        break;
    }
    case HandleLeft:
        start = p - QPointF(0, half);
        // Aims at the top-left directly, since on a rotatable item the next path point is the
        // centre.
        end = topLeft + QPointF(0, half);
        drawn = end.y() - start.y() < 0;
        break;
    default:
        break;
    }
    return drawn ? QVector<QPointF> { start, end } : QVector<QPointF>();
}

} // namespace

GestureOutline buildOutline(const GestureData &item, int surfaceWidth, int surfaceHeight)
{
    const double left = surfaceWidth * item.x;
    const double top = surfaceHeight * item.y;
    const double w = surfaceWidth * item.width;
    const double h = surfaceHeight * item.height;
    const double cx = left + w / 2;
    const double cy = top + h / 2;
    const int half = item.handleSize / 2;
    // The rotation is in degrees, and the centre is that of the unrounded rectangle, so marks and
    // lines turn together.
    auto turned = [&](const QPointF &p) { return rotatePointDegrees(p.x(), p.y(), cx, cy, item.rotation); };

    const QList<PathPoint> path = outlinePath(item, left, top, w, h);
    // The marks differ from the path by one entry. A rotatable item already has its centre in the
    // path and gains the rotate handle; any other item gains the centre here only, so that it gets
    // a mark but no connector.
    QList<PathPoint> handles = path;
    if (!item.rotatable)
        handles.append({ QPointF(cx, cy), HandleBody });
    else
        handles.append(
            { rotateHandlePoint(item.rotateHandlePosition, left, top, w, h, item.handleSize), HandleRotate });

    GestureOutline outline;
    for (const PathPoint &mark : handles) {
        const bool active = item.activeHandle != HandleNone && mark.handle == item.activeHandle;
        outline.handleMarks.append({ turned(mark.point), mark.handle, active });
    }
    for (int i = 0; i < path.size(); ++i) {
        QVector<QPointF> segment
            = path.at(i).handle == HandleBody ? connector(item, left, top, w, h) : segmentAfter(path, i, half);
        // Skipping empty segments keeps the promise of two points each, on which the painter's
        // at(0) and at(1) rely.
        if (segment.isEmpty())
            continue;
        for (QPointF &end : segment)
            end = turned(end);
        outline.frameSegments.append(segment);
    }
    return outline;
}

void paintGestureSelection(
    QPainter *painter, const QList<GestureData> &selected, const GesturePalette &palette, const QSize &surface)
{
    if (!painter)
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    if (!selected.isEmpty()) {
        // Built in the order of the selection, because the handle loop below pairs both lists by
        // index.
        QList<GestureOutline> outlines;
        for (const GestureData &item : selected)
            outlines.append(buildOutline(item, surface.width(), surface.height()));

        painter->setCompositionMode(QPainter::CompositionMode_Source);
        painter->setBrush(QColor(0, 0, 0, 0));
        // The solid line goes first and the dashes over it, so the gaps between dashes show the
        // frame colour and the line stands out on light and dark pictures alike.
        const Qt::PenStyle styles[2] = { Qt::SolidLine, Qt::DashLine };
        const QColor colors[2] = { palette.frameColor, palette.dashColor };
        for (const GestureOutline &outline : outlines) {
            for (int pass = 0; pass < 2; ++pass) {
                painter->setPen(QPen(colors[pass], 1.0, styles[pass], Qt::SquareCap, Qt::BevelJoin));
                for (const QVector<QPointF> &segment : outline.frameSegments)
                    painter->drawLine(segment.at(0), segment.at(1));
            }
        }

        painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
        for (int i = 0; i < outlines.size(); ++i) {
            const bool highlighted = selected.at(i).highlighted;
            // The clear brush keeps the rings hollow. It has to be set again for each item, since
            // drawing a disc leaves the handle colour in the brush.
            painter->setBrush(QColor(0, 0, 0, 0));
            for (const HandleMark &mark : outlines.at(i).handleMarks) {
                if (mark.active)
                    continue;
                painter->setPen(QPen(palette.handleColor, 2.0));
                // A pen of 2 on a radius of 4 covers 3 to 5, and the thin outline that follows, at
                // radius 5, borders it on the outside.
                painter->drawEllipse(QRectF(mark.point.x() - 4, mark.point.y() - 4, 8, 8));
                painter->setPen(QPen(palette.handleOutlineColor, 1.0));
                painter->drawEllipse(QRectF(mark.point.x() - 5, mark.point.y() - 5, 10, 10));
            }
            // Discs come after the item's rings and lie on top of them. An active mark had no ring
            // drawn; the other marks of a highlighted item have theirs covered by a disc of the
            // same outer size.
            for (const HandleMark &mark : outlines.at(i).handleMarks) {
                if (!mark.active && !highlighted)
                    continue;
                const QRectF disc(mark.point.x() - 5, mark.point.y() - 5, 10, 10);
                painter->setBrush(palette.handleColor);
                // The fill is drawn without a pen and the outline separately, over the same
                // circle.
                painter->setPen(Qt::NoPen);
                painter->drawEllipse(disc);
                painter->setPen(QPen(palette.handleOutlineColor, 1.0));
                painter->drawEllipse(disc);
            }
        }
    }
    // Gives the caller back its own pen, brush, render hints and composition mode.
    painter->restore();
}
