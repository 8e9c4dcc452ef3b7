/*
 * Keeps one of four visual states for a widget and paints its frame, icon and text to match. The
 * handle functions take the owner's events and change the state; moveToState also repaints the
 * owner at once. In paint() the state selects the quarter of an image strip and the text colour.
 * Setters such as setFrameStates and setTextVisible request no repaint, so their effect shows at
 * the next one. The owner is a plain pointer that is never deleted here and must stay valid while
 * events and paints arrive.
 */
#include "ui/controls/QLVBaseRectImageDraw.h"

#include "ui/frame/ToolkitUtilities.h"

#include <QFile>
#include <QFontMetrics>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <QWidget>

struct QLVBaseRectImageDrawPrivate {
    QWidget *owner = nullptr;
    std::unique_ptr<QImage> frame;
    std::unique_ptr<QImage> icon;
    bool frameStates = false;
    int iconLeft = 0, iconTop = -1, iconRight = -1, iconBottom = -2;
    bool iconStates = false;
    QString text;
    bool textVisible = true;
    QMargins margins { 1, 1, 1, 1 };
    int alignment = Qt::AlignLeft | Qt::AlignVCenter;
    QColor current;
    QColor colors[4] = { Qt::black, Qt::black, Qt::black, Qt::black };
    int state = QLVBaseRectImageDraw::Normal;
    int wheelPolicy = 0;
};

// State must be 0 to 3. For a strip 83 pixels wide each frame is 20 wide: state 2 copies columns
// 40 to 59, and the last 3 columns belong to no frame.
QImage stateFrame(const QImage &strip, int state)
{
    const int w = strip.width() / 4;
    return strip.copy(state * w, 0, w, strip.height());
}

QLVBaseRectImageDraw::QLVBaseRectImageDraw(QWidget *owner)
    : d(new QLVBaseRectImageDrawPrivate)
{
    d->owner = owner;
}

QLVBaseRectImageDraw::~QLVBaseRectImageDraw() = default;

bool QLVBaseRectImageDraw::hasFocus() const
{
    return d->owner && d->owner->hasFocus();
}

namespace {

// The slot is emptied before the path is tested, so a failed call also drops the former image.
// True means that the file exists; one that cannot be decoded still fills the slot, with a null
// QImage.
bool loadInto(std::unique_ptr<QImage> &slot, const QString &path, QWidget *owner)
{
    slot.reset();
    if (!QFile::exists(path))
        return false;
    slot.reset(new QImage(path));
    if (owner)
        owner->update();
    return true;
}

} // namespace

bool QLVBaseRectImageDraw::setFrameImage(const QString &path)
{
    return loadInto(d->frame, path, d->owner);
}

bool QLVBaseRectImageDraw::setIconImage(const QString &path)
{
    return loadInto(d->icon, path, d->owner);
}

bool QLVBaseRectImageDraw::setIconImage(const QImage &image)
{
    d->icon.reset();
    if (image.isNull())
        return false;
    d->icon.reset(new QImage(image));
    if (d->owner)
        d->owner->update();
    return true;
}

void QLVBaseRectImageDraw::setIconRect(int left, int top, int right, int bottom)
{
    d->iconLeft = left;
    d->iconTop = top;
    d->iconRight = right;
    d->iconBottom = bottom;
}

void QLVBaseRectImageDraw::setText(const QString &text)
{
    if (text == d->text)
        return;
    d->text = text;
    if (d->owner)
        d->owner->update();
}

QString QLVBaseRectImageDraw::text() const
{
    return d->text;
}

void QLVBaseRectImageDraw::setTextAlignment(int flags)
{
    d->alignment = flags;
    if (d->owner)
        d->owner->update();
}

int QLVBaseRectImageDraw::textAlignment() const
{
    return d->alignment;
}

void QLVBaseRectImageDraw::setTextVisible(bool visible)
{
    d->textVisible = visible;
}

void QLVBaseRectImageDraw::setContentMargins(qint16 left, qint16 top, qint16 right, qint16 bottom)
{
    d->margins = QMargins(left, top, right, bottom);
    if (d->owner)
        d->owner->update();
}

void QLVBaseRectImageDraw::setContentMargins(const QMargins &margins)
{
    setContentMargins(qint16(margins.left()), qint16(margins.top()), qint16(margins.right()), qint16(margins.bottom()));
}

QMargins QLVBaseRectImageDraw::contentMargins() const
{
    return d->margins;
}

void QLVBaseRectImageDraw::setStateTextColors(
    const QColor &normal, const QColor &hover, const QColor &pressed, const QColor &disabled)
{
    d->colors[0] = normal;
    d->colors[1] = hover;
    d->colors[2] = pressed;
    d->colors[3] = disabled;
    d->current = normal;
}

void QLVBaseRectImageDraw::setWheelPolicy(int policy)
{
    d->wheelPolicy = policy;
}

int QLVBaseRectImageDraw::wheelPolicy() const
{
    return d->wheelPolicy;
}

void QLVBaseRectImageDraw::setFrameStates(bool states)
{
    d->frameStates = states;
}

void QLVBaseRectImageDraw::setIconStates(bool states)
{
    d->iconStates = states;
}

bool QLVBaseRectImageDraw::hasFrameImage() const
{
    return d->frame != nullptr;
}

int QLVBaseRectImageDraw::state() const
{
    return d->state;
}

