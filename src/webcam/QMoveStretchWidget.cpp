/*
 * A press records the global point, the geometry and the region hit; each later move works out the
 * new position or size from that record, and the release ends it. Because no step builds on the
 * previous one, the rounding of the integer divisions does not add up during a drag. Subclasses
 * follow along through stretched and pressReleased. The free functions hold the arithmetic and
 * touch no widget.
 */
#include "webcam/QMoveStretchWidget.h"

#include <QMouseEvent>

namespace {

bool within(int v, int from, int to)
{
    return v >= from && v <= to;
}

// The width the horizontal movement gives: the left edge (region side -1) or the right (+1).
int widthFromDrag(const QRect &g, int side, int x, int pressX)
{
    // With g from 100 to 299 (width 200) and the left edge pressed at 100, a cursor at 80 gives
    // 200 - (80 - 100) = 220. A cursor at 400 is held at 296 and gives 4, so the width cannot turn
    // negative by crossing the other edge.
    const int W = g.width();
    if (side < 0)
        return W - (qMin(x, g.right() - 3) - pressX);
    return W + (qMax(x, g.left() + 3) - pressX);
}

int heightFromDrag(const QRect &g, int side, int y, int pressY)
{
    const int H = g.height();
    if (side < 0)
        return H - (qMin(y, g.bottom() - 3) - pressY);
    return H + (qMax(y, g.top() + 3) - pressY);
}

// A w x h rectangle whose corner opposite (horizontal side, vertical side) stays where it was.
QRect anchored(const QRect &g, int hSide, int vSide, int w, int h)
{
    // QRect::right() is left + width - 1, hence the + 1: with right at 299 and a new width of 220,
    // left becomes 80 and the right edge stays put.
    const int left = hSide < 0 ? g.right() - w + 1 : g.left();
    const int top = vSide < 0 ? g.bottom() - h + 1 : g.top();
    return QRect(left, top, w, h);
}

} // namespace

// The rectangle and the point must be in the same coordinates; the widget passes its geometry and
// global positions, which agree for a top-level window.
int stretchHitRegion(const QRect &g, const QPoint &p, bool hover)
{
    const int L = g.left(), T = g.top(), R = g.right(), B = g.bottom();
    const int x = p.x(), y = p.y();
    // Hover bands are one pixel narrower than press bands.
    const int c = hover ? 2 : 3; // corner reach from the left or top
    const int cr = hover ? 3 : 4; // corner reach from the right or bottom
    const int e = hover ? 3 : 4; // edge band
    if (within(x, L, L + c) && within(y, T, T + c))
        return 0;
    if (within(x, R - cr, R - 1) && within(y, T, T + c))
        return 1;
    if (within(x, R - cr, R - 1) && within(y, B - cr, B - 1))
        return 3;
    if (within(x, L, L + c) && within(y, B - cr, B - 1))
        return 2;
    // Edges are tested after the corners, which lie inside the edge bands and would otherwise
    // never be hit.
    if (within(x, L, L + e))
        return 4;
    if (within(y, T, T + e))
        return 5;
    if (within(x, R - e, R))
        return 6;
    if (within(y, B - e, B))
        return 7;
    return StretchInside;
}

Qt::CursorShape stretchCursor(int region)
{
    switch (region) {
    case 0:
    case 3:
        return Qt::SizeFDiagCursor;
    case 1:
    case 2:
        return Qt::SizeBDiagCursor;
    case 4:
    case 6:
        return Qt::SizeHorCursor;
    case 5:
    case 7:
        return Qt::SizeVerCursor;
    default:
        return Qt::SizeAllCursor;
    }
}

QRect stretchGeometry(const QRect &g, int region, const QPoint &press, const QPoint &cursor)
{
    const int W = g.width();
    const int H = g.height();
    // Both sides are divisors below.
    if (W <= 0 || H <= 0)
        return g;
    const int x = cursor.x(), y = cursor.y();
    switch (region) {
    case 4:
    case 6: {
        const int side = region == 4 ? -1 : 1;
        // A side edge changes the height too: 200 x 100 widened to 220 becomes 110 high, and with
        // the left edge the extra 10 pixels appear at the top.
        const int w = widthFromDrag(g, side, x, press.x());
        // The left edge keeps the bottom-right corner; the right edge the top-left one.
        return anchored(g, side, side, w, H * w / W);
    }
    case 5:
    case 7: {
        const int side = region == 5 ? -1 : 1;
        const int h = heightFromDrag(g, side, y, press.y());
        const int w = W * h / H;
        // The top edge keeps the bottom-right corner; the bottom edge the top-left one.
        return anchored(g, side, side, w, h);
    }
    case 0:
    case 1:
    case 2:
    case 3: {
        const int hSide = region == 0 || region == 2 ? -1 : 1;
        const int vSide = region == 0 || region == 1 ? -1 : 1;
        // Each direction proposes a full size. Dragging the bottom-right corner of 200 x 100 by
        // (20, 30) gives 220 x 110 from the width and 260 x 130 from the height; the second is
        // larger and wins.
        const int wA = widthFromDrag(g, hSide, x, press.x());
        const int hA = H * wA / W;
        const int hB = heightFromDrag(g, vSide, y, press.y());
        const int wB = W * hB / H;
        // The products are taken in 64 bits so that large sizes cannot overflow int.
        if (qint64(wB) * hB >= qint64(wA) * hA)
            return anchored(g, hSide, vSide, wB, hB);
        return anchored(g, hSide, vSide, wA, hA);
    }
    default:
        return g;
    }
}

QMoveStretchWidget::QMoveStretchWidget(QWidget *parent)
    : QLVWidget(parent)
{
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    // Without tracking, Qt sends moves only while a button is down, and the hover cursor would not
    // change.
    setAttribute(Qt::WA_MouseTracking);
}

void QMoveStretchWidget::mousePressEvent(QMouseEvent *event)
{
    if (!m_movable && !m_resizable) {
        QLVWidget::mousePressEvent(event);
        return;
    }
    m_pressed = true;
    m_pressPos = event->globalPos();
    m_posAtPress = pos();
    m_geometryAtPress = geometry();
    m_hitRegion = stretchHitRegion(m_geometryAtPress, m_pressPos, false);
}

void QMoveStretchWidget::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_movable && !m_resizable) {
        QLVWidget::mouseMoveEvent(event);
        return;
    }
    if (!m_pressed) {
        setCursor(stretchCursor(stretchHitRegion(geometry(), event->globalPos(), true)));
        return;
    }
    // The region stays the one found at the press, even when the cursor leaves its band during the
    // drag.
    if (m_hitRegion == StretchInside || m_hitRegion == StretchNone) {
        if (m_movable)
            move(m_posAtPress + (event->globalPos() - m_pressPos));
        return;
    }
    if (!m_resizable)
        return;
    setGeometry(stretchGeometry(m_geometryAtPress, m_hitRegion, m_pressPos, event->globalPos()));
    update();
    stretched();
}

void QMoveStretchWidget::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_movable && !m_resizable) {
        QLVWidget::mouseReleaseEvent(event);
        return;
    }
    if (!m_pressed)
        return;
    // Read before the region is reset. It is true for any press inside, even if the mouse never
    // moved.
    const bool wasMove = m_hitRegion == StretchInside;
    // The press is over before the hook runs, so an override already sees the idle state.
    m_pressed = false;
    m_hitRegion = StretchNone;
    pressReleased(wasMove);
}
