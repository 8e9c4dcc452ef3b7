/*
 * Draws an image as a scene item whose children are its annotations, and handles dragging and
 * cropping. The crop rectangle is a child made when crop mode is first entered and kept
 * afterwards, so paint() still dims around it and renderRect() still returns it while it is
 * hidden. Painting is cached in device coordinates, so a change of rendering or crop has to call
 * update() to be seen.
 */
#include "screenshot/QLVGraphicsPictureItem.h"

#include "screenshot/QLVAnnotationItem.h"
#include "screenshot/QLVGraphicsClipRectItem.h"
#include "screenshot/QLVGraphicsPaintObject.h"
#include "screenshot/QLVScreenDrawScene.h"

#include <QPainter>

QLVGraphicsPictureItem::QLVGraphicsPictureItem(const QRect &imageRect, const QImage &image, QGraphicsItem *parent)
    : QAbstractGraphicsShapeItem(parent)
    , m_imageRect(imageRect)
    , m_image(new QImage(image))
{
    // setFlags() replaces the whole set, so the picture can be dragged but not selected;
    // mouseMoveEvent() depends on that.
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
    // Crop handles lying over the image's edge still hit the picture.
    const int grow = m_clipRect ? m_clipRect->handleReach() / 2 + 1 : 0;
    // A handle reach of 10 widens each side by 10 / 2 + 1 = 6.
    path.addRect(QRectF(m_imageRect).adjusted(-grow, -grow, grow, grow));
    return path;
}

void QLVGraphicsPictureItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    if (m_image->isNull())
        return;
    // White shows through transparent pixels on screen; an export keeps them transparent. An
    // opaque picture needs no white under it (a zoom repaints the whole view).
    if (!m_rendering && m_image->hasAlphaChannel())
        painter->fillRect(m_imageRect, Qt::white);
    painter->drawImage(m_imageRect, *m_image);
    // Inside the image and outside the crop is dimmed; without a crop nothing is.
    const QRectF image(m_imageRect.x(), m_imageRect.y(), m_imageRect.right() - m_imageRect.left() + 1,
        m_imageRect.bottom() - m_imageRect.top() + 1);
    // QRect::right() is x + width - 1, hence the + 1 above: x 0 and width 100 give 99 - 0 + 1 =
    // 100. The crop is shifted by its item position to share the image's coordinates.
    const QRectF crop = m_clipRect ? m_clipRect->rect().translated(m_clipRect->pos()) : image;
    if (crop == image)
        return;
    // Under the even-odd rule a point inside both rectangles stays unpainted. Across an image from
    // 0 to 100 with a crop from 20 to 60, only 0 to 20 and 60 to 100 are dimmed.
    QPainterPath mask;
    mask.setFillRule(Qt::OddEvenFill);
    mask.addRect(image);
    mask.addRect(crop);
    painter->setPen(Qt::NoPen);
    painter->setBrush(m_maskColor);
    painter->drawPath(mask);
}

void QLVGraphicsPictureItem::setRendering(bool rendering)
{
    m_rendering = rendering;
    update();
}

QRectF QLVGraphicsPictureItem::renderRect() const
{
    if (m_clipRect)
        return m_clipRect->mapRectToScene(m_clipRect->rect());
    return mapRectToScene(QRectF(m_imageRect));
}

void QLVGraphicsPictureItem::onClipPicture(bool bClip)
{
    m_clipMode = bClip;
    if (!m_clipRect) {
        // Built outside the scene: a shape item asks its virtual geometry while it is built.
        m_clipRect = new QLVGraphicsClipRectItem;
        m_clipRect->setParentItem(this);
        // Starting at the full image makes crop and image equal, so paint() dims nothing yet.
        m_clipRect->setRect(boundingRect());
        m_clipRect->setZValue(1);
        QLVScreenDrawScene *drawScene = drawSceneOf(this);
        if (drawScene && drawScene->drawSetting())
            m_clipRect->setCropStyle(drawScene->drawSetting()->cropStyle());
        m_clipRect->OnViewScaleChange(drawScene ? drawScene->viewScale() : 1.0);
        // Connected only on creation, so entering crop mode again adds no second connection.
        connect(m_clipRect, &QLVGraphicsClipRectItem::emitRectChange, this, &QLVGraphicsPictureItem::OnClipRectChange);
    }
    setDrawItemEnbale(!bClip);
    m_clipRect->setVisible(bClip);
    m_clipRect->setHandlesVisible(bClip);
    if (bClip)
        emit emitHasChanged(true);
    update();
}

void QLVGraphicsPictureItem::onViewScaleChange(double scale)
{
    if (m_clipRect)
        m_clipRect->OnViewScaleChange(scale);
}

void QLVGraphicsPictureItem::OnClipRectChange()
{
    update();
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
    // Entering crop mode has already reported a change.
    if (m_clipRect && m_clipRect->isVisible())
        return;
    emit emitHasChanged(true);
}

void QLVGraphicsPictureItem::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    m_draggedSincePress = false;
    QAbstractGraphicsShapeItem::mousePressEvent(event);
}

void QLVGraphicsPictureItem::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    // The base handler also moves the scene's selected movable items. Children already follow the
    // picture, so a selected annotation would shift twice; the selection is therefore cleared
    // before the first move.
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
