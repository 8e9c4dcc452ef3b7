/*
 * Draws check boxes and radio buttons from checked, unchecked and optional partial images, with
 * the text beside the box. Both widget classes pass themselves as owner to QLVBaseBoxDraw, which
 * reads check state, text, font and palette back from the owner at each paint. setImages derives
 * the box and text rects from the image size, and painting and sizing then rely on them. Without
 * images Qt paints the control itself. The radio button can instead look like a push button, drawn
 * by QLVBaseButtonDraw, with its state driven by the mouse, enter, leave and change handlers.
 */
#include "ui/controls/QLVCheckBox.h"

#include <QFile>
#include <QFontMetrics>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

struct QLVBaseBoxDrawPrivate {
    QImage *checked = nullptr;
    QImage *unchecked = nullptr;
    QImage *partial = nullptr;
    // Inclusive rects; a right of left - 1 or a bottom of top - 1 stands for the owner's edge.
    int box[4] = { 0, 0, -1, -1 };
    int text[4] = { 0, 0, -1, -1 };
    int alignment = Qt::AlignLeft | Qt::AlignVCenter;
    QAbstractButton *owner = nullptr;
    int kind = 0;
    bool halves = true;
    // True when the images are copies made by setImages, which releaseImages must delete; false
    // when the caller lent them.
    bool ownsImages = false;
};

QLVBaseBoxDraw::QLVBaseBoxDraw(QAbstractButton *owner, int kind)
    : d(new QLVBaseBoxDrawPrivate)
{
    d->owner = owner;
    d->kind = kind;
}

QLVBaseBoxDraw::~QLVBaseBoxDraw()
{
    releaseImages();
}

void QLVBaseBoxDraw::releaseImages()
{
    if (d->ownsImages) {
        delete d->checked;
        delete d->unchecked;
        delete d->partial;
    }
    d->checked = d->unchecked = d->partial = nullptr;
}

// The checked and unchecked images are both required, the partial one is optional. With copy false
// the caller keeps ownership, and the images must outlive their use here.
void QLVBaseBoxDraw::setImages(QImage *checked, QImage *unchecked, QImage *partial, bool halves, bool copy)
{
    if (!d->owner)
        return;
    if (d->ownsImages)
        releaseImages();
    if (!checked || !unchecked)
        return;
    if (copy) {
        d->checked = new QImage(*checked);
        d->unchecked = new QImage(*unchecked);
        d->partial = partial ? new QImage(*partial) : nullptr;
    } else {
        d->checked = checked;
        d->unchecked = unchecked;
        d->partial = partial;
    }
    d->ownsImages = copy;
    d->halves = halves;
    d->box[0] = 0;
    // A 32 by 16 image in halves gives a box of columns 0 to 15 and rows 0 to 15. The text then
    // starts at 16 + 5 = 21, and its right edge of 20 is the marker for the owner's edge.
    d->box[2] = (halves ? checked->width() / 2 : checked->width()) - 1;
    d->box[3] = d->box[1] + checked->height() - 1;
    const int boxHeight = d->box[3] - d->box[1] + 1;
    if (d->owner->height() < boxHeight)
        d->owner->resize(d->owner->width(), boxHeight);
    d->text[0] = d->box[2] - d->box[0] + 1 + 5;
    d->text[2] = d->text[0] - 1;
    d->owner->update();
}

void QLVBaseBoxDraw::setImageFiles(
    const QString &checkedPath, const QString &uncheckedPath, const QString &partialPath, bool halves)
{
    if (!QFile::exists(checkedPath))
        return;
    QImage checked(checkedPath);
    QImage unchecked(uncheckedPath);
    QImage partial;
    if (!partialPath.isEmpty())
        partial.load(partialPath);
    // The images are locals, so they must be copied.
    setImages(&checked, &unchecked, partialPath.isEmpty() ? nullptr : &partial, halves, true);
}

bool QLVBaseBoxDraw::hasImage() const
{
    return d->checked != nullptr;
}

QRect QLVBaseBoxDraw::boxRect() const
{
    return QRect(QPoint(d->box[0], d->box[1]), QPoint(d->box[2], d->box[3]));
}

