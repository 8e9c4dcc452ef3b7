/*
 * Turns drags, clicks and percentages into three pixel offsets and draws the images that show
 * them. The offsets count from one start-handle width (m_a) inside the left edge, so the start
 * handle's right edge, the end handle's left edge and the play handle's centre mark the values. A
 * handle passes its mouse events on as signals with the press offset; the slider's slots work out
 * the new place, move the handle and emit ratios. The track image has to be loaded first, then the
 * start handle, then the others, since each step uses sizes stored earlier.
 */
#include "edit/ui/QVEDualSlider.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

enum HandleState { StateNormal = 0, StateHover = 1, StatePressed = 2, StateDisabled = 3 };

// The slider is at least this high, whatever the track image.
constexpr int kMinimumHeight = 40;
// The setters keep the start and end handles this many pixels apart.
constexpr float kSetterGap = 2.0f;
// The range image's column that stretches between its caps.
constexpr int kRangeFillColumn = 10;

} // namespace

QVESliderCtrlBtn::QVESliderCtrlBtn(QWidget *parent)
    : QPushButton(parent)
{
}

QVESliderCtrlBtn::~QVESliderCtrlBtn() = default;

bool QVESliderCtrlBtn::setImage(const QString &path)
{
    m_strip = std::make_unique<QImage>(path);
    // Four frames lie side by side, so an 80 by 20 image makes a 20 by 20 button; an image that
    // does not load makes one of no size.
    setFixedSize(m_strip->width() / 4, m_strip->height());
    update();
    return true;
}

void QVESliderCtrlBtn::resetState()
{
    m_state = StateNormal;
    update();
}

void QVESliderCtrlBtn::moveToState(int state)
{
    if (m_state == state)
        return;
    m_state = state;
    update();
}

void QVESliderCtrlBtn::paintEvent(QPaintEvent *)
{
    if (!m_strip || m_strip->isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const int frame = m_strip->width() / 4;
    const int state = m_state >= StateNormal && m_state <= StateDisabled ? m_state : 0;
    painter.drawImage(QPoint(0, 0), *m_strip, QRect(state * frame, 0, frame, m_strip->height()));
}

void QVESliderCtrlBtn::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        // The pointer's distance from the button's left edge. It stays fixed through the drag, so
        // the slider can subtract it from the pointer and keep the grabbed spot under the mouse.
        m_pressX = event->globalPos().x() - mapToGlobal(QPoint(0, 0)).x();
        emit mouseDown(event, m_pressX);
        moveToState(isEnabled() ? StatePressed : StateDisabled);
    }
    QPushButton::mousePressEvent(event);
}

void QVESliderCtrlBtn::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_pressX = event->globalPos().x() - mapToGlobal(QPoint(0, 0)).x();
        emit mouseUp(event, m_pressX);
        if (!isEnabled())
            moveToState(StateDisabled);
        else if (m_state == StatePressed)
            moveToState(StateNormal);
    }
    QPushButton::mouseReleaseEvent(event);
}

void QVESliderCtrlBtn::mouseMoveEvent(QMouseEvent *event)
{
    if (m_state == StatePressed)
        emit mouseMove(event, m_pressX);
}

void QVESliderCtrlBtn::enterEvent(QEvent *event)
{
    moveToState(isEnabled() ? StateHover : StateDisabled);
    QPushButton::enterEvent(event);
}

void QVESliderCtrlBtn::leaveEvent(QEvent *event)
{
    // A pressed handle stays pressed when the pointer leaves it, so a drag goes on outside the
    // button.
    if (!isEnabled())
        moveToState(StateDisabled);
    else if (m_state == StateHover)
        moveToState(StateNormal);
    QPushButton::leaveEvent(event);
}

void QVESliderCtrlBtn::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange)
        moveToState(isEnabled() ? StateNormal : StateDisabled);
    QPushButton::changeEvent(event);
}

QVEDualSlider::QVEDualSlider(QWidget *parent)
    : QWidget(parent)
{
    // Without focus the arrow keys would not reach keyPressEvent. A clicked handle can take the
    // focus, so the drag slots call setFocus() to bring it back.
    setFocusPolicy(Qt::ClickFocus);
}

QVEDualSlider::~QVEDualSlider() = default;

bool QVEDualSlider::setTrackImage(const QString &path)
{
    m_track = QPixmap(path);
    m_trackWidth = m_track.width();
    m_trackHeight = m_track.height();
    return true;
}

bool QVEDualSlider::setRangeImage(const QString &path)
{
    m_rangeImage = QPixmap(path);
    return true;
}

