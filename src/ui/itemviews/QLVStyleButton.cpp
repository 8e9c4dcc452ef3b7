/*
 * Draws buttons from image strips through a proxy style and keeps the settings by which buttons
 * are grouped into columns. Loading images sizes the button to one frame and gives the normal
 * strip to the style; a later change of look swaps the strip there. When a push button is painted,
 * the style takes the frame that fits the option's state and draws it as a nine-patch over the
 * option's rectangle. Images must be loaded before a button joins a group, because the group adds
 * up widths at that moment.
 */
#include "ui/itemviews/QLVStyleButton.h"

#include "ui/frame/ToolkitUtilities.h"

#include <QFileInfo>
#include <QPainter>
#include <QStyleOptionButton>

struct QDelegateStyleWidgetPrivate {
    QImage current;
    bool tile = false;
    QRect buttonRect { 0, 0, 0, 0 };
};

QDelegateStyleWidget::QDelegateStyleWidget()
    : QProxyStyle(static_cast<QStyle *>(nullptr))
    , d(std::make_unique<QDelegateStyleWidgetPrivate>())
{
    // The bottom-right corner lies one before the top-left, which in QRect's inclusive corners
    // means width 0 and height 0: a null rectangle until setImages gives the real one.
    d->buttonRect = QRect(QPoint(0, 0), QPoint(-1, -1));
}

QDelegateStyleWidget::~QDelegateStyleWidget() = default;

