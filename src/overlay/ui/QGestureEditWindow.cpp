/*
 * Carries mouse, key and paint events from a transparent child surface to an editing manager, and
 * the manager's results on to a data subject. The surface turns events into signals, the
 * constructor wires them up, and the window's slots convert between the subject's GestureItem and
 * the manager's QLVGOGestureSetting. Drags skip the manager and go straight to the subject. The
 * subject arrives later through setGestureSubject; until then the surface gets no geometry, and
 * slots that need the subject do nothing.
 */
#include "overlay/ui/QGestureEditWindow.h"

#include "overlay/QBaseGestureSubject.h"
#include "overlay/QLVGOGestureManager.h"

#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPainter>

QLVGOGestureWidget::QLVGOGestureWidget(QWidget *parent)
    : QWidget(parent)
{
    // With tracking on, moves are reported with no button held as well, so listeners can follow a
    // hovering pointer.
    setAttribute(Qt::WA_MouseTracking);
    setAttribute(Qt::WA_TranslucentBackground);
    setAcceptDrops(true);
}

bool QLVGOGestureWidget::event(QEvent *event)
{
    // Delete is an application shortcut elsewhere; taking the override keeps it for the overlay.
    if (event->type() == QEvent::ShortcutOverride) {
        // Qt delivers ShortcutOverride as a QKeyEvent, so the cast holds. Accepting it makes Qt
        // send Delete on as an ordinary key press, which then reaches keyPressEvent.
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->matches(QKeySequence::Delete))
            event->accept();
    }
    return QWidget::event(event);
}

void QLVGOGestureWidget::mousePressEvent(QMouseEvent *event)
{
    // No window manager gives the overlay the keyboard; its keys (arrows, Delete, Escape) need it.
    if (!window()->isActiveWindow())
        window()->activateWindow();
    // A plain QWidget takes no focus from a click, so the surface asks for it on each press.
    setFocus(Qt::OtherFocusReason);
    emit emitGestureMousePressPoint(event->pos(), size());
}

void QLVGOGestureWidget::mouseReleaseEvent(QMouseEvent *)
{
    emit emitGestureMouseRelease(size());
}

void QLVGOGestureWidget::mouseMoveEvent(QMouseEvent *event)
{
    // The event itself is passed on, not a copy, and lives only for this call: listeners have to
    // be connected directly, not queued.
    emit emitGestureMouseMovePoint(event, size());
}

void QLVGOGestureWidget::keyPressEvent(QKeyEvent *event)
{
    // The base handler ignores the event. Unless a listener accepts it afterwards, it travels on
    // to the parent window, where keyPressEvent handles undo, redo and Escape.
    QWidget::keyPressEvent(event);
    if (event->matches(QKeySequence::Delete))
        emit emitDeleteSeletedGestureData();
    // Delete arrives here too, after its own signal, so a key listener sees it once the deletion
    // has been requested.
    emit emitKeyPressEvent(event);
}

void QLVGOGestureWidget::keyReleaseEvent(QKeyEvent *event)
{
    QWidget::keyReleaseEvent(event);
    emit emitKeyReleaseEvent(event);
}

void QLVGOGestureWidget::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    emit emitFocusOutEvent(event);
}

void QLVGOGestureWidget::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    emit emitGestureLeaveEvent(event);
}

void QLVGOGestureWidget::paintEvent(QPaintEvent *)
{
    // The painter is open only while the signal runs, so all overlay drawing has to happen inside
    // the connected slot.
    QPainter painter(this);
    emit emitGesturePaintEvent(&painter, size());
}

QPointF QLVGOGestureWidget::fraction(const QPoint &pos) const
{
    // On a surface 800 wide, x = 200 gives 0.25. A surface with no width or height gives 0 for
    // that axis instead of dividing by zero.
    return QPointF(width() > 0 ? double(pos.x()) / width() : 0.0, height() > 0 ? double(pos.y()) / height() : 0.0);
}

void QLVGOGestureWidget::dragEnterEvent(QDragEnterEvent *event)
{
    // The drag is neither accepted nor refused here; that is left to whoever receives the event.
    emit emitDragEnterEvent(event, fraction(event->pos()));
}

void QLVGOGestureWidget::dragMoveEvent(QDragMoveEvent *event)
{
    emit emitDragMoveEvent(event, fraction(event->pos()));
}

void QLVGOGestureWidget::dragLeaveEvent(QDragLeaveEvent *event)
{
    emit emitDragLeaveEvent(event);
}

void QLVGOGestureWidget::dropEvent(QDropEvent *event)
{
    emit emitDropEvent(event, fraction(event->pos()));
}