QVESliderCtrlBtn *QVEDualSlider::makeHandle(const QString &path, void (QVEDualSlider::*move)(QMouseEvent *, int))
{
    auto *handle = new QVESliderCtrlBtn(this);
    connect(handle, &QVESliderCtrlBtn::mouseMove, this, move);
    connect(handle, &QVESliderCtrlBtn::mouseDown, this, &QVEDualSlider::btnMousePress);
    connect(handle, &QVESliderCtrlBtn::mouseUp, this, &QVEDualSlider::btnMouseRelease);
    handle->setImage(path);
    handle->show();
    return handle;
}

bool QVEDualSlider::setStartHandleImage(const QString &path, int yOffset)
{
    m_startImage = QPixmap(path);
    m_startHandle = makeHandle(path, &QVEDualSlider::btnMouseMove);
    m_a = m_startHandle->width();
    // m_b is still 0 if the end handle comes later: a 300 px track with 10 px handles gives 310
    // here and 320 once setEndHandleImage has run.
    resize(m_b + m_trackWidth + m_a, std::max(m_trackHeight, kMinimumHeight));
    m_handleY = (height() - m_startHandle->height()) / 2 + yOffset + 5;
    m_startHandle->move(0, m_handleY);
    m_start = 0;
    return true;
}

bool QVEDualSlider::setEndHandleImage(const QString &path)
{
    m_endImage = QPixmap(path);
    m_endHandle = makeHandle(path, &QVEDualSlider::btnEndMouseMove);
    m_b = m_endHandle->width();
    resize(m_trackWidth + m_a + m_b, std::max(m_trackHeight, kMinimumHeight));
    m_endHandle->move(width() - m_b, m_handleY);
    // For a 320 px slider with 10 px handles this is 300. Ratios divide by width() - 2 * m_a, so
    // the right end comes out as exactly 1 when both handles are equally wide.
    m_end = float(width() - m_a - m_b);
    return true;
}

bool QVEDualSlider::setPlayHandleImage(const QString &path, int y)
{
    m_playImage = QPixmap(path);
    m_playHandle = makeHandle(path, &QVEDualSlider::btnProMouseMove);
    m_m = m_playHandle->width();
    m_playY = y;
    m_playHandle->move(m_a - m_m / 2, y);
    return true;
}

// The bounds are thresholds for the percent setters, not a scale: with 10 and 90, a play percent
// of 95 lands at the full length, but 50 still lands in the middle.
void QVEDualSlider::setRange(qint64 minimum, qint64 maximum)
{
    m_minimum = minimum;
    m_maximum = maximum;
}

void QVEDualSlider::setSegmentedTrack(bool segmented)
{
    m_segmented = segmented;
    update();
}

void QVEDualSlider::setTrackCapWidth(int width)
{
    m_capWidth = width;
    update();
}

void QVEDualSlider::setStartPercent(float percent)
{
    const float length = usableLength();
    if (float(m_minimum) >= percent)
        m_start = 0;
    else if (percent >= m_end / length * 100.0f)
        m_start = m_end;
    else
        m_start = percent * length / 100.0f;
    // Keeps the gap to the end handle, but 0 wins when the end is closer to the left than that.
    // With a length of 300 and the end at 150, 60 percent is first cut to 150 and then to 148.
    m_start = std::max(std::min(m_start, m_end - kSetterGap), 0.0f);
    if (m_startHandle)
        m_startHandle->move(int(m_start), m_handleY);
    update();
}

void QVEDualSlider::setEndPercent(float percent)
{
    const float length = usableLength();
    if (float(m_maximum) <= percent)
        m_end = length;
    else if (percent <= m_start / length * 100.0f)
        m_end = m_start;
    else
        m_end = percent * length / 100.0f;
    // The length wins over the gap here: a start at 299 leaves the end at 300. Otherwise a start
    // at 90 raises 20 percent, 60 px, to 92.
    m_end = std::min(std::max(m_end, m_start + kSetterGap), length);
    if (m_endHandle)
        m_endHandle->move(m_a + int(m_end), m_handleY);
    update();
}

// Both values are set before the gap is checked, so the old range does not limit the new one.
// Going from 10-20 to 50-60 percent through setStartPercent first would stop the start at the old
// end.
void QVEDualSlider::setStartEndPercent(float startPercent, float endPercent)
{
    const float length = usableLength();
    m_start = float(m_minimum) >= startPercent ? 0.0f : startPercent * length / 100.0f;
    m_end = float(m_maximum) <= endPercent ? length : endPercent * length / 100.0f;
    m_start = std::min(m_start, m_end - kSetterGap);
    if (m_startHandle)
        m_startHandle->move(int(m_start), m_handleY);
    if (m_endHandle)
        m_endHandle->move(m_a + int(m_end), m_handleY);
    update();
}

