/*
 * Paints a list header from skin pixmaps and keeps a check-all box inside one of its sections. The
 * box is a real child widget, so paintSection moves it whenever it draws that section, and the box
 * follows the section's place and size. State flows two ways: OnStateChanged shows an aggregate of
 * 0, 1 or 2 with the box's signals blocked, while a user's click runs through OnClickCheckBox and
 * leaves as checkChange. Mouse presses record a section that the next paint draws as pressed.
 */
#include "ui/itemviews/QCheckHeaderView.h"

#include "ui/controls/QLVCheckBox.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

namespace {
constexpr int kTextInset = 10;
// Past the check box: its right edge plus this gap.
constexpr int kTextAfterBox = 11;
} // namespace

struct QCheckHeaderViewPrivate {
    // A null background leaves the drawing to QHeaderView; the other pixmaps are drawn only when
    // it is set.
    std::unique_ptr<QPixmap> background;
    std::unique_ptr<QPixmap> separator;
    std::unique_ptr<QPixmap> pressedBackground;
    std::unique_ptr<QPixmap> ascending;
    std::unique_ptr<QPixmap> descending;
    QColor textColor { 0, 0, 0 };
    // Owned by the header through Qt's parent-child tree, hence a raw pointer.
    QLVCheckBox *checkBox = nullptr;
    int checkX = 5;
    int checkY = -1;
    int checkSection = 0;
    int pressedSection = -1;
    QList<int> notClickable;
    int sortImageRightMargin = 3;
};

QCheckHeaderView::QCheckHeaderView(Qt::Orientation orientation, QWidget *parent)
    : QHeaderView(orientation, parent)
    , d(std::make_unique<QCheckHeaderViewPrivate>())
{
    setStretchLastSection(true);
    d->checkBox = new QLVCheckBox(this);
    d->checkBox->show();
    connect(d->checkBox, &QAbstractButton::clicked, this, &QCheckHeaderView::OnClickCheckBox);
}

QCheckHeaderView::~QCheckHeaderView() = default;

void QCheckHeaderView::setCheckBoxVisible(bool visible)
{
    d->checkBox->setVisible(visible);
    viewport()->update();
}

void QCheckHeaderView::setTextColor(const QColor &color)
{
    d->textColor = color;
}
QColor QCheckHeaderView::textColor() const
{
    return d->textColor;
}

void QCheckHeaderView::setCheckOffset(int x, int y)
{
    d->checkX = x;
    d->checkY = y;
}

int QCheckHeaderView::checkSection() const
{
    return d->checkSection;
}
QLVCheckBox *QCheckHeaderView::checkBox() const
{
    return d->checkBox;
}
int QCheckHeaderView::pressedSection() const
{
    return d->pressedSection;
}

void QCheckHeaderView::OnStateChanged(int state)
{
    // Showing the rows' state must not look like a change made by the user, so listeners of the
    // box hear nothing. A state of 1 becomes unchecked on a two-state box, and any value other
    // than 0 and 1 counts as checked.
    QSignalBlocker quiet(d->checkBox);
    if (state == 0)
        d->checkBox->setCheckState(Qt::Unchecked);
    else if (state == 1)
        d->checkBox->setCheckState(d->checkBox->isTristate() ? Qt::PartiallyChecked : Qt::Unchecked);
    else
        d->checkBox->setCheckState(Qt::Checked);
    d->checkBox->update();
}

void QCheckHeaderView::OnClickCheckBox()
{
    // A three-state box steps from unchecked to partial on a click. Moving on to checked at once
    // means a click gives a clear all or none, and partial is left to OnStateChanged.
    if (d->checkBox->checkState() == Qt::PartiallyChecked) {
        d->checkBox->setCheckState(Qt::Checked);
        d->checkBox->update();
    }
    emit checkChange(d->checkBox->isChecked());
}

void QCheckHeaderView::mousePressEvent(QMouseEvent *event)
{
    QHeaderView::mousePressEvent(event);
    if (d->pressedBackground) {
        d->pressedSection = logicalIndexAt(event->pos());
        viewport()->update();
    }
}

void QCheckHeaderView::mouseReleaseEvent(QMouseEvent *event)
{
    QHeaderView::mouseReleaseEvent(event);
    // Cleared wherever the button is let go, so a press dragged off its section does not leave it
    // drawn as pressed.
    d->pressedSection = -1;
    viewport()->update();
}

void QCheckHeaderView::mouseMoveEvent(QMouseEvent *event)
{
    QHeaderView::mouseMoveEvent(event);
    // QHeaderView has one clickable flag for all sections, so it is switched for the section under
    // the pointer as the mouse moves.
    setSectionsClickable(!d->notClickable.contains(logicalIndexAt(event->pos())));
}

void QCheckHeaderView::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
    if (!d->background) {
        QHeaderView::paintSection(painter, rect, logicalIndex);
    } else {
        const bool pressed = d->pressedBackground && logicalIndex == d->pressedSection;
        painter->drawPixmap(rect, pressed ? *d->pressedBackground : *d->background);
        if (d->separator) {
            const QPixmap &sep = *d->separator;
            // QRect::right() is the last pixel inside, hence the + 1. In a section from 0 to 99 a
            // separator 2 wide starts at 98 and fills 98 and 99.
            painter->drawPixmap(rect.right() - sep.width() + 1, rect.top() + (rect.height() - sep.height()) / 2, sep);
        }
        int textLeft = rect.left() + kTextInset;
        // With the section at 0, checkX 5 and a box 16 wide, the box ends at pixel 20 and the text
        // starts at 31. A hidden box gives its room back to the text.
        if (logicalIndex == d->checkSection && d->checkBox->isVisible())
            textLeft = rect.left() + d->checkX + d->checkBox->width() - 1 + kTextAfterBox;
        const QRect textRect(QPoint(textLeft, rect.top()), QPoint(rect.right() - kTextInset, rect.bottom()));
        painter->setPen(d->textColor);
        painter->setFont(font());
        const QString text = model() ? model()->headerData(logicalIndex, orientation()).toString() : QString();
        painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, text);
        // The ascending image switches sort marks on and also stands in for a missing descending
        // one.
        if (isSortIndicatorShown() && sortIndicatorSection() == logicalIndex && d->ascending) {
            const QPixmap &sortImage
                = sortIndicatorOrder() == Qt::DescendingOrder && d->descending ? *d->descending : *d->ascending;
            painter->drawPixmap(rect.right() - d->sortImageRightMargin - sortImage.width() + 1,
                rect.top() + (rect.height() - sortImage.height()) / 2, sortImage);
        }
    }
    painter->restore();
    // Only here is the section's current rectangle at hand. With checkY at -1, a header 30 high
    // and a box 16 high, y is 7.
    if (logicalIndex == d->checkSection) {
        const int y = d->checkY == -1 ? (rect.height() - d->checkBox->height()) / 2 : d->checkY;
        d->checkBox->move(rect.left() + d->checkX, y);
    }
}
