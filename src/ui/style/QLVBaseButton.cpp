/*
 * Turns mouse, focus, timer and enable events into a small look state, and paints the button from
 * it. The event handlers of QLVBaseButton change the state and ask for a repaint; paintEvent then
 * runs paintButton, which draws the layers one over another. Until a strip is set, the plain
 * QPushButton look is painted instead. Both classes work on the same private data, so an owner
 * other than QLVBaseButton has to forward its own events to the mixin.
 */
#include "ui/style/QLVBaseButton.h"

#include "ui/frame/ToolkitUtilities.h"

#include <QAbstractButton>
#include <QFile>
#include <QFontMetrics>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimerEvent>

struct QLVBaseButtonDrawPrivate {
    // Filled only when setImage copies, and strip then points into it. Otherwise strip points at
    // the caller's image, which must outlive its use here.
    std::unique_ptr<QImage> ownedStrip;
    QImage *strip = nullptr;
    QImage icon;
    QRect iconRect { 0, 0, 0, 0 };
    bool iconStates = false;
    int state = QLVBaseButtonDraw::Normal;
    bool customTextRect = false;
    QRect textRect;
    QColor currentTextColor { 0, 0, 0 };
    int pressX = 0;
    int pressY = 0;
    bool ninePatch = true;
    // Indexed by State, like the frames of the strip.
    QColor textColors[4] = { Qt::black, Qt::black, Qt::black, Qt::black };
    int textAlignment = Qt::AlignCenter;
    bool hasFocus = false;
    QAbstractButton *owner = nullptr;
    int badgeFontPixelSize = 11;
    int badgeCount = 0;
    // A left of -1 means against the owner's right edge, a top of -1 means its top edge.
    QRect badgeRect { -1, -1, 20, 20 };
    QColor badgeFill { 255, 120, 0 };
    QColor badgeText { 255, 255, 255 };
    bool flashEnabled = false;
    int flashTimerId = 0;
    int flashInterval = 0;
    // 1 shows the hover frame, 0 the pressed one.
    int flashPhase = 0;
    int resultCode = 0;
    QVariant userData;
};

// The owner's rectangle is read at once, so the owner's widget part must already be built.
// QLVBaseButton ensures this by naming QPushButton before the mixin in its base list.
QLVBaseButtonDraw::QLVBaseButtonDraw(QAbstractButton *owner)
    : d(new QLVBaseButtonDrawPrivate)
{
    d->owner = owner;
    if (owner)
        d->textRect = owner->rect();
}

// Defined here because unique_ptr needs the complete private struct to delete it.
QLVBaseButtonDraw::~QLVBaseButtonDraw() = default;

void QLVBaseButtonDraw::setUserData(const QVariant &data)
{
    d->userData = data;
}

QVariant QLVBaseButtonDraw::userData() const
{
    return d->userData;
}

QColor QLVBaseButtonDraw::currentTextColor() const
{
    return d->currentTextColor;
}

void QLVBaseButtonDraw::focusInEvent(QFocusEvent *)
{
    d->hasFocus = true;
}

void QLVBaseButtonDraw::focusOutEvent(QFocusEvent *)
{
    d->hasFocus = false;
}

bool QLVBaseButtonDraw::setImage(QImage *image, bool ninePatch, bool copy)
{
    d->ownedStrip.reset();
    d->strip = nullptr;
    if (!image || image->isNull())
        return false;
    if (copy) {
        d->ownedStrip.reset(new QImage(*image));
        d->strip = d->ownedStrip.get();
    } else {
        d->strip = image;
    }
    if (d->owner) {
        // One frame is a quarter of the strip: a 400 x 30 strip asks for a 100 x 30 button. The
        // text rectangle is reset to the whole button next, so a call to setTextRect must come
        // after the image is set.
        d->owner->resize(d->strip->width() / 4, d->strip->height());
        d->textRect = d->owner->rect();
    }
    d->ninePatch = ninePatch;
    return true;
}

bool QLVBaseButtonDraw::setImagePath(const QString &path, bool ninePatch)
{
    if (!QFile::exists(path))
        return false;
    // The image is local, so it has to be copied. A file that exists but cannot be decoded gives a
    // null image, which clears the current strip and returns false.
    QImage image(path);
    return setImage(&image, ninePatch, true);
}

bool QLVBaseButtonDraw::hasImage() const
{
    return d->strip != nullptr;
}

