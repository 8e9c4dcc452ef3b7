// The overlay's editing controller: a press selects an item and takes the handle under the
// pointer, a drag moves, resizes (keeping the aspect at the corners) or turns it, the arrow keys
// nudge it by a canvas pixel, hovering shows the handle's cursor. It edits copies only and
// reports every change by signal; the owner of the real items answers with fresh copies.
// Every drag step is computed from the item as it was at the press, so errors never pile up.
#pragma once

#include "overlay/GestureOutline.h"
#include "overlay/QLVGOGestureSetting.h"

#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QSize>

class QEvent;
class QFocusEvent;
class QKeyEvent;
class QMouseEvent;
class QPainter;
class QWidget;

class QLVGOGestureManager : public QObject {
    Q_OBJECT
public:
    explicit QLVGOGestureManager(QObject *parent = nullptr);
    ~QLVGOGestureManager() override;

    // The handle colours of the selection drawing; the frame stays black and white.
    void setColors(const QColor &handleColor, const QColor &handleOutlineColor);
    void setRotateHandlePosition(int position);
    // Canvas pixels: what one nudge and the smallest item measure.
    void setCanvasSize(int width, int height);
    void setCandidateItems(const QList<QLVGOGestureSetting> &items);
    void setSelectedItems(const QList<QLVGOGestureSetting> &items);
    // The selected copy with the value's id takes the value; its handle state stays.
    void updateItem(const QLVGOGestureSetting &value);

    const QList<GestureData> &selectedItems() const { return m_selected; }
    const GestureData &currentItem() const { return m_current; }
    const GesturePalette &palette() const { return m_palette; }
    int canvasWidth() const { return m_canvasWidth; }
    int canvasHeight() const { return m_canvasHeight; }

signals:
    void emitUpdatePaint();
    // At every accepted press, before the candidates are examined: answer at once (direct
    // connection) with fresh candidates.
    void emitMousePressGetGestureDatas();
    void emitCurrentGestureDataChange(const QLVGOGestureSetting &value);
    void emitUpdateGestureData(const QLVGOGestureSetting &value);
    void emitPressSaveAllGestureDatas();
    void emitGestureOperateStart();
    void emitGestureOperateEnd();

public slots:
    void GesturePaintEvent(QPainter *painter, QSize size);
    void GestureMousePressPoint(QPoint point, QSize size);
    void GestureMouseMovePoint(QMouseEvent *event, QSize size);
    void GestureMouseRelease(QSize size);
    void GestureKeyPressEvent(QKeyEvent *event);
    void GestureKeyReleaseEvent(QKeyEvent *event);
    void GestureFocusOutEvent(QFocusEvent *event);
    // Connected to the surface's leave: no handle is under the pointer any more.
    void GestureEnterEvent(QEvent *event);

private:
    struct Choice {
        const GestureData *item = nullptr;
        int handle = HandleNone;
    };

    // The surface that sent the event being handled, else the one of the last press.
    QWidget *surface();
    void repaint();
    void setSurfaceCursor(int handle, int rotation);
    GestureData prepared(const QLVGOGestureSetting &value) const;
    Choice choosePressed(const QPoint &point, const QSize &size) const;

    void hover(const QPoint &point, const QSize &size);
    void drag(const QPoint &point, const QSize &size);
    QLVGOGestureSetting moved(const QPoint &point, const QSize &size) const;
    QLVGOGestureSetting turned(const QPoint &point, const QSize &size) const;
    QLVGOGestureSetting resized(const QPoint &point, const QSize &size) const;
    void apply(const QLVGOGestureSetting &result);
    void nudge(double dx, double dy);

    GesturePalette m_palette;
    QList<GestureData> m_candidates;
    QList<GestureData> m_selected;
    GestureData m_current;
    GestureData m_pressItem;
    int m_activeHandle = HandleNone;
    int m_canvasWidth = 800;
    int m_canvasHeight = 600;
    int m_pressX = 0;
    int m_pressY = 0;
    bool m_pressed = false;
    bool m_moved = false;
    int m_rotateHandlePosition = RotateInsideRight;
    QPointer<QWidget> m_surface;
};
