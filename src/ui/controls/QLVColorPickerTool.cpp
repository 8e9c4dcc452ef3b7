/*
 * A repeating timer drives the picker: a tick takes the cursor position, samples the screen there
 * and repaints the old and new magnifier areas, and painting then draws the label and the enlarged
 * view from the stored point and colour. Pick points are kept in global coordinates and mapped to
 * the window only for drawing. The alpha of the white layer links painting and sampling, because a
 * grab made while picking contains that layer and has it calculated out again. Starting a pick
 * sets this state up; stopping clears it before the window is hidden, so a final sample needs no
 * correction.
 */
#include "ui/controls/QLVColorPickerTool.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QTimerEvent>
#include <QWindow>
#include <cmath>

namespace {
const int kTickMs = 50;
} // namespace

struct QLVColorPickerToolPrivate {
    QBasicTimer timer;
    QPoint pickPoint { -1, -1 };
    // False until a point has been sampled in the current pick; until then painting stops after
    // the white layer.
    bool hasColor = false;
    // The width includes the frame on both sides, while the height below is that of the view
    // alone.
    int magnifierWidth = 126;
    // -1 derives the height from the width at 3:2. With the defaults the view is 126 - 2 * 3 = 120
    // wide and 120 * 2 / 3 = 80 high.
    int magnifierHeight = -1;
    int labelHeight = 25;
    int zoom = 4;
    // 1 while picking and 0 otherwise. Painting uses it to fill the window and colorAt() to undo
    // that fill, so both must see the same value.
    int overlayAlpha = 0;
    QColor color;
    bool followCursor = true;
    int offsetX = 0;
    int offsetY = 20;
    bool swatch = true;
    int textAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    QLVColorPickerTool::TextFormatter formatter = nullptr;
    void *userData = nullptr;
    int border = 1;
    int margin = 2;
    bool labelFrame = false;
    bool picking = false;
    bool keyboardGrabbed = false;
};

// White at alpha a turns a channel c into a + c * (255 - a) / 255, and this solves that for c.
// With a = 1 a grabbed 128 gives (127 * 255 + 127) / 254 = 128.
int removeOverlay(int channel, int a)
{
    // A fully opaque layer leaves nothing to recover, and the division below would be by zero.
    if (a >= 255)
        return channel;
    const int value = ((channel - a) * 255 + (255 - a) / 2) / (255 - a);
    // A grabbed value below a has no real source colour and would come out negative.
    return qBound(0, value, 255);
}

QLVColorPickerTool::QLVColorPickerTool(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint)
    , d(std::make_unique<QLVColorPickerToolPrivate>())
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_MouseTracking);
    // The palette holds the drawing colours: Window and Text for the label, Link for the
    // crosshair, active Highlight for the border and disabled Highlight for the margin inside it.
    QPalette p = palette();
    p.setColor(QPalette::Active, QPalette::Window, QColor(0, 0, 0, 180));
    p.setColor(QPalette::Active, QPalette::Text, Qt::white);
    p.setColor(QPalette::Active, QPalette::Link, QColor(0, 0, 255, 150));
    p.setColor(QPalette::Active, QPalette::Highlight, Qt::black);
    p.setColor(QPalette::Disabled, QPalette::Highlight, Qt::white);
    setPalette(p);
    setAttribute(Qt::WA_X11DoNotAcceptFocus);
    QFont f = font();
    f.setFamily(QStringLiteral("Tahoma"));
    f.setPixelSize(12);
    setFont(f);
    if (QScreen *primary = QGuiApplication::primaryScreen())
        setGeometry(QRect(QPoint(0, 0), primary->size()));
    setWindowFlags(windowFlags() | Qt::BypassWindowManagerHint | Qt::WindowStaysOnTopHint);
}

QLVColorPickerTool::~QLVColorPickerTool() = default;

int QLVColorPickerTool::edge() const
{
    return d->border + d->margin;
}

int QLVColorPickerTool::viewHeight() const
{
    return d->magnifierHeight == -1 ? (d->magnifierWidth - 2 * edge()) * 2 / 3 : d->magnifierHeight;
}

// With the defaults a point at (100, 100) gives a view at (103, 123) of 120 x 80: the offset moves
// the frame's corner, and the edge of 3 leads on to the view.
QRect QLVColorPickerTool::innerRect(const QPoint &p) const
{
    const int e = edge();
    return QRect(p.x() + d->offsetX + e, p.y() + d->offsetY + e, d->magnifierWidth - 2 * e, viewHeight());
}