void QLVBaseButtonDraw::setTextColors(
    const QColor &normal, const QColor &hover, const QColor &pressed, const QColor &disabled)
{
    d->textColors[0] = normal;
    d->textColors[1] = hover;
    d->textColors[2] = pressed;
    d->textColors[3] = disabled;
    // Holds until the next background paint picks the colour of the frame it draws.
    d->currentTextColor = normal;
}

void QLVBaseButtonDraw::setTextRect(const QRect &rect)
{
    d->textRect = rect;
    d->customTextRect = true;
    if (d->owner)
        d->owner->update();
}

void QLVBaseButtonDraw::setTextAlignment(int flags)
{
    d->textAlignment = flags;
}

bool QLVBaseButtonDraw::setIconImage(const QString &path)
{
    // A missing file gives a null image, which is never drawn.
    d->icon = QImage(path);
    if (d->owner)
        d->owner->update();
    return true;
}

void QLVBaseButtonDraw::setIconStates(bool states)
{
    d->iconStates = states;
}

void QLVBaseButtonDraw::setIconRect(const QRect &rect)
{
    d->iconRect = rect;
    if (d->owner)
        d->owner->update();
}

QRect QLVBaseButtonDraw::iconRect() const
{
    return d->iconRect;
}

// Only stores the value and asks for no repaint; moveToState adds that. Values outside State are
// accepted, and frameIndex reports them as -1.
void QLVBaseButtonDraw::setState(int state)
{
    d->state = state;
}

int QLVBaseButtonDraw::state() const
{
    return d->state;
}

void QLVBaseButtonDraw::setResultCode(int code)
{
    d->resultCode = code;
}

int QLVBaseButtonDraw::resultCode() const
{
    return d->resultCode;
}

int QLVBaseButtonDraw::pressX() const
{
    return d->pressX;
}

int QLVBaseButtonDraw::pressY() const
{
    return d->pressY;
}

void QLVBaseButtonDraw::startFlash(int intervalMs)
{
    if (!d->owner)
        return;
    // Ends a running flash first, so its timer is not left ticking beside the new one. The timer
    // belongs to the owner, whose timerEvent must pass the ids on to onTimer.
    stopFlash();
    d->flashInterval = intervalMs;
    d->flashEnabled = true;
    d->flashTimerId = d->owner->startTimer(intervalMs, Qt::CoarseTimer);
}

void QLVBaseButtonDraw::stopFlash()
{
    d->flashEnabled = false;
    if (d->flashTimerId && d->owner)
        d->owner->killTimer(d->flashTimerId);
    d->flashTimerId = 0;
}

int QLVBaseButtonDraw::badgeCount() const
{
    return d->badgeCount;
}

void QLVBaseButtonDraw::addBadgeCount()
{
    ++d->badgeCount;
    // Paints at once, where the setters wait for the event loop.
    if (d->owner)
        d->owner->repaint();
}

bool QLVBaseButtonDraw::onTimer(int timerId)
{
    // Zero is refused first, because the stored id is also 0 while no flash runs.
    if (!timerId || timerId != d->flashTimerId)
        return false;
    d->flashPhase = d->flashPhase ? 0 : 1;
    if (d->owner)
        d->owner->update();
    return true;
}

// The strip frame for the current look: a checked button always shows the pressed frame;
// -1 for a state outside the four.
int QLVBaseButtonDraw::frameIndex() const
{
    // Tested before the state, so a checked button keeps the pressed frame and its text colour
    // even when disabled.
    if (d->owner && d->owner->isChecked())
        return Pressed;
    return d->state >= Normal && d->state <= Disabled ? d->state : -1;
}

// Frame n of a four-frame strip: a quarter of the width (integer division), the full height.
QImage QLVBaseButtonDraw::stripFrame(const QImage &strip, int frame)
{
    // A width of 403 gives 100: the frames start at 0, 100, 200 and 300, and the last three
    // columns are never shown.
    const int quarter = strip.width() / 4;
    return strip.copy(frame * quarter, 0, quarter, strip.height());
}

void QLVBaseButtonDraw::drawBackground(QPainter *painter)
{
    if (!d->strip || !d->owner)
        return;
    const int frame = frameIndex();
    if (frame < 0) {
        // With no frame to choose, the whole strip is drawn unscaled and the text colour stays as
        // it was.
        painter->drawImage(0, 0, *d->strip);
        return;
    }
    // drawText uses this colour, so the background has to be drawn before the text.
    d->currentTextColor = d->textColors[frame];
    drawImageNinePatch(painter, d->owner->rect(), stripFrame(*d->strip, frame), d->ninePatch);
}

