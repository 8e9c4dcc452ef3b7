#include "overlay/QLVGOGestureManager.h"

#include "overlay/GestureHitTest.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include <cmath>
#include <utility>

namespace {

// Within this the vertical factor of a corner drag counts as equal to the horizontal one, which
// then wins.
constexpr double kAspectTie = 0.000001;
// Both sides of a resized item at most this long (pixels): it collapsed onto its anchor.
constexpr double kCollapsed = 0.00001;

// One canvas pixel as a fraction of the canvas; nothing on a canvas without pixels, so that no
// item ever takes an infinite position or size.
double onePixel(int canvasPixels)
{
    return canvasPixels > 0 ? 1.0 / canvasPixels : 0.0;
}

bool isCorner(int handle)
{
    return handle == HandleTopLeft || handle == HandleBottomLeft || handle == HandleTopRight
        || handle == HandleBottomRight;
}

} // namespace

QLVGOGestureManager::QLVGOGestureManager(QObject *parent)
    : QObject(parent)
{
}

QLVGOGestureManager::~QLVGOGestureManager() = default;

void QLVGOGestureManager::setColors(const QColor &handleColor, const QColor &handleOutlineColor)
{
    m_palette.handleColor = handleColor;
    m_palette.handleOutlineColor = handleOutlineColor;
    emit emitUpdatePaint();
}

void QLVGOGestureManager::setRotateHandlePosition(int position)
{
    m_rotateHandlePosition = position;
}

void QLVGOGestureManager::setCanvasSize(int width, int height)
{
    m_canvasWidth = width;
    m_canvasHeight = height;
}

GestureData QLVGOGestureManager::prepared(const QLVGOGestureSetting &value) const
{
    GestureData data(value);
    data.rotateHandlePosition = m_rotateHandlePosition;
    return data;
}

void QLVGOGestureManager::setCandidateItems(const QList<QLVGOGestureSetting> &items)
{
    m_candidates.clear();
    for (const QLVGOGestureSetting &value : items)
        m_candidates.append(prepared(value));
}

void QLVGOGestureManager::setSelectedItems(const QList<QLVGOGestureSetting> &items)
{
    m_selected.clear();
    for (const QLVGOGestureSetting &value : items)
        m_selected.append(prepared(value));
    emit emitUpdatePaint();
}

void QLVGOGestureManager::updateItem(const QLVGOGestureSetting &value)
{
    for (GestureData &item : m_selected) {
        if (item.itemId == value.itemId)
            item.setSetting(value);
    }
    emit emitUpdatePaint();
}

QWidget *QLVGOGestureManager::surface()
{
    if (QWidget *sent = qobject_cast<QWidget *>(sender()))
        return sent;
    return m_surface;
}

void QLVGOGestureManager::repaint()
{
    if (QWidget *widget = surface())
        widget->update();
}

void QLVGOGestureManager::setSurfaceCursor(int handle, int rotation)
{
    if (QWidget *widget = surface())
        widget->setCursor(cursorForHandle(handle, rotation));
}

void QLVGOGestureManager::GesturePaintEvent(QPainter *painter, QSize size)
{
    paintGestureSelection(painter, m_selected, m_palette, size);
}

QLVGOGestureManager::Choice QLVGOGestureManager::choosePressed(const QPoint &point, const QSize &size) const
{
    auto firstHit = [&](const QList<GestureData> &items) {
        for (const GestureData &item : items) {
            const int handle = hitTest(item, point.x(), point.y(), size.width(), size.height(), false);
            if (handle != HandleNone)
                return Choice { &item, handle };
        }
        return Choice {};
    };
    const Choice s = firstHit(m_selected);
    const Choice q = firstHit(m_candidates);

    // A single selected item keeps a press on its handles or its centre square, even under
    // another item.
    if (m_selected.size() == 1 && s.item
        && hitTest(*s.item, point.x(), point.y(), size.width(), size.height(), true) != HandleNone)
        return s;
    if (s.item) {
        bool stillCandidate = false;
        for (const GestureData &candidate : m_candidates)
            stillCandidate = stillCandidate || candidate.itemId == s.item->itemId;
        return q.item && stillCandidate ? q : s;
    }
    return q;
}

void QLVGOGestureManager::GestureMousePressPoint(QPoint point, QSize size)
{
    if (m_pressed)
        return;
    m_pressed = true;
    m_moved = false;
    if (QWidget *sent = qobject_cast<QWidget *>(sender()))
        m_surface = sent;
    emit emitGestureOperateStart();
    m_pressX = point.x();
    m_pressY = point.y();
    emit emitMousePressGetGestureDatas();

    const Choice choice = choosePressed(point, size);
    if (!choice.item) {
        m_current.reset();
        m_pressItem.reset();
        m_activeHandle = HandleNone;
        m_selected.clear();
        repaint();
        emit emitCurrentGestureDataChange(QLVGOGestureSetting());
        return;
    }

    GestureData chosen = *choice.item; // the lists change below
    GestureData selectedCopy = chosen;
    selectedCopy.activeHandle = choice.handle;
    m_selected = { selectedCopy };

    chosen.highlighted = true;
    emit emitCurrentGestureDataChange(chosen.setting());
    m_current = chosen;
    m_pressItem = chosen;
    m_activeHandle = chosen.locked ? HandleNone : choice.handle;
    for (GestureData &item : m_selected) {
        if (item.itemId == chosen.itemId)
            item.activeHandle = choice.handle;
    }
    setSurfaceCursor(choice.handle, chosen.rotation);
    repaint();
}

