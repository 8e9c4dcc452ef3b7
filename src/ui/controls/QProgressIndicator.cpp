/*
 * Animates a ring of fading capsules: a timer advances the angle and requests a repaint, and
 * paintEvent draws the ring from that angle and the widget's shorter side. The timer id doubles as
 * the running state, so starting, stopping and changing the delay all have to keep it current.
 */
#include "ui/controls/QProgressIndicator.h"

#include <QPainter>
#include <QTimerEvent>

namespace {
const int kCapsules = 12;
const int kStepDegrees = 360 / kCapsules;
// Small indicators get wider capsules so they stay visible.
const int kSmallSide = 32;
} // namespace

struct QProgressIndicatorPrivate {
    int angle = 0;
    // -1 means stopped; isAnimated relies on this alone.
    int timerId = -1;
    int delay = 40;
    bool displayedWhenStopped = false;
    QColor color { Qt::black };
    int style = 1;
};

// Each value is cut to a whole pixel: side 40 gives outer 19, inner 9, length 10, width 2 and
// radius 1.
BusyCapsules busyCapsules(int side)
{
    BusyCapsules c;
    c.outer = int((side - 1) * 0.5);
    c.inner = int((side - 1) * 0.5 * 0.5);
    c.length = c.outer - c.inner;
    c.width = int(c.length * (side <= kSmallSide ? 0.35 : 0.23));
    c.radius = c.width / 2;
    return c;
}

QProgressIndicator::QProgressIndicator(QWidget *parent)
    : QWidget(parent)
    , d(std::make_unique<QProgressIndicatorPrivate>())
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::NoFocus);
}

QProgressIndicator::~QProgressIndicator() = default;

int QProgressIndicator::animationDelay() const
{
    return d->delay;
}

bool QProgressIndicator::isDisplayedWhenStopped() const
{
    return d->displayedWhenStopped;
}

QColor QProgressIndicator::color() const
{
    return d->color;
}

bool QProgressIndicator::isAnimated() const
{
    return d->timerId != -1;
}

int QProgressIndicator::angle() const
{
    return d->angle;
}

void QProgressIndicator::setIndicatorStyle(int style)
{
    d->style = style;
}

QSize QProgressIndicator::sizeHint() const
{
    return QSize(20, 20);
}

int QProgressIndicator::heightForWidth(int w) const
{
    return w;
}

void QProgressIndicator::startAnimation()
{
    d->angle = 0;
    // Starting again while running only resets the angle; a second timer would overwrite the id of
    // the first, which could then no longer be killed.
    if (d->timerId == -1)
        d->timerId = startTimer(d->delay);
}

void QProgressIndicator::stopAnimation()
{
    if (d->timerId != -1)
        killTimer(d->timerId);
    d->timerId = -1;
    // Without this repaint the last frame would stay visible after the stop.
    update();
}

void QProgressIndicator::setAnimationDelay(int delay)
{
    // A running timer keeps its interval, so it is replaced; a stopped one uses the stored delay
    // at the next start.
    if (d->timerId != -1) {
        killTimer(d->timerId);
        d->timerId = startTimer(delay);
    }
    d->delay = delay;
}

void QProgressIndicator::setDisplayedWhenStopped(bool state)
{
    d->displayedWhenStopped = state;
    update();
}

void QProgressIndicator::setColor(const QColor &color)
{
    d->color = color;
    update();
}

void QProgressIndicator::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != d->timerId) {
        QWidget::timerEvent(event);
        return;
    }
    // Wraps at a full turn: 330 + 30 becomes 0.
    d->angle = (d->angle + kStepDegrees) % 360;
    update();
}

void QProgressIndicator::paintEvent(QPaintEvent *)
{
    if (!isAnimated() && !d->displayedWhenStopped)
        return;
    QPainter painter(this);
    drawIndicator(&painter);
}

void QProgressIndicator::drawIndicator(QPainter *painter)
{
    const BusyCapsules c = busyCapsules(qMin(width(), height()));
    painter->setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < kCapsules; ++i) {
        QColor color = d->color;
        // Replaces any alpha in the chosen colour: capsule 0 is opaque, capsule 6 half
        // transparent, capsule 11 at one twelfth.
        color.setAlphaF(1.0 - double(i) / kCapsules);
        painter->setPen(Qt::NoPen);
        painter->setBrush(color);
        painter->save();
        painter->translate(rect().center());
        // Each capsule is drawn pointing up from the centre and turned into place. Subtracting the
        // step puts the paler ones behind the opaque one as the ring turns clockwise.
        painter->rotate(d->angle - kStepDegrees * i);
        painter->drawRoundedRect(int(-c.width * 0.5), -c.outer, c.width, c.length, c.radius, c.radius);
        painter->restore();
    }
}