void QLVBaseButtonDraw::drawFlash(QPainter *painter)
{
    if (!d->flashEnabled || !d->strip || !d->owner)
        return;
    // Laid over the normal background; the text keeps the colour of the frame beneath.
    const int frame = d->flashPhase == 1 ? Hover : Pressed;
    drawImageNinePatch(painter, d->owner->rect(), stripFrame(*d->strip, frame), d->ninePatch);
}

void QLVBaseButtonDraw::drawText(QPainter *painter)
{
    if (!d->owner || d->owner->text().isEmpty())
        return;
    const QFont saved = painter->font();
    painter->setFont(d->owner->font());
    painter->setPen(currentTextColor());
    const QFontMetrics metrics(d->owner->font());
    QRect rect = d->owner->rect();
    if (d->customTextRect) {
        // The width becomes what lies right of the icon. With a 100 px button, an icon ending at
        // 23 and text starting at 24, the right edge is 24 + 100 - 23 - 2 = 99, the last column.
        // The result is stored, so a later resize does not stretch it again.
        if (d->textRect.width() == 0)
            d->textRect.setRight(d->textRect.left() + d->owner->width() - d->iconRect.right() - 2);
        if (d->textRect.height() == 0)
            d->textRect.setBottom(d->owner->height() - 1);
        rect = d->textRect;
    }
    painter->drawText(rect, d->textAlignment, metrics.elidedText(d->owner->text(), Qt::ElideRight, rect.width()));
    painter->setFont(saved);
}

void QLVBaseButtonDraw::drawOverlay(QPainter *) { }

