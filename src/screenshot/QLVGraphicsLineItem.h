// Straight line and arrow annotations, drawn from start to end and reshaped by a handle at
// each end. The arrow is a filled outline that widens from the start into a triangular head.
#pragma once

#include "screenshot/QLVBaseGraphicsItem.h"

#include <QLineF>

class QLVGraphicsLineItem : public QLVBaseGraphicsItem {
    Q_OBJECT
public:
    explicit QLVGraphicsLineItem(QGraphicsItem *parent = nullptr);
    QLVGraphicsLineItem(const QLineF &line, QGraphicsItem *parent = nullptr);

    int type() const override { return ScreenDrawItemType::Line; }
    QRectF itemRect() const override { return normalizedRect(QRectF(m_line.p1(), m_line.p2())); }
    QPainterPath shape() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    void saveState(GraphicsItemState &state) const override;
    void restoreState(const GraphicsItemState &state) override;

    void setLine(const QLineF &line);
    QLineF line() const { return m_line; }

public slots:
    void OnPointChange(QPointF pt);
    void updateStartPoint(QPointF point) override;
    void updateMovePoint(QPointF point) override;
    void updateEndPoint(QPointF point) override;

protected:
    // The arrow rebuilds its outline whenever the line or the style changes.
    virtual void lineChanged() { }
    QPainterPath handleCircles() const;

    QLineF m_line;
    QLVGraphicsPointItem *m_startHandle;
    QLVGraphicsPointItem *m_endHandle;
};

class QLVGraphicsArrowLineItem : public QLVGraphicsLineItem {
    Q_OBJECT
public:
    explicit QLVGraphicsArrowLineItem(QGraphicsItem *parent = nullptr);
    QLVGraphicsArrowLineItem(const QLineF &line, QGraphicsItem *parent = nullptr);

    int type() const override { return ScreenDrawItemType::Arrow; }
    QPainterPath shape() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

public slots:
    void setStyleInfo(const QLVScreenShotStyleInfo &styleInfo) override;

protected:
    void lineChanged() override;

private:
    bool shorterThanHead() const { return m_line.length() < m_style.size; }

    QPainterPath m_outline;
};
