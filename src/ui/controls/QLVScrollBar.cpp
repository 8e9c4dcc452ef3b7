/*
 * Paints a scroll bar from one record of colours and sizes, through a proxy style that every bar
 * creates for itself, so restyling one bar leaves the others alone. A paint enters
 * drawComplexControl, which fills the flat areas first. It then either finishes with a plain
 * handle or, when the bar is hovered or told to keep its arrows, goes on to the rounded track,
 * drawArrow and a handle in its state colour. drawArrow cuts its picture from the record's image
 * strip, or has arrowPicture draw one when there is no strip.
 */
#include "ui/controls/QLVScrollBar.h"

#include "ui/frame/ToolkitUtilities.h"

#include <QApplication>
#include <QPainter>
#include <QStyleOptionSlider>
#include <cmath>

QLVScrollBarStyle::QLVScrollBarStyle(QStyle *base)
    : QProxyStyle(base)
{
}

int QLVScrollBarStyle::pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const
{
    // A bar without a fixed size takes its thickness from this metric through its size hint; the
    // other metrics stay with the base style.
    if (metric == PM_ScrollBarExtent)
        return m_info.extent;
    return QProxyStyle::pixelMetric(metric, option, widget);
}

QImage QLVScrollBarStyle::arrowPicture(int w, int h, int direction, const QColor &color, bool frame)
{
    // A painter cannot work on a null image, so an empty arrow area still gets a picture of at
    // least one pixel.
    QImage image(qMax(1, w), qMax(1, h), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    if (frame) {
        p.setPen(QPen(color, 1));
        p.setBrush(Qt::NoBrush);
        // The right and bottom edges sit at w - 1 and h - 1, because a line at w or h would fall
        // outside the picture.
        p.drawRect(QRectF(0, 0, w - 1, h - 1));
    }
    QPolygonF triangle;
    // The points are fractions of the size, so the triangle scales with the button. For an 11 by
    // 11 ArrowDown the base lies at y = 3.25 and the tip at (5.5, 8.25). ArrowUp has no case of
    // its own and is handled by default, as is an unknown direction.
    switch (direction) {
    case ArrowLeft:
        triangle << QPointF(0.75 * w - 0.5, 0) << QPointF(0.25 * w - 0.5, 0.5 * h) << QPointF(0.75 * w, h);
        break;
    case ArrowRight:
        triangle << QPointF(0.25 * w + 0.5, 0) << QPointF(0.75 * w, 0.5 * h) << QPointF(0.25 * w + 0.5, h);
        break;
    case ArrowDown:
        triangle << QPointF(0, 0.25 * h + 0.5) << QPointF(0.5 * w, 0.75 * h) << QPointF(w, 0.25 * h + 0.5);
        break;
    default:
        triangle << QPointF(0, 0.75 * h) << QPointF(0.5 * w, 0.25 * h - 0.5) << QPointF(w, std::floor(0.75 * h));
        break;
    }
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPolygon(triangle, Qt::OddEvenFill);
    return image;
}

void QLVScrollBarStyle::drawArrow(
    const QStyleOptionSlider *option, QPainter *painter, const QWidget *widget, SubControl arrow, bool enabled) const
{
    const QRect r = subControlRect(CC_ScrollBar, option, arrow, widget);
    painter->fillRect(r, m_info.arrowAreaColor);
    QColor color = m_info.arrowColor;
    int frameIndex = 0;
    bool frame = false;
    const bool active = option->activeSubControls & arrow;
    if (enabled) {
        if (active && (option->state & State_Sunken)) {
            color = m_info.arrowPressedColor;
            frameIndex = 2;
            frame = true;
        } else if (active && (option->state & State_MouseOver)) {
            color = m_info.arrowHoverColor;
            frameIndex = 1;
            frame = true;
        }
    } else {
        color = m_info.arrowDisabledColor;
        frameIndex = 3;
    }
    // The frame belongs to the drawn triangle alone; an image strip shows its state through the
    // chosen quarter instead.
    if (!m_info.arrowFrame)
        frame = false;
    const bool horizontal = option->state & State_Horizontal;
    const bool increment = arrow == SC_ScrollBarAddLine;
    if (m_info.arrowImage.isNull()) {
        const int direction = horizontal ? (increment ? ArrowRight : ArrowLeft) : (increment ? ArrowDown : ArrowUp);
        const QImage picture = arrowPicture(r.width(), r.height(), direction, color, frame);
        painter->drawImage(
            QPoint(r.left() + (r.width() - picture.width()) / 2, r.top() + (r.height() - picture.height()) / 2),
            picture);
        return;
    }
    const int quarter = m_info.arrowImage.width() / 4;
    // The quarters run normal, hover, pressed, disabled. In a strip 44 pixels wide each is 11
    // wide, and the pressed one, index 2, starts at x = 22.
    QImage piece = m_info.arrowImage.copy(quarter * frameIndex, 0, quarter, m_info.arrowImage.height());
    // The strip is never turned by a quarter, so its arrows must already lie along the bar:
    // pointing up for a vertical bar, left for a horizontal one.
    if (increment)
        piece = piece.transformed(QTransform().rotate(180));
    drawImageSmooth(painter, r, piece.rect(), piece);
}

void QLVScrollBarStyle::drawComplexControl(
    ComplexControl control, const QStyleOptionComplex *option, QPainter *painter, const QWidget *widget) const
{
    if (control != CC_ScrollBar) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(option);
    if (!bar || bar->version < 1 || bar->type != QStyleOption::SO_Slider)
        return;
    // The option is const, so hover and enabled are worked out on a copy of its state.
    State state = bar->state;
    if (widget && widget->testAttribute(Qt::WA_UnderMouse) && widget->isActiveWindow())
        state |= State_MouseOver;
    if (bar->maximum == bar->minimum)
        state &= ~State_Enabled;
    const bool hovered = state & State_MouseOver;
    const bool horizontal = state & State_Horizontal;
    const bool enabled = state & State_Enabled;
    // The radius follows the whole bar and not the inset handle: a vertical bar 11 pixels wide
    // gives 11 / 2 = 5.
    int radius = m_info.handleRadius;
    if (radius < 0)
        radius = (horizontal ? bar->rect.height() : bar->rect.width()) / 2;

    // Every return below this point has to restore the painter.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect addLine = subControlRect(CC_ScrollBar, bar, SC_ScrollBarAddLine, widget);
    const QRect subLine = subControlRect(CC_ScrollBar, bar, SC_ScrollBarSubLine, widget);
    const QRect groove = subControlRect(CC_ScrollBar, bar, SC_ScrollBarGroove, widget);
    painter->fillRect(addLine, m_info.arrowAreaColor);
    painter->fillRect(subLine, m_info.arrowAreaColor);
    painter->fillRect(groove, m_info.trackColor);
    // With an empty range there is nothing to scroll, so neither handle nor arrows are drawn.
    if (bar->maximum == bar->minimum) {
        painter->restore();
        return;
    }
    // Narrows the handle across the bar and leaves its length alone. With guard set, an inset that
    // would use up the thickness is dropped: 6 on both sides of 11 pixels makes 12, so the handle
    // keeps its full width.
    auto insetHandle = [&](QRect handle, bool guard) {
        const int thickness = horizontal ? handle.height() : handle.width();
        int inset = m_info.handleInset;
        if (guard && 2 * inset > thickness)
            inset = 0;
        return horizontal ? handle.adjusted(0, inset, 0, -inset) : handle.adjusted(inset, 0, -inset, 0);
    };
    auto fillRounded = [&](const QRect &r, const QColor &color) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(color);
        painter->drawPath(roundedRectPath(r.x(), r.y(), r.width(), r.height(), radius));
    };
    if (!hovered && !m_info.alwaysShowArrows) {
        fillRounded(
            insetHandle(subControlRect(CC_ScrollBar, bar, SC_ScrollBarSlider, widget), true), m_info.handleColor);
        painter->restore();
        return;
    }
    fillRounded(groove, m_info.trackHoverColor);
    for (SubControl arrow : { SC_ScrollBarAddLine, SC_ScrollBarSubLine })
        if (bar->subControls & arrow)
            drawArrow(bar, painter, widget, arrow, enabled);
    if (bar->subControls & SC_ScrollBarSlider) {
        const bool active = bar->activeSubControls & SC_ScrollBarSlider;
        // Pressed is tested before hover, since a handle being dragged usually has the mouse over
        // it as well.
        QColor color = m_info.handleColor;
        if (enabled && active && (bar->state & State_Sunken))
            color = m_info.handlePressedColor;
        else if (active && (bar->state & State_MouseOver))
            color = m_info.handleHoverColor;
        fillRounded(insetHandle(subControlRect(CC_ScrollBar, bar, SC_ScrollBarSlider, widget), false), color);
    }
    painter->restore();
}

QLVScrollBar::QLVScrollBar(QWidget *parent)
    : QScrollBar(parent)
{
    setUp();
}

QLVScrollBar::QLVScrollBar(Qt::Orientation orientation, QWidget *parent)
    : QScrollBar(orientation, parent)
{
    if (orientation == Qt::Horizontal)
        setFixedHeight(10);
    else
        setFixedWidth(10);
    setUp();
}

QLVScrollBar::~QLVScrollBar()
{
    // The widget still refers to its style while it is torn down; the style goes afterwards.
    m_style->deleteLater();
}

void QLVScrollBar::setUp()
{
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    // setStyle does not take ownership, so the bar keeps the pointer and the destructor disposes
    // of the style.
    m_style = new QLVScrollBarStyle(nullptr);
    setStyle(m_style);
}

void QLVScrollBar::setStyleInfo(const ScrollBarStyleInfo &info)
{
    m_style->info() = info;
}
