/*
 * Draws a progress bar, horizontal or vertical, from image files or palette colours, and builds a
 * slider with a draggable handle on top of it. Setters change the shared private state and mostly
 * just call update(); the geometry is worked out anew in each paint, which draws groove, fill and
 * text in that order. The slider turns pointer positions into values and places its handle from
 * the value while painting, so the handle follows however the value was changed. Margins, range
 * and fraction() are the common ground between drawing and pointer handling, and both sides must
 * read them the same way.
 */
#include "ui/controls/QLVBaseProgress.h"

#include "app/base/AppPaths.h"
#include "ui/frame/ToolkitUtilities.h"
#include "ui/style/QLVBaseButton.h"

#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

struct QLVBaseProgressPrivate {
    std::unique_ptr<QImage> groove;
    std::unique_ptr<QImage> fill;
    // The size drawThreeSlices() uses across the bar, for groove and fill alike. It comes from the
    // groove image, or from the groove rectangle when the fill is painted without an image.
    int thicknessWidth = 0;
    int thicknessHeight = 0;
    int orientation = QLVBaseProgress::Horizontal;
    double minimum = 0;
    double maximum = 100;
    double value = 0;
    bool roundedEnds = true;
    // -1 stands for half the bar's thickness, a full half-circle; see endCap().
    int endRadius = -1;
    int startMargin = 0;
    int endMargin = 0;
    QString format = QStringLiteral("%p%");
    // Must match the default format: 2 is PercentToken, for the "%p" in it. Later formats go
    // through updateFormatFlags().
    int formatFlags = 2;
    int precision = 1;
    int alignment = Qt::AlignCenter;
};

namespace {

enum FormatFlag { ValueToken = 1, PercentToken = 2, StepsToken = 4 };

// Rects from first and last pixel, as the three-slice drawing gives them.
QRect pixels(int left, int top, int right, int bottom)
{
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

} // namespace

QLVBaseProgress::QLVBaseProgress(QWidget *parent)
    : QWidget(parent)
    , d(new QLVBaseProgressPrivate)
{
    // The palette is the colour interface of the bar: Window paints the groove, Highlight the fill
    // and WindowText the text.
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(230, 230, 230));
    p.setColor(QPalette::Highlight, QColor(6, 176, 37));
    setPalette(p);
    setAttribute(Qt::WA_TranslucentBackground);
}

QLVBaseProgress::~QLVBaseProgress() = default;

double QLVBaseProgress::value() const
{
    return d->value;
}

double QLVBaseProgress::minimum() const
{
    return d->minimum;
}

double QLVBaseProgress::maximum() const
{
    return d->maximum;
}

// Leaves maximum above minimum, which fraction() and valueText() need for their division.
// setRange(5, 5) becomes 5 to 6 and setRange(10, 0) becomes 0 to 10. The value is pulled into the
// new range without valueChanged being sent.
void QLVBaseProgress::setRange(double min, double max)
{
    d->minimum = min;
    d->maximum = max;
    if (d->maximum == d->minimum)
        d->maximum = d->minimum + 1;
    if (d->minimum > d->maximum)
        std::swap(d->minimum, d->maximum);
    if (d->value < d->minimum)
        d->value = d->minimum;
    else if (d->value > d->maximum)
        d->value = d->maximum;
    update();
}

void QLVBaseProgress::setMinimum(double min)
{
    setRange(min, d->maximum);
}

void QLVBaseProgress::setMaximum(double max)
{
    setRange(d->minimum, max);
}

void QLVBaseProgress::setValue(double value)
{
    if (fuzzyEqual(value, d->value))
        return;
    // The signal carries the clamped value, not the requested one: 150 in a range of 0 to 100
    // reports 100.
    d->value = value < d->minimum ? d->minimum : value > d->maximum ? d->maximum : value;
    emit valueChanged(d->value);
    update();
}

void QLVBaseProgress::setValue(int value)
{
    setValue(double(value));
}

void QLVBaseProgress::setPercentValie(double fraction)
{
    setValue(fraction * (d->maximum - d->minimum));
}

