/*
 * Gives shape items their common behaviour: style, handles, selection, cursors, undo records and a
 * position kept inside the picture. An edit lies between two calls: updateOldItemInfo stores state
 * and rectangle when a press or a handle operation starts, and itemGeometryChanged compares at the
 * end and pushes one undo record if the rectangle differs. Moves pass through itemChange, which
 * limits a proposed position before Qt applies it. Whether items may be edited is read from the
 * scene's drawing setting at each use.
 */
#include "screenshot/QLVBaseGraphicsItem.h"

#include "screenshot/QLVGraphicsPointItem.h"
#include "screenshot/QLVScreenDrawScene.h"

#include <QGraphicsSceneHoverEvent>
#include <QPainter>
#include <QPen>
#include <algorithm>

QLVBaseGraphicsItem::QLVBaseGraphicsItem(QGraphicsItem *parent)
    : QLVAnnotationItem<QAbstractGraphicsShapeItem>(parent)
    , m_id(newAnnotationItemId())
{
    // Without ItemSendsGeometryChanges Qt would not report position changes to itemChange, and the
    // item could leave the picture.
    setFlags(ItemIsMovable | ItemIsSelectable | ItemIsFocusable | ItemSendsGeometryChanges);
    setCacheMode(DeviceCoordinateCache);
    setAcceptHoverEvents(true);
    QPen itemPen = pen();
    itemPen.setCapStyle(Qt::RoundCap);
    itemPen.setJoinStyle(Qt::RoundJoin);
    setPen(itemPen);
    setPos(0, 0);
}

QLVBaseGraphicsItem::~QLVBaseGraphicsItem() = default;

// Mirrors negative sizes around the centre: x 10 with width -4 has its centre at 8 and becomes x 6
// with width 4.
QRectF QLVBaseGraphicsItem::normalizedRect(const QRectF &rect)
{
    const QPointF center = rect.center();
    const qreal w = qAbs(rect.width());
    const qreal h = qAbs(rect.height());
    return QRectF(center.x() - w / 2, center.y() - h / 2, w, h);
}

bool QLVBaseGraphicsItem::itemsEditable() const
{
    QLVScreenDrawScene *s = drawScene();
    // Editable is the default: only a scene whose setting says otherwise turns it off.
    return !(s && s->drawSetting() && !s->drawSetting()->itemsEditable());
}

QRectF QLVBaseGraphicsItem::placedRect() const
{
    const QRectF bounds = boundingRect();
    return QRectF(pos() + bounds.topLeft(), bounds.size());
}

QLVGraphicsPointItem *QLVBaseGraphicsItem::addHandle()
{
    auto *handle = new QLVGraphicsPointItem(1, this);
    // The handle's start and finish signals bracket an edit just as press and release on the item
    // do.
    connect(handle, &QLVGraphicsPointItem::emitOperateStart, this, &QLVBaseGraphicsItem::updateOldItemInfo);
    connect(handle, &QLVGraphicsPointItem::emitOperateFinished, this, &QLVBaseGraphicsItem::itemGeometryChanged);
    handle->setVisible(false);
    m_handles.append(handle);
    return handle;
}

void QLVBaseGraphicsItem::setHandlesVisible(bool visible)
{
    for (QLVGraphicsPointItem *handle : qAsConst(m_handles))
        handle->setVisible(visible);
}

void QLVBaseGraphicsItem::setDrawing(bool drawing)
{
    // Some shapes (the arrow) have another hit area while being drawn.
    prepareGeometryChange();
    m_drawing = drawing;
    if (drawing)
        setCursor(getCursor(QLVScreenDrawCursors::Draw));
    else
        setCursor(getCursor(itemsEditable() ? QLVScreenDrawCursors::SizeAll : QLVScreenDrawCursors::Normal));
}

void QLVBaseGraphicsItem::setStyleInfo(const QLVScreenShotStyleInfo &style)
{
    // A new pen width can change the bounds, and Qt must be told before that happens.
    prepareGeometryChange();
    m_style = style;
    QPen itemPen = pen();
    itemPen.setWidth(style.size);
    itemPen.setColor(style.color);
    setPen(itemPen);
    // The before-state takes the new style too, so that the next geometry record does not include
    // a style change.
    m_oldState.style = style;
}

// Fills only the common fields; line, path, shapeRect and value stay as the caller passed them.
void QLVBaseGraphicsItem::saveState(GraphicsItemState &state) const
{
    state.type = type();
    state.id = m_id;
    state.style = m_style;
    state.rect = placedRect();
}

void QLVBaseGraphicsItem::restoreState(const GraphicsItemState &)
{
    setPos(0, 0);
    if (scene())
        scene()->update();
}

void QLVBaseGraphicsItem::updateOldItemInfo()
{
    saveState(m_oldState);
    m_oldGeometry = placedItemRect();
}

void QLVBaseGraphicsItem::itemGeometryChanged()
{
    const QRectF current = placedItemRect();
    const QRectF old = m_oldGeometry;
    // A click that moves nothing ends here and leaves no undo record.
    if (current.center() == old.center() && current.width() == old.width() && current.height() == old.height())
        return;
    pushAnnotationChange(this, m_oldState);
    // pushAnnotationChange has already advanced m_oldState; the rectangle must follow, or another
    // call would record the same edit again.
    m_oldGeometry = current;
}

