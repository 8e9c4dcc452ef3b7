/*
 * Collects mouse points into a path and paints it as a pen stroke, a translucent marker or an
 * eraser. Moves too close to the last accepted point are dropped, which keeps the path short. Two
 * outlines are cached, one for hit tests and the selection frame and one for the ink, and each is
 * remade when the path or pen shape it was built from changes. Over a picture the eraser paints no
 * stroke: it tells the scene that its cut has changed and has the older items under it repainted.
 */
#include "screenshot/QLVGraphicsPathItem.h"

#include "screenshot/QLVScreenDrawScene.h"

#include <QPainter>
#include <QPainterPathStroker>

QLVGraphicsPathItem::QLVGraphicsPathItem(QGraphicsItem *parent)
    : QLVBaseGraphicsItem(parent)
{
}

QLVGraphicsPathItem::QLVGraphicsPathItem(const QPainterPath &path, QGraphicsItem *parent)
    : QLVBaseGraphicsItem(parent)
    , m_path(path)
{
}

QPainterPath QLVGraphicsPathItem::widenedStroke() const
{
    // The scene asks the shape (and the bounding rectangle built from it) many times per paint;
    // the stroke is made again only when the path or the widths changed. Comparing an unchanged
    // path costs nothing: the copy shares its data.
    const qreal width = pen().widthF() + m_style.frameWidth;
    if (m_strokeWidth == width && m_strokeCap == pen().capStyle() && m_strokeJoin == pen().joinStyle()
        && m_strokedPath == m_path)
        return m_stroke;
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(pen().capStyle());
    stroker.setJoinStyle(pen().joinStyle());
    m_stroke = stroker.createStroke(m_path);
    // The copy shares its points until the next lineTo() detaches m_path; from then on the two
    // differ and the stroke is rebuilt.
    m_strokedPath = m_path;
    m_strokeWidth = width;
    m_strokeCap = pen().capStyle();
    m_strokeJoin = pen().joinStyle();
    return m_stroke;
}

QPainterPath QLVGraphicsPathItem::shape() const
{
    return widenedStroke();
}

void QLVGraphicsPathItem::fillStroke(QPainter *painter, const QPen &strokePen) const
{
    // Colour is left out of the comparison: it doesn't alter the outline and is applied at the
    // fill below.
    const bool sameShape = m_penOutlinePen.widthF() == strokePen.widthF()
        && m_penOutlinePen.capStyle() == strokePen.capStyle() && m_penOutlinePen.joinStyle() == strokePen.joinStyle()
        && m_penOutlinePen.miterLimit() == strokePen.miterLimit() && m_penOutlinePath == m_path;
    if (!sameShape || m_penOutline.isEmpty()) {
        QPainterPathStroker stroker(strokePen);
        m_penOutline = stroker.createStroke(m_path);
        // A stroke that crosses itself stays filled at the crossing, where the odd-even rule could
        // leave a hole.
        m_penOutline.setFillRule(Qt::WindingFill);
        m_penOutlinePath = m_path;
        m_penOutlinePen = strokePen;
    }
    painter->fillPath(m_penOutline, strokePen.color());
}

void QLVGraphicsPathItem::paintSelectionOutline(QPainter *painter, bool simplified) const
{
    if (!isSelected())
        return;
    painter->save();
    painter->setPen(QPen(m_style.frameColor, m_style.frameWidth));
    painter->setBrush(Qt::NoBrush);
    // With pen 4 and frame 2 this line runs 3 from the path, so the frame covers 2 to 4, just
    // outside the ink. Simplifying merges overlapping parts, which removes the lines inside a
    // self-crossing stroke, but it is done again on each paint.
    painter->drawPath(simplified ? widenedStroke().simplified() : widenedStroke());
    painter->restore();
}

void QLVGraphicsPathItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    clipErasedArea(painter);
    painter->setRenderHint(QPainter::Antialiasing, true);
    paintSelectionOutline(painter, false);
    fillStroke(painter, pen());
}

void QLVGraphicsPathItem::saveState(GraphicsItemState &state) const
{
    QLVBaseGraphicsItem::saveState(state);
    // Saved with the position added in, so the path fits the item again when its position is zero.
    state.path = m_path.translated(pos());
}