void QLVBaseProgress::setOrientation(int orientation)
{
    d->orientation = orientation;
    update();
}

int QLVBaseProgress::orientation() const
{
    return d->orientation;
}

bool QLVBaseProgress::setBottomImage(const QString &path)
{
    // The old image goes before the file is looked up, so a missing file falls back to the groove
    // painted in the palette colour.
    d->groove.reset();
    if (!QFile::exists(path))
        return false;
    d->groove.reset(new QImage(path));
    d->thicknessWidth = d->groove->width();
    d->thicknessHeight = d->groove->height();
    update();
    return true;
}

bool QLVBaseProgress::setTopImage(const QString &path)
{
    // As with the groove, a missing file leaves no image and drawForeground() then paints the fill
    // itself. The stored thickness stays that of the groove.
    d->fill.reset();
    if (!QFile::exists(path))
        return false;
    d->fill.reset(new QImage(path));
    update();
    return true;
}

void QLVBaseProgress::setFormat(const QString &format)
{
    if (format == d->format)
        return;
    d->format = format;
    updateFormatFlags();
}

void QLVBaseProgress::updateFormatFlags()
{
    d->formatFlags = 0;
    if (d->format.contains(QLatin1String("%v")))
        d->formatFlags |= ValueToken;
    if (d->format.contains(QLatin1String("%p")))
        d->formatFlags |= PercentToken;
    if (d->format.contains(QLatin1String("%m")))
        d->formatFlags |= StepsToken;
    update();
}

void QLVBaseProgress::setRoundedEnds(bool rounded)
{
    d->roundedEnds = rounded;
}

void QLVBaseProgress::setEndRadius(int radius)
{
    d->endRadius = radius;
}

int QLVBaseProgress::endRadius() const
{
    return d->endRadius;
}

int QLVBaseProgress::startMargin() const
{
    return d->startMargin;
}

int QLVBaseProgress::endMargin() const
{
    return d->endMargin;
}

int QLVBaseProgress::barLength() const
{
    return d->orientation == Horizontal ? width() : height();
}

void QLVBaseProgress::storeMargins(int start, int end)
{
    // Margins that would leave no groove are both dropped: 60 and 40 on a 100 px bar become 0 and
    // 0. The test uses the bar's length at the time of the call.
    if (start + end >= barLength()) {
        start = 0;
        end = 0;
    }
    d->startMargin = start;
    d->endMargin = end;
    update();
}

QString QLVBaseProgress::valueText(double value) const
{
    // In a range of 0 to 200 with value 50, "%p%" gives "25.0%": the token is "%p" and the last
    // "%" stays as text. "%m" counts both ends of the range, so it gives 201.0.
    QString text = d->format;
    auto number = [&](double v) { return QString::number(v, 'f', d->precision); };
    if (d->formatFlags & ValueToken)
        text.replace(QLatin1String("%v"), number(value));
    if (d->formatFlags & PercentToken)
        text.replace(QLatin1String("%p"), number((value - d->minimum) / (d->maximum - d->minimum) * 100));
    if (d->formatFlags & StepsToken)
        text.replace(QLatin1String("%m"), number(d->maximum - d->minimum + 1));
    return text;
}

double QLVBaseProgress::valueOffset() const
{
    return d->value - d->minimum;
}

double QLVBaseProgress::fraction() const
{
    return (d->value - d->minimum) / (d->maximum - d->minimum);
}

void QLVBaseProgress::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(Qt::NoPen);
    painter.setRenderHint(QPainter::Antialiasing);
    // Each layer covers the one before. Text comes last also because it sets a pen, which would
    // outline the shapes drawn after it.
    drawBackground(&painter);
    drawForeground(&painter);
    drawText(&painter);
}

