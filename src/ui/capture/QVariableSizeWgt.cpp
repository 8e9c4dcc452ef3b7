/*
 * Draws a capture frame on a translucent window laid over the recording screen and lets the mouse
 * move or resize it. While no button is held, hover stores the part of the frame under the cursor
 * in m_region; a left press then freezes that choice, and the following moves go to moveFrame or
 * resizeFrame. The frame is stored relative to the recording screen, while the mouse handlers work
 * in global positions, so the screen's top left is added or taken off between them. Changes by
 * mouse repaint only what framePaintedRegion covers before and after, so it has to agree with
 * paintFrame.
 */
#include "ui/capture/QVariableSizeWgt.h"

#include "record/base/CurrentRecordScreen.h"
#include "ui/frame/ToolkitUtilities.h"

#include <QFileInfo>
#include <QMouseEvent>
#include <QPainter>

namespace {

const int kBand = 3; // the coloured band drawn just outside the frame
const int kEdgeReach = 4; // how far either side of an edge the cursor grabs it
const int kBottomInside = 3, kBottomOutside = 5;
const int kCenterMark = 40; // the dark square that marks the middle when there is no image
const int kCenterMarkAlpha = 100;
// Barely visible: the centre image stays a place to grab even where it is transparent.
const int kCenterImageAlpha = 1;

bool within(int v, int low, int high)
{
    return v >= low && v <= high;
}

} // namespace

QVariableSizeWgt::QVariableSizeWgt(QWidget *parent)
    : QDialog(parent)
{
    // hover depends on move events that arrive with no button held, which Qt sends only with
    // tracking on.
    setMouseTracking(true);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setGeometry(recordScreenRect());
}

QVariableSizeWgt::~QVariableSizeWgt() = default;

QRect QVariableSizeWgt::recordScreenRect()
{
    return getCurrentRecordScreenRect();
}

// Position and size are limited separately: a position off the screen falls back to 0 on that
// axis, and the size is raised to kMinimumSize, then cut to the screen. The frame can therefore
// still reach past the right or bottom edge; visibleFrameRect trims what is painted.
void QVariableSizeWgt::setFrameRect(int x, int y, int width, int height)
{
    const QRect screen = recordScreenRect();
    if (x < 0 || x > screen.width())
        x = 0;
    if (y < 0 || y > screen.height())
        y = 0;
    width = qMin(qMax(width, kMinimumSize), screen.width());
    height = qMin(qMax(height, kMinimumSize), screen.height());
    m_framePos = QPoint(x, y);
    m_frameSize = QSize(width, height);
    // The window covers the current recording screen, so frame coordinates can be used for
    // painting as they are.
    setGeometry(screen);
    repaint();
}

QRect QVariableSizeWgt::frameRect() const
{
    return QRect(m_framePos, m_frameSize);
}

void QVariableSizeWgt::setKeepRatio(bool on)
{
    // The ratio is height over width, so a 640 x 360 frame stores 0.5625.
    m_keepRatio = on;
    // A frame without width has no ratio to keep; callers set the rectangle first.
    m_ratio = on && m_frameSize.width() > 0 ? float(double(m_frameSize.height()) / m_frameSize.width()) : 1.0f;
    repaint();
}

void QVariableSizeWgt::setCenterImage(const QString &path)
{
    // A missing file keeps the former image. A file that exists but cannot be read gives a null
    // image, and the dark square is painted instead.
    if (!QFileInfo::exists(path))
        return;
    m_centerImage = std::make_unique<QImage>(path);
    repaint();
}

void QVariableSizeWgt::setFrameColor(const QColor &color)
{
    // Nothing is repainted here; the new colour shows with the next paint.
    m_frameColor = color;
}

