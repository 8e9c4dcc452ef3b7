/*
 * Draws a two-coloured disc that can be dragged and tells its owner about it through signals. A
 * press emits the start, each accepted move shifts the handle and emits its new position, and a
 * release emits the finish. Only kind 1 is movable; other kinds still emit start and finish but
 * never a point change.
 */
#include "screenshot/QLVGraphicsPointItem.h"

#include "screenshot/QLVAnnotationItem.h"
#include "screenshot/QLVScreenDrawScene.h"

#include <QGraphicsSceneMouseEvent>
#include <QPainter>

QLVGraphicsPointItem::QLVGraphicsPointItem(int kind, QGraphicsItem *parent)
    : QAbstractGraphicsShapeItem(parent)
    , m_kind(kind)
{
    if (m_kind == 1) {
        setCursor(drawCursorOf(parent, QLVScreenDrawCursors::SizeAll));
        setFlags(ItemIsMovable | ItemSendsGeometryChanges);
    }
    setCacheMode(DeviceCoordinateCache);
}

void QLVGraphicsPointItem::setHandleStyle(
    const QColor &outer, const QColor &inner, int width, int height, int borderWidth)
{
    prepareGeometryChange();
    m_outerColor = outer;
    m_innerColor = inner;
    m_width = width;
    m_height = height;
    m_borderWidth = borderWidth;
    update();
}

void QLVGraphicsPointItem::setOnlyWithSelectedParent(bool only)
{
    m_onlyWithSelectedParent = only;
    update();
}

QRectF QLVGraphicsPointItem::boundingRect() const
{
    // The origin is the middle of the disc, so pos() is the point the handle marks. The halves are
    // whole numbers: width 10 spans -5 to 5, width 11 spans -5 to 6.
    return QRectF(-(m_width / 2), -(m_height / 2), m_width, m_height);
}

void QLVGraphicsPointItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    // Only the drawing is skipped; the bounding rectangle stays as it is.
    if (m_onlyWithSelectedParent && parentItem() && !parentItem()->isSelected())
        return;
    const QRectF outer = boundingRect();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(Qt::NoPen);
    painter->setBrush(m_outerColor);
    painter->drawEllipse(outer);
    painter->setBrush(m_innerColor);
    // The inset applies to both sides: a width of 10 with a border of 2 leaves an inner disc of 6.
    painter->drawEllipse(outer.adjusted(m_borderWidth, m_borderWidth, -m_borderWidth, -m_borderWidth));
}

void QLVGraphicsPointItem::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    emit emitOperateStart();
    qCDebug(lcScreenDraw) << "QLVGraphicsPointItem::mousePressEvent->" << event->pos();
    QAbstractGraphicsShapeItem::mousePressEvent(event);
}

void QLVGraphicsPointItem::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    qCDebug(lcScreenDraw) << "QLVGraphicsPointItem::mouseReleaseEvent->" << event->pos();
    emit emitOperateFinished();
    QAbstractGraphicsShapeItem::mouseReleaseEvent(event);
}

// The drag step, cut so that the handle lands on the picture's edge while the pointer is out.
QPointF QLVGraphicsPointItem::stepInsidePicture(QGraphicsSceneMouseEvent *event) const
{
    QPointF step = event->scenePos() - event->lastScenePos();
    QLVScreenDrawScene *drawScene = drawSceneOf(this);
    if (!(flags() & ItemIsMovable) || !drawScene || !parentItem())
        return step;
    const QRectF area = drawScene->pictureRect();
    const QPointF at = event->scenePos();
    if (area.contains(at))
        return step;
    // Positions are added up over at most two ancestors, which treats them as shifted only, not
    // scaled or rotated.
    QPointF handle = pos() + parentItem()->pos();
    if (parentItem()->parentItem())
        handle += parentItem()->parentItem()->pos();
    // Each axis is cut on its own. With the left edge at 0, the handle at 30 and the pointer at
    // -5, the step is 0 - 30 = -30 and the handle lands on 0, while y keeps the pointer's normal
    // step.
    if (at.x() < area.left())
        step.setX(area.left() - handle.x());
    else if (at.x() > area.left() + area.width())
        step.setX(area.left() + area.width() - handle.x());
    if (at.y() < area.top())
        step.setY(area.top() - handle.y());
    else if (at.y() > area.top() + area.height())
        step.setY(area.top() + area.height() - handle.y());
    return step;
}

void QLVGraphicsPointItem::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    if (event->buttons() != Qt::LeftButton || !scene())
        return;
    const QPointF step = stepInsidePicture(event);
    if (m_kind != 1)
        return;
    // The base handler is not called, so this is the only thing that moves the handle during a
    // drag. The owner gets the position in its own coordinates.
    moveBy(step.x(), step.y());
    emit emitPointChange(pos());
}
