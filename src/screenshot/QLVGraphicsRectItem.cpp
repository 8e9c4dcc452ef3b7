/*
 * Keeps a rectangle, its eight handles and its hit area in step, for both the rectangle and the
 * ellipse. While drawing, updateMovePoint() changes only the rectangle and updateEndPoint() then
 * places the handles. Later a handle drag arrives in OnPointChange(), which works out the new
 * rectangle and passes it to setRect(), and that places all handles again. m_rect may have a
 * negative width or height, so code that needs true corners uses itemRect().
 */
#include "screenshot/QLVGraphicsRectItem.h"

#include "screenshot/QLVGraphicsPointItem.h"

#include <QPainter>
#include <QPainterPathStroker>
#include <algorithm>

namespace {
// Index of a handle in m_handles. The cursor list in the constructor and the places in
// placeHandles() rely on this same order.
enum Handle { TopLeft, TopMiddle, TopRight, LeftMiddle, RightMiddle, BottomLeft, BottomMiddle, BottomRight };

// The width is that of the whole band, half of it on each side of the outline.
QPainterPath strokedOutline(const QPainterPath &outline, qreal width, const QPen &pen)
{
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setJoinStyle(pen.joinStyle());
    stroker.setCapStyle(pen.capStyle());
    return stroker.createStroke(outline);
}
} // namespace

QLVGraphicsRectItem::QLVGraphicsRectItem(QGraphicsItem *parent)
    : QLVBaseGraphicsItem(parent)
{
    using namespace QLVScreenDrawCursors;
    static const CursorShape cursors[]
        = { SizeFDiag, SizeVer, SizeBDiag, SizeHor, SizeHor, SizeBDiag, SizeVer, SizeFDiag };
    for (CursorShape cursor : cursors) {
        QLVGraphicsPointItem *handle = addHandle();
        handle->setCursor(getCursor(cursor));
        connect(handle, &QLVGraphicsPointItem::emitPointChange, this, &QLVGraphicsRectItem::OnPointChange);
    }
}

QLVGraphicsRectItem::QLVGraphicsRectItem(const QRectF &rect, QGraphicsItem *parent)
    : QLVGraphicsRectItem(parent)
{
    // The delegated constructor has made the handles by now, so setRect() can place them.
    setRect(rect);
}

void QLVGraphicsRectItem::setRect(QRectF rect)
{
    // The scene must hear of the change while the old geometry still holds, so this comes before
    // m_rect is written.
    prepareGeometryChange();
    m_rect = rect;
    placeHandles();
}

void QLVGraphicsRectItem::placeHandles()
{
    const qreal x = m_rect.x(), y = m_rect.y(), w = m_rect.width(), h = m_rect.height();
    const QPointF places[] = { { x, y }, { x + w / 2, y }, { x + w, y }, { x, y + h / 2 }, { x + w, y + h / 2 },
        { x, y + h }, { x + w / 2, y + h }, { x + w, y + h } };
    // setPos() does not emit emitPointChange, so placing the handles does not lead back into
    // OnPointChange().
    for (int i = 0; i < m_handles.size(); ++i)
        m_handles[i]->setPos(places[i]);
    // The diagonal cursors follow a mirrored rectangle.
    const QRectF n = itemRect();
    for (int i : { TopLeft, TopRight, BottomLeft, BottomRight }) {
        const QPointF at = m_handles[i]->pos();
        if (at == n.topLeft() || at == n.bottomRight())
            m_handles[i]->setCursor(getCursor(QLVScreenDrawCursors::SizeFDiag));
        else if (at == n.topRight() || at == n.bottomLeft())
            m_handles[i]->setCursor(getCursor(QLVScreenDrawCursors::SizeBDiag));
    }
}

void QLVGraphicsRectItem::updateStartPoint(QPointF point)
{
    m_startPoint = point;
}

void QLVGraphicsRectItem::updateMovePoint(QPointF point)
{
    prepareGeometryChange();
    // Signed on purpose of geometry: from (50, 40) to (20, 70) the width is -30 and the height 30,
    // with the start point staying the rectangle's x and y.
    m_rect = QRectF(m_startPoint, QSizeF(point.x() - m_startPoint.x(), point.y() - m_startPoint.y()));
}

