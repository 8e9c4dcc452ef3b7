/*
 * Draws a number on a filled disc whose size follows the font size or the number's width.
 * fitToNumber() works the size out around the current centre, and runs when the tag is built from
 * a number alone, gets a style or is placed. A tag built from a rectangle keeps that rectangle
 * until one of the latter two happens.
 */
#include "screenshot/QLVGraphicsSortTagItem.h"

#include <QFontMetrics>
#include <QPainter>

QLVGraphicsSortTagItem::QLVGraphicsSortTagItem(int number, QGraphicsItem *parent)
    : QLVGraphicsSortTagItem(QRectF(), number, parent)
{
    // The empty rectangle has its centre at (0, 0), so the disc is first built around the origin.
    fitToNumber();
}

QLVGraphicsSortTagItem::QLVGraphicsSortTagItem(const QRectF &rect, int number, QGraphicsItem *parent)
    : QLVBaseGraphicsItem(parent)
    , m_rect(rect)
{
    m_number = number;
}

QFont QLVGraphicsSortTagItem::numberFont() const
{
    QFont font;
    font.setPixelSize(m_style.size);
    return font;
}

// A disc of diameter about 1.5 times the font size, or the number's width plus 8 when wider.
void QLVGraphicsSortTagItem::fitToNumber()
{
    const int size = m_style.size;
    const int textWidth = QFontMetrics(numberFont()).horizontalAdvance(QString::number(m_number));
    // Size 20 gives int(31 * 0.5) = 15, a diameter of 30. A number 36 wide exceeds 30, so the
    // radius becomes (36 + 8) / 2 = 22.
    int radius = int((1.5 * size + 1) * 0.5);
    if (1.5 * size < textWidth)
        radius = (textWidth + 8) / 2;
    const QPointF center = m_rect.center();
    prepareGeometryChange();
    // The corner is cut to whole units, so the centre can shift by a fraction: 50.5 with radius 15
    // gives a left edge of 35 and a centre of 50.
    m_rect = QRectF(int(center.x() - radius), int(center.y() - radius), 2 * radius, 2 * radius);
}

void QLVGraphicsSortTagItem::setStyleInfo(const QLVScreenShotStyleInfo &style)
{
    QLVBaseGraphicsItem::setStyleInfo(style);
    // Has to follow the base call, because the fit reads m_style.
    fitToNumber();
    update();
}

void QLVGraphicsSortTagItem::updateStartPoint(QPointF point)
{
    m_rect.moveCenter(point);
    fitToNumber();
    update();
}

void QLVGraphicsSortTagItem::saveState(GraphicsItemState &state) const
{
    QLVBaseGraphicsItem::saveState(state);
    state.shapeRect = m_rect.translated(pos());
    state.value = m_number;
}

void QLVGraphicsSortTagItem::restoreState(const GraphicsItemState &state)
{
    prepareGeometryChange();
    m_rect = state.shapeRect;
    QLVBaseGraphicsItem::restoreState(state);
}

QPainterPath QLVGraphicsSortTagItem::shape() const
{
    QPainterPath hit;
    hit.setFillRule(Qt::WindingFill);
    const QRectF disc = itemRect();
    hit.addEllipse(disc);
    if (isSelected()) {
        // One less than the frame width because paint() insets the disc by 1: a frame of 3 grows
        // by 2, and 2 + 1 leaves a ring of 3.
        const qreal grow = m_style.frameWidth - 1;
        hit.addRect(disc.adjusted(-grow, -grow, grow, grow));
    }
    return hit;
}

void QLVGraphicsSortTagItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    clipErasedArea(painter);
    painter->setRenderHint(QPainter::Antialiasing, true);
    if (isSelected()) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(m_style.frameColor);
        // Painted first and larger, so that only a ring of it shows around the disc.
        painter->drawEllipse(boundingRect());
    }
    const QRectF disc = itemRect().adjusted(1, 1, -1, -1);
    painter->setPen(Qt::NoPen);
    painter->setBrush(m_style.color);
    painter->drawEllipse(disc);
    QPen numberPen = pen();
    numberPen.setColor(m_style.textColor);
    painter->setPen(numberPen);
    painter->setFont(numberFont());
    painter->drawText(disc, Qt::AlignCenter, QString::number(m_number));
}