void QLVGOGestureManager::GestureMouseMovePoint(QMouseEvent *event, QSize size)
{
    if (!event)
        return;
    if (m_pressed)
        drag(event->pos(), size);
    else
        hover(event->pos(), size);
}

void QLVGOGestureManager::hover(const QPoint &point, const QSize &size)
{
    for (GestureData &item : m_selected)
        item.activeHandle = HandleNone;
    int handle = HandleNone;
    int rotation = 0;
    for (GestureData &item : m_selected) {
        rotation = item.rotation;
        handle = hitTest(item, point.x(), point.y(), size.width(), size.height(), false);
        if (handle != HandleNone) {
            item.activeHandle = handle;
            break;
        }
    }
    setSurfaceCursor(handle, rotation);
    repaint();
}

void QLVGOGestureManager::drag(const QPoint &point, const QSize &size)
{
    if (m_current.itemId && m_current.locked)
        return;
    // Pointer steps are fractions of the surface: a surface without pixels has none to give.
    if (size.width() <= 0 || size.height() <= 0)
        return;
    m_moved = true;
    if (m_activeHandle == HandleBody)
        apply(moved(point, size));
    else if (m_activeHandle == HandleRotate && m_pressItem.rotatable)
        apply(turned(point, size));
    else
        apply(resized(point, size));
}

QLVGOGestureSetting QLVGOGestureManager::moved(const QPoint &point, const QSize &size) const
{
    QLVGOGestureSetting result = m_current.setting();
    result.x = m_pressItem.x + double(point.x() - m_pressX) / size.width();
    result.y = m_pressItem.y + double(point.y() - m_pressY) / size.height();
    return result;
}

// The angle is taken in canvas fractions, so on a canvas that is not square the item turns a
// little more or less than the pointer; no snapping.
QLVGOGestureSetting QLVGOGestureManager::turned(const QPoint &point, const QSize &size) const
{
    const double w = size.width();
    const double h = size.height();
    const double angle = signedAngleDegrees(m_pressX / w, m_pressY / h, point.x() / w, point.y() / h,
        m_pressItem.x + m_pressItem.width / 2, m_pressItem.y + m_pressItem.height / 2);
    QLVGOGestureSetting result = m_pressItem.setting();
    result.rotation = m_pressItem.rotation + static_cast<int>(angle);
    return result;
}

