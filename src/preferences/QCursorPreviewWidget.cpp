/*
 * Shows a live preview of the mouse effects: a highlight behind the arrow and an animation for a
 * left or right click on the widget itself. Setters store the settings and repaint on request.
 * Mouse events record which button went down and when it was pressed and released, and a timer
 * keeps repainting meanwhile. Each paint builds the whole picture anew from those times, so no
 * animation step is stored. Painting also ends the animation, as drawClick() clears the click
 * state and stops the timer once the release effect has run out.
 */
#include "preferences/QCursorPreviewWidget.h"

#include "app/base/AppPaths.h"
#include "app/base/GlobalHelpers.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

namespace {

// In microseconds, the unit of the clock. It is both the time of one full turn and the length of
// the release effect.
constexpr qint64 kSecond = 1000000;
// In milliseconds, so about 25 repaints a second.
constexpr int kTickMs = 40;
constexpr int kRingRadius = 16;
constexpr int kRingWidth = 4;
constexpr int kImageSize = 48;
// The arrow picture stands in for the system's arrow cursor; its hot spot is its tip.
const QPoint kArrowHotSpot(1, 1);

QPixmap effectPicture(const char *folder, int index)
{
    return QPixmap(cursorEffectImagePath(QLatin1String(folder), index));
}

// The picture scaled to fit a square of the side, aspect kept.
QPixmap fitted(const QPixmap &image, int side)
{
    // Callers may pass a picture that failed to load; the null result makes drawCentred() draw
    // nothing.
    if (image.isNull() || side <= 0)
        return QPixmap();
    return image.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

// Moving the origin to the centre before rotating turns the picture about its own middle. The
// saved state keeps the rotation away from later drawing.
void drawCentred(QPainter &painter, const QPixmap &picture, const QPointF &centre, double degrees)
{
    if (picture.isNull())
        return;
    painter.save();
    painter.translate(centre);
    painter.rotate(degrees);
    painter.drawPixmap(QPointF(-picture.width() / 2.0, -picture.height() / 2.0), picture);
    painter.restore();
}

} // namespace

QCursorPreviewWidget::QCursorPreviewWidget(QWidget *parent)
    : QLVWidget(parent)
    , m_timer(new QTimer(this))
    , m_clock(clockMicroseconds)
{
    setObjectName(QStringLiteral("m_wgtPreview"));
    setAttribute(Qt::WA_MouseTracking);
    setMouseTracking(true);
    resize(100, 100);
    // A tick only asks for a repaint. Progress is worked out from the clock, so late ticks drop
    // frames without slowing the effect.
    connect(m_timer, &QTimer::timeout, this, QOverload<>::of(&QWidget::update));
    m_background = new QImage(resourcePath(QStringLiteral("/image/SettingDlg/bg_mouse.png")));
    QImage arrow(resourcePath(QStringLiteral("/image/SettingDlg/cursor_arrow.png")));
    m_arrow.color = arrow.convertToFormat(QImage::Format_ARGB32);
    m_arrow.hotSpot = kArrowHotSpot;
}

QCursorPreviewWidget::~QCursorPreviewWidget()
{
    // A QImage has no parent to delete it, unlike the timer, which goes with the widget.
    delete m_background;
    m_background = nullptr;
}

// Passing false lets a caller change several settings and repaint once at the end.
void QCursorPreviewWidget::repaintIf(bool repaint)
{
    if (repaint)
        update();
}

void QCursorPreviewWidget::setShowCursor(bool on, bool repaint)
{
    m_showCursor = on;
    repaintIf(repaint);
}

void QCursorPreviewWidget::setHighlight(bool on, bool repaint)
{
    m_highlight = on;
    repaintIf(repaint);
}

void QCursorPreviewWidget::setShowUseColor(bool on, bool repaint)
{
    m_showUseColor = on;
    repaintIf(repaint);
}

void QCursorPreviewWidget::setLeftUseColor(bool on, bool repaint)
{
    m_leftUseColor = on;
    repaintIf(repaint);
}

void QCursorPreviewWidget::setRightUseColor(bool on, bool repaint)
{
    m_rightUseColor = on;
    repaintIf(repaint);
}

void QCursorPreviewWidget::setSize(int size, bool repaint)
{
    m_size = size;
    repaintIf(repaint);
}

void QCursorPreviewWidget::setOpacity(int opacity, bool repaint)
{
    m_opacity = opacity;
    repaintIf(repaint);
}

void QCursorPreviewWidget::setShowColor(const QColor &color, bool repaint)
{
    m_showColor = color;
    repaintIf(repaint);
}

void QCursorPreviewWidget::setLeftColor(const QColor &color, bool repaint)
{
    m_leftColor = color;
    repaintIf(repaint);
}

void QCursorPreviewWidget::setRightColor(const QColor &color, bool repaint)
{
    m_rightColor = color;
    repaintIf(repaint);
}

// Buttons are 1 for left and 2 for right. The test keeps switching off one effect from ending the
// animation of the other.
void QCursorPreviewWidget::stopAnimationOf(int button)
{
    if (m_button != button)
        return;
    m_released = false;
    m_releaseTime = -1;
    m_timer->stop();
}

void QCursorPreviewWidget::setLeftClick(bool on, bool repaint)
{
    m_leftClick = on;
    if (!on)
        stopAnimationOf(1);
    repaintIf(repaint);
}

void QCursorPreviewWidget::setRightClick(bool on, bool repaint)
{
    m_rightClick = on;
    if (!on)
        stopAnimationOf(2);
    repaintIf(repaint);
}

void QCursorPreviewWidget::setShowImageIndex(int index, bool repaint)
{
    m_showImage = effectPicture("/Cursor/Hightlight/", index);
    repaintIf(repaint);
}

void QCursorPreviewWidget::setLeftImageIndex(int index, bool repaint)
{
    m_leftImage = effectPicture("/Cursor/Click/", index);
    repaintIf(repaint);
}

void QCursorPreviewWidget::setRightImageIndex(int index, bool repaint)
{
    m_rightImage = effectPicture("/Cursor/Click/", index);
    repaintIf(repaint);
}

void QCursorPreviewWidget::resetDefaults()
{
    m_showCursor = true;
    m_showUseColor = m_leftUseColor = m_rightUseColor = true;
    m_highlight = m_leftClick = m_rightClick = false;
    m_pressTime = m_releaseTime = -1;
    // 500 gives a scale of 500 / 1000 + 0.5 = 1, so the highlight has its plain radius of 16.
    m_size = 500;
    m_opacity = 255;
    m_showColor = QColor(252, 202, 0);
    m_leftColor = QColor(217, 37, 43);
    m_rightColor = QColor(55, 136, 228);
    update();
}

bool QCursorPreviewWidget::isAnimating() const
{
    return m_timer->isActive();
}

void QCursorPreviewWidget::mousePressEvent(QMouseEvent *event)
{
    QLVWidget::mousePressEvent(event);
    int button = 0;
    if (event->button() == Qt::LeftButton && m_leftClick)
        button = 1;
    else if (event->button() == Qt::RightButton && m_rightClick)
        button = 2;
    // A button whose effect is off leaves the running animation alone.
    if (!button)
        return;
    m_pressed = true;
    m_released = false;
    m_button = button;
    m_pressTime = now();
    m_releaseTime = -1;
    m_timer->start(kTickMs);
    update();
}

void QCursorPreviewWidget::mouseReleaseEvent(QMouseEvent *event)
{
    QLVWidget::mouseReleaseEvent(event);
    if (!m_pressed)
        return;
    m_pressed = false;
    // The effect may have been switched off while the button was down; then no release animation
    // starts and m_releaseTime stays -1.
    const bool effectOn = m_button == 1 ? m_leftClick : m_button == 2 ? m_rightClick : false;
    if (effectOn) {
        m_released = true;
        m_releaseTime = now();
    }
    update();
}

// Works in two phases. While the button is down a picture spins and a colour effect draws nothing;
// after the release a ring or the picture grows and fades for one second.
void QCursorPreviewWidget::drawClick(
    QPainter &painter, bool useColor, const QColor &color, const QPixmap &image, qint64 time)
{
    const QPointF centre(width() / 2, height() / 2);
    // Counted from the press in both phases, so the spin goes on without a jump at the release. A
    // quarter of a second gives 250000 * 360 / 1000000 = 90 degrees.
    const double turn = double(time - m_pressTime) * 360.0 / kSecond;
    if (m_pressed) {
        if (!useColor)
            drawCentred(painter, fitted(image, kImageSize), centre, turn);
        return;
    }
    if (!m_released)
        return;
    const qint64 t = time - m_releaseTime;
    if (t >= kSecond) {
        m_released = false;
        m_pressTime = m_releaseTime = -1;
        if (m_timer->isActive()) {
            m_timer->stop();
            // renderImage() chose whether to draw the highlight before this call, while the click
            // still counted as pending. One more repaint brings a hidden highlight back.
            QTimer::singleShot(100, this, QOverload<>::of(&QWidget::update));
        }
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(1.0 - double(t) / kSecond);
    if (useColor) {
        const double r = double(t) * kRingRadius / kSecond;
        QPainterPath ring;
        ring.addEllipse(centre, r, r);
        // Up to a radius of 4 the shape is a full disc. At half a second the radius is 8 and the
        // inner circle 4, which the odd-even fill leaves empty.
        if (r - kRingWidth > 0)
            ring.addEllipse(centre, r - kRingWidth, r - kRingWidth);
        ring.setFillRule(Qt::OddEvenFill);
        painter.fillPath(ring, color);
    } else {
        // Grows from 48 towards 120; at half a second the side is (0.75 + 1) * 48 = 84.
        const int side = int((double(t) * 1.5 / kSecond + 1) * kImageSize);
        drawCentred(painter, fitted(image, side), centre, turn);
    }
    painter.restore();
}

QImage QCursorPreviewWidget::renderImage()
{
    if (!m_background || m_background->isNull())
        return QImage();
    QImage image = m_background->convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QPointF centre(width() / 2, height() / 2);
    // Read once, so that all parts of one frame show the same moment.
    const qint64 time = now();
    {
        // The block ends this painter before drawCursorIcon() gets the same image.
        QPainter painter(&image);
        // From the press until the release effect ends, a click shown as a picture hides the
        // highlight, while one shown in colour leaves it visible.
        const bool pending = m_pressed || m_releaseTime >= 0;
        const bool clickUsesColor = m_button == 1 ? m_leftUseColor : m_button == 2 ? m_rightUseColor : true;
        if (m_highlight && (!pending || clickUsesColor)) {
            painter.save();
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.setOpacity(m_opacity / 255.0);
            // Size 0 gives half scale and 1000 gives 1.5, a radius of 24.
            const double scale = m_size / 1000.0 + 0.5;
            if (m_showUseColor) {
                painter.setPen(Qt::NoPen);
                painter.setBrush(m_showColor);
                painter.drawEllipse(centre, 16 * scale, 16 * scale);
            } else {
                drawCentred(painter, fitted(m_showImage, int(kImageSize * scale)), centre, 0);
            }
            painter.restore();
        }
        // m_button holds the last button pressed with its effect on, so at most one of the two
        // effects is drawn.
        if (m_leftClick && m_button == 1)
            drawClick(painter, m_leftUseColor, m_leftColor, m_leftImage, time);
        if (m_rightClick && m_button == 2)
            drawClick(painter, m_rightUseColor, m_rightColor, m_rightImage, time);
    }
    // Comes last so that the arrow lies over the highlight and the click effect.
    if (m_showCursor)
        drawCursorIcon(image, m_arrow, width() / 2, height() / 2);
    return image;
}

void QCursorPreviewWidget::paintEvent(QPaintEvent *event)
{
    QLVWidget::paintEvent(event);
    const QImage image = renderImage();
    // Without a background picture only the base class's painting shows.
    if (image.isNull())
        return;
    QPainter painter(this);
    painter.drawImage(0, 0, image);
}