// Frame and cursor must share one coordinate system. With top 100 and bottom 299, the top band is
// 96 to 104, the middle 105 to 295 and the bottom band 296 to 304. The left side is tested before
// the right and the top before the bottom, which decides where bands overlap on a small frame.
// With the ratio kept, corners count as the plain left or right side.
int QVariableSizeWgt::hitRegionAt(const QRect &frame, const QPoint &cursor, bool keepRatio)
{
    const int L = frame.left(), T = frame.top(), R = frame.right(), B = frame.bottom();
    const int x = cursor.x(), y = cursor.y();
    const bool topBand = within(y, T - kEdgeReach, T + kEdgeReach);
    const bool middle = y > T + kEdgeReach && y < B - kBottomInside;
    const bool bottomBand = within(y, B - kBottomInside, B + kBottomOutside);
    auto pick = [&](int top, int side, int bottom) { return topBand ? top : middle ? side : bottomBand ? bottom : 0; };
    if (within(x, L - kEdgeReach, L + kEdgeReach))
        return keepRatio ? HitLeft : pick(HitTopLeft, HitLeft, HitBottomLeft);
    if (x > L + kEdgeReach && x < R - kEdgeReach)
        return pick(HitTop, HitInside, HitBottom);
    if (within(x, R - kEdgeReach, R + kEdgeReach))
        return keepRatio ? HitRight : pick(HitTopRight, HitRight, HitBottomRight);
    return HitNone;
}

Qt::CursorShape QVariableSizeWgt::cursorForRegion(int region)
{
    switch (region) {
    case HitLeft:
    case HitRight:
        return Qt::SplitHCursor;
    case HitTop:
    case HitBottom:
        return Qt::SplitVCursor;
    case HitTopLeft:
    case HitBottomRight:
        return Qt::SizeFDiagCursor;
    case HitTopRight:
    case HitBottomLeft:
        return Qt::SizeBDiagCursor;
    case HitInside:
        return Qt::SizeAllCursor;
    default:
        return Qt::ArrowCursor;
    }
}

void QVariableSizeWgt::hover(const QPoint &global)
{
    const QRect frame = frameRect().translated(recordScreenRect().topLeft());
    m_region = hitRegionAt(frame, global, m_keepRatio);
    setCursor(cursorForRegion(m_region));
}

void QVariableSizeWgt::mousePressEvent(QMouseEvent *event)
{
    QDialog::mousePressEvent(event);
    // The offset mixes a global point with a screen-relative one, so it also holds the screen's
    // origin. With the screen at x 1920 and the frame at 100, a press at 2070 stores 1970; moving
    // to 2080 gives 110, again relative to the screen.
    m_pressOffset = event->globalPos() - m_framePos;
    m_lastCursor = event->globalPos();
    if (event->button() == Qt::LeftButton) {
        m_pressed = true;
        m_pressMovePending = true;
    }
}

void QVariableSizeWgt::mouseReleaseEvent(QMouseEvent *event)
{
    QDialog::mouseReleaseEvent(event);
    m_pressed = false;
}

void QVariableSizeWgt::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressed) {
        hover(event->globalPos());
        return;
    }
    QWidget::mouseMoveEvent(event);
    // Sent once per left press, on its first move and before the frame changes; a click without
    // movement sends nothing.
    if (m_pressMovePending) {
        m_pressMovePending = false;
        emit emitPressMove();
    }
    if (m_region == HitInside)
        moveFrame(event->globalPos());
    else if (m_region != HitNone)
        resizeFrame(event->globalPos());
}

void QVariableSizeWgt::moveFrame(const QPoint &global)
{
    const QRect screen = recordScreenRect();
    const QRegion before = framePaintedRegion();
    const QPoint target = global - m_pressOffset;
    // A 500 px wide frame on a 1920 px screen can go from 0 to 1420. The inner qMax keeps the
    // upper bound from falling below 0.
    m_framePos.setX(qBound(0, target.x(), qMax(0, screen.width() - m_frameSize.width())));
    m_framePos.setY(qBound(0, target.y(), qMax(0, screen.height() - m_frameSize.height())));
    // Only the band, handles and mark move: the rest of the screen stays as it is.
    update(before + framePaintedRegion());
}

