// A stand-in for the overlay's input surface and for the glue its edit window makes between
// the editing controller and the data source, so that both can be driven by widget events
// offscreen. The surface emits what the real one emits, with its own size.
#pragma once

#include "overlay/QBaseGestureSubject.h"
#include "overlay/QLVGOGestureManager.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>

class GestureTestSurface : public QWidget {
    Q_OBJECT
public:
    explicit GestureTestSurface(QWidget *parent = nullptr)
        : QWidget(parent)
    {
        setMouseTracking(true);
        setFocusPolicy(Qt::StrongFocus);
    }

signals:
    void emitGesturePaintEvent(QPainter *painter, QSize size);
    void emitGestureMouseMovePoint(QMouseEvent *event, QSize size);
    void emitGestureMousePressPoint(QPoint point, QSize size);
    void emitGestureMouseRelease(QSize size);
    void emitKeyPressEvent(QKeyEvent *event);
    void emitGestureLeaveEvent(QEvent *event);

protected:
    void mousePressEvent(QMouseEvent *event) override { emit emitGestureMousePressPoint(event->pos(), size()); }
    void mouseMoveEvent(QMouseEvent *event) override { emit emitGestureMouseMovePoint(event, size()); }
    void mouseReleaseEvent(QMouseEvent *) override { emit emitGestureMouseRelease(size()); }
    void keyPressEvent(QKeyEvent *event) override
    {
        QWidget::keyPressEvent(event);
        emit emitKeyPressEvent(event);
    }
    void leaveEvent(QEvent *event) override
    {
        QWidget::leaveEvent(event);
        emit emitGestureLeaveEvent(event);
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        emit emitGesturePaintEvent(&painter, size());
    }
};

// A pointer move delivered to the widget itself, the button held while one is pressed (QTest's
// own move only warps the cursor).
inline void movePointer(QWidget *widget, const QPoint &pos, Qt::MouseButtons buttons = Qt::LeftButton)
{
    QMouseEvent move(QEvent::MouseMove, pos, widget->mapToGlobal(pos), Qt::NoButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

inline void connectSurface(GestureTestSurface *surface, QLVGOGestureManager *manager)
{
    QObject::connect(
        surface, &GestureTestSurface::emitGestureMouseMovePoint, manager, &QLVGOGestureManager::GestureMouseMovePoint);
    QObject::connect(surface, &GestureTestSurface::emitGestureMousePressPoint, manager,
        &QLVGOGestureManager::GestureMousePressPoint);
    QObject::connect(
        surface, &GestureTestSurface::emitGestureMouseRelease, manager, &QLVGOGestureManager::GestureMouseRelease);
    QObject::connect(
        surface, &GestureTestSurface::emitGesturePaintEvent, manager, &QLVGOGestureManager::GesturePaintEvent);
    QObject::connect(
        surface, &GestureTestSurface::emitKeyPressEvent, manager, &QLVGOGestureManager::GestureKeyPressEvent);
    QObject::connect(
        surface, &GestureTestSurface::emitGestureLeaveEvent, manager, &QLVGOGestureManager::GestureEnterEvent);
    QObject::connect(manager, &QLVGOGestureManager::emitUpdatePaint, surface, qOverload<>(&QWidget::update));
}

inline QList<QLVGOGestureSetting> gestureSettings(const QList<GestureItem> &items)
{
    QList<QLVGOGestureSetting> values;
    for (const GestureItem &item : items)
        values.append(gestureSettingFromItem(item));
    return values;
}

// Controller and data source as the edit window joins them: records become values on the way
// in and records again on the way out; values without an item are not handed on.
inline void bindSubject(QLVGOGestureManager *manager, QBaseGestureSubject *subject)
{
    manager->setCanvasSize(subject->canvasWidth(), subject->canvasHeight());
    QObject::connect(subject, &QBaseGestureSubject::emitResolutionChange, manager,
        [=] { manager->setCanvasSize(subject->canvasWidth(), subject->canvasHeight()); });
    QObject::connect(subject, &QBaseGestureSubject::emitItemSelectChanged, manager, [=](QList<GestureItem> list) {
        manager->setCandidateItems(gestureSettings(list));
        manager->setSelectedItems(gestureSettings(list));
    });
    auto refresh = [=](GestureItem item) {
        if (item.itemId)
            manager->updateItem(gestureSettingFromItem(item));
    };
    QObject::connect(subject, &QBaseGestureSubject::emitUptateItemGeometry, manager, refresh);
    QObject::connect(subject, &QBaseGestureSubject::emitUptateItemRotate, manager, refresh);
    QObject::connect(manager, &QLVGOGestureManager::emitMousePressGetGestureDatas, subject, [=] {
        QList<GestureItem> items;
        subject->gestureItems(items);
        manager->setCandidateItems(gestureSettings(items));
    });
    QObject::connect(
        manager, &QLVGOGestureManager::emitCurrentGestureDataChange, subject, [=](const QLVGOGestureSetting &value) {
            subject->currentItemChanged(value.itemId ? gestureItemFromSetting(value) : GestureItem());
        });
    QObject::connect(
        manager, &QLVGOGestureManager::emitUpdateGestureData, subject, [=](const QLVGOGestureSetting &value) {
            if (value.itemId)
                subject->updateItem(gestureItemFromSetting(value));
        });
    QObject::connect(manager, &QLVGOGestureManager::emitGestureOperateEnd, subject, [=] { subject->operateEnd(); });
}