void QLVGraphicsRectItem::updateEndPoint(QPointF)
{
    setRect(m_rect);
    selectAfterCreate();
}

void QLVGraphicsRectItem::OnPointChange(QPointF pt)
{
    // The moved handle is known only through sender(), so a direct call finds index -1 and leaves
    // by the default case.
    const int index = m_handles.indexOf(static_cast<QLVGraphicsPointItem *>(sender()));
    QRectF r = m_rect;
    switch (index) {
    case TopLeft:
        r.setTopLeft(pt);
        break;
    case TopRight:
        r.setTopRight(pt);
        break;
    case BottomLeft:
        r.setBottomLeft(pt);
        break;
    case TopMiddle:
        r.setTop(pt.y());
        break;
    case LeftMiddle:
        r.setLeft(pt.x());
        break;
    case RightMiddle:
        // The left edge stays put. With x at 20 and the handle dragged to 5 the width becomes -15,
        // which mirrors the rectangle.
        r.setWidth(pt.x() - r.x());
        break;
    case BottomMiddle:
        r.setHeight(pt.y() - r.y());
        break;
    case BottomRight:
        r.setWidth(pt.x() - r.x());
        r.setHeight(pt.y() - r.y());
        break;
    default:
        return;
    }
    // The handle moved freely in both directions; placing it again puts a middle handle back on
    // the middle of its side.
    setRect(r);
    if (reportsReshape())
        emit emitRectChange();
}

void QLVGraphicsRectItem::saveState(GraphicsItemState &state) const
{
    QLVBaseGraphicsItem::saveState(state);
    // The item's own offset is added in: a rectangle at (10, 10) in an item at (5, 0) is saved at
    // (15, 10).
    state.shapeRect = m_rect.translated(pos());
}

void QLVGraphicsRectItem::restoreState(const GraphicsItemState &state)
{
    setRect(state.shapeRect);
    QLVBaseGraphicsItem::restoreState(state);
}

QPainterPath QLVGraphicsRectItem::shape() const
{
    // Asked many times per paint (the bounding rectangle comes from it): made again only when
    // the rectangle, the pen or the selection changed.
    const ShapeKey key { m_rect, pen().widthF(), m_style.frameWidth, isSelected() };
    // The key starts with pen width -1, so the last test keeps the empty initial path from being
    // returned. Whatever else outlineShape() comes to depend on belongs in the key too.
    if (m_shapeKey.rect == key.rect && m_shapeKey.penWidth == key.penWidth && m_shapeKey.frameWidth == key.frameWidth
        && m_shapeKey.selected == key.selected && m_shapeKey.penWidth >= 0)
        return m_shape;
    m_shape = outlineShape();
    m_shapeKey = key;
    return m_shape;
}

QPainterPath QLVGraphicsRectItem::outlineShape() const
{
    QPainterPath outline;
    outline.addRect(m_rect);
    // Only a band around the line is hit, not the inside: a pen of 4 gives a band of 7, or 3.5 on
    // each side.
    return strokedOutline(outline, pen().widthF() + 3, pen());
}

void QLVGraphicsRectItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    clipErasedArea(painter);
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(pen());
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(m_rect);
}

QPainterPath QLVGraphicsEllipseItem::outlineShape() const
{
    QPainterPath outline;
    outline.addEllipse(m_rect);
    QPainterPath hit = strokedOutline(outline, pen().widthF() + 3, pen());
    // The ellipse touches the frame at the middle of each side. Under the even-odd rule the
    // overlapping bands would cancel out there; winding keeps them hit.
    hit.setFillRule(Qt::WindingFill);
    if (isSelected()) {
        QPainterPath frame;
        frame.addRect(m_rect);
        // At least 10 wide so that a thin frame can be grabbed, and never narrower than the frame
        // paint() draws.
        hit.addPath(strokedOutline(frame, std::max(m_style.frameWidth, 10), pen()));
    }
    return hit;
}

void QLVGraphicsEllipseItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    clipErasedArea(painter);
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(pen());
    painter->setBrush(Qt::NoBrush);
    painter->drawEllipse(m_rect);
    if (isSelected()) {
        painter->setPen(QPen(m_style.frameColor, m_style.frameWidth));
        painter->drawRect(m_rect);
    }
}