QRect QLVColorPickerTool::paintedRect(const QPoint &p) const
{
    const QRect box = innerRect(p).adjusted(-edge(), -edge(), edge(), edge());
    // The label sits directly under the frame. This has to agree with the position worked out in
    // drawLabel(), or parts of the label would be left out of the repaint.
    return box.united(QRect(box.left(), box.bottom() + 1, d->magnifierWidth, d->labelHeight));
}

void QLVColorPickerTool::startPick(int screenIndex, bool crossCursor)
{
    if (crossCursor)
        setCursor(Qt::CrossCursor);
    // Changing the flags hides a visible window, so this comes before show().
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    const QList<QScreen *> screens = QGuiApplication::screens();
    // Stays in force for an index out of range and for a cursor that lies on none of the screens.
    QRect target = QGuiApplication::primaryScreen()->availableGeometry();
    if (screenIndex != -1) {
        if (screenIndex >= 0 && screenIndex < screens.size())
            target = screens.at(screenIndex)->geometry();
    } else {
        const QPoint cursor = QCursor::pos();
        for (QScreen *screen : screens)
            if (screen->geometry().contains(cursor)) {
                target = screen->geometry();
                break;
            }
    }
    setGeometry(target);
    show();
    // Alpha 0 marks a colour that has not been sampled; a successful sample has alpha 255.
    d->color = QColor(255, 255, 255, 0);
    d->hasColor = false;
    d->overlayAlpha = 1;
    d->timer.start(kTickMs, this);
    d->picking = true;
    // Override-redirect windows never get the focus: grab the keyboard so that Esc arrives.
    grabKeys();
    emit emitStartPick(true);
}

// Does nothing while the window is not up yet or the grab is already held. The timer calls it
// again at each tick, so a grab refused at the start is retried.
void QLVColorPickerTool::grabKeys()
{
    if (d->keyboardGrabbed || !windowHandle() || !isVisible())
        return;
    d->keyboardGrabbed = windowHandle()->setKeyboardGrabEnabled(true);
}

void QLVColorPickerTool::stopPick()
{
    // A second call, or one without a pick, sends no signal but still resets the rest.
    if (d->picking) {
        emit emitStartPick(false);
        d->picking = false;
    }
    d->timer.stop();
    if (d->keyboardGrabbed && windowHandle())
        windowHandle()->setKeyboardGrabEnabled(false);
    d->keyboardGrabbed = false;
    d->hasColor = false;
    d->overlayAlpha = 0;
    // With the alpha at 0 and no colour, this repaint wipes the layer and the magnifier before the
    // window goes away.
    repaint();
    hide();
}

bool QLVColorPickerTool::isPicking() const
{
    return d->picking;
}

// Takes global coordinates. While the timer runs with cursor following on, the next tick replaces
// the point, so following must be off for it to stay.
void QLVColorPickerTool::setPickPoint(int x, int y, bool repaintNow)
{
    const QPoint old = d->pickPoint;
    d->pickPoint = QPoint(x, y);
    if (repaintNow)
        repaintAround(old);
    d->hasColor = true;
    d->color = colorAt(x, y);
}

QPoint QLVColorPickerTool::pickPoint() const
{
    return d->pickPoint;
}

QColor QLVColorPickerTool::color() const
{
    return d->color;
}

int QLVColorPickerTool::overlayAlpha() const
{
    return d->overlayAlpha;
}

void QLVColorPickerTool::setTextFormatter(TextFormatter formatter, void *userData)
{
    d->formatter = formatter;
    d->userData = userData;
}

void QLVColorPickerTool::setMagnifierOffset(int x, int y)
{
    d->offsetX = x;
    d->offsetY = y;
}

void QLVColorPickerTool::magnifierOffset(int *x, int *y) const
{
    if (x)
        *x = d->offsetX;
    if (y)
        *y = d->offsetY;
}

void QLVColorPickerTool::setZoom(int zoom)
{
    // drawMagnifier() divides by the zoom, so 0 must not get through.
    d->zoom = qMax(1, zoom);
}

void QLVColorPickerTool::setFollowCursor(bool follow)
{
    d->followCursor = follow;
}

void QLVColorPickerTool::setFrameWidths(int border, int margin)
{
    d->border = border;
    d->margin = margin;
}

void QLVColorPickerTool::setMagnifierWidth(int width)
{
    d->magnifierWidth = width;
}

void QLVColorPickerTool::setMagnifierHeight(int height)
{
    d->magnifierHeight = height;
}

void QLVColorPickerTool::setLabelHeight(int height)
{
    d->labelHeight = height;
}

void QLVColorPickerTool::setColorSwatch(bool swatch)
{
    d->swatch = swatch;
}

