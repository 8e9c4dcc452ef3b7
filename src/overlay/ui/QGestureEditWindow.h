// The overlay's window: a frameless, translucent top-level laid exactly over a preview, whose
// input surface feeds the editing controller and whose glue turns the controller's values into
// the data source's records and back.
#pragma once

#include "overlay/QLVGOGestureSetting.h"

#include <QDialog>
#include <QList>
#include <QPointF>
#include <QSize>
#include <QWidget>

class QBaseGestureSubject;
class QDragEnterEvent;
class QDragLeaveEvent;
class QDragMoveEvent;
class QDropEvent;
class QLVGOGestureManager;

// The input surface: it has no state and reports every event, with its own size, to whoever
// listens (the editing controller).
class QLVGOGestureWidget : public QWidget {
    Q_OBJECT
public:
    explicit QLVGOGestureWidget(QWidget *parent = nullptr);

signals:
    void emitGesturePaintEvent(QPainter *painter, QSize size);
    void emitGestureMouseMovePoint(QMouseEvent *event, QSize size);
    void emitGestureMousePressPoint(QPoint point, QSize size);
    void emitGestureMouseRelease(QSize size);
    void emitDeleteSeletedGestureData();
    void emitKeyPressEvent(QKeyEvent *event);
    void emitKeyReleaseEvent(QKeyEvent *event);
    void emitFocusOutEvent(QFocusEvent *event);
    void emitGestureLeaveEvent(QEvent *event);
    // Positions as fractions of the surface.
    void emitDragEnterEvent(QDragEnterEvent *event, QPointF pos);
    void emitDragMoveEvent(QDragMoveEvent *event, QPointF pos);
    void emitDragLeaveEvent(QDragLeaveEvent *event);
    void emitDropEvent(QDropEvent *event, QPointF pos);

protected:
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    QPointF fraction(const QPoint &pos) const;
};

class QGestureEditWindow : public QDialog {
    Q_OBJECT
public:
    explicit QGestureEditWindow(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~QGestureEditWindow() override;

    QLVGOGestureManager *gestureManager() const { return m_manager; }
    QLVGOGestureWidget *gestureWidget() const { return m_surface; }
    QBaseGestureSubject *gestureSubject() const { return m_subject; }
    void setGestureSubject(QBaseGestureSubject *subject);

    // The surface's rectangle in a window of that size: the canvas aspect letterboxed and centred.
    static QRect surfaceRect(const QSize &window, int canvasWidth, int canvasHeight);

signals:
    void emitUndo();
    void emitRedo();

public slots:
    void resolutionChange();
    void itemSelectChanged(QList<GestureItem> list);
    void uptateItemGeometry(GestureItem item);
    void uptateItemRotate(GestureItem item);
    void mousePressGetGestureDatas();
    void gestureGestureDataChange(const QLVGOGestureSetting &value);
    void updateGestureData(const QLVGOGestureSetting &value);
    void gestureOperateStart();
    void gestureOperateEnd();
    void deleteSeleteGestureData();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void layoutSurface(int canvasWidth, int canvasHeight);
    void applyCanvasSize();

    QBaseGestureSubject *m_subject = nullptr;
    QLVGOGestureWidget *m_surface;
    QLVGOGestureManager *m_manager;
};
