/*
 * Keeps the crop outline and its handles at a constant size on the screen while the view zooms.
 * The unscaled sizes are stored, and a new style or zoom factor derives the item's pen and handle
 * sizes from them again. The hit area follows that pen, and a geometry change is passed on as a
 * signal alone.
 */
#include "screenshot/QLVGraphicsClipRectItem.h"

#include "screenshot/QLVGraphicsPointItem.h"

#include <QPainter>

namespace {
int scaled(int size, double scale)
{
    // Rounds to the nearest integer: 10 at scale 2 gives 5, while 2 at scale 5 gives 0, a width Qt
    // draws as a one-pixel line.
    return int(size / scale + 0.5);
}
} // namespace

QLVGraphicsClipRectItem::QLVGraphicsClipRectItem(QGraphicsItem *parent)
    : QLVGraphicsRectItem(parent)
{
    // Replaces the whole flag set, so the item can be moved and focused but not selected.
    setFlags(ItemIsMovable | ItemIsFocusable | ItemSendsGeometryChanges);
    setCacheMode(NoCache);
    OnViewScaleChange(1.0);
}

void QLVGraphicsClipRectItem::setCropStyle(const ScreenDrawStyle &style)
{
    m_penWidth = style.size;
    m_penColor = style.color;
    m_handleFillColor = style.handleFillColor;
    m_handleBorderColor = style.handleBorderColor;
    m_handleWidth = style.handleWidth;
    m_handleHeight = style.handleHeight;
    m_handleBorderWidth = style.handleBorderWidth;
    OnViewScaleChange(m_scale);
}

void QLVGraphicsClipRectItem::OnViewScaleChange(double scale)
{
    // The sizes are divided by the factor, so zero or less is ignored and the last one stays.
    if (scale <= 0)
        return;
    m_scale = scale;
    prepareGeometryChange();
    m_scaledHandle = scaled(m_handleWidth, scale);
    const int penWidth = scaled(m_penWidth, scale);
    const int border = scaled(m_handleBorderWidth, scale);
    m_handleReach = std::max(m_scaledHandle, penWidth);
    QPen outline(m_penColor, penWidth);
    outline.setJoinStyle(Qt::MiterJoin);
    setPen(outline);
    for (QLVGraphicsPointItem *handle : qAsConst(m_handles)) {
        handle->setHandleStyle(m_handleFillColor, m_handleBorderColor, m_scaledHandle, m_scaledHandle, border);
        handle->update();
    }
}

// The whole rectangle takes the mouse, so the crop is dragged from anywhere inside it.
QPainterPath QLVGraphicsClipRectItem::shape() const
{
    QPainterPath area;
    // Half the pen lies outside the rectangle: a pen of 4 grows each side by 2 + 1 = 3.
    const qreal grow = pen().widthF() / 2 + 1;
    area.addRect(normalizedRect(m_rect).adjusted(-grow, -grow, grow, grow));
    return area;
}

void QLVGraphicsClipRectItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(pen());
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(m_rect);
}

void QLVGraphicsClipRectItem::itemGeometryChanged()
{
    emit emitRectChange();
}