// Each edge the region moves follows the cursor step by step. An edge that would make the frame
// smaller than the minimum stops there, and the reference point is put back where the cursor
// held that edge, so the edge follows again only once the cursor has come back to it.
void QVariableSizeWgt::resizeFrame(const QPoint &global)
{
    const QRect screen = recordScreenRect();
    const QPoint cursor(
        qBound(screen.left(), global.x(), screen.right()), qBound(screen.top(), global.y(), screen.bottom()));
    const bool moveLeft = m_region == HitLeft || m_region == HitTopLeft || m_region == HitBottomLeft;
    const bool moveRight = m_region == HitRight || m_region == HitTopRight || m_region == HitBottomRight;
    const bool moveTop = m_region == HitTop || m_region == HitTopLeft || m_region == HitTopRight;
    const bool moveBottom = m_region == HitBottom || m_region == HitBottomLeft || m_region == HitBottomRight;

    const QRegion before = framePaintedRegion();
    const QRect frame = frameRect().translated(screen.topLeft());
    int left = frame.left(), right = frame.right(), top = frame.top(), bottom = frame.bottom();
    // The distance from the cursor to the held edge must be taken before m_lastCursor is
    // overwritten below. If the right edge was grabbed 2 px outside and stops at 300, the
    // reference becomes 302: a cursor at 260 then leaves the edge at 300, and one at 305 moves it
    // to 303.
    const int grabX = moveLeft ? m_lastCursor.x() - left : m_lastCursor.x() - right;
    const int grabY = moveTop ? m_lastCursor.y() - top : m_lastCursor.y() - bottom;
    const int dx = cursor.x() - m_lastCursor.x();
    const int dy = cursor.y() - m_lastCursor.y();
    m_lastCursor = cursor;
    // QRect edges are inclusive, so a frame of the minimum width has right - left one less than
    // that width.
    const int span = kMinimumSize - 1;

    if (moveLeft) {
        left += dx;
        if (right - left < span) {
            left = right - span;
            m_lastCursor.setX(left + grabX);
        }
    } else if (moveRight) {
        right += dx;
        if (right - left < span) {
            right = left + span;
            m_lastCursor.setX(right + grabX);
        }
    }
    if (moveTop) {
        top += dy;
        if (bottom - top < span) {
            top = bottom - span;
            m_lastCursor.setY(top + grabY);
        }
    } else if (moveBottom) {
        bottom += dy;
        if (bottom - top < span) {
            bottom = top + span;
            m_lastCursor.setY(bottom + grabY);
        }
    }
    // Stored before the ratio is applied, because heightForRatio and widthForRatio measure the
    // room left on the screen from m_framePos.
    m_framePos = QPoint(left, top) - screen.topLeft();
    if (m_keepRatio && (m_region == HitLeft || m_region == HitRight))
        bottom = top + heightForRatio(right - left + 1) - 1;
    else if (m_keepRatio && (m_region == HitTop || m_region == HitBottom))
        right = left + widthForRatio(bottom - top + 1) - 1;
    m_frameSize = QSize(right - left + 1, bottom - top + 1);
    update(before + framePaintedRegion());
}

int QVariableSizeWgt::heightForRatio(int width) const
{
    if (!m_keepRatio)
        return 0;
    // The product is cut to whole pixels: 0.5625 times 801 gives 450. The room below the frame's
    // top then limits it, so near the screen's bottom the frame can be flatter than the ratio
    // asks.
    const int height = int(m_ratio * width);
    return qMin(height, recordScreenRect().height() - m_framePos.y());
}

int QVariableSizeWgt::widthForRatio(int height) const
{
    // The zero test guards the division below.
    if (!m_keepRatio || m_ratio == 0.0f)
        return 0;
    const int width = int(height / m_ratio);
    return qMin(width, recordScreenRect().width() - m_framePos.x());
}