// Length of one rounded end along the bar, 0 for square ends. A groove 12 px thick gives 6 for a
// radius of -1 and also for 10, since an end cannot be longer than half the thickness. The reduced
// radius is written back, so endRadius() reports it from then on.
int QLVBaseProgress::endCap()
{
    const bool horizontal = d->orientation == Horizontal;
    const int thickness
        = d->groove ? (horizontal ? d->groove->height() : d->groove->width()) : (horizontal ? height() : width());
    if (!d->roundedEnds)
        return 0;
    const int half = thickness / 2;
    if (d->endRadius > half)
        d->endRadius = half;
    return d->endRadius == -1 ? half : d->endRadius;
}

// The groove in widget coordinates: shortened by the margins along the bar and, with an image,
// centred across it at the image's own thickness. An 8 px image in a 20 px high widget covers rows
// 6 to 13.
QRect QLVBaseProgress::grooveRect() const
{
    if (d->orientation == Horizontal) {
        int top = 0;
        int bottom = height() - 1;
        if (d->groove) {
            top = (height() - d->groove->height()) / 2;
            bottom = top + d->groove->height() - 1;
        }
        return pixels(d->startMargin, top, width() - 1 - d->endMargin, bottom);
    }
    int left = 0;
    int right = width() - 1;
    if (d->groove) {
        left = (width() - d->groove->width()) / 2;
        right = left + d->groove->width() - 1;
    }
    return pixels(left, d->startMargin, right, height() - 1 - d->endMargin);
}

// Draws the two ends unscaled and stretches the middle between them, so rounded ends keep their
// shape at any length. The thickness is read from the private state and not from the image, so it
// must be set before the call. partial marks a fill, as opposed to the whole groove.
void QLVBaseProgress::drawThreeSlices(QPainter *painter, const QImage &image, const QRect &r, int cap, bool partial)
{
    const bool ends = d->roundedEnds && cap > 0;
    if (d->orientation == Horizontal) {
        const int h = d->thicknessHeight;
        const int w = image.width();
        const int bottom = r.top() + h - 1;
        if (ends) {
            drawImageSmooth(
                painter, pixels(r.left(), r.top(), r.left() + cap - 1, bottom), pixels(0, 0, cap - 1, h - 1), image);
            drawImageSmooth(painter, pixels(r.right() - cap + 1, r.top(), r.right(), bottom),
                pixels(w - cap, 0, w - 1, h - 1), image);
        }
        // With caps the whole middle is squeezed into the shorter fill: 100 px and caps of 6 use
        // columns 6 to 93. Without caps a fill is cropped instead, so at a fraction of 0.25
        // columns 0 to 24 are shown and the picture is uncovered rather than compressed.
        int sourceRight = w - 1 - cap;
        if (cap == 0 && partial)
            sourceRight = int(std::floor(w * fraction())) - 1;
        drawImageSmooth(painter, pixels(r.left() + cap, r.top(), r.right() - cap, bottom),
            pixels(cap, 0, sourceRight, h - 1), image);
        return;
    }
    const int w = d->thicknessWidth;
    const int h = image.height();
    const int right = r.left() + w - 1;
    if (ends) {
        drawImageSmooth(
            painter, pixels(r.left(), r.top(), right, r.top() + cap - 1), pixels(0, 0, w - 1, cap - 1), image);
        drawImageSmooth(painter, pixels(r.left(), r.bottom() - cap + 1, right, r.bottom()),
            pixels(0, h - cap, w - 1, h - 1), image);
    }
    int sourceBottom = h - 1 - cap;
    if (cap == 0 && partial)
        sourceBottom = int(std::floor(h * fraction())) - 1;
    drawImageSmooth(
        painter, pixels(r.left(), r.top() + cap, right, r.bottom() - cap), pixels(0, cap, w - 1, sourceBottom), image);
}

void QLVBaseProgress::drawBackground(QPainter *painter)
{
    painter->setBrush(palette().color(QPalette::Window));
    const int cap = endCap();
    if (d->groove) {
        drawBottomImage(painter, cap);
        return;
    }
    const QRect r = grooveRect();
    painter->drawPath(roundedRectPath(r.x(), r.y(), r.width(), r.height(), cap));
}