void QLVColorPickerTool::setTextAlignment(int alignment)
{
    d->textAlignment = alignment;
}

void QLVColorPickerTool::setLabelFrame(bool frame)
{
    d->labelFrame = frame;
}

QString QLVColorPickerTool::labelText() const
{
    if (d->formatter)
        return d->formatter(d->userData);
    return QStringLiteral("RGB:%1,%2,%3").arg(d->color.red()).arg(d->color.green()).arg(d->color.blue());
}

QColor QLVColorPickerTool::colorAt(int x, int y)
{
    QScreen *screen = QGuiApplication::primaryScreen();
    const QPixmap grab = screen ? screen->grabWindow(0, x, y, 2, 2) : QPixmap();
    // A failed grab returns white with alpha 0, which callers can tell from a real white with
    // alpha 255.
    if (grab.isNull())
        return QColor(255, 255, 255, 0);
    const QColor c = grab.toImage().pixelColor(0, 0);
    const int a = d->overlayAlpha;
    return QColor(removeOverlay(c.red(), a), removeOverlay(c.green(), a), removeOverlay(c.blue(), a), 255);
}

// The size is in device pixels and the position in logical ones, hence the division: at a ratio of
// 2, a width of 30 grabs 15 logical pixels.
QPixmap QLVColorPickerTool::grabMagnified(int x, int y, int width, int height)
{
    const qreal ratio = qApp->devicePixelRatio();
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return QPixmap();
    QPixmap grab = screen->grabWindow(0, int(std::floor(x - width / ratio * 0.5)),
        int(std::floor(y - height / ratio * 0.5)), int(std::floor(width / ratio)), int(std::floor(height / ratio)));
    if (grab.isNull())
        return grab;
    QPainter painter(&grab);
    painter.setPen(palette().color(QPalette::Active, QPalette::Link));
    const int w = grab.width();
    const int h = grab.height();
    // Rounding up puts the lines on the picked pixel for odd sizes too. At ratio 1 and x = 500, a
    // width of 30 starts at 485 with the line at 15, and a width of 31 starts at 484 with the line
    // at 16.
    painter.drawLine(0, (h + 1) / 2, w, (h + 1) / 2);
    painter.drawLine((w + 1) / 2, 0, (w + 1) / 2, h);
    return grab;
}

QRect QLVColorPickerTool::drawMagnifier(QPainter *painter, int x, int y)
{
    const QRect inner = innerRect(QPoint(x, y));
    const int e = edge();
    painter->save();
    // The outer fill stays visible only as the border, since the next fill covers all but that
    // ring. If the grab fails, the inside stays in the margin colour.
    painter->fillRect(inner.adjusted(-e, -e, e, e), palette().color(QPalette::Active, QPalette::Highlight));
    const int m = d->margin;
    painter->fillRect(inner.adjusted(-m, -m, m, m), palette().color(QPalette::Disabled, QPalette::Highlight));
    const QPoint global = mapToGlobal(QPoint(x, y));
    const QPixmap view = grabMagnified(global.x(), global.y(), inner.width() / d->zoom, inner.height() / d->zoom);
    if (!view.isNull()) {
        // The division by the zoom drops a remainder, so the view is centred: 120 at zoom 7 grabs
        // 17 pixels and draws 119.
        const QSize drawn(view.width() * d->zoom, view.height() * d->zoom);
        // Without smoothing each grabbed pixel stays a sharp square.
        painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter->drawPixmap(QRect(inner.left() + (inner.width() - drawn.width()) / 2,
                                inner.top() + (inner.height() - drawn.height()) / 2, drawn.width(), drawn.height()),
            view);
    }
    painter->restore();
    return inner.adjusted(-e, -e, e, e);
}

void QLVColorPickerTool::drawLabel(QPainter *painter, const QColor &color, int x, int y)
{
    const int e = edge();
    QRect label(x + d->offsetX, y + d->offsetY + 2 * e + viewHeight(), d->magnifierWidth, d->labelHeight);
    if (d->labelFrame) {
        const int b = d->border;
        const int m = d->margin;
        painter->fillRect(label, palette().color(QPalette::Active, QPalette::Highlight));
        // No line is left at the top, because the magnifier's bottom border already runs there.
        painter->fillRect(QRect(QPoint(label.left() + b, label.top()), QPoint(label.right() - b, label.bottom() - b)),
            palette().color(QPalette::Disabled, QPalette::Highlight));
        label.adjust(e, m, -e, -e);
    }
    painter->save();
    // Source mode erases what lies under the label first; otherwise the translucent background
    // would blend with the white layer or the frame fill.
    painter->setCompositionMode(QPainter::CompositionMode_Source);
    painter->fillRect(label, Qt::transparent);
    painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter->fillRect(label, palette().color(QPalette::Active, QPalette::Window));
    // A square inset by 4: a label 25 high gives a swatch of 17 x 17, and the text begins 5
    // further right.
    const QRect swatch(QPoint(label.left() + 4, label.top() + 4),
        QPoint(label.left() + (label.bottom() - label.top()) - 4, label.bottom() - 4));
    QRect text = label.adjusted(5, 0, -5, 0);
    if (d->swatch) {
        painter->fillRect(swatch, color);
        text = QRect(QPoint(swatch.right() + 5, label.top()), label.bottomRight());
    }
    painter->setPen(palette().color(QPalette::Active, QPalette::Text));
    painter->setFont(font());
    painter->drawText(text, d->textAlignment, labelText());
    painter->restore();
}