// Leaves at least one pixel of band on screen at each side. A frame filling a 1920 x 1080 screen
// becomes 1 to 1918 by 1 to 1078, so the band still shows in the outermost row and column.
QRect QVariableSizeWgt::visibleFrameRect() const
{
    const QRect screen = recordScreenRect();
    const QRect frame = frameRect();
    return QRect(QPoint(qMax(frame.left(), 1), qMax(frame.top(), 1)),
        QPoint(qMin(frame.right(), screen.width() - 2), qMin(frame.bottom(), screen.height() - 2)));
}

QRect QVariableSizeWgt::centerMarkRect(const QRect &r) const
{
    if (m_centerImage && !m_centerImage->isNull()) {
        const QSize size = m_centerImage->size();
        return QRect(r.left() + (r.width() - size.width()) / 2, r.top() + r.height() / 2 - size.height() / 2,
            size.width(), size.height());
    }
    return QRect(r.left() + r.width() / 2 - kCenterMark / 2, r.top() + r.height() / 2 - kCenterMark / 2, kCenterMark,
        kCenterMark);
}

QVector<QRect> QVariableSizeWgt::handleRects() const
{
    // 6 x 6 squares from 2 px before to 3 px after each point, on the frame as stored.
    const QRect f = frameRect();
    const int midX = (f.left() + f.right()) / 2, midY = (f.top() + f.bottom()) / 2;
    QVector<QPoint> points { { midX, f.top() }, { f.right(), midY }, { midX, f.bottom() }, { f.left(), midY } };
    // Corners get no handles while the ratio is kept, as hitRegionAt then reports no corner.
    if (!m_keepRatio)
        points += { f.topLeft(), f.topRight(), f.bottomRight(), f.bottomLeft() };
    QVector<QRect> handles;
    for (const QPoint &p : points)
        handles.append(QRect(p.x() - 2, p.y() - 2, 6, 6));
    return handles;
}

void QVariableSizeWgt::paintFrame(QPainter *painter) const
{
    const QRect r = visibleFrameRect();
    painter->fillRect(r.adjusted(-kBand, -kBand, kBand, kBand), m_frameColor);
    // The band was filled as one solid block, so its inside is now erased to let the desktop show.
    // The mode must go back to SourceOver, or the mark and handles would erase too.
    painter->setCompositionMode(QPainter::CompositionMode_Clear);
    painter->fillRect(r, Qt::transparent);
    painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    const QRect mark = centerMarkRect(r);
    if (m_centerImage && !m_centerImage->isNull()) {
        painter->fillRect(mark, QColor(0, 0, 0, kCenterImageAlpha));
        drawImageSmooth(painter, mark, m_centerImage->rect(), *m_centerImage);
    } else {
        painter->fillRect(mark, QColor(0, 0, 0, kCenterMarkAlpha));
    }
    for (const QRect &handle : handleRects())
        painter->fillRect(handle, m_frameColor);
}

// Lists what paintFrame leaves visible, and must change along with it. QRecordCropDlg also uses
// the list as its input region in frame mode, so the pointer passes through the cleared inside
// except at the mark and handles. The top and bottom bands include the corners; the side bands
// span only the inside height.
QVector<QRect> QVariableSizeWgt::framePaintedRects() const
{
    const QRect r = visibleFrameRect();
    const QRect outer = r.adjusted(-kBand, -kBand, kBand, kBand);
    QVector<QRect> rects {
        QRect(outer.left(), outer.top(), outer.width(), kBand), // top band
        QRect(outer.left(), r.bottom() + 1, outer.width(), kBand), // bottom band
        QRect(outer.left(), r.top(), kBand, r.height()), // left band
        QRect(r.right() + 1, r.top(), kBand, r.height()), // right band
        centerMarkRect(r),
    };
    rects += handleRects();
    return rects;
}

QRegion QVariableSizeWgt::framePaintedRegion() const
{
    QRegion region;
    for (const QRect &r : framePaintedRects())
        region += r;
    return region;
}

void QVariableSizeWgt::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintFrame(&painter);
}
