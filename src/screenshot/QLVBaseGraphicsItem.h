// Base of the annotation shapes: style, id, resize handles, hover cursors, keeping inside the
// picture while dragged, "Item change" undo records and the clipping by younger erasers.
#pragma once

#include "screenshot/QLVAnnotationItem.h"
#include "screenshot/QLVGraphicsPaintObject.h"

#include <QAbstractGraphicsShapeItem>
#include <QCursor>
#include <QList>
#include <QObject>

class QLVGraphicsPointItem;

class QLVBaseGraphicsItem : public QObject,
                            public QLVAnnotationItem<QAbstractGraphicsShapeItem>,
                            public QLVGraphicsPaintObject {
    Q_OBJECT
public:
    explicit QLVBaseGraphicsItem(QGraphicsItem *parent = nullptr);
    ~QLVBaseGraphicsItem() override;

    QRectF boundingRect() const override { return shape().controlPointRect(); }

    void setDrawing(bool drawing) override;
    void setStyleInfo(const QLVScreenShotStyleInfo &style) override;

    virtual void saveState(GraphicsItemState &state) const;
    virtual void restoreState(const GraphicsItemState &state);
    // The item's own rectangle, normalised.
    virtual QRectF itemRect() const = 0;
    virtual void selectAfterCreate();
    virtual void clipErasedArea(QPainter *painter);

    qint64 itemId() const { return m_id; }
    void setItemId(qint64 id) { m_id = id; }
    int number() const { return m_number; }
    void setHandlesVisible(bool visible);

    static QRectF normalizedRect(const QRectF &rect);

public slots:
    virtual void itemGeometryChanged();
    virtual void updateOldItemInfo();

signals:
    void emitRectChange();

protected:
    bool itemsEditable() const;
    // The item's bounding rectangle moved by its position, as saved states hold it.
    QRectF placedRect() const;
    QRectF placedItemRect() const { return itemRect().translated(pos()); }
    // A new resize handle: child of this item, wired to the change records and hidden.
    QLVGraphicsPointItem *addHandle();

    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent *event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;

    QPointF m_startPoint;
    QPointF m_lastPoint;
    QList<QLVGraphicsPointItem *> m_handles;
    GraphicsItemState m_oldState;
    // The item's own rectangle in its parent at the start of a change; the bounding rectangle
    // would also change with selection frames.
    QRectF m_oldGeometry;
    qint64 m_id;
    int m_number = 1;
    bool m_hoverCursorSet = false;

private:
    // Over its shape, an editable item offers to be moved.
    void updateHoverCursor(QGraphicsSceneHoverEvent *event) override;
    QPointF positionInsidePicture(const QPointF &proposed);
};
