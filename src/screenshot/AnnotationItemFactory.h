// One table from annotation kind to item class: the scene builds a fresh item for a new gesture
// and rebuilds a saved one for an undo from the same row, so a new kind is added in one place.
#pragma once

#include "screenshot/QLVGraphicsPaintObject.h"

class QGraphicsItem;

// A fresh item of the kind for a new gesture; tagNumber is the number a new tag shows. Null for a
// type that is no annotation kind.
QGraphicsItem *newAnnotationItem(int type, int tagNumber);

// An item of the saved state's kind, built with the saved geometry (line, rectangle, path or tag
// number); id, style and text are left to the caller. Null for a type that is no annotation kind.
QGraphicsItem *rebuildAnnotationItem(const GraphicsItemState &state);