void QVEDualSlider::setPlayPercent(float percent, bool notify)
{
    const float span = float(width() - m_b - m_a);
    if (float(m_maximum) <= percent)
        m_play = span;
    else if (percent <= float(m_minimum))
        m_play = 0;
    else
        m_play = percent * span / 100.0f;
    // Puts the handle's centre on the position: with m_a 10, m_m 8 and a span of 300, 50 percent
    // gives m_play 150 and x = 10 + 150 - 4 = 156.
    placePlayHandle(float(m_a) + m_play - float(m_m / 2));
    if (notify)
        emit sendPlayProValue(m_play / usableLength());
}

float QVEDualSlider::startRatio() const
{
    return m_start / usableLength();
}

float QVEDualSlider::endRatio() const
{
    return m_end / usableLength();
}

float QVEDualSlider::playRatio() const
{
    return m_play / usableLength();
}

void QVEDualSlider::placePlayHandle(float x)
{
    if (m_playHandle)
        m_playHandle->move(int(x), m_playY);
}

void QVEDualSlider::btnMouseMove(QMouseEvent *e, int o)
{
    setFocus();
    const int gx = e->globalPos().x();
    const int ox = mapToGlobal(QPoint(0, 0)).x();
    const int endX = m_endHandle ? m_endHandle->x() : width();
    int x;
    // gx - o is where the handle's left edge would be on screen. Closer than half a handle to the
    // slider's left edge it snaps to 0; past the end handle it stops where the two touch, so with
    // handles 10 wide and the end handle at 200 the largest x is 190.
    if (gx - o < ox + m_a / 2)
        x = 0;
    else if (gx - o + m_a <= ox + endX)
        x = gx - ox - o;
    else
        x = endX - m_a;
    m_start = float(x);
    if (m_startHandle)
        m_startHandle->move(x, m_handleY);
    update();
    setPlayPercent(m_start / usableLength() * 100.0f, false);
    emit sendProgressValue(m_start / usableLength());
    emit sendPlayProValue(m_play / usableLength());
}

void QVEDualSlider::btnEndMouseMove(QMouseEvent *e, int o)
{
    setFocus();
    const int gx = e->globalPos().x();
    const int ox = mapToGlobal(QPoint(0, 0)).x();
    const int startRight = m_startHandle ? m_startHandle->geometry().right() + 1 : 0;
    const int w = width();
    int x;
    if (gx - o > ox + startRight && gx - o + m_a < ox + w) {
        x = gx - ox - o;
        m_end = float(x - m_a - 1);
    } else if (gx - o > ox + startRight) {
        x = w - m_a;
        m_end = float(w - 2 * m_a);
    } else {
        x = startRight;
        m_end = float(startRight - m_a);
    }
    if (m_endHandle)
        m_endHandle->move(x, m_handleY);
    setPlayPercent(m_end / usableLength() * 100.0f, false);
    emit sendEndProgressValue(m_end / usableLength());
    emit sendPlayProValue(m_play / usableLength());
    update();
}

void QVEDualSlider::btnProMouseMove(QMouseEvent *e, int o)
{
    setFocus();
    const int gx = e->globalPos().x();
    const int ox = mapToGlobal(QPoint(0, 0)).x();
    const int h = m_m / 2;
    const int d = gx - o;
    const int f = width() - 1 - h;
    // The start and end handles do not limit the play handle; it runs over the whole track and
    // leaves their positions as they are.
    if (ox + m_a - h < d && d + m_a < ox + f) {
        placePlayHandle(float(gx - ox - o));
        m_play = float(gx - h - ox - o);
    } else if (d <= ox + m_a - h) {
        placePlayHandle(float(m_a - h));
        m_play = 0;
    } else {
        placePlayHandle(float(f - m_b));
        m_play = float(width() - m_b - m_a);
    }
    emit sendPlayProValue(m_play / usableLength());
}

void QVEDualSlider::btnMousePress(QMouseEvent *, int)
{
    emit emitMousePress();
}

void QVEDualSlider::btnMouseRelease(QMouseEvent *, int)
{
    emit emitmouseRelease();
}

void QVEDualSlider::placePlayAtPointer(int gx, int ox, int)
{
    // Centres the handle on the pointer. With the slider at screen x 100, m_a 10 and m_m 8, a
    // pointer at 160 gives x = 56 and m_play = 50, and the centre 60 is again m_a + m_play.
    placePlayHandle(float(gx - m_m / 2 - ox));
    m_play = float(gx - m_a - ox);
}