void QLVColorPickerTool::repaintAround(const QPoint &oldGlobal)
{
    // Only the old and the new magnifier need painting: a full-screen repaint per tick costs
    // far more than the grab itself.
    QRegion region = paintedRect(mapFromGlobal(d->pickPoint)).adjusted(-1, -1, 1, 1);
    // (-1, -1) stands for no earlier point, and then only the new area is painted.
    if (oldGlobal.x() >= 0 || oldGlobal.y() >= 0)
        region += paintedRect(mapFromGlobal(oldGlobal)).adjusted(-1, -1, 1, 1);
    repaint(region);
}

void QLVColorPickerTool::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != d->timer.timerId()) {
        QWidget::timerEvent(event);
        return;
    }
    grabKeys();
    // Kept before the point moves, so that the old magnifier gets erased.
    const QPoint old = d->hasColor ? d->pickPoint : QPoint(-1, -1);
    if (d->followCursor)
        d->pickPoint = QCursor::pos();
    d->hasColor = true;
    d->color = colorAt(d->pickPoint.x(), d->pickPoint.y());
    repaintAround(old);
}

void QLVColorPickerTool::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton) {
        stopPick();
    } else if (event->button() == Qt::LeftButton) {
        // Stopping comes first: it hides the window and sets the alpha to 0, so the sample below
        // is taken afresh at the click and passes through removeOverlay() unchanged. Listeners get
        // the stop signal before the colour.
        stopPick();
        emit emitPickColor(colorAt(event->globalPos().x(), event->globalPos().y()));
    }
}

void QLVColorPickerTool::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape)
        stopPick();
}

void QLVColorPickerTool::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    // Source mode replaces the old pixels. Blending would add up the layer's alpha with each
    // repaint and leave old magnifiers in place.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(event->rect(), QColor(255, 255, 255, d->overlayAlpha));
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (!d->hasColor)
        return;
    const QPoint p = mapFromGlobal(d->pickPoint);
    drawLabel(&painter, d->color, p.x(), p.y());
    drawMagnifier(&painter, p.x(), p.y());
}

QColorButton::QColorButton(QWidget *parent)
    : QPushButton(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
}

void QColorButton::setBorderColor(const QColor &color, bool repaintNow)
{
    m_borderColor = color;
    if (repaintNow)
        repaint();
}

void QColorButton::setColor(const QColor &color, bool repaintNow)
{
    m_color = color;
    setToolTip(color.name());
    if (repaintNow)
        repaint();
}

void QColorButton::setBorderWidth(int width)
{
    m_borderWidth = width;
}

int QColorButton::cornerRadius() const
{
    // A button of 40 x 20 gets a radius of 3.
    return int(0.15 * qMin(width(), height()));
}

void QColorButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Alpha 1 everywhere: the whole button takes the mouse, also where it looks empty.
    painter.fillRect(rect(), QColor(0, 0, 0, 1));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_borderColor);
    const int r = cornerRadius();
    painter.drawRoundedRect(rect(), r, r);
    painter.setRenderHint(QPainter::Antialiasing, false);
    const int b = m_borderWidth;
    // Covers all but a ring of the border width: 24 x 24 with a border of 2 leaves 20 x 20 for the
    // colour. At width 0 the colour fills the whole button, corners included.
    painter.fillRect(QRect(QPoint(b, b), QPoint(width() - 1 - b, height() - 1 - b)), m_color);
}

void QColorButton::enterEvent(QEvent *event)
{
    setCursor(Qt::PointingHandCursor);
    QPushButton::enterEvent(event);
}

void QColorButton::leaveEvent(QEvent *event)
{
    setCursor(Qt::ArrowCursor);
    QPushButton::leaveEvent(event);
}