QRect QLVBaseBoxDraw::textRect() const
{
    return QRect(QPoint(d->text[0], d->text[1]), QPoint(d->text[2], d->text[3]));
}

void QLVBaseBoxDraw::paint()
{
    QPainter painter(d->owner);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    drawBox(&painter);
    drawIcon(&painter);
    drawText(&painter);
}

void QLVBaseBoxDraw::drawBox(QPainter *painter)
{
    if (!d->owner)
        return;
    QRect target = boxRect();
    // Only the local rect is moved, so the box stays centred when the owner's height changes: a 16
    // pixel box in a height of 24 starts at row 4.
    if (target.top() <= 0)
        target.moveTop((d->owner->height() - target.height()) / 2);
    // The numbers are those of Qt::CheckState: 0 unchecked, 1 partially checked, 2 checked. A kind
    // other than check box or radio keeps the 2 and gets the checked image.
    int checkState = 2;
    if (d->kind == CheckBoxKind) {
        auto *box = qobject_cast<QCheckBox *>(d->owner);
        checkState = box ? int(box->checkState()) : (d->owner->isChecked() ? 2 : 0);
    } else if (d->kind == RadioKind) {
        checkState = d->owner->isChecked() ? 2 : 0;
    }
    const QImage *image = checkState == 0 ? d->unchecked : checkState == 1 ? d->partial : d->checked;
    if (!image || image->isNull())
        return;
    // In an image 32 pixels wide, columns 0 to 15 show the enabled box and 16 to 31 the disabled
    // one; without halves the whole image serves both.
    QRect source = image->rect();
    if (d->halves) {
        source.setWidth(image->width() / 2);
        if (!d->owner->isEnabled())
            source.moveLeft(image->width() / 2);
    }
    painter->drawImage(target, *image, source);
}

void QLVBaseBoxDraw::drawIcon(QPainter *) { }

void QLVBaseBoxDraw::drawText(QPainter *painter)
{
    if (d->owner->text().isEmpty())
        return;
    const QFont saved = painter->font();
    painter->setFont(d->owner->font());
    painter->setPen(d->owner->palette().color(QPalette::WindowText));
    // Turns the marker into the real edge: a text rect from 21 to 20 in an owner 120 wide becomes
    // 21 to 119.
    if (d->text[0] == d->text[2] + 1)
        d->text[2] = d->owner->width() - 1;
    if (d->text[1] == d->text[3] + 1)
        d->text[3] = d->owner->height() - 1;
    const QRect rect = textRect();
    const QString shown = QFontMetrics(d->owner->font()).elidedText(d->owner->text(), Qt::ElideRight, rect.width());
    painter->drawText(rect, d->alignment, shown);
    painter->setFont(saved);
}

void QLVBaseBoxDraw::adjustSizeToContents()
{
    if (!d->owner)
        return;
    // The width is rounded up, so that the text is never elided by a fraction of a pixel.
    const QFontMetricsF metrics(d->owner->font());
    const QString text = d->owner->text();
    const int boxWidth = d->box[2] - d->box[0] + 1;
    const int boxHeight = d->box[3] - d->box[1] + 1;
    const int textWidth = int(std::ceil(metrics.horizontalAdvance(text)));
    // A 16 pixel box and a text of 40.3 pixels give 41 + 5 + 16 = 62. The text rect from 21 to 61
    // is then exactly 41 wide. Without text the gap is dropped.
    const int width = textWidth + (text.isEmpty() ? 0 : 5) + boxWidth;
    d->owner->resize(width, qMax(boxHeight, int(std::ceil(metrics.height()))));
    // drawText may have replaced the marker with the old edge, so it is put back for the new
    // width.
    d->text[2] = d->text[0] - 1;
}

QLVCheckBox::QLVCheckBox(QWidget *parent)
    : QCheckBox(parent)
    , QLVBaseBoxDraw(this, CheckBoxKind)
{
}