QGestureEditWindow::QGestureEditWindow(QWidget *parent, Qt::WindowFlags flags)
    : QDialog(parent, flags)
    , m_surface(new QLVGOGestureWidget(this))
    , m_manager(new QLVGOGestureManager(this))
{
    // Past the window manager: it would place the window where it likes and, with the editor
    // being modal, stack the editor above its own overlay. The owner keeps it on its preview and
    // raises it; a press gives it the keyboard itself.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
    setAttribute(Qt::WA_MouseTracking);
    setAttribute(Qt::WA_TranslucentBackground);
    setAcceptDrops(true);

    // These connections are made once, since the surface and the manager stay the same for the
    // window's whole life. Those to the subject wait for setGestureSubject.
    connect(m_surface, &QLVGOGestureWidget::emitGestureMouseMovePoint, m_manager,
        &QLVGOGestureManager::GestureMouseMovePoint);
    connect(m_surface, &QLVGOGestureWidget::emitGestureMousePressPoint, m_manager,
        &QLVGOGestureManager::GestureMousePressPoint);
    connect(
        m_surface, &QLVGOGestureWidget::emitGestureMouseRelease, m_manager, &QLVGOGestureManager::GestureMouseRelease);
    connect(m_surface, &QLVGOGestureWidget::emitGesturePaintEvent, m_manager, &QLVGOGestureManager::GesturePaintEvent);
    connect(m_surface, &QLVGOGestureWidget::emitKeyPressEvent, m_manager, &QLVGOGestureManager::GestureKeyPressEvent);
    connect(
        m_surface, &QLVGOGestureWidget::emitKeyReleaseEvent, m_manager, &QLVGOGestureManager::GestureKeyReleaseEvent);
    connect(m_surface, &QLVGOGestureWidget::emitFocusOutEvent, m_manager, &QLVGOGestureManager::GestureFocusOutEvent);
    connect(m_surface, &QLVGOGestureWidget::emitGestureLeaveEvent, m_manager, &QLVGOGestureManager::GestureEnterEvent);
    // Deletion does not pass through the manager: the window asks the subject to remove its
    // selected items.
    connect(m_surface, &QLVGOGestureWidget::emitDeleteSeletedGestureData, this,
        &QGestureEditWindow::deleteSeleteGestureData);
    // Closes the paint loop: update() schedules a paint event, and the surface's paintEvent then
    // hands its painter back to the manager. The empty qOverload picks the update() without
    // arguments.
    connect(m_manager, &QLVGOGestureManager::emitUpdatePaint, m_surface, qOverload<>(&QWidget::update));
    connect(m_manager, &QLVGOGestureManager::emitMousePressGetGestureDatas, this,
        &QGestureEditWindow::mousePressGetGestureDatas);
    connect(m_manager, &QLVGOGestureManager::emitCurrentGestureDataChange, this,
        &QGestureEditWindow::gestureGestureDataChange);
    connect(m_manager, &QLVGOGestureManager::emitUpdateGestureData, this, &QGestureEditWindow::updateGestureData);
    connect(m_manager, &QLVGOGestureManager::emitGestureOperateStart, this, &QGestureEditWindow::gestureOperateStart);
    connect(m_manager, &QLVGOGestureManager::emitGestureOperateEnd, this, &QGestureEditWindow::gestureOperateEnd);
}

QGestureEditWindow::~QGestureEditWindow() = default;

// The subject is kept as a plain pointer and not owned. Each call adds connections and removes
// none, so call it once per subject; a repeat with the same one would deliver each signal twice.
// Null only clears the pointer, which turns the slots that check it into no-ops.
void QGestureEditWindow::setGestureSubject(QBaseGestureSubject *subject)
{
    m_subject = subject;
    if (!subject)
        return;
    connect(subject, &QBaseGestureSubject::emitItemSelectChanged, this, &QGestureEditWindow::itemSelectChanged);
    connect(subject, &QBaseGestureSubject::emitUptateItemGeometry, this, &QGestureEditWindow::uptateItemGeometry);
    connect(subject, &QBaseGestureSubject::emitResolutionChange, this, &QGestureEditWindow::resolutionChange);
    connect(subject, &QBaseGestureSubject::emitUptateItemRotate, this, &QGestureEditWindow::uptateItemRotate);
    // The subject may have had its canvas size before it was connected, so the size is read now
    // and not left to the next resolution signal.
    applyCanvasSize();
    // Signal to signal: the subject re-emits the drag events, with positions already turned into
    // fractions of the surface.
    connect(
        m_surface, &QLVGOGestureWidget::emitDragEnterEvent, subject, &QBaseGestureSubject::emitGestureDragEnterEvent);
    connect(
        m_surface, &QLVGOGestureWidget::emitDragLeaveEvent, subject, &QBaseGestureSubject::emitGestureDragLeaveEvent);
    connect(m_surface, &QLVGOGestureWidget::emitDragMoveEvent, subject, &QBaseGestureSubject::emitGestureDragMoveEvent);
    connect(m_surface, &QLVGOGestureWidget::emitDropEvent, subject, &QBaseGestureSubject::emitGestureDropEvent);
}