void QVEDualSlider::mousePressEvent(QMouseEvent *event)
{
    emit emitMousePress();
    const int gx = event->globalPos().x();
    const int ox = mapToGlobal(QPoint(0, 0)).x();
    const int h = m_m / 2;
    const int f = width() - 1 - h;
    if (gx >= ox + m_a && gx + m_a < ox + f) {
        placePlayAtPointer(gx, ox, f);
    } else if (gx <= ox + m_a - h) {
        placePlayHandle(float(m_a - h));
        m_play = 0;
    } else if (gx + m_a >= ox + f) {
        placePlayHandle(float(f - m_b));
        m_play = float(width() - m_b - m_a);
    }
    emit sendPlayProValue(m_play / usableLength());
}

// Mouse tracking is off by default in Qt, so moves arrive while a button is held: a press on the
// track goes on as a drag of the play position, pinned at both ends.
void QVEDualSlider::mouseMoveEvent(QMouseEvent *event)
{
    const int gx = event->globalPos().x();
    const int ox = mapToGlobal(QPoint(0, 0)).x();
    const int h = m_m / 2;
    const int f = width() - 1 - h;
    if (gx < ox + m_a) {
        placePlayHandle(float(m_a - h));
        m_play = 0;
    } else if (gx + m_a < ox + f) {
        placePlayAtPointer(gx, ox, f);
    } else {
        placePlayHandle(float(f - m_b));
        m_play = float(width() - m_a - m_b);
    }
    emit sendPlayProValue(m_play / usableLength());
}

void QVEDualSlider::mouseReleaseEvent(QMouseEvent *)
{
    emit emitmouseRelease();
    if (m_startHandle)
        m_startHandle->resetState();
}

void QVEDualSlider::enterEvent(QEvent *event)
{
    setCursor(Qt::PointingHandCursor);
    QWidget::enterEvent(event);
}

// The arrow keys ask for a frame step by signal and move no handle here; a new position has to
// come back through a setter.
void QVEDualSlider::keyPressEvent(QKeyEvent *event)
{
    // Every key stops here, so Escape in the trim bar never closes the dialog around it.
    if (event->key() == Qt::Key_Left)
        emit emitPreviousFrame();
    else if (event->key() == Qt::Key_Right)
        emit emitNextFrame();
    event->accept();
}

void QVEDualSlider::paintSegmentedTrack(QPainter &painter, int y)
{
    const int w = width();
    const int k = m_capWidth;
    const int tw = m_track.width();
    const int th = m_track.height();
    // The caps keep their width and the middle is stretched. For a 320 px slider with 10 px
    // handles and k = 5, the left cap covers 10 to 14, the middle 290 px from 15 on and the right
    // cap 305 to 309.
    painter.drawPixmap(QRect(m_a, y, k, th), m_track, QRect(0, 0, k, th));
    painter.drawPixmap(QRect(w - k - m_a, y, k, th), m_track, QRect(tw - k, 0, k, th));
    painter.drawPixmap(QRect(m_a + k, y, (w - 1 - m_b - k) - (m_a + k) + 1, th), m_track, QRect(k, 0, tw - 2 * k, th));

    // The chosen range, between the handles' inner edges.
    const int left = m_startHandle ? m_startHandle->geometry().right() + 1 : int(m_start) + m_a;
    const int right = m_endHandle ? m_endHandle->x() : m_a + int(m_end);
    const int rw = m_rangeImage.width();
    const int rh = m_rangeImage.height();
    const QRect fillColumn(kRangeFillColumn, 0, 1, rh);
    // Two caps would overlap in a range this narrow, so the fill column alone covers it; an empty
    // range draws nothing.
    if (right - left < 2 * k) {
        if (right > left)
            painter.drawPixmap(QRect(left, y, right - left, rh), m_rangeImage, fillColumn);
        return;
    }
    painter.drawPixmap(QRect(left, y, k, rh), m_rangeImage, QRect(0, 0, k, rh));
    painter.drawPixmap(QRect(right - k, y, k, rh), m_rangeImage, QRect(rw - k, 0, k, rh));
    painter.drawPixmap(QRect(left + k, y, right - 2 * k - left, rh), m_rangeImage, fillColumn);
}

void QVEDualSlider::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (m_track.isNull() || m_rangeImage.isNull()) {
        painter.fillRect(rect(), Qt::transparent);
        return;
    }
    const int y = (height() - m_trackHeight) / 2;
    if (m_segmented) {
        paintSegmentedTrack(painter, y);
        return;
    }
    painter.drawPixmap(QRect(m_a, y, width() - m_b - m_a, m_trackHeight), m_track);
    // In plain mode the range image fills the track from its left end to m_start, as a progress
    // bar does; m_end has no part in it.
    painter.drawPixmap(QRect(m_a, y, int(m_start), m_trackHeight), m_rangeImage);
}