// Works in the item's unrotated frame in surface pixels: the pointer's step is turned back by
// the item's rotation, the moved corner or edge follows it while the opposite one stays, and
// the new rectangle is turned back onto the screen about the old centre, then laid flat again
// about its own centre so that the anchor stays where it was on the screen.
QLVGOGestureSetting QLVGOGestureManager::resized(const QPoint &point, const QSize &size) const
{
    const QLVGOGestureSetting unchanged = m_current.setting();
    const int handle = m_activeHandle;
    if (handle < HandleTopLeft || handle > HandleBottom)
        return unchanged;

    const GestureData &press = m_pressItem;
    const double W = size.width();
    const double H = size.height();
    const double left0 = W * press.x;
    const double top0 = H * press.y;
    const double d = W * press.width;
    const double e = H * press.height;
    const double right0 = left0 + d;
    const double bottom0 = top0 + e;
    // A corner scales both sides by one factor: an empty side has none.
    if (isCorner(handle) && (d == 0 || e == 0))
        return unchanged;
    const QPointF origin(
        std::trunc(W * press.x + W * press.width * 0.5), std::trunc(H * press.y + H * press.height * 0.5));
    const int r = press.rotation;
    const double unturn = (360 - r % 360) * kGesturePi / 180;
    const QPointF now = rotatePoint(point.x(), point.y(), origin.x(), origin.y(), unturn);
    const QPointF then = rotatePoint(m_pressX, m_pressY, origin.x(), origin.y(), unturn);
    const double dx = now.x() - then.x();
    const double dy = now.y() - then.y();

    double left = left0;
    double top = top0;
    double right = right0;
    double bottom = bottom0;
    QPointF centre = origin;
    double k = 1.0;
    // The larger factor wins; near-ties go to the horizontal one.
    auto factor = [&](double sx, double sy) { return d * e * sy >= d * e * sx + kAspectTie ? sy : sx; };
    switch (handle) {
    case HandleTopLeft:
        k = factor((d - dx) / d, (e - dy) / e);
        left = right0 - d * k;
        top = bottom0 - e * k;
        centre += QPointF((d - d * k) / 2, (e - e * k) / 2);
        break;
    case HandleBottomLeft:
        k = factor((d - dx) / d, (e + dy) / e);
        left = right0 - d * k;
        bottom = top0 + e * k;
        centre += QPointF((d - d * k) / 2, (e * k - e) / 2);
        break;
    case HandleTopRight:
        k = factor((d + dx) / d, (e - dy) / e);
        right = left0 + d * k;
        top = bottom0 - e * k;
        centre += QPointF((d * k - d) / 2, (e - e * k) / 2);
        break;
    case HandleBottomRight:
        k = factor((d + dx) / d, (e + dy) / e);
        right = left0 + d * k;
        bottom = top0 + e * k;
        centre += QPointF((d * k - d) / 2, (e * k - e) / 2);
        break;
    case HandleLeft:
        left = left0 + dx;
        centre += QPointF(dx / 2, 0);
        break;
    case HandleRight:
        right = right0 + dx;
        centre += QPointF(dx / 2, 0);
        break;
    case HandleTop:
        top = top0 + dy;
        centre += QPointF(0, dy / 2);
        break;
    default: // bottom
        bottom = bottom0 + dy;
        centre += QPointF(0, dy / 2);
        break;
    }

    // Through the anchor: the rectangle is put right way round and the item turned over.
    const bool crossed = isCorner(handle) ? k < 0 : (left > right || top > bottom);
    if (left > right)
        std::swap(left, right);
    if (top > bottom)
        std::swap(top, bottom);
    bool halfTurned = press.halfTurned;
    bool mirrored = press.mirrored;
    if (crossed) {
        if (isCorner(handle)) {
            halfTurned = !halfTurned;
        } else if (handle == HandleLeft || handle == HandleRight) {
            mirrored = !mirrored;
        } else {
            halfTurned = !halfTurned;
            mirrored = !mirrored;
        }
    }

    QPointF corners[4] = { { left, top }, { right, top }, { right, bottom }, { left, bottom } };
    for (QPointF &corner : corners)
        corner = rotatePointDegrees(corner.x(), corner.y(), origin.x(), origin.y(), r);
    const QPointF screenCentre = rotatePointDegrees(centre.x(), centre.y(), origin.x(), origin.y(), r);
    for (QPointF &corner : corners)
        corner = rotatePointDegrees(corner.x(), corner.y(), screenCentre.x(), screenCentre.y(), 360 - r % 360);

    QLVGOGestureSetting result = unchanged;
    result.x = corners[0].x() / W;
    result.y = corners[0].y() / H;
    const double across = pointDistance(corners[0], corners[1]);
    const double down = pointDistance(corners[0], corners[3]);
    if (across <= kCollapsed && down <= kCollapsed) {
        result.width = onePixel(m_canvasWidth);
        result.height = onePixel(m_canvasHeight);
    } else {
        result.width = across == 0 ? onePixel(m_canvasWidth) : across / W;
        result.height = down == 0 ? onePixel(m_canvasHeight) : down / H;
    }
    result.halfTurned = halfTurned;
    result.mirrored = mirrored;
    // A text item's scales follow its size; an empty side at the press gives no ratio.
    if (press.textItem) {
        if (press.width != 0)
            result.scaleX = result.width * press.scaleX / press.width;
        if (press.height != 0)
            result.scaleY = result.height * press.scaleY / press.height;
    }
    return result;
}

void QLVGOGestureManager::apply(const QLVGOGestureSetting &result)
{
    updateItem(result);
    m_current.setSetting(result);
    emit emitUpdateGestureData(result);
    repaint();
}

void QLVGOGestureManager::GestureMouseRelease(QSize)
{
    m_pressed = false;
    m_activeHandle = HandleNone;
    if (m_moved) {
        m_moved = false;
        emit emitGestureOperateEnd();
    }
    for (GestureData &item : m_selected)
        item.activeHandle = HandleNone;
    repaint();
}

void QLVGOGestureManager::nudge(double dx, double dy)
{
    QLVGOGestureSetting value = m_current.setting();
    value.x += dx;
    value.y += dy;
    updateItem(value);
    m_current.setSetting(value);
    emit emitUpdateGestureData(value);
}

// One canvas pixel per press whatever the modifiers, locked or not, current item or not.
void QLVGOGestureManager::GestureKeyPressEvent(QKeyEvent *event)
{
    switch (event ? event->key() : 0) {
    case Qt::Key_Left:
        nudge(-onePixel(m_canvasWidth), 0);
        break;
    case Qt::Key_Right:
        nudge(onePixel(m_canvasWidth), 0);
        break;
    case Qt::Key_Up:
        nudge(0, -onePixel(m_canvasHeight));
        break;
    case Qt::Key_Down:
        nudge(0, onePixel(m_canvasHeight));
        break;
    default:
        break;
    }
    repaint();
}

void QLVGOGestureManager::GestureKeyReleaseEvent(QKeyEvent *) { }

void QLVGOGestureManager::GestureFocusOutEvent(QFocusEvent *) { }

void QLVGOGestureManager::GestureEnterEvent(QEvent *)
{
    for (GestureData &item : m_selected)
        item.activeHandle = HandleNone;
    repaint();
}
