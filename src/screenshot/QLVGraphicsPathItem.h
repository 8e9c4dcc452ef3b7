// Free-hand strokes: the pen, the translucent highlighter built on it, and the eraser, which
// over a picture hides the older annotations under it and elsewhere clears the pixels.
#pragma once

#include "screenshot/QLVBaseGraphicsItem.h"

#include <QPainterPath>
#include <QPen>

class QLVGraphicsPathItem : public QLVBaseGraphicsItem {
    Q_OBJECT
public:
    explicit QLVGraphicsPathItem(QGraphicsItem *parent = nullptr);
    QLVGraphicsPathItem(const QPainterPath &path, QGraphicsItem *parent = nullptr);

    int type() const override { return ScreenDrawItemType::Path; }
    QRectF itemRect() const override { return normalizedRect(m_path.controlPointRect()); }
    QPainterPath shape() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    void saveState(GraphicsItemState &state) const override;
    void restoreState(const GraphicsItemState &state) override;

    void updateStartPoint(QPointF point) override;
    void updateMovePoint(QPointF point) override;
    void updateEndPoint(QPointF point) override;

protected:
    // Adds the point to the stroke and repaints around the new segment, whose margin is given.
    void extendStroke(QPointF point, qreal margin);
    // The stroke widened by the frame width, as the selection outline shows it.
    QPainterPath widenedStroke() const;
    void paintSelectionOutline(QPainter *painter, bool simplified) const;
    // The stroke as the pen would draw it, filled instead: a 50-point stroke is outlined once,
    // not on every paint.
    void fillStroke(QPainter *painter, const QPen &strokePen) const;

    QPainterPath m_path;

private:
    mutable QPainterPath m_stroke;
    mutable QPainterPath m_strokedPath;
    mutable qreal m_strokeWidth = -1;
    mutable Qt::PenCapStyle m_strokeCap = Qt::FlatCap;
    mutable Qt::PenJoinStyle m_strokeJoin = Qt::MiterJoin;
    mutable QPainterPath m_penOutline;
    mutable QPainterPath m_penOutlinePath;
    mutable QPen m_penOutlinePen;
};

class QLVGraphicsMarkerItem : public QLVGraphicsPathItem {
    Q_OBJECT
public:
    explicit QLVGraphicsMarkerItem(QGraphicsItem *parent = nullptr);
    QLVGraphicsMarkerItem(const QPainterPath &path, QGraphicsItem *parent = nullptr);

    int type() const override { return ScreenDrawItemType::Marker; }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;
    void updateMovePoint(QPointF point) override;

private:
    void useFlatPen();
};

class QLVGraphicsEraserItem : public QLVGraphicsPathItem {
    Q_OBJECT
public:
    explicit QLVGraphicsEraserItem(QGraphicsItem *parent = nullptr);
    QLVGraphicsEraserItem(const QPainterPath &path, QGraphicsItem *parent = nullptr);
    ~QLVGraphicsEraserItem() override;

    int type() const override { return ScreenDrawItemType::Eraser; }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;
    void restoreState(const GraphicsItemState &state) override;
    void setStyleInfo(const QLVScreenShotStyleInfo &style) override;

    void updateStartPoint(QPointF point) override;
    void updateMovePoint(QPointF point) override;
    void updateEndPoint(QPointF point) override;

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;

private:
    void repaintOlderItemsUnder();
    // The scene caches what the erasers cut; every change of this eraser's place or stroke
    // tells it.
    void tellScene(QGraphicsScene *scene) const;
};
