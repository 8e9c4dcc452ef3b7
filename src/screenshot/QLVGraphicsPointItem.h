// The small round handle an annotation shows where it can be reshaped; it reports its drags
// to its owner and stays inside the picture while dragged.
#pragma once

#include <QAbstractGraphicsShapeItem>
#include <QColor>
#include <QObject>

class QLVGraphicsPointItem : public QObject, public QAbstractGraphicsShapeItem {
    Q_OBJECT
public:
    QLVGraphicsPointItem(int kind, QGraphicsItem *parent);

    void setHandleStyle(const QColor &outer, const QColor &inner, int width, int height, int borderWidth);
    void setOnlyWithSelectedParent(bool only);

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

signals:
    void emitOperateStart();
    void emitPointChange(QPointF point);
    void emitOperateFinished();

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;

private:
    QPointF stepInsidePicture(QGraphicsSceneMouseEvent *event) const;

    int m_kind;
    int m_width = 10;
    int m_height = 10;
    QColor m_outerColor = QColor(255, 255, 255, 255);
    QColor m_innerColor = QColor(255, 0, 0, 255);
    int m_borderWidth = 2;
    bool m_onlyWithSelectedParent = false;
};
