#include "screenshot/QLVGraphicsPictureItem.h"

#include "screenshot/QLVGraphicsPaintObject.h"

#include <QPainter>

QLVGraphicsPictureItem::QLVGraphicsPictureItem(const QRect &imageRect, const QImage &image, QGraphicsItem *parent)
    : QAbstractGraphicsShapeItem(parent)
    , m_imageRect(imageRect)
    , m_image(new QImage(image))
{
    setFlags(ItemIsMovable);
    setCacheMode(DeviceCoordinateCache);
}

QLVGraphicsPictureItem::~QLVGraphicsPictureItem()
{
    delete m_image;
}

int QLVGraphicsPictureItem::type() const
{
    return ScreenDrawItemType::Picture;
}

QPainterPath QLVGraphicsPictureItem::shape() const
{
    QPainterPath path;
    path.addRect(m_imageRect);
    return path;
}

void QLVGraphicsPictureItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    if (m_image->isNull())
        return;
    // White shows through transparent pixels on screen; an export keeps them transparent.
    if (!m_rendering)
        painter->fillRect(m_imageRect, Qt::white);
    painter->drawImage(m_imageRect, *m_image);
}

void QLVGraphicsPictureItem::setRendering(bool rendering)
{
    m_rendering = rendering;
    update();
}

QRectF QLVGraphicsPictureItem::renderRect() const
{
    return mapRectToScene(QRectF(m_imageRect));
}

void QLVGraphicsPictureItem::setDrawItemEnbale(bool bEnable)
{
    for (QGraphicsItem *child : childItems()) {
        if (child->type() < ScreenDrawItemType::AnnotationEnd)
            child->setEnabled(bEnable);
    }
}

void QLVGraphicsPictureItem::cleanAllSelected()
{
    for (QGraphicsItem *child : childItems())
        child->setSelected(false);
}

void QLVGraphicsPictureItem::OnItemCountChange(int)
{
    emit emitHasChanged(true);
}

void QLVGraphicsPictureItem::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    m_draggedSincePress = false;
    QAbstractGraphicsShapeItem::mousePressEvent(event);
}

void QLVGraphicsPictureItem::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    if (!m_draggedSincePress) {
        cleanAllSelected();
        m_draggedSincePress = true;
    }
    QAbstractGraphicsShapeItem::mouseMoveEvent(event);
}

void QLVGraphicsPictureItem::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    QAbstractGraphicsShapeItem::mouseReleaseEvent(event);
    m_draggedSincePress = false;
}

void QLVGraphicsPictureItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event)
{
    QAbstractGraphicsShapeItem::mouseDoubleClickEvent(event);
    emit emitDoubleClick();
}
