/*
 * Turns an annotation type number into a new graphics item through a constant table of function
 * pointers. Both public functions find the row with kindOf and then call one of its two columns:
 * `fresh` for a new gesture, `rebuild` for a saved state. Small templates bring the constructors
 * of the different shapes to one signature per column; tags and saved text, which need something
 * else, have functions of their own. No item is put into a scene here, so the caller takes over
 * whatever is returned.
 */
#include "screenshot/AnnotationItemFactory.h"

#include "screenshot/QLVGraphicsLineItem.h"
#include "screenshot/QLVGraphicsPathItem.h"
#include "screenshot/QLVGraphicsRectItem.h"
#include "screenshot/QLVGraphicsSortTagItem.h"
#include "screenshot/QLVGraphicsTextItem.h"

namespace {
// The fresh and the rebuilding constructors differ on purpose (a fresh tag sizes itself to its
// number, a fresh eraser paints uncached), so each row names both.
template <class Item> QGraphicsItem *fresh(int)
{
    // The unnamed argument is the tag number, taken only so that the template fits the table's
    // `fresh` column.
    return new Item;
}

template <class Item> QGraphicsItem *fromLine(const GraphicsItemState &state)
{
    return new Item(state.line);
}

template <class Item> QGraphicsItem *fromRect(const GraphicsItemState &state)
{
    return new Item(state.shapeRect);
}

template <class Item> QGraphicsItem *fromPath(const GraphicsItemState &state)
{
    return new Item(state.path);
}

QGraphicsItem *freshTag(int number)
{
    return new QLVGraphicsSortTagItem(number);
}

QGraphicsItem *savedTag(const GraphicsItemState &state)
{
    // A value that does not convert to a number gives tag 0.
    return new QLVGraphicsSortTagItem(state.shapeRect, state.value.toInt());
}

// Text comes back through the item's own restoreState once it lies in the scene.
QGraphicsItem *savedText(const GraphicsItemState &)
{
    return new QLVGraphicsTextItem;
}

struct AnnotationKind {
    int type;
    QGraphicsItem *(*fresh)(int tagNumber);
    QGraphicsItem *(*rebuild)(const GraphicsItemState &state);
};

// Rows are found by their type and not by position, so their order is free; if a type stood here
// twice, the first row would win.
const AnnotationKind kAnnotationKinds[] = {
    { ScreenDrawItemType::Line, fresh<QLVGraphicsLineItem>, fromLine<QLVGraphicsLineItem> },
    { ScreenDrawItemType::Rect, fresh<QLVGraphicsRectItem>, fromRect<QLVGraphicsRectItem> },
    { ScreenDrawItemType::Path, fresh<QLVGraphicsPathItem>, fromPath<QLVGraphicsPathItem> },
    { ScreenDrawItemType::Ellipse, fresh<QLVGraphicsEllipseItem>, fromRect<QLVGraphicsEllipseItem> },
    { ScreenDrawItemType::Text, fresh<QLVGraphicsTextItem>, savedText },
    { ScreenDrawItemType::Arrow, fresh<QLVGraphicsArrowLineItem>, fromLine<QLVGraphicsArrowLineItem> },
    { ScreenDrawItemType::SortTag, freshTag, savedTag },
    { ScreenDrawItemType::Eraser, fresh<QLVGraphicsEraserItem>, fromPath<QLVGraphicsEraserItem> },
    { ScreenDrawItemType::Marker, fresh<QLVGraphicsMarkerItem>, fromPath<QLVGraphicsMarkerItem> },
};

const AnnotationKind *kindOf(int type)
{
    for (const AnnotationKind &kind : kAnnotationKinds) {
        if (kind.type == type)
            return &kind;
    }
    return nullptr;
}
} // namespace

QGraphicsItem *newAnnotationItem(int type, int tagNumber)
{
    const AnnotationKind *kind = kindOf(type);
    return kind ? kind->fresh(tagNumber) : nullptr;
}

QGraphicsItem *rebuildAnnotationItem(const GraphicsItemState &state)
{
    const AnnotationKind *kind = kindOf(state.type);
    return kind ? kind->rebuild(state) : nullptr;
}
