// Unfilled rectangle and ellipse annotations, drawn corner to corner and reshaped by eight
// handles. The ellipse shares the rectangle's geometry and differs only in shape and paint.
#pragma once

#include "screenshot/QLVBaseGraphicsItem.h"

class QLVGraphicsRectItem : public QLVBaseGraphicsItem {
    Q_OBJECT
public:
    explicit QLVGraphicsRectItem(QGraphicsItem *parent = nullptr);
    QLVGraphicsRectItem(const QRectF &rect, QGraphicsItem *parent = nullptr);

    int type() const override { return ScreenDrawItemType::Rect; }
    QRectF itemRect() const override { return normalizedRect(m_rect); }
    QPainterPath shape() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    void saveState(GraphicsItemState &state) const override;
    void restoreState(const GraphicsItemState &state) override;

public slots:
    void setRect(QRectF rect);
    QRectF rect() const { return m_rect; }
    void OnPointChange(QPointF pt);
    void updateStartPoint(QPointF point) override;
    void updateMovePoint(QPointF point) override;
    void updateEndPoint(QPointF point) override;

protected:
    // The ellipse reshapes silently; the rectangle (and the crop rectangle) report it.
    virtual bool reportsReshape() const { return true; }
    // The hit area of the outline, which shape() caches.
    virtual QPainterPath outlineShape() const;

    QRectF m_rect;

private:
    void placeHandles();

    struct ShapeKey {
        QRectF rect;
        qreal penWidth = -1;
        int frameWidth = 0;
        bool selected = false;
    };
    mutable ShapeKey m_shapeKey;
    mutable QPainterPath m_shape;
};

class QLVGraphicsEllipseItem : public QLVGraphicsRectItem {
    Q_OBJECT
public:
    using QLVGraphicsRectItem::QLVGraphicsRectItem;

    int type() const override { return ScreenDrawItemType::Ellipse; }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

protected:
    bool reportsReshape() const override { return false; }
    QPainterPath outlineShape() const override;
};
