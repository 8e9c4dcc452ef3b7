// Numbered tag: a filled disc with its number, placed with one click and sized from the
// style's size and the width of the number.
#pragma once

#include "screenshot/QLVBaseGraphicsItem.h"

class QLVGraphicsSortTagItem : public QLVBaseGraphicsItem {
    Q_OBJECT
public:
    explicit QLVGraphicsSortTagItem(int number, QGraphicsItem *parent = nullptr);
    QLVGraphicsSortTagItem(const QRectF &rect, int number, QGraphicsItem *parent = nullptr);

    int type() const override { return ScreenDrawItemType::SortTag; }
    QRectF itemRect() const override { return normalizedRect(m_rect); }
    QPainterPath shape() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    void setStyleInfo(const QLVScreenShotStyleInfo &style) override;
    void saveState(GraphicsItemState &state) const override;
    void restoreState(const GraphicsItemState &state) override;

    void updateStartPoint(QPointF point) override;
    void updateMovePoint(QPointF) override { }
    void updateEndPoint(QPointF) override { selectAfterCreate(); }

private:
    QFont numberFont() const;
    void fitToNumber();

    QRectF m_rect;
};