void QLVGraphicsPathItem::restoreState(const GraphicsItemState &state)
{
    prepareGeometryChange();
    m_path = state.path;
    QLVBaseGraphicsItem::restoreState(state);
}

void QLVGraphicsPathItem::updateStartPoint(QPointF point)
{
    prepareGeometryChange();
    m_lastPoint = point;
    m_path.moveTo(point);
}

void QLVGraphicsPathItem::extendStroke(QPointF point, qreal margin)
{
    prepareGeometryChange();
    m_path.lineTo(point);
    const qreal dx = point.x() - m_lastPoint.x();
    const qreal dy = point.y() - m_lastPoint.y();
    // The margin is shared by both sides: from (10,10) to (30,10) with margin 16 the area is 36 by
    // 16, x from 2 to 38 and y from 2 to 18. m_lastPoint must still hold the old end here.
    QRectF dirty(0, 0, qAbs(dx) + margin, qAbs(dy) + margin);
    dirty.moveCenter((m_lastPoint + point) / 2);
    update(dirty);
    m_lastPoint = point;
}

void QLVGraphicsPathItem::updateMovePoint(QPointF point)
{
    const qreal w = pen().widthF();
    const qreal dx = point.x() - m_lastPoint.x();
    const qreal dy = point.y() - m_lastPoint.y();
    // At pen width 4 a step of (2,3) is dropped (13 < 16) and one of (0,4) is kept. A dropped
    // point leaves m_lastPoint alone, so slow movement adds up until it counts.
    if (w * w > dx * dx + dy * dy)
        return;
    extendStroke(point, 2 * w + 8);
}

void QLVGraphicsPathItem::updateEndPoint(QPointF point)
{
    prepareGeometryChange();
    // No distance test here, so the stroke ends exactly where the mouse was released.
    m_path.lineTo(point);
    selectAfterCreate();
}

QLVGraphicsMarkerItem::QLVGraphicsMarkerItem(QGraphicsItem *parent)
    : QLVGraphicsPathItem(parent)
{
    useFlatPen();
}

QLVGraphicsMarkerItem::QLVGraphicsMarkerItem(const QPainterPath &path, QGraphicsItem *parent)
    : QLVGraphicsPathItem(path, parent)
{
    useFlatPen();
}

void QLVGraphicsMarkerItem::useFlatPen()
{
    QPen markerPen = pen();
    markerPen.setCapStyle(Qt::FlatCap);
    markerPen.setJoinStyle(Qt::MiterJoin);
    setPen(markerPen);
}

// Points closer than half the reach across and a fifth of it down are skipped, so that a
// nearly horizontal sweep still follows small vertical wobbles.
void QLVGraphicsMarkerItem::updateMovePoint(QPointF point)
{
    const int reach = 2 * pen().width() + 8;
    const qreal dx = point.x() - m_lastPoint.x();
    const qreal dy = point.y() - m_lastPoint.y();
    // With pen 20 the reach is 48, so a point is dropped when it is under 24 across and under 9
    // down (48 / 5 in integers). Passing either limit is enough to keep it.
    if (qAbs(dx) < reach / 2 && qAbs(dy) < reach / 5)
        return;
    extendStroke(point, reach);
}

void QLVGraphicsMarkerItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    clipErasedArea(painter);
    painter->setRenderHint(QPainter::Antialiasing, true);
    QPen markerPen = pen();
    QColor color = markerPen.color();
    // Set on a copy, so the item's own pen keeps its alpha. The ink is one filled outline and
    // doesn't darken where the stroke crosses itself.
    color.setAlpha(120);
    markerPen.setColor(color);
    fillStroke(painter, markerPen);
    // Drawn after the ink, so that the translucent colour doesn't tint the frame.
    paintSelectionOutline(painter, true);
}

QLVGraphicsEraserItem::QLVGraphicsEraserItem(QGraphicsItem *parent)
    : QLVGraphicsPathItem(parent)
{
    setCacheMode(NoCache);
}

QLVGraphicsEraserItem::QLVGraphicsEraserItem(const QPainterPath &path, QGraphicsItem *parent)
    : QLVGraphicsPathItem(path, parent)
{
}