void QLVCheckBox::setBoxImages(
    const QString &checkedPath, const QString &uncheckedPath, const QString &partialPath, bool halves)
{
    setImageFiles(checkedPath, uncheckedPath, partialPath, halves);
}

void QLVCheckBox::setBoxImages(QImage *checked, QImage *unchecked, QImage *partial, bool halves, bool copy)
{
    setImages(checked, unchecked, partial, halves, copy);
}

void QLVCheckBox::adjustSizeToContents()
{
    if (hasImage())
        QLVBaseBoxDraw::adjustSizeToContents();
    else
        adjustSize();
}

// Every position counts as a hit. Qt's own test uses the style's rects, which do not follow the
// box and text rects used here.
bool QLVCheckBox::hitButton(const QPoint &) const
{
    return true;
}

void QLVCheckBox::paintEvent(QPaintEvent *event)
{
    if (hasImage())
        paint();
    else
        QCheckBox::paintEvent(event);
}

QLVRadioButton::QLVRadioButton(QWidget *parent)
    : QRadioButton(parent)
    , QLVBaseBoxDraw(this, RadioKind)
    , QLVBaseButtonDraw(this)
{
}

// The button look uses only the first path; secondPath and halves belong to the box look.
// m_buttonLook then decides which draw base paints.
void QLVRadioButton::setStyleImages(const QString &path, const QString &secondPath, bool buttonLook, bool halves)
{
    m_buttonLook = buttonLook;
    if (buttonLook)
        setImagePath(path, true);
    else
        setImageFiles(path, secondPath, QString(), halves);
    update();
}

void QLVRadioButton::adjustSizeToContents()
{
    if (m_buttonLook)
        return;
    if (QLVBaseBoxDraw::hasImage())
        QLVBaseBoxDraw::adjustSizeToContents();
    else
        adjustSize();
}

void QLVRadioButton::paintEvent(QPaintEvent *event)
{
    // Both draw bases have a hasImage(), so each call must name its base.
    if (m_buttonLook ? QLVBaseButtonDraw::hasImage() : QLVBaseBoxDraw::hasImage()) {
        if (m_buttonLook)
            paintButton();
        else
            paint();
        return;
    }
    QRadioButton::paintEvent(event);
}

void QLVRadioButton::mousePressEvent(QMouseEvent *event)
{
    if (m_buttonLook) {
        if (!isEnabled()) {
            setState(Disabled);
        } else if (event->button() == Qt::LeftButton) {
            setState(Pressed);
            update();
        }
        setChecked(!isChecked());
    }
    QRadioButton::mousePressEvent(event);
}

// The state returns to Normal before Qt handles the release, because Qt emits clicked() from there
// and a connected slot should find the press already ended.
void QLVRadioButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_buttonLook && isEnabled() && event->button() == Qt::LeftButton && state() == Pressed) {
        setState(Normal);
        update();
    }
    QRadioButton::mouseReleaseEvent(event);
}

void QLVRadioButton::enterEvent(QEvent *event)
{
    if (m_buttonLook) {
        setState(isEnabled() ? Hover : Disabled);
        update();
    }
    QRadioButton::enterEvent(event);
}

void QLVRadioButton::leaveEvent(QEvent *event)
{
    if (m_buttonLook) {
        if (!isEnabled())
            setState(Disabled);
        else if (state() == Hover)
            setState(Normal);
        update();
    }
    QRadioButton::leaveEvent(event);
}

// Only the button look stores a state; the box look asks isEnabled() at each paint. The update
// also covers other changes, such as font or palette.
void QLVRadioButton::changeEvent(QEvent *event)
{
    QRadioButton::changeEvent(event);
    if (m_buttonLook && event->type() == QEvent::EnabledChange)
        setState(isEnabled() ? Normal : Disabled);
    update();
}

void QLVRadioButton::focusInEvent(QFocusEvent *event)
{
    QRadioButton::focusInEvent(event);
    QLVBaseButtonDraw::focusInEvent(event);
}

void QLVRadioButton::focusOutEvent(QFocusEvent *event)
{
    QRadioButton::focusOutEvent(event);
    QLVBaseButtonDraw::focusOutEvent(event);
}