void QLVBaseProgress::drawBottomImage(QPainter *painter, int cap)
{
    // The widget grows to the image's thickness before grooveRect() centres by the widget's size;
    // at 10 px for a 16 px image the top would be (10 - 16) / 2 = -3.
    if (d->orientation == Horizontal && height() < d->groove->height())
        resize(width(), d->groove->height());
    else if (d->orientation == Vertical && width() < d->groove->width())
        resize(d->groove->width(), height());
    drawThreeSlices(painter, *d->groove, grooveRect(), cap, false);
}

void QLVBaseProgress::drawForeground(QPainter *painter)
{
    const int cap = endCap();
    if (d->fill) {
        drawFill(painter, d->fill.get(), cap);
        return;
    }
    const QRect r = grooveRect();
    // drawThreeSlices() reads these, so they have to be in place before drawFill() below.
    d->thicknessWidth = r.width();
    d->thicknessHeight = r.height();
    // The bar is painted once at full length into a temporary image, which then takes the same
    // path as a fill loaded from a file. Its origin is its own corner, hence 0, 0 in the path
    // rather than the groove's position.
    QImage image(r.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(palette().color(QPalette::Highlight));
    p.drawPath(roundedRectPath(0, 0, r.width(), r.height(), cap));
    // Painting on the image has to be finished before the image serves as a source.
    p.end();
    drawFill(painter, &image, cap);
}

void QLVBaseProgress::drawFill(QPainter *painter, QImage *image, int cap)
{
    if (!image || image->isNull())
        return;
    // The added half turns the later floor into rounding: 100 px at 0.257 give 26.2 and so 26 px.
    const double length = (barLength() - d->startMargin - d->endMargin) * fraction() + 0.5;
    QRect r = grooveRect();
    const bool horizontal = d->orientation == Horizontal;
    // Both ends must fit with something between them; with caps of 6 the fill needs more than 12
    // px for the three slices.
    if (length > 2 * cap) {
        if (horizontal) {
            r.setRight(r.left() + int(std::floor(length)) - 1);
        } else {
            // A vertical bar fills from the bottom up. At height 100, no margins and a fraction of
            // 0.3, length is 30.5, so the top is row 70 and the bottom row 99.
            r.setTop(int(std::floor(height() - d->endMargin - length + 1)));
            r.setBottom(r.top() + int(std::floor(length)) - 1);
        }
        drawThreeSlices(painter, *image, r, cap, true);
        return;
    }
    if (!d->roundedEnds || cap <= 0)
        return;
    // A fill shorter than both ends together: the image's two ends, unscaled, joined in the middle.
    if (horizontal) {
        // Each end gets half the length. A length of 9.5 gives h = 4: with a 100 px image and the
        // groove starting at 0, source columns 0 to 3 go to 0 to 3 and columns 96 to 99 go to 4 to
        // 7.
        const int h = int(std::floor(length / 2));
        if (h <= 0)
            return;
        const int w = image->width();
        drawImageSmooth(painter, pixels(r.left(), r.top(), r.left() + h - 1, r.bottom()),
            pixels(0, 0, h - 1, image->height() - 1), *image);
        const int source = int(std::floor(w - length / 2 + 1));
        const int left = int(std::floor(r.left() + length / 2));
        drawImageSmooth(painter, pixels(left, r.top(), left + h - 1, r.bottom()),
            pixels(source, 0, source + h - 1, image->height() - 1), *image);
        return;
    }
    // Same idea, measured up from the bottom margin. At height 100 without a margin, a length of
    // 9.5 gives l = 10 and h = 5: the upper end takes rows 91 to 95 and the lower one rows 95 to
    // 99.
    const double l = length + 0.5;
    const int h = int(std::floor(l / 2 + 0.5));
    if (h <= 0)
        return;
    const int imageHeight = image->height();
    const int bottom = height() - d->endMargin - 1;
    const int top = int(std::floor(height() - d->endMargin - l + 1));
    drawImageSmooth(
        painter, pixels(r.left(), top, r.right(), top + h - 1), pixels(0, 0, image->width() - 1, h - 1), *image);
    drawImageSmooth(painter, pixels(r.left(), bottom - h + 1, r.right(), bottom),
        pixels(0, imageHeight - h, image->width() - 1, imageHeight - 1), *image);
}

void QLVBaseProgress::drawText(QPainter *painter)
{
    if (d->format.isEmpty())
        return;
    painter->setFont(font());
    painter->setPen(palette().color(QPalette::WindowText));
    painter->drawText(rect(), d->alignment, valueText(d->value));
}

QLVBaseSlider::QLVBaseSlider(QWidget *parent)
    : QLVBaseProgress(parent)
{
}

QLVBaseSlider::~QLVBaseSlider() = default;

void QLVBaseSlider::setValue(double value)
{
    if (fuzzyEqual(value, this->value()))
        return;
    QLVBaseProgress::setValue(value);
    update();
}

void QLVBaseSlider::setValue(int value)
{
    setValue(double(value));
}

bool QLVBaseSlider::setHandleImage(const QString &path)
{
    // The earlier handle is replaced, and the new one is a child of the slider. Its mouse signals
    // are wired here because a press on the handle reaches the button and not the slider's own
    // mouse events.
    delete m_handle;
    m_handle = new QLVBaseButton(this);
    connect(m_handle, &QLVBaseButton::mouseMove, this, &QLVBaseSlider::btnMouseMove);
    connect(m_handle, &QLVBaseButton::mouseDown, this, &QLVBaseSlider::btnMouseDown);
    connect(m_handle, &QLVBaseButton::mouseRelease, this, &QLVBaseSlider::btnMouseRelease);
    // Without a usable image the handle still exists, 10 px long and as thick as the slider, and
    // the method reports true in both cases.
    if (!m_handle->setImagePath(path, false)) {
        if (orientation() == Horizontal)
            m_handle->resize(10, height());
        else
            m_handle->resize(width(), 10);
    }
    m_handle->move(0, 0);
    m_handle->show();
    // The margins depend on the handle's size, so they are worked out again for the new one.
    setGrooveMargins(startMargin(), endMargin());
    update();
    return true;
}

void QLVBaseSlider::setGrooveMargins(int start, int end)
{
    if (m_handle) {
        const int halfHeight = m_handle->height() / 2;
        const int halfWidth = m_handle->width() / 2;
        if (start < halfHeight)
            start = halfWidth;
        if (end < halfHeight)
            end = halfWidth;
    }
    storeMargins(start, end);
}

int QLVBaseSlider::usableLength() const
{
    return barLength() - startMargin() - endMargin();
}

// Centres the handle on the value. With a start margin of 10, a length of 200 and a fraction of
// 0.25, a horizontal handle is centred at x = 60 and a vertical one at y = 160, as the vertical
// maximum is at the top. The caller makes sure that a handle exists.
void QLVBaseSlider::placeHandle()
{
    const int length = usableLength();
    if (orientation() == Horizontal) {
        const int x = int(std::floor(startMargin() + fraction() * length));
        m_handle->move(x - m_handle->width() / 2, (height() - m_handle->height()) / 2);
    } else {
        const int y = int(std::floor(startMargin() + length - fraction() * length));
        m_handle->move((width() - m_handle->width()) / 2, y - m_handle->height() / 2);
    }
}

void QLVBaseSlider::paintEvent(QPaintEvent *event)
{
    QLVBaseProgress::paintEvent(event);
    if (m_handle)
        placeHandle();
}

// The inverse of placeHandle(). With a start margin of 10, a length of 200 and a range of 0 to
// 100, x = 60 gives offset 50 and value 25. Positions beyond the groove count as its nearer end,
// so a drag may leave the widget. A zero length is turned away before the division.
void QLVBaseSlider::setValueFromPosition(const QPoint &pos)
{
    const int length = usableLength();
    if (length == 0)
        return;
    int offset = orientation() == Horizontal ? pos.x() - startMargin() : length - (pos.y() - startMargin());
    offset = qBound(0, offset, length);
    const double newValue = minimum() + (maximum() - minimum()) * offset / length;
    if (fuzzyEqual(newValue, value()))
        return;
    setValue(newValue);
    update();
    // Sent after the value is stored, so fraction() is already the new one. These two signals
    // report pointer changes; stepping by key sends valueChanged alone.
    emit sendProgressValue(fraction());
    emit sendActiveValue(newValue - minimum());
}

void QLVBaseSlider::mousePressEvent(QMouseEvent *event)
{
    // The event's own position: mapToGlobal() lags behind a pop-up the window manager has just
    // placed, and a press read through it missed the groove on a busy desktop.
    const QPoint pos = event->pos();
    const int along = orientation() == Horizontal ? pos.x() : pos.y();
    // A press in the margins starts nothing: m_pressed stays false, so the moves and the release
    // that follow are ignored as well.
    if (along < startMargin() || along > barLength() - endMargin())
        return;
    m_pressed = true;
    emit sendPressEvent(event);
    setValueFromPosition(pos);
}

void QLVBaseSlider::mouseMoveEvent(QMouseEvent *event)
{
    if (m_pressed)
        setValueFromPosition(event->pos());
}

void QLVBaseSlider::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_pressed)
        return;
    m_pressed = false;
    emit sendReleseEvent(event);
}