// Without a frame image nothing is drawn, neither icon nor text. Qt allows a painter on a widget
// only during its paint event, so call this from there. The frame goes first because it spans the
// whole widget.
void QLVBaseRectImageDraw::paint()
{
    if (!d->owner || !d->frame)
        return;
    QPainter painter(d->owner);
    drawFrame(&painter);
    drawIcon(&painter);
    drawText(&painter);
}

void QLVBaseRectImageDraw::drawFrame(QPainter *painter)
{
    if (d->frame->isNull())
        return;
    const QImage image = d->frameStates ? stateFrame(*d->frame, d->state) : *d->frame;
    drawImageNinePatch(painter, d->owner->rect(), image, true);
}

void QLVBaseRectImageDraw::drawIcon(QPainter *painter)
{
    if (!d->icon)
        return;
    const QImage image = d->iconStates ? stateFrame(*d->icon, d->state) : *d->icon;
    // With the default rect, a 16 by 16 icon and an owner 24 high, right becomes 15, the height 0
    // becomes 16, top becomes (24 - 16) / 2 = 4 and bottom 19. The results are written back, so
    // later paints reuse them.
    if (d->iconLeft == d->iconRight + 1)
        d->iconRight = d->iconLeft + image.width() - 1;
    int height = d->iconBottom - d->iconTop + 1;
    if (height == 0)
        height = image.height();
    if (d->iconTop == -1)
        d->iconTop = (d->owner->height() - height) / 2;
    d->iconBottom = d->iconTop + height - 1;
    const QSize size(d->iconRight - d->iconLeft + 1, d->iconBottom - d->iconTop + 1);
    // The aspect ratio is kept, so the icon may fill only part of the rect: 32 by 16 in a 16 by 16
    // rect is drawn as 16 by 8 from the top left.
    const QImage scaled = image.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    painter->drawImage(QPoint(d->iconLeft, d->iconTop), scaled);
}

void QLVBaseRectImageDraw::drawText(QPainter *painter)
{
    painter->setRenderHint(QPainter::TextAntialiasing);
    if (d->text.isEmpty() || !d->textVisible || !d->owner)
        return;
    const QFont saved = painter->font();
    painter->setFont(d->owner->font());
    painter->setPen(currentTextColor());
    // Both corners are inclusive, hence the - 1: an owner 100 wide with margins of 1 gives columns
    // 1 to 98, and the text is elided to those 98 pixels.
    const QRect rect(QPoint(d->margins.left(), d->margins.top()),
        QPoint(d->owner->width() - 1 - d->margins.right(), d->owner->height() - 1 - d->margins.bottom()));
    const QString shown = QFontMetrics(d->owner->font()).elidedText(d->text, Qt::ElideRight, rect.width());
    painter->drawText(rect, d->alignment, shown);
    painter->setFont(saved);
}

QColor QLVBaseRectImageDraw::currentTextColor()
{
    // Without frame states the normal colour serves every state, Disabled included.
    if (!d->frameStates)
        return d->colors[Normal];
    const int index = d->state >= Hover && d->state <= Disabled ? d->state : Normal;
    d->current = d->colors[index];
    return d->current;
}

// Unlike update(), repaint() paints before it returns. The owner is not tested here, so callers
// must do that first.
void QLVBaseRectImageDraw::moveToState(int state)
{
    d->state = state;
    d->owner->repaint();
}

// Returns 1 when this press starts the Pressed state, 2 when the state was already Pressed, and 0
// when the press is not taken: another button, no owner or a disabled owner.
int QLVBaseRectImageDraw::handleMousePress(QMouseEvent *event)
{
    if (!d->owner || event->button() != Qt::LeftButton)
        return 0;
    if (!d->owner->isEnabled()) {
        d->state = Disabled;
        return 0;
    }
    if (d->state == Pressed)
        return 2;
    moveToState(Pressed);
    return 1;
}

void QLVBaseRectImageDraw::handleMouseRelease(QMouseEvent *event)
{
    if (!d->owner || event->button() != Qt::LeftButton)
        return;
    if (!d->owner->isEnabled())
        d->state = Disabled;
    else if (d->state == Pressed)
        moveToState(Normal);
}

void QLVBaseRectImageDraw::handleEnter(QEvent *)
{
    if (!d->owner)
        return;
    if (!d->owner->isEnabled())
        d->state = Disabled;
    else if (d->state != Hover)
        moveToState(Hover);
}

// Only Hover ends here; a Pressed state outlasts the leave until handleMouseRelease.
void QLVBaseRectImageDraw::handleLeave(QEvent *)
{
    if (!d->owner)
        return;
    if (!d->owner->isEnabled())
        d->state = Disabled;
    else if (d->state == Hover)
        moveToState(Normal);
}

void QLVBaseRectImageDraw::handleChange(QEvent *event)
{
    if (d->owner && event->type() == QEvent::EnabledChange)
        d->state = d->owner->isEnabled() ? Normal : Disabled;
}

void QLVBaseRectImageDraw::resetState()
{
    if (d->owner)
        moveToState(Normal);
}

// Accepting the event keeps Qt from passing it to the parent widget, so a scroll area around the
// control does not scroll either. Under WheelWithFocus the answer comes from the virtual
// hasFocus(); with the default policy of 0 the event is left untouched.
bool QLVBaseRectImageDraw::wheelBlocked(QWheelEvent *event) const
{
    const bool blocked = d->wheelPolicy == WheelIgnored || (d->wheelPolicy == WheelWithFocus && !hasFocus());
    if (blocked)
        event->accept();
    return blocked;
}