void QLVBaseGraphicsItem::selectAfterCreate()
{
    QLVScreenDrawScene *s = drawScene();
    const bool select = !(s && s->drawSetting()) || s->drawSetting()->itemsEditable();
    setSelected(select);
    // Set explicitly, because itemChange hides the handles on deselection but does not show them
    // on selection.
    setHandlesVisible(select);
}

void QLVBaseGraphicsItem::clipErasedArea(QPainter *painter)
{
    QLVScreenDrawScene *s = drawScene();
    if (!painter || !s || !s->hasPicture())
        return;
    // Only the erasers that reach into the item's own area can cut it.
    QPainterPath clip = s->eraserClipPathWithin(this, sceneBoundingRect()).translated(-pos());
    // Two elements, such as a move and a line, enclose no area, so the painter's clip stays as it
    // was.
    if (clip.elementCount() <= 2)
        return;
    clip.addRect(boundingRect());
    // With odd-even filling, a spot inside both the bounds and an eraser area counts twice and is
    // left out, while one inside the bounds alone counts once and is painted.
    clip.setFillRule(Qt::OddEvenFill);
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setClipPath(clip, Qt::ReplaceClip);
}

void QLVBaseGraphicsItem::focusInEvent(QFocusEvent *event)
{
    QAbstractGraphicsShapeItem::focusInEvent(event);
    if (m_drawing)
        return;
    if (itemsEditable()) {
        setCursor(getCursor(QLVScreenDrawCursors::SizeAll));
        setHandlesVisible(true);
    }
}

void QLVBaseGraphicsItem::focusOutEvent(QFocusEvent *event)
{
    QAbstractGraphicsShapeItem::focusOutEvent(event);
    // Losing focus also ends the drawing state. The handles are left alone here; deselection hides
    // them.
    setDrawing(false);
}

void QLVBaseGraphicsItem::updateHoverCursor(QGraphicsSceneHoverEvent *event)
{
    // The flag lets the cursor be set once per visit; hoverLeaveEvent clears it for the next.
    if (!itemsEditable() || m_hoverCursorSet || m_drawing)
        return;
    if (shape().contains(event->pos())) {
        m_hoverCursorSet = true;
        setCursor(getCursor(QLVScreenDrawCursors::SizeAll));
    }
}

void QLVBaseGraphicsItem::hoverLeaveEvent(QGraphicsSceneHoverEvent *event)
{
    QAbstractGraphicsShapeItem::hoverLeaveEvent(event);
    m_hoverCursorSet = false;
}

void QLVBaseGraphicsItem::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    if (itemsEditable())
        updateOldItemInfo();
    QAbstractGraphicsShapeItem::mousePressEvent(event);
}

void QLVBaseGraphicsItem::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    QAbstractGraphicsShapeItem::mouseMoveEvent(event);
    QLVScreenDrawScene *s = drawScene();
    // The cut made by an eraser stays in place while the item moves under it, so the cached pixels
    // no longer fit and must be painted again.
    if (itemsEditable() && s && s->hasPicture() && s->hasEraserAbove(this))
        update();
}

void QLVBaseGraphicsItem::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    if (itemsEditable())
        itemGeometryChanged();
    QAbstractGraphicsShapeItem::mouseReleaseEvent(event);
}

// Where the item may go: the proposed position, or the nearest one that keeps the item's own
// rectangle inside the picture.
QPointF QLVBaseGraphicsItem::positionInsidePicture(const QPointF &proposed)
{
    const QRectF bounds = boundingRect();
    const QPointF center = proposed + bounds.center();
    QRectF own = itemRect();
    own.moveCenter(center);
    // Without a parent item this needs a drawing scene, which itemChange checks before calling.
    const QRectF area = parentItem() ? parentItem()->boundingRect() : drawScene()->pictureRect();
    if (area.contains(own)) {
        emit emitRectChange();
        return proposed;
    }
    // Limits for the centre: an item 20 wide in a picture from 0 to 100 may have it from 10 to 90,
    // so 105 becomes 90. One 120 wide gets the crossed limits 60 and 40; the right one is applied
    // last, so its centre lands at 40 and its right edge at 100.
    const QRectF allowed = area.adjusted(own.width() / 2, own.height() / 2, -own.width() / 2, -own.height() / 2);
    const QPointF kept(std::min(std::max(center.x(), allowed.left()), allowed.right()),
        std::min(std::max(center.y(), allowed.top()), allowed.bottom()));
    return kept - bounds.center();
}

QVariant QLVBaseGraphicsItem::itemChange(GraphicsItemChange change, const QVariant &value)
{
    switch (change) {
    case ItemSelectedChange:
        // Some shapes grow a frame when selected.
        prepareGeometryChange();
        break;
    case ItemSelectedHasChanged:
        if (scene() && !value.toBool()) {
            setHandlesVisible(false);
            update();
        }
        break;
    case ItemPositionHasChanged:
        if (scene())
            emit emitRectChange();
        break;
    case ItemPositionChange:
        // The value returned here replaces the position Qt was about to set.
        if (drawScene())
            return positionInsidePicture(value.toPointF());
        break;
    default:
        break;
    }
    return QAbstractGraphicsShapeItem::itemChange(change, value);
}
