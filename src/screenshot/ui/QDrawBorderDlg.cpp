/*
 * Shows the region as a border with handles and lets the mouse change it. While no button is held,
 * each move runs the hit test and stores the state found; a left press then starts a drag that
 * keeps this state until release. Each drag step passes the pointer's movement since the last
 * event to movedRect or resizedRect, stores the result through setRegion and emits it. Those two
 * functions and hitTest are static and work on their arguments alone, so the geometry does not
 * depend on the widget.
 */
#include "screenshot/ui/QDrawBorderDlg.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace {
const QColor kBorderColor(35, 237, 211, 255);
constexpr int kPenWidth = 2;

// The eight handle points of a rectangle, in the hit test's order.
struct HandlePoint {
    int state;
    QPoint at;
};

QVector<HandlePoint> handlePoints(const QRect &r)
{
    const int mx = (r.left() + r.right()) / 2;
    const int my = (r.top() + r.bottom()) / 2;
    // Corners come before edge middles because hitTest takes the first match, so on a region small
    // enough for the squares to overlap a corner wins.
    return { { QDrawBorderDlg::TopLeft, r.topLeft() }, { QDrawBorderDlg::TopRight, r.topRight() },
        { QDrawBorderDlg::BottomLeft, r.bottomLeft() }, { QDrawBorderDlg::BottomRight, r.bottomRight() },
        { QDrawBorderDlg::TopEdge, QPoint(mx, r.top()) }, { QDrawBorderDlg::BottomEdge, QPoint(mx, r.bottom()) },
        { QDrawBorderDlg::LeftEdge, QPoint(r.left(), my) }, { QDrawBorderDlg::RightEdge, QPoint(r.right(), my) } };
}

// The square from (p - 7) to (p + 6) around a handle point.
QRect handleSquare(const QPoint &p)
{
    // QRect's corner points are both inclusive, so the square is 14 pixels wide: 93 to 106 around
    // 100.
    return QRect(QPoint(p.x() - 7, p.y() - 7), QPoint(p.x() + 6, p.y() + 6));
}
} // namespace

QDrawBorderDlg::QDrawBorderDlg(QWidget *parent)
    : QLVWidget(parent)
{
    setBackgroundColor(Qt::transparent);
    setCaptionHeight(0);
    setResizeEdges(0);
    // Without tracking, moves arrive only while a button is held and the hover test would not run.
    setAttribute(Qt::WA_MouseTracking);
}

void QDrawBorderDlg::setRegion(const QRect &rect)
{
    m_position = rect.topLeft();
    m_size = rect.size();
    update();
}

void QDrawBorderDlg::setBorderRect(QPoint position, QSize size)
{
    // No signal is sent from here; emitBorderRect reports mouse drags only, so a listener may set
    // the region without being called back.
    m_position = position;
    m_size = size;
    update();
}

void QDrawBorderDlg::setKeepInsideRect(const QRect &rect)
{
    // The current region is not adjusted; the rectangle takes effect at the next resize step.
    m_keepInside = rect;
    update();
}

void QDrawBorderDlg::setMovable(bool movable)
{
    m_movable = movable;
    setAttribute(Qt::WA_TransparentForMouseEvents, !movable);
}

