// The selection as drawn on the overlay's transparent surface: a dashed black-and-white frame
// that turns with the item, stopping short of the handles, a connector to the rotate handle,
// and a ring on every handle (a disc on the active one, on all of a highlighted item).
#pragma once

#include "overlay/QLVGOGestureSetting.h"

#include <QColor>
#include <QList>
#include <QPointF>
#include <QSize>
#include <QVector>

class QPainter;

struct GesturePalette {
    QColor frameColor = QColor(0, 0, 0); // solid line under the dashes
    QColor dashColor = QColor(255, 255, 255);
    QColor handleColor = QColor(255, 203, 45);
    QColor handleOutlineColor = QColor(0, 0, 0);
};

struct HandleMark {
    QPointF point; // surface pixels, turned with the item
    int handle = HandleNone;
    bool active = false;
};

struct GestureOutline {
    QList<HandleMark> handleMarks;
    QList<QVector<QPointF>> frameSegments; // two points each
};

// The item's marks and frame on a surface of the given size, from its unrounded pixel rectangle.
GestureOutline buildOutline(const GestureData &item, int surfaceWidth, int surfaceHeight);

// Draws the selection of every item; nothing when the list is empty. The frame replaces the
// surface's pixels (alpha included), the handles are blended over it.
void paintGestureSelection(
    QPainter *painter, const QList<GestureData> &selected, const GesturePalette &palette, const QSize &surface);