void QDelegateStyleWidget::drawControl(
    ControlElement element, const QStyleOption *option, QPainter *painter, const QWidget *widget) const
{
    // Without a strip the push button falls through to the base style, so a button whose images
    // failed to load is still painted. Other control elements go there in either case.
    if (element == CE_PushButton && !d->current.isNull()) {
        drawButton(option, painter, widget);
        return;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

void QDelegateStyleWidget::drawButton(const QStyleOption *option, QPainter *painter, const QWidget *widget) const
{
    // Only a QStyleOptionButton carries SO_Button as its type; a null or different option draws
    // nothing.
    if (!option || option->type != QStyleOption::SO_Button || option->version <= 0)
        return;
    drawButtonBackground(option, painter, widget);
    drawButtonLabel(option, painter, widget);
}

// The first flag that matches decides, so the order of the tests matters: State_MouseOver together
// with State_Sunken gives 1, and 2 needs State_Sunken without State_MouseOver. With none of the
// three flags the result is 3.
int QDelegateStyleWidget::frameForState(QStyle::State state)
{
    if (state & QStyle::State_MouseOver)
        return 1;
    if (state & QStyle::State_Sunken)
        return 2;
    if (state & QStyle::State_Enabled)
        return 0;
    return 3;
}

void QDelegateStyleWidget::drawButtonBackground(const QStyleOption *option, QPainter *painter, const QWidget *) const
{
    // The strip holds four frames side by side. One 80 pixels wide gives frames of 20, and frame 2
    // is copied from x = 40. A strip narrower than 4 pixels gives width 0 and draws nothing.
    const int frameWidth = d->current.width() / 4;
    const int frameHeight = d->current.height();
    if (frameWidth <= 0 || frameHeight <= 0)
        return;
    const int frame = frameForState(option->state);
    painter->save();
    drawImageNinePatch(painter, option->rect, d->current.copy(frame * frameWidth, 0, frameWidth, frameHeight), d->tile);
    painter->restore();
}

// Left empty on purpose of the strip look: with a strip set, the button's text and icon are not
// drawn. A subclass can override it to add them.
void QDelegateStyleWidget::drawButtonLabel(const QStyleOption *, QPainter *, const QWidget *) const { }

void QDelegateStyleWidget::setCurrentImage(const QImage &strip)
{
    d->current = strip;
}
QImage QDelegateStyleWidget::currentImage() const
{
    return d->current;
}
void QDelegateStyleWidget::setTile(bool tile)
{
    d->tile = tile;
}
void QDelegateStyleWidget::setButtonRect(const QRect &rect)
{
    d->buttonRect = rect;
}
QRect QDelegateStyleWidget::buttonRect() const
{
    return d->buttonRect;
}

struct QLVStyleButtonPrivate {
    int index = -1;
    // Owned by the button, since QWidget::setStyle does not take ownership; the destructor deletes
    // it.
    QDelegateStyleWidget *style = nullptr;
    QImage normalStrip;
    QImage selectedStrip;
    bool visibleInCells = true;
    int pressState = 0;
    QPoint offset;
    bool useOffset = false;
    bool followsHover = false;
};

QLVStyleButton::QLVStyleButton(QWidget *parent)
    : QPushButton(parent)
    , d(std::make_unique<QLVStyleButtonPrivate>())
{
    d->style = new QDelegateStyleWidget;
    setStyle(d->style);
}

QLVStyleButton::~QLVStyleButton()
{
    // The widget must stop using the style before it goes.
    setStyle(nullptr);
    delete d->style;
}

void QLVStyleButton::setIndex(int index)
{
    d->index = index;
}
int QLVStyleButton::index() const
{
    return d->index;
}

// Answers whether a normal strip is loaded. When the normal file does not exist, a strip from an
// earlier call stays in use and the call goes on; when the file exists but cannot be read, the
// strip becomes null and the call returns false before the style or the size is touched.
bool QLVStyleButton::setImages(const QString &normalPath, const QString &selectedPath, bool tile)
{
    if (QFileInfo::exists(normalPath))
        d->normalStrip = QImage(normalPath);
    if (d->normalStrip.isNull())
        return false;
    QImage selected;
    if (QFileInfo::exists(selectedPath))
        selected = QImage(selectedPath);
    d->selectedStrip = selected.isNull() ? d->normalStrip : selected;
    d->style->setTile(tile);
    d->style->setCurrentImage(d->normalStrip);
    // One frame is the button's size: a strip of 96 by 24 gives a 24 by 24 button. The resize must
    // come before rect() is read on the next line.
    resize(d->normalStrip.width() / 4, d->normalStrip.height());
    d->style->setButtonRect(rect());
    return true;
}

void QLVStyleButton::setSelectedLook(bool selected)
{
    const QImage &strip = selected ? d->selectedStrip : d->normalStrip;
    // Cells ask on every paint; only a change of strip needs a repaint of the template.
    if (d->style->currentImage().cacheKey() == strip.cacheKey())
        return;
    d->style->setCurrentImage(strip);
    update();
}

void QLVStyleButton::setOffset(int x, int y)
{
    d->offset = QPoint(x, y);
}
QPoint QLVStyleButton::offset() const
{
    return d->offset;
}
void QLVStyleButton::setUseOffset(bool on)
{
    d->useOffset = on;
}
bool QLVStyleButton::useOffset() const
{
    return d->useOffset;
}
void QLVStyleButton::setVisibleInCells(bool on)
{
    d->visibleInCells = on;
}
bool QLVStyleButton::isVisibleInCells() const
{
    return d->visibleInCells;
}
bool QLVStyleButton::followsHover() const
{
    return d->followsHover;
}
void QLVStyleButton::setPressState(int state)
{
    d->pressState = state;
}
int QLVStyleButton::pressState() const
{
    return d->pressState;
}
struct CDelegateButtonGroupPrivate {
    // The group does not delete these widgets and is not told when one is destroyed, so they must
    // live as long as the group is used.
    QList<QWidget *> controls;
    int column = 0;
    Qt::Alignment alignment = Qt::AlignCenter;
    int spacing = 0;
    // Sum of the control widths without the spacing between them.
    int totalWidth = 0;
    bool showOnHoverOnly = true;
    bool hidden = false;
};

CDelegateButtonGroup::CDelegateButtonGroup(int column)
    : d(std::make_unique<CDelegateButtonGroupPrivate>())
{
    d->column = column;
}

CDelegateButtonGroup::~CDelegateButtonGroup() = default;

void CDelegateButtonGroup::addButton(QLVStyleButton *button)
{
    addControl(button);
}

void CDelegateButtonGroup::addControl(QWidget *control)
{
    if (!control)
        return;
    d->controls.append(control);
    // The width is taken once, here; resizing the control afterwards does not change the total.
    // Widths 24 and 30 give 54, whatever the spacing.
    d->totalWidth += control->width();
}

void CDelegateButtonGroup::setShowOnHoverOnly(bool on)
{
    d->showOnHoverOnly = on;
}
void CDelegateButtonGroup::setAlignment(Qt::Alignment alignment)
{
    d->alignment = alignment;
}
void CDelegateButtonGroup::setSpacing(int spacing)
{
    d->spacing = spacing;
}
void CDelegateButtonGroup::setHidden(bool hidden)
{
    d->hidden = hidden;
}
int CDelegateButtonGroup::column() const
{
    return d->column;
}
Qt::Alignment CDelegateButtonGroup::alignment() const
{
    return d->alignment;
}
int CDelegateButtonGroup::spacing() const
{
    return d->spacing;
}
int CDelegateButtonGroup::totalWidth() const
{
    return d->totalWidth;
}
bool CDelegateButtonGroup::showOnHoverOnly() const
{
    return d->showOnHoverOnly;
}
bool CDelegateButtonGroup::isHidden() const
{
    return d->hidden;
}
int CDelegateButtonGroup::count() const
{
    return d->controls.size();
}

// Null also for an index out of range, because qobject_cast passes null on. A loop up to count()
// must therefore check each result when the group may hold other controls.
QLVStyleButton *CDelegateButtonGroup::button(int i) const
{
    return qobject_cast<QLVStyleButton *>(control(i));
}

QWidget *CDelegateButtonGroup::control(int i) const
{
    return i >= 0 && i < d->controls.size() ? d->controls.at(i) : nullptr;
}