void QLVBaseButtonDraw::drawIcon(QPainter *painter)
{
    if (!d->owner || d->icon.isNull())
        return;
    // A state outside the four falls back to the normal frame.
    const QImage source = d->iconStates ? stripFrame(d->icon, qMax(frameIndex(), 0)) : d->icon;
    // A reference, so the position and size worked out below are stored and iconRect() returns
    // them afterwards. A 16 px icon on a 100 px button gets left 42.
    QRect &r = d->iconRect;
    // The first paint fixes the place; a later resize of the button does not move the icon.
    const int width = r.width() > 0 ? r.width() : source.width();
    if (r.left() == -1)
        r.moveLeft((d->owner->width() - width) / 2);
    r.setWidth(width);
    const int height = r.height() > 0 ? r.height() : source.height();
    if (r.top() == -1)
        r.moveTop((d->owner->height() - height) / 2);
    r.setHeight(height);
    // The proportions are kept and the image starts at the top left: a 32 x 16 image in a 16 x 16
    // rectangle is drawn 16 x 8 along its top.
    painter->drawImage(r.topLeft(), source.scaled(r.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void QLVBaseButtonDraw::drawBadge(QPainter *painter)
{
    if (!d->owner || d->badgeCount <= 0)
        return;
    // A copy, unlike the icon's rectangle: the -1 marks survive, so the badge follows a resize. On
    // a 100 px button its left is 80.
    QRect r = d->badgeRect;
    if (r.left() == -1)
        r.moveLeft(d->owner->width() - r.width());
    if (r.top() == -1)
        r.moveTop(0);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(d->badgeFill, 1));
    painter->setBrush(d->badgeFill);
    painter->drawEllipse(r);
    // From 100 on the text is "99+", in a font 2 px smaller so that three characters fit the same
    // circle.
    const bool many = d->badgeCount >= 100;
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(many ? d->badgeFontPixelSize - 2 : d->badgeFontPixelSize);
    painter->setFont(font);
    painter->setPen(d->badgeText);
    painter->drawText(r, Qt::AlignCenter, many ? QStringLiteral("99+") : QString::number(d->badgeCount));
    painter->restore();
}

void QLVBaseButtonDraw::paintButton()
{
    if (!d->owner)
        return;
    QPainter painter(d->owner);
    // The steps are virtual and each covers what came before, so their order decides what stays
    // visible.
    drawBackground(&painter);
    drawFlash(&painter);
    drawText(&painter);
    drawOverlay(&painter);
    drawIcon(&painter);
    drawBadge(&painter);
}

QLVBaseButton::QLVBaseButton(QWidget *parent)
    : QPushButton(parent)
    , QLVBaseButtonDraw(this)
{
}

void QLVBaseButton::moveToState(int newState)
{
    if (state() == newState)
        return;
    setState(newState);
    update();
}

void QLVBaseButton::addItemCount()
{
    addBadgeCount();
}

void QLVBaseButton::paintEvent(QPaintEvent *event)
{
    if (!hasImage()) {
        QPushButton::paintEvent(event);
        return;
    }
    paintButton();
}

void QLVBaseButton::mousePressEvent(QMouseEvent *event)
{
    if (!isEnabled()) {
        setState(Disabled);
        return;
    }
    if (event->button() == Qt::LeftButton) {
        // The press position in the button's own coordinates. It is kept because the move and
        // release signals carry this x, not the pointer's current one.
        const QPoint offset = event->globalPos() - mapToGlobal(QPoint(0, 0));
        d->pressX = offset.x();
        d->pressY = offset.y();
        moveToState(Pressed);
        emit mouseDown(event, d->pressX);
    }
    QPushButton::mousePressEvent(event);
}

void QLVBaseButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (!isEnabled()) {
        setState(Disabled);
        return;
    }
    if (event->button() == Qt::LeftButton) {
        // The check state read here is the one before the click toggles it.
        if (state() == Pressed)
            moveToState(isChecked() ? Hover : Normal);
        emit mouseRelease(event, d->pressX);
    }
    // The base call comes last: it toggles the check state and emits clicked, so mouseRelease is
    // heard before clicked.
    QPushButton::mouseReleaseEvent(event);
}

void QLVBaseButton::mouseMoveEvent(QMouseEvent *event)
{
    if (!isEnabled()) {
        setState(Disabled);
        return;
    }
    QPushButton::mouseMoveEvent(event);
    if (state() == Pressed)
        emit mouseMove(event, d->pressX);
}

void QLVBaseButton::enterEvent(QEvent *event)
{
    if (!isEnabled()) {
        setState(Disabled);
        return;
    }
    moveToState(Hover);
    emit mouseEnter(event);
    QPushButton::enterEvent(event);
    setCursor(Qt::ArrowCursor);
}

void QLVBaseButton::leaveEvent(QEvent *event)
{
    if (!isEnabled()) {
        setState(Disabled);
        return;
    }
    // A pressed button keeps its frame when the pointer leaves; the release resets it.
    if (state() == Hover)
        moveToState(Normal);
    emit mouseLeave(event);
    QPushButton::leaveEvent(event);
}

void QLVBaseButton::changeEvent(QEvent *event)
{
    // No update is needed, since the base handler repaints on this change. A button enabled under
    // a resting pointer stays normal until the next enter.
    if (event->type() == QEvent::EnabledChange)
        setState(isEnabled() ? Normal : Disabled);
    QPushButton::changeEvent(event);
}

// The pointer cannot be over a button that is not on screen, and no leave may ever come for it:
// its window hidden, or moved off the pointer while a modal window holds the pointer's news.
// Kept, the hover frame would come back with the window, the pointer long elsewhere.
void QLVBaseButton::hideEvent(QHideEvent *event)
{
    // Plain setState is enough, as a hidden button has nothing to repaint.
    if (state() == Hover)
        setState(Normal);
    QPushButton::hideEvent(event);
}

void QLVBaseButton::keyReleaseEvent(QKeyEvent *event)
{
    // Space never clicks these buttons.
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat()) {
        // Ignored, the release travels on to the parent widget.
        event->ignore();
        return;
    }
    QPushButton::keyReleaseEvent(event);
}

void QLVBaseButton::focusInEvent(QFocusEvent *event)
{
    // This override replaces the handlers of both bases, so each must be called by its qualified
    // name.
    QPushButton::focusInEvent(event);
    QLVBaseButtonDraw::focusInEvent(event);
}

void QLVBaseButton::focusOutEvent(QFocusEvent *event)
{
    QPushButton::focusOutEvent(event);
    QLVBaseButtonDraw::focusOutEvent(event);
}

void QLVBaseButton::timerEvent(QTimerEvent *event)
{
    QPushButton::timerEvent(event);
    // Timers of the base class arrive here too; onTimer ignores ids that are not the flash
    // timer's.
    onTimer(event->timerId());
}
