// What every annotation item has over its Qt item class, the shapes' and the text's alike: the
// drawing scene it lies in, cursors from that scene's drawing setting, and a pointer that hover
// enter and hover move both refresh by the item's own rule.
#pragma once

#include "screenshot/QLVGraphicsPaintObject.h"

#include <QCursor>

class QGraphicsItem;
class QGraphicsSceneHoverEvent;
class QLVScreenDrawScene;

// The annotation scene an item lies in, or null.
QLVScreenDrawScene *drawSceneOf(const QGraphicsItem *item);
// The cursor for a key from the drawing setting of the item's scene; the default cursors for an
// item outside such a scene, or for none.
QCursor drawCursorOf(const QGraphicsItem *item, QLVScreenDrawCursors::CursorShape shape);
// Pushes an "Item change" record from the state before an edit to the item's present state on
// its scene's undo stack; the present state becomes the state before the next edit.
void pushAnnotationChange(const QGraphicsItem *item, GraphicsItemState &oldState);

template <class QtItem> class QLVAnnotationItem : public QtItem {
public:
    using QtItem::QtItem;

    QCursor getCursor(QLVScreenDrawCursors::CursorShape shape) const { return drawCursorOf(this, shape); }

protected:
    QLVScreenDrawScene *drawScene() const { return drawSceneOf(this); }

    virtual void updateHoverCursor(QGraphicsSceneHoverEvent *event) = 0;

    void hoverEnterEvent(QGraphicsSceneHoverEvent *event) override
    {
        QtItem::hoverEnterEvent(event);
        updateHoverCursor(event);
    }

    void hoverMoveEvent(QGraphicsSceneHoverEvent *event) override
    {
        QtItem::hoverMoveEvent(event);
        updateHoverCursor(event);
    }
};
