// The overlay's data source: it owns the real items, says which exist and which is selected,
// and takes every change the user makes on the overlay.
#pragma once

#include "overlay/QLVGOGestureSetting.h"

#include <QList>
#include <QObject>
#include <QPointF>

class QDragEnterEvent;
class QDragLeaveEvent;
class QDragMoveEvent;
class QDropEvent;

class QBaseGestureSubject : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual int canvasWidth() = 0;
    virtual int canvasHeight() = 0;
    // Appends the items a press can select, the first taking precedence where they overlap.
    virtual bool gestureItems(QList<GestureItem> &items) = 0;
    virtual bool allGestureItems(QList<GestureItem> &items) = 0;
    // A press made this item current; a null itemId when it hit nothing.
    virtual bool currentItemChanged(GestureItem item) = 0;
    virtual bool reservedOperation() = 0;
    // The item was moved, resized, turned or nudged on the overlay.
    virtual bool updateItem(GestureItem item) = 0;
    virtual bool deleteSelectedItems() = 0;
    // A drag on the overlay ended.
    virtual bool operateEnd() = 0;

signals:
    void emitOpeareteChange();
    void emitPlayState(bool bPlaying);
    void emitResolutionChange();
    // The overlay's selection becomes this list (empty: nothing selected).
    void emitItemSelectChanged(QList<GestureItem> list);
    void emitUptateItemGeometry(GestureItem item);
    void emitUptateItemRotate(GestureItem item);
    void emitGestureDragEnterEvent(QDragEnterEvent *event, QPointF pos);
    void emitGestureDragLeaveEvent(QDragLeaveEvent *event);
    void emitGestureDragMoveEvent(QDragMoveEvent *event, QPointF pos);
    void emitGestureDropEvent(QDropEvent *event, QPointF pos);
};