// Passes a press on the handle on to listeners but leaves m_pressed alone, since a handle drag
// arrives through btnMouseMove().
void QLVBaseSlider::btnMouseDown(QMouseEvent *e, int)
{
    emit sendPressEvent(e);
}

void QLVBaseSlider::btnMouseRelease(QMouseEvent *e, int)
{
    emit sendReleseEvent(e);
}

void QLVBaseSlider::btnMouseMove(QMouseEvent *e, int x)
{
    // Global position minus the slider's origin gives slider coordinates. The handle is centred on
    // the value, so half its size is added to turn its edge into the centre that
    // setValueFromPosition() expects.
    QPoint pos = e->globalPos() - mapToGlobal(QPoint(0, 0));
    if (orientation() == Horizontal)
        pos.setX(pos.x() - x + m_handle->width() / 2);
    else
        pos.setY(pos.y() - m_handle->pressY() + m_handle->height() / 2);
    setValueFromPosition(pos);
    update();
}

void QLVBaseSlider::keyPressEvent(QKeyEvent *event)
{
    QLVBaseProgress::keyPressEvent(event);
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Down:
        stepDown();
        break;
    case Qt::Key_Up:
    case Qt::Key_Right:
        stepUp();
        break;
    default:
        break;
    }
}

void QLVBaseSlider::stepBy(int direction)
{
    // One step is a hundredth of the range, 0.5 for 0 to 50. A step past either end is clamped by
    // the base setValue().
    const double newValue = value() + direction * (maximum() - minimum()) / 100;
    if (fuzzyEqual(newValue, value()))
        return;
    QLVBaseProgress::setValue(newValue);
    update();
}

void QLVBaseSlider::stepDown()
{
    stepBy(-1);
}

void QLVBaseSlider::stepUp()
{
    stepBy(1);
}

void QSliderDisabled::setEnabled(bool enable)
{
    // Compared before the base call at the end changes isEnabled(); the other way round the images
    // would not be switched.
    if (enable != isEnabled()) {
        setTopImage(resourcePath()
            + (enable ? QStringLiteral("/image/slider_top.png") : QStringLiteral("/image/slider_top_dis.png")));
        QLVBaseButton *handle = handleButton();
        const int state = enable ? QLVBaseButtonDraw::Normal : QLVBaseButtonDraw::Disabled;
        // The handle is touched if its drawn state disagrees with the wanted one, so a handle that
        // already matches keeps its state, such as a hover look.
        if (handle && (handle->state() == QLVBaseButtonDraw::Disabled) != !enable) {
            handle->setEnabled(enable);
            handle->setState(state);
            handle->update();
        }
    }
    QWidget::setEnabled(enable);
}