QLVGraphicsEraserItem::~QLVGraphicsEraserItem()
{
    // The scene must be told here: when the base destructor removes the item, this class's
    // itemChange() can no longer be called.
    tellScene(scene());
}

void QLVGraphicsEraserItem::tellScene(QGraphicsScene *scene) const
{
    // The cast gives null for no scene and for a scene of another class, so callers needn't check.
    if (auto *drawScene = qobject_cast<QLVScreenDrawScene *>(scene))
        drawScene->eraserChanged();
}

void QLVGraphicsEraserItem::setStyleInfo(const QLVScreenShotStyleInfo &style)
{
    QLVGraphicsPathItem::setStyleInfo(style);
    tellScene(scene());
}

void QLVGraphicsEraserItem::updateEndPoint(QPointF point)
{
    QLVGraphicsPathItem::updateEndPoint(point);
    tellScene(scene());
}

void QLVGraphicsEraserItem::repaintOlderItemsUnder()
{
    if (QLVScreenDrawScene *s = drawScene())
        s->updateItemsUnderEraser(this, sceneBoundingRect());
}

void QLVGraphicsEraserItem::updateStartPoint(QPointF point)
{
    m_startPoint = point;
    QLVGraphicsPathItem::updateStartPoint(point);
    tellScene(scene());
}

void QLVGraphicsEraserItem::updateMovePoint(QPointF point)
{
    const qreal reach = 2 * pen().widthF() + 8;
    const qreal dx = point.x() - m_lastPoint.x();
    const qreal dy = point.y() - m_lastPoint.y();
    // The reach is both the least step and the repaint margin: with pen 10 it is 28, and a point
    // 20 away is dropped (784 > 400).
    if (reach * reach > dx * dx + dy * dy)
        return;
    QLVScreenDrawScene *s = drawScene();
    if (s && s->hasPicture()) {
        prepareGeometryChange();
        m_path.lineTo(point);
        m_lastPoint = point;
        // The scene must drop its cached cuts before the older items repaint, or they would be
        // clipped by the stroke without its new point.
        tellScene(s);
        repaintOlderItemsUnder();
    } else {
        extendStroke(point, reach);
    }
}

void QLVGraphicsEraserItem::restoreState(const GraphicsItemState &state)
{
    QLVGraphicsPathItem::restoreState(state);
    tellScene(scene());
    update();
}

QVariant QLVGraphicsEraserItem::itemChange(GraphicsItemChange change, const QVariant &value)
{
    // The scene it leaves (before the change) and the one it joins (after) both hear of it.
    if (change == ItemSceneChange || change == ItemSceneHasChanged || change == ItemPositionHasChanged
        || change == ItemParentHasChanged)
        tellScene(scene());
    // Both the place it leaves and the place it reaches must repaint the older annotations.
    if (change == ItemPositionChange || change == ItemPositionHasChanged) {
        QLVScreenDrawScene *s = drawScene();
        if (s && s->hasPicture())
            repaintOlderItemsUnder();
    }
    // The base has the last word: for ItemPositionChange, Qt takes the returned value as the new
    // position.
    return QLVGraphicsPathItem::itemChange(change, value);
}

void QLVGraphicsEraserItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    painter->setRenderHint(QPainter::Antialiasing, true);
    QLVScreenDrawScene *s = drawScene();
    // Over a picture the older items leave out the erased area when they paint themselves, so only
    // the selection frame is drawn here.
    if (s && s->hasPicture()) {
        paintSelectionOutline(painter, true);
        return;
    }
    paintSelectionOutline(painter, false);
    painter->save();
    const QPainter::CompositionMode previous = painter->compositionMode();
    QPen clearPen = pen();
    clearPen.setColor(QColor(0, 0, 0, 1));
    painter->setPen(clearPen);
    painter->setBrush(Qt::NoBrush);
    // Clear mode wipes the pixels under the stroke whatever the pen colour. The second pass, in
    // the previous mode, then lays down alpha 1 of 255, so with normal blending they end up almost
    // but not fully transparent.
    painter->setCompositionMode(QPainter::CompositionMode_Clear);
    painter->drawPath(m_path);
    painter->setCompositionMode(previous);
    painter->drawPath(m_path);
    painter->restore();
}
