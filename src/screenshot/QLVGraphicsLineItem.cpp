/*
 * Builds a line from a mouse drag or a given segment and keeps it in step with a handle at each
 * end. A drag stores the start point, replaces the whole line on each move and places the handles
 * when it ends; after that a moved handle sets its own end. Changes to the line call
 * lineChanged(), through which the arrow rebuilds the filled outline that it paints and uses for
 * hit tests.
 */
#include "screenshot/QLVGraphicsLineItem.h"

#include "screenshot/QLVGraphicsPointItem.h"

#include <QPainter>
#include <QPainterPathStroker>
#include <QtMath>

namespace {
constexpr qreal kGrabDiameter = 10;

QPainterPath strokedSegment(const QLineF &line, qreal width)
{
    QPainterPath segment(line.p1());
    segment.lineTo(line.p2());
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(Qt::RoundCap);
    return stroker.createStroke(segment);
}
} // namespace

QLVGraphicsLineItem::QLVGraphicsLineItem(QGraphicsItem *parent)
    : QLVGraphicsLineItem(QLineF(), parent)
{
}

QLVGraphicsLineItem::QLVGraphicsLineItem(const QLineF &line, QGraphicsItem *parent)
    : QLVBaseGraphicsItem(parent)
    , m_line(line)
{
    m_startHandle = addHandle();
    m_endHandle = addHandle();
    m_startHandle->setPos(line.p1());
    m_endHandle->setPos(line.p2());
    // The slot tells the ends apart by sender(), so it must be reached through these connections;
    // a direct call would move neither end.
    for (QLVGraphicsPointItem *handle : { m_startHandle, m_endHandle })
        connect(handle, &QLVGraphicsPointItem::emitPointChange, this, &QLVGraphicsLineItem::OnPointChange);
}

void QLVGraphicsLineItem::setLine(const QLineF &line)
{
    prepareGeometryChange();
    m_line = line;
    m_startHandle->setPos(line.p1());
    m_endHandle->setPos(line.p2());
    lineChanged();
    update();
}

void QLVGraphicsLineItem::updateStartPoint(QPointF point)
{
    m_startPoint = point;
}

void QLVGraphicsLineItem::updateMovePoint(QPointF point)
{
    // Must come before m_line changes, because the bounding rectangle is computed from the shape
    // and Qt needs to hear of the change while the old one still holds.
    prepareGeometryChange();
    m_line = QLineF(m_startPoint, point);
    lineChanged();
}

void QLVGraphicsLineItem::updateEndPoint(QPointF point)
{
    // The handles were left behind during the drag and are placed here, before the item is
    // selected.
    m_startHandle->setPos(m_startPoint);
    m_endHandle->setPos(point);
    prepareGeometryChange();
    lineChanged();
    selectAfterCreate();
}

void QLVGraphicsLineItem::OnPointChange(QPointF pt)
{
    prepareGeometryChange();
    if (sender() == m_startHandle)
        m_line.setP1(pt);
    else if (sender() == m_endHandle)
        m_line.setP2(pt);
    lineChanged();
}

void QLVGraphicsLineItem::saveState(GraphicsItemState &state) const
{
    QLVBaseGraphicsItem::saveState(state);
    // The position is folded into the line: (0,0)-(10,0) at position (5,5) is saved as
    // (5,5)-(15,5). Put back as item coordinates, it matches the old place only while the position
    // is zero.
    state.line = m_line.translated(pos());
}

void QLVGraphicsLineItem::restoreState(const GraphicsItemState &state)
{
    setLine(state.line);
    QLVBaseGraphicsItem::restoreState(state);
}

QPainterPath QLVGraphicsLineItem::handleCircles() const
{
    QPainterPath circles;
    for (const QLVGraphicsPointItem *handle : { m_startHandle, m_endHandle })
        circles.addEllipse(handle->pos(), kGrabDiameter / 2, kGrabDiameter / 2);
    return circles;
}