// Both canvas sides must be above 0, which layoutSurface checks first. A 1920 x 1080 canvas in a
// 1000 x 1000 window compares 1.0 with 1.78, takes the full width and a height of int(562.5) =
// 562, and starts at y = (1000 - 562) / 2 = 219.
QRect QGestureEditWindow::surfaceRect(const QSize &window, int canvasWidth, int canvasHeight)
{
    const int ww = window.width();
    const int wh = window.height();
    // The ratios are compared in single precision, so nearly equal aspects count as equal.
    const float a = wh > 0 ? float(double(ww) / wh) : 0.0f;
    const float b = float(double(canvasWidth) / canvasHeight);
    int width = 0;
    int height = 0;
    // A window narrower in shape than the canvas is filled across, with bars above and below;
    // otherwise it is filled in height, with bars at the sides.
    if (a < b) {
        width = ww;
        height = int(double(canvasHeight) * ww / canvasWidth);
    } else {
        width = int(double(canvasWidth) * wh / canvasHeight);
        height = wh;
    }
    return QRect((ww - width) / 2, (wh - height) / 2, width, height);
}

void QGestureEditWindow::layoutSurface(int canvasWidth, int canvasHeight)
{
    // A canvas without a size leaves the surface where it was and keeps surfaceRect from dividing
    // by zero.
    if (!m_surface || canvasWidth <= 0 || canvasHeight <= 0)
        return;
    m_surface->setGeometry(surfaceRect(size(), canvasWidth, canvasHeight));
}

void QGestureEditWindow::applyCanvasSize()
{
    // Needs a subject; both callers check for one. The surface and the manager get the same pair
    // of numbers, so what is shown and what is edited agree on the canvas.
    const int cw = m_subject->canvasWidth();
    const int ch = m_subject->canvasHeight();
    layoutSurface(cw, ch);
    m_manager->setCanvasSize(cw, ch);
}

void QGestureEditWindow::resolutionChange()
{
    if (m_subject)
        applyCanvasSize();
}

void QGestureEditWindow::itemSelectChanged(QList<GestureItem> list)
{
    QList<QLVGOGestureSetting> values;
    for (const GestureItem &item : list)
        values.append(gestureSettingFromItem(item));
    // The same records are handed over as candidates and as the selection, candidates first.
    m_manager->setCandidateItems(values);
    m_manager->setSelectedItems(values);
}

void QGestureEditWindow::uptateItemGeometry(GestureItem item)
{
    // An itemId of 0 stands for no item, so there is nothing to update.
    if (item.itemId)
        m_manager->updateItem(gestureSettingFromItem(item));
}

void QGestureEditWindow::uptateItemRotate(GestureItem item)
{
    if (item.itemId)
        m_manager->updateItem(gestureSettingFromItem(item));
}

void QGestureEditWindow::mousePressGetGestureDatas()
{
    if (!m_subject)
        return;
    // The records are fetched from the subject each time the manager asks and are not cached here,
    // so a press works on the current items.
    QList<GestureItem> items;
    m_subject->gestureItems(items);
    QList<QLVGOGestureSetting> values;
    for (const GestureItem &item : items)
        values.append(gestureSettingFromItem(item));
    m_manager->setCandidateItems(values);
}

void QGestureEditWindow::gestureGestureDataChange(const QLVGOGestureSetting &value)
{
    // Unlike updateGestureData, an id of 0 is passed on here, as a default GestureItem: that tells
    // the subject that no item is current any more.
    if (m_subject)
        m_subject->currentItemChanged(value.itemId ? gestureItemFromSetting(value) : GestureItem());
}

void QGestureEditWindow::updateGestureData(const QLVGOGestureSetting &value)
{
    if (m_subject && value.itemId)
        m_subject->updateItem(gestureItemFromSetting(value));
}

// The start of an operation needs no action; the subject is told only of its end.
void QGestureEditWindow::gestureOperateStart() { }

void QGestureEditWindow::gestureOperateEnd()
{
    if (m_subject)
        m_subject->operateEnd();
}

void QGestureEditWindow::deleteSeleteGestureData()
{
    if (m_subject)
        m_subject->deleteSelectedItems();
}

void QGestureEditWindow::keyPressEvent(QKeyEvent *event)
{
    // Escape would close the overlay (and leave the dialog without it): it is swallowed here.
    if (event->key() == Qt::Key_Escape)
        return;
    // The modifiers must be exactly Ctrl: with Shift held as well, Z triggers nothing. The window
    // only announces undo and redo, and leaves the work to whoever is connected.
    if (event->modifiers() == Qt::ControlModifier) {
        if (event->key() == Qt::Key_Z)
            emit emitUndo();
        else if (event->key() == Qt::Key_Y)
            emit emitRedo();
    }
    QDialog::keyPressEvent(event);
}

void QGestureEditWindow::paintEvent(QPaintEvent *)
{
    // Alpha 1: invisible over the preview, yet a painted pixel everywhere the window lies.
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, 1));
}

void QGestureEditWindow::resizeEvent(QResizeEvent *event)
{
    // Only the surface is laid out again. The canvas size does not depend on the window, so the
    // manager is not told. A resize before a subject is set is made up for by setGestureSubject.
    QDialog::resizeEvent(event);
    if (m_subject)
        layoutSurface(m_subject->canvasWidth(), m_subject->canvasHeight());
}