void QDrawBorderDlg::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Blended, so the frozen picture and the annotations beneath stay: replacing the pixels
    // with transparent ones would show the live desktop through the whole dialog.
    painter.fillRect(rect(), QColor(0, 0, 0, 0));
    painter.setRenderHint(QPainter::Antialiasing, true);
    // Half the pen width, rounded up, moves the line's centre outwards so that the stroke does not
    // cover the region. For columns 100 to 199 the left line covers 98 to 100 in painter
    // coordinates and the right one 200 to 202.
    const int grow = (kPenWidth + 1) / 2;
    const QRect grown = borderRect().adjusted(-grow, -grow, grow, grow);
    painter.setPen(QPen(kBorderColor, kPenWidth, Qt::SolidLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(grown);
    drawEdgePoint(painter, grown);
}

void QDrawBorderDlg::drawEdgePoint(QPainter &painter, QRect rect)
{
    painter.save();
    painter.setPen(Qt::NoPen);
    for (const HandlePoint &handle : handlePoints(rect)) {
        const QRect square = handleSquare(handle.at);
        painter.setBrush(kBorderColor);
        painter.drawEllipse(square);
        painter.setBrush(QColor(255, 255, 255, 255));
        // The smaller white disc leaves a 2-pixel ring of the border colour.
        painter.drawEllipse(square.adjusted(2, 2, -2, -2));
    }
    painter.restore();
}

int QDrawBorderDlg::hitTest(const QRect &region, const QPoint &point, bool movable)
{
    // Grown by the handles' reach, so their outer halves can still be hit.
    const QRect reach(QPoint(region.left() - kHandleReach, region.top() - kHandleReach),
        QPoint(region.right() + kHandleReach, region.bottom() + kHandleReach));
    if (!reach.contains(point))
        return Outside;
    for (const HandlePoint &handle : handlePoints(region)) {
        if (handleSquare(handle.at).contains(point))
            return handle.state;
    }
    // Edges react only at their middle handle; elsewhere on the border the pointer moves the
    // region.
    return movable ? Inside : Outside;
}

Qt::CursorShape QDrawBorderDlg::cursorFor(int state)
{
    switch (state) {
    case LeftEdge:
    case RightEdge:
        return Qt::SplitHCursor;
    case TopLeft:
    case BottomRight:
        return Qt::SizeFDiagCursor;
    case TopEdge:
    case BottomEdge:
        return Qt::SplitVCursor;
    case TopRight:
    case BottomLeft:
        return Qt::SizeBDiagCursor;
    case Inside:
        return Qt::SizeAllCursor;
    default:
        return Qt::ArrowCursor;
    }
}

void QDrawBorderDlg::setCursorType(int state)
{
    m_state = state;
    setCursor(cursorFor(state));
}

void QDrawBorderDlg::setCursorAndState(QMouseEvent *event)
{
    setCursorType(hitTest(borderRect(), event->pos(), m_movable));
}

void QDrawBorderDlg::mousePressEvent(QMouseEvent *event)
{
    QLVWidget::mousePressEvent(event);
    // The state is not tested again here: the drag uses what the last hover move found.
    m_lastPos = event->pos();
    if (event->button() == Qt::LeftButton) {
        m_pressed = true;
        m_firstMove = true;
    }
}

void QDrawBorderDlg::mouseMoveEvent(QMouseEvent *event)
{
    QLVWidget::mouseMoveEvent(event);
    if (!m_pressed) {
        setCursorAndState(event);
        return;
    }
    // Announced once per drag, before the region first changes; a click without movement does not
    // send it.
    if (m_firstMove) {
        emit emitPressMove();
        m_firstMove = false;
    }
    if (m_state == Inside && m_movable)
        MoveBorderRect(event);
    else if (m_state != Outside)
        ChangeBorderRect(event);
    // Updated even when a limit swallowed part of the step, so the region starts back as soon as
    // the pointer turns round.
    m_lastPos = event->pos();
    emit emitBorderRect(borderRect());
}

void QDrawBorderDlg::mouseReleaseEvent(QMouseEvent *event)
{
    QLVWidget::mouseReleaseEvent(event);
    m_pressed = false;
    emit emitMovedOrChanged();
}

QRect QDrawBorderDlg::movedRect(const QRect &region, int dx, int dy, const QRect &bounds)
{
    // The centre is limited to the bounds shrunk by half the region's size, each axis on its own,
    // so a region held at one side still slides along it. With bounds from 0 and a region from 100
    // to 200, the centre is 150 and may go down to 50; dx = -120 asks for 30, gets 50, and the
    // region ends at 0 to 100.
    const QPoint centre = region.center();
    const QPoint wanted = centre + QPoint(dx, dy);
    const int hw = region.width() / 2;
    const int hh = region.height() / 2;
    const QRect allowed(
        QPoint(bounds.left() + hw, bounds.top() + hh), QPoint(bounds.right() - hw, bounds.bottom() - hh));
    if (allowed.contains(wanted))
        return region.translated(dx, dy);
    const QPoint kept(std::min(std::max(wanted.x(), allowed.left()), allowed.right()),
        std::min(std::max(wanted.y(), allowed.top()), allowed.bottom()));
    return region.translated(kept - centre);
}

QRect QDrawBorderDlg::resizedRect(
    const QRect &region, int state, int dx, int dy, const QRect &bounds, const QRect &keep)
{
    const bool moveLeft = state == LeftEdge || state == TopLeft || state == BottomLeft;
    const bool moveTop = state == TopLeft || state == TopEdge || state == TopRight;
    const bool moveRight = state == TopRight || state == RightEdge || state == BottomRight;
    const bool moveBottom = state == BottomRight || state == BottomEdge || state == BottomLeft;
    // A rectangle with no width or no height sets no constraint.
    const bool keepValid = keep.width() != 0 && keep.height() != 0;
    auto clampTo = [](int v, int low, int high) { return std::min(std::max(v, low), high); };
    int left = region.left(), top = region.top(), right = region.right(), bottom = region.bottom();
    // Only the sides belonging to the handle move, and the limits apply in order: bounds, keep
    // rectangle, minimum span. The last one wins and also stops a side from crossing the opposite
    // one. Dragging the left edge of 100 to 199 by 80 asks for 180, a span of 19, so left becomes
    // 159. With a keep rectangle starting at 150, left stops at 150, as the span of 49 is large
    // enough.
    if (moveLeft) {
        left = clampTo(left + dx, bounds.left(), bounds.right());
        if (keepValid)
            left = std::min(left, keep.left());
        if (right - left <= kMinSpan)
            left = right - kMinSpan;
    }
    if (moveTop) {
        top = clampTo(top + dy, bounds.top(), bounds.bottom());
        if (keepValid)
            top = std::min(top, keep.top());
        if (bottom - top <= kMinSpan)
            top = bottom - kMinSpan;
    }
    if (moveRight) {
        right = clampTo(right + dx, bounds.left(), bounds.right());
        if (keepValid)
            right = std::max(right, keep.right());
        if (right - left <= kMinSpan)
            right = left + kMinSpan;
    }
    if (moveBottom) {
        bottom = clampTo(bottom + dy, bounds.top(), bounds.bottom());
        if (keepValid)
            bottom = std::max(bottom, keep.bottom());
        if (bottom - top <= kMinSpan)
            bottom = top + kMinSpan;
    }
    // Right and bottom are inclusive, hence the added 1.
    return QRect(QPoint(left, top), QSize(right - left + 1, bottom - top + 1));
}

void QDrawBorderDlg::MoveBorderRect(QMouseEvent *event)
{
    const QPoint d = event->pos() - m_lastPos;
    setRegion(movedRect(borderRect(), d.x(), d.y(), rect()));
}

void QDrawBorderDlg::ChangeBorderRect(QMouseEvent *event)
{
    const QPoint d = event->pos() - m_lastPos;
    setRegion(resizedRect(borderRect(), m_state, d.x(), d.y(), rect(), m_keepInside));
}