QPainterPath QLVGraphicsLineItem::shape() const
{
    QPainterPath hit = strokedSegment(m_line, pen().widthF() + 2);
    // With the default odd-even rule, the places where a circle overlaps the stroke would count as
    // outside.
    hit.setFillRule(Qt::WindingFill);
    // From width 10 on, the round-capped stroke is at least 12 wide and already covers circles of
    // radius 5 at its ends.
    if (isSelected() && pen().width() < 10)
        hit.addPath(handleCircles());
    return hit;
}

void QLVGraphicsLineItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    clipErasedArea(painter);
    painter->setRenderHint(QPainter::Antialiasing, true);
    QPen linePen = pen();
    linePen.setCapStyle(Qt::RoundCap);
    painter->setPen(linePen);
    painter->drawLine(m_line);
}

QLVGraphicsArrowLineItem::QLVGraphicsArrowLineItem(QGraphicsItem *parent)
    : QLVGraphicsLineItem(parent)
{
}

QLVGraphicsArrowLineItem::QLVGraphicsArrowLineItem(const QLineF &line, QGraphicsItem *parent)
    : QLVGraphicsLineItem(line, parent)
{
    // The base constructor cannot reach this class's override, so the outline of the given line is
    // built here.
    lineChanged();
}

void QLVGraphicsArrowLineItem::setStyleInfo(const QLVScreenShotStyleInfo &styleInfo)
{
    QLVGraphicsLineItem::setStyleInfo(styleInfo);
    // The style size is the head length, so the outline is rebuilt once the base has stored the
    // new style.
    lineChanged();
    update();
}

// Head of half-angle 0.5 rad and length L; the shaft is a narrow triangle from the start to a
// quarter of the way in from each barb.
void QLVGraphicsArrowLineItem::lineChanged()
{
    const qreal length = m_style.size;
    const QPointF start = m_line.p1();
    const QPointF end = m_line.p2();
    const qreal angle = qAtan2(end.y() - start.y(), end.x() - start.x());
    // For (0,0)-(100,0) and size 20 the barbs are about (82.4, 9.6) and (82.4, -9.6), and the
    // shaft meets the head at y = 4.8 and -4.8.
    const QPointF barb1(end.x() - length * qCos(angle - 0.5), end.y() - length * qSin(angle - 0.5));
    const QPointF barb2(end.x() - length * qCos(angle + 0.5), end.y() - length * qSin(angle + 0.5));
    const QPointF inner1 = 0.25 * barb2 + 0.75 * barb1;
    const QPointF inner2 = 0.75 * barb2 + 0.25 * barb1;
    QPainterPath outline(start);
    outline.lineTo(inner1);
    outline.lineTo(barb1);
    outline.lineTo(end);
    outline.lineTo(barb2);
    outline.lineTo(inner2);
    outline.closeSubpath();
    m_outline = outline;
}

QPainterPath QLVGraphicsArrowLineItem::shape() const
{
    // While drawing, a plain band stands in for the outline. It reaches at least half the size to
    // each side, and the barbs only about 0.48 of it.
    if (m_drawing)
        return strokedSegment(m_line, pen().widthF() + m_style.size);
    QPainterPath hit = handleCircles();
    hit.setFillRule(Qt::WindingFill);
    if (shorterThanHead()) {
        QPainterPath segment(m_line.p1());
        segment.lineTo(m_line.p2());
        hit.addPath(segment);
    } else {
        hit.addPath(m_outline);
    }
    return hit;
}

void QLVGraphicsArrowLineItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    clipErasedArea(painter);
    painter->setRenderHint(QPainter::Antialiasing, true);
    // On a line of length 10 with size 20 the barbs would lie about 7.6 behind the start, so a
    // thin line is drawn instead of the outline.
    if (shorterThanHead()) {
        painter->setPen(QPen(m_style.color, 1));
        painter->drawLine(m_line);
        return;
    }
    painter->setPen(Qt::NoPen);
    painter->setBrush(m_style.color);
    painter->drawPath(m_outline);
}
