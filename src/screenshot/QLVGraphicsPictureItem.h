// The picture being annotated, when the image itself lies in the scene (the library's image
// viewer): the annotations are its children, it can be dragged while drawing is off, and it
// reports that the picture has been changed.
#pragma once

#include <QAbstractGraphicsShapeItem>
#include <QColor>
#include <QImage>
#include <QObject>

class QLVGraphicsClipRectItem;

class QLVGraphicsPictureItem : public QObject, public QAbstractGraphicsShapeItem {
    Q_OBJECT
public:
    QLVGraphicsPictureItem(const QRect &imageRect, const QImage &image, QGraphicsItem *parent = nullptr);
    ~QLVGraphicsPictureItem() override;

    int type() const override;
    QRectF boundingRect() const override { return m_imageRect; }
    QPainterPath shape() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    QRect imageRect() const { return m_imageRect; }
    void setMaskColor(const QColor &color) { m_maskColor = color; }
    QColor maskColor() const { return m_maskColor; }
    void setRendering(bool rendering);
    bool isClipMode() const { return m_clipMode; }
    // Null until crop mode was first entered.
    QLVGraphicsClipRectItem *clipRectItem() const { return m_clipRect; }
    // The area an export takes, in scene coordinates: the crop once there is one.
    QRectF renderRect() const;

public slots:
    void setDrawItemEnbale(bool bEnable);
    void cleanAllSelected();
    void OnItemCountChange(int count);
    void onClipPicture(bool bClip);
    void onViewScaleChange(double scale);
    void OnClipRectChange();

signals:
    void emitHasChanged(bool changed);
    void emitDoubleClick();

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event) override;

private:
    QRect m_imageRect;
    QImage *m_image;
    QColor m_maskColor = QColor(0, 0, 0, 128);
    bool m_rendering = false;
    bool m_draggedSincePress = false;
    bool m_clipMode = false;
    QLVGraphicsClipRectItem *m_clipRect = nullptr;
};
