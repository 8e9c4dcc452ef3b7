// Text annotation typed in place: placed with one click, widened with its text up to the
// picture's right edge, kept inside the picture and recorded for undo when text or place change.
#pragma once

#include "screenshot/QLVAnnotationItem.h"
#include "screenshot/QLVGraphicsPaintObject.h"

#include <QCursor>
#include <QGraphicsTextItem>

class QLVGraphicsTextItem : public QLVAnnotationItem<QGraphicsTextItem>, public QLVGraphicsPaintObject {
    Q_OBJECT
public:
    explicit QLVGraphicsTextItem(QGraphicsItem *parent = nullptr);

    int type() const override { return ScreenDrawItemType::Text; }
    QPainterPath shape() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;
    virtual QRectF itemRect() const;

    void saveState(GraphicsItemState &state) const;
    void restoreState(const GraphicsItemState &state);
    qint64 itemId() const { return m_id; }
    void setItemId(qint64 id) { m_id = id; }

    void setStyleInfo(const QLVScreenShotStyleInfo &style) override;
    void updateStartPoint(QPointF point) override;
    void updateMovePoint(QPointF) override { }
    void updateEndPoint(QPointF) override { }

signals:
    void emitCreateItemFinish();

public slots:
    void OnTextChange();
    void OnTextItemChanged();
    void OnPositionChanged();
    void OnFontSizeChange();

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent *event) override;
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;

private:
    // The rectangle the text must stay in: the picture, or the parent's bounds.
    QRectF allowedArea() const;
    qreal preferredWidth() const;
    QPointF sceneTopLeft() const;
    void recordChange(bool compareText);
    // Over the text, the pointer shows whether a click types or selects.
    void updateHoverCursor(QGraphicsSceneHoverEvent *event) override;

    bool m_editing = false;
    GraphicsItemState m_oldState;
    qint64 m_id;
};
