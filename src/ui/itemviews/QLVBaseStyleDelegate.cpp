/*
 * Draws table cells in layers and turns mouse events on them into signals. paint() lets
 * QStyledItemDelegate draw the cell with adjusted colours, and drawSteps then puts check box, grid
 * line, image, buttons, corners and frame on top. editorEvent handles the check box first and
 * hands other events to buttonEditorEvent, where CellButtons works out an outcome that
 * applyButtonOutcome carries out. Check clicks are only announced by signal; the record is not
 * written here. The setters store values for later painting and request no repaint, so that is up
 * to the caller.
 */
#include "ui/itemviews/QLVBaseStyleDelegate.h"

#include "ui/frame/ToolkitUtilities.h"
#include "ui/itemdata/IBaseChunk.h"
#include "ui/itemviews/QBaseDetailsModel.h"
#include "ui/itemviews/QLVStyleButton.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

namespace {
// Used both as the initial offset and when setCheckOffset is given -1 for x.
constexpr int kDefaultCheckX = 5;
constexpr int kTextRightInset = 5;
} // namespace

struct QLVBaseStyleDelegatePrivate {
    explicit QLVBaseStyleDelegatePrivate(CellButtons::Form form)
        : buttons(form)
    {
    }
    QColor selectionColor { 254, 202, 113 };
    QColor selectedTextColor { 38, 38, 38 };
    QColor gridLineColor { 28, 28, 28 };
    bool gridLineVisible = true;
    // Hover row, mouse position, over-button flag and press state live with the button rules.
    CellButtons buttons;
    bool checkBoxEnabled = true;
    // Column -1 stands for none. An invalid QModelIndex also reports column -1, so comparing
    // columns is not enough to rule one out.
    int checkColumn = -1;
    QImage uncheckedImage;
    QImage partialImage;
    QImage checkedImage;
    // Zero until setCheckImageSize is called, which leaves checkImageRect empty; the size is not
    // taken from the images.
    int checkWidth = 0;
    int checkHeight = 0;
    QMargins checkClickMargins;
    int checkX = kDefaultCheckX;
    // -1 centres the image vertically in the cell.
    int checkY = -1;
    int checkTextSpacing = 5;
    int imageColumn = -1;
};

QLVBaseStyleDelegate::QLVBaseStyleDelegate(QObject *parent)
    : QLVBaseStyleDelegate(CellButtons::TableBase, parent)
{
}

QLVBaseStyleDelegate::QLVBaseStyleDelegate(CellButtons::Form form, QObject *parent)
    : QStyledItemDelegate(parent)
    , d(std::make_unique<QLVBaseStyleDelegatePrivate>(form))
{
}

// Defined here because std::unique_ptr needs the complete private struct to delete it.
QLVBaseStyleDelegate::~QLVBaseStyleDelegate() = default;

CellButtons &QLVBaseStyleDelegate::cellButtons()
{
    return d->buttons;
}
const CellButtons &QLVBaseStyleDelegate::cellButtons() const
{
    return d->buttons;
}

void QLVBaseStyleDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The view's option is const, so the changes go into a copy that the base and the later steps
    // share. Dropping State_HasFocus keeps the style from drawing a focus rectangle.
    QStyleOptionViewItem copy(option);
    copy.state &= ~QStyle::State_HasFocus;
    copy.palette.setColor(QPalette::All, QPalette::Highlight, d->selectionColor);
    copy.palette.setColor(QPalette::All, QPalette::HighlightedText, d->selectedTextColor);
    // Highlighted records keep their own text colour when selected, so the model's foreground
    // replaces the selected-text colour. drawCheckBox applies the same rule to the text it draws
    // itself.
    if (index.isValid() && index.data(ItemRoles::HighlightRole).toBool()) {
        const QColor foreground = index.data(Qt::ForegroundRole).value<QBrush>().color();
        copy.palette.setColor(QPalette::All, QPalette::HighlightedText, foreground);
    }
    QStyledItemDelegate::paint(painter, copy, index);
    // The drawing steps are virtual and may keep state of their own, as the mixin's are.
    const_cast<QLVBaseStyleDelegate *>(this)->drawSteps(painter, copy, index);
}

void QLVBaseStyleDelegate::drawSteps(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    // Must come first: it fills the whole cell in the check column and would wipe out the grid
    // line, image or buttons if they were already drawn.
    drawCheckBox(painter, option, index);
    drawGridLine(painter, option, index);
    drawImage(painter, option, index);
    drawButtons(painter, option, index);
    // Comes after the content so that the corners cover whatever reaches into them.
    drawCorners(painter, option, index);
    drawFrame(painter, option, index);
}

// Shared by drawCheckBox and editorEvent, so the picture and its click area stay together. In a
// cell with top 40 and height 24, an image 16 high and y at -1 give 40 + (24 - 16) / 2 = 44.
QRect QLVBaseStyleDelegate::checkImageRect(const QRect &cell) const
{
    const int x = cell.left() + (d->checkX == -1 ? kDefaultCheckX : d->checkX);
    const int y = cell.top() + (d->checkY == -1 ? (cell.height() - d->checkHeight) / 2 : d->checkY);
    return QRect(x, y, d->checkWidth, d->checkHeight);
}

bool QLVBaseStyleDelegate::editorEvent(
    QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    IBaseChunk *record = recordOfIndex(index);
    // isValid() is needed beside the column test, because an invalid index would match a check
    // column of -1. Records that are not checkable fall through to the button handling.
    if (index.isValid() && index.column() == d->checkColumn && d->checkBoxEnabled && record && record->isCheckable()) {
        if (event->type() == QEvent::MouseButtonPress) {
            // The margins widen the target beyond the image: a 16 by 16 box at (5, 4) with margins
            // 5, 4, 5, 4 accepts presses in a 26 by 24 area at (0, 0).
            const QRect area = checkImageRect(option.rect) + d->checkClickMargins;
            if (area.contains(static_cast<QMouseEvent *>(event)->pos())) {
                // States 0 and 1 both ask for 2, and 2 asks for 0, so a click never asks for
                // partial. The receiver has to store the state, for which
                // QLVBaseSortModel::itemCheckStateChanged takes the same pair.
                emit emitCheckStateChange(index, record->checkState() == 2 ? 0 : 2);
                return true;
            }
        } else if (event->type() == QEvent::MouseButtonRelease) {
            // Qt's own handling would toggle the check state on release.
            return true;
        }
    }
    return buttonEditorEvent(event, model, option, index);
}

bool QLVBaseStyleDelegate::applyButtonOutcome(const CellButtons::MouseOutcome &outcome, QEvent *event,
    QAbstractItemModel *model, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    // Passing on takes precedence: Qt's handling decides the result and neither signal is sent.
    // Otherwise the button's own signal goes out before clickWidgt, and the answer becomes
    // editorEvent's result.
    if (outcome.passOn)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    if (outcome.clicked)
        emit outcome.clicked->emitClickIndex(index);
    if (outcome.clickWidget)
        emit clickWidgt(index);
    return outcome.answer;
}

bool QLVBaseStyleDelegate::buttonEditorEvent(
    QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    return applyButtonOutcome(d->buttons.mouseEvent(event, option, index), event, model, option, index);
}

void QLVBaseStyleDelegate::setSelectionColor(const QColor &color)
{
    d->selectionColor = color;
}
QColor QLVBaseStyleDelegate::selectionColor() const
{
    return d->selectionColor;
}
void QLVBaseStyleDelegate::setSelectedTextColor(const QColor &color)
{
    d->selectedTextColor = color;
}
QColor QLVBaseStyleDelegate::selectedTextColor() const
{
    return d->selectedTextColor;
}

void QLVBaseStyleDelegate::drawCorners(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    const DelegateCornerStyle corners = cornerStyle();
    const int r = corners.radius;
    if (r < 1 || !index.isValid())
        return;
    const int lastColumn = index.model() ? index.model()->columnCount(index.parent()) - 1 : 0;
    const bool left = index.column() == 0;
    // Inner columns have no outer edge to round. The test is by column, so the corners are drawn
    // on each row and not just at the ends of the table.
    if (!left && index.column() != lastColumn)
        return;
    // A square of 3 * r holds an r-wide corner at each end with a plain stretch between. For r = 4
    // it is 12 by 12; the left strip takes columns 0 to 3 and the right strip columns 8 to 11.
    const QImage mask
        = makeRoundedImage(QRect(0, 0, 3 * r, 3 * r), r, 0, QColor(), corners.cornerColor, Qt::transparent, false);
    const QRect cell = option.rect;
    painter->save();
    if (left)
        drawImageNinePatch(painter, QRect(cell.left(), cell.top(), r, cell.height()), mask.copy(0, 0, r, 3 * r), true);
    else
        drawImageNinePatch(
            painter, QRect(cell.right() - r + 1, cell.top(), r, cell.height()), mask.copy(2 * r, 0, r, 3 * r), true);
    painter->restore();
}

void QLVBaseStyleDelegate::drawFrame(QPainter *, const QStyleOptionViewItem &, const QModelIndex &) { }

void QLVBaseStyleDelegate::setImageColumn(int column)
{
    d->imageColumn = column;
}
int QLVBaseStyleDelegate::imageColumn() const
{
    return d->imageColumn;
}

// Each cell draws its own piece at its bottom edge, and the pieces join into a line across the
// row.
void QLVBaseStyleDelegate::drawGridLine(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &)
{
    if (!d->gridLineVisible)
        return;
    // One line of device pixels per unit of the device pixel ratio.
    const int thickness = painter->device() ? qMax(1, painter->device()->devicePixelRatio()) : 1;
    painter->save();
    const QRect cell = option.rect;
    painter->fillRect(QRect(cell.left(), cell.bottom() - thickness + 1, cell.width(), thickness), d->gridLineColor);
    painter->restore();
}

void QLVBaseStyleDelegate::drawButtons(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    d->buttons.paint(painter, option, index);
}

void QLVBaseStyleDelegate::drawCheckBox(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (index.column() != d->checkColumn)
        return;
    const IBaseChunk *record = recordOfIndex(index);
    if (!record)
        return;
    const QRect cell = option.rect;
    painter->save();
    // Covers the text and check indicator that the base has just painted, since both are drawn
    // again below with the skin image and a shifted text.
    painter->fillRect(cell, stateBackgroundColor(option, index));
    const QRect check = checkImageRect(cell);

    const QString text = index.data(Qt::DisplayRole).toString();
    if (!text.isEmpty()) {
        const QVariant alignment = index.data(Qt::TextAlignmentRole);
        const int flags = alignment.isValid() ? alignment.toInt() : int(Qt::AlignLeft | Qt::AlignVCenter);
        const bool selected = option.state & QStyle::State_Selected;
        const QColor color = selected && !record->isHighlighted()
            ? selectedTextColor()
            : index.data(Qt::ForegroundRole).value<QBrush>().color();
        // Set before the text is measured, because the elision uses the painter's current font
        // metrics.
        const QVariant font = index.data(Qt::FontRole);
        if (font.isValid())
            painter->setFont(font.value<QFont>());
        painter->setRenderHint(QPainter::TextAntialiasing, true);
        painter->setPen(color);
        // In a cell from 0 to 99 with the image at 5, width 16 and spacing 5, the text runs from
        // 26 to 94. In a very narrow cell the width turns negative, which the qMax below limits to
        // 0.
        const QRect textRect(QPoint(check.left() + d->checkWidth + d->checkTextSpacing, cell.top()),
            QPoint(cell.right() - kTextRightInset, cell.bottom()));
        painter->drawText(
            textRect, flags, painter->fontMetrics().elidedText(text, Qt::ElideRight, qMax(0, textRect.width())));
    }
    const int state = record->checkState();
    // Any state other than 0 and 1 shows the checked image. The image is scaled to the check
    // rectangle, and a null one leaves the place blank.
    const QImage &image = state == 0 ? d->uncheckedImage : (state == 1 ? d->partialImage : d->checkedImage);
    if (!image.isNull())
        painter->drawImage(check, image);
    painter->restore();
}

void QLVBaseStyleDelegate::drawImage(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    // The validity test keeps an invalid index, whose column is -1, from matching the default
    // image column of -1.
    if (!index.isValid() || index.column() != d->imageColumn)
        return;
    const QImage image = imageForIndex(index);
    if (image.isNull())
        return;
    drawImageInRect(painter, &image, contentRect(option, index), imageMode(), imageParams(option, index));
}

void QLVBaseStyleDelegate::setGridLineColor(const QColor &color)
{
    d->gridLineColor = color;
}
void QLVBaseStyleDelegate::setGridLineVisible(bool visible)
{
    d->gridLineVisible = visible;
}

void QLVBaseStyleDelegate::setHoverRow(int row)
{
    d->buttons.hoverRow = row;
    // Row -1 means the pointer is on no row. restoreOverrideCursor pops one entry from the
    // application-wide cursor stack, so it is called only when an entry exists.
    if (row == -1 && QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

int QLVBaseStyleDelegate::hoverRow() const
{
    return d->buttons.hoverRow;
}
void QLVBaseStyleDelegate::setMousePos(int x, int y)
{
    d->buttons.mousePos = QPoint(x, y);
}
QPoint QLVBaseStyleDelegate::mousePos() const
{
    return d->buttons.mousePos;
}
void QLVBaseStyleDelegate::setOverButton(bool over)
{
    d->buttons.overButton = over;
}
bool QLVBaseStyleDelegate::isOverButton() const
{
    return d->buttons.overButton;
}
void QLVBaseStyleDelegate::setPressState(int state)
{
    d->buttons.pressState = state;
}
int QLVBaseStyleDelegate::pressState() const
{
    return d->buttons.pressState;
}
bool QLVBaseStyleDelegate::addButtonGroup(CDelegateButtonGroup *group)
{
    return d->buttons.addButtonGroup(group);
}
int QLVBaseStyleDelegate::removeButtonGroup(int column)
{
    return d->buttons.removeButtonGroup(column);
}

void QLVBaseStyleDelegate::setCheckColumn(int column)
{
    d->checkColumn = column;
}
int QLVBaseStyleDelegate::checkColumn() const
{
    return d->checkColumn;
}
void QLVBaseStyleDelegate::setCheckImages(const QImage &unchecked, const QImage &partial, const QImage &checked)
{
    d->uncheckedImage = unchecked;
    d->partialImage = partial;
    d->checkedImage = checked;
}

void QLVBaseStyleDelegate::setCheckImageSize(int width, int height)
{
    d->checkWidth = width;
    d->checkHeight = height;
}

void QLVBaseStyleDelegate::setCheckClickMargins(int left, int top, int right, int bottom)
{
    d->checkClickMargins = QMargins(left, top, right, bottom);
}

void QLVBaseStyleDelegate::setCheckOffset(int x, int y)
{
    d->checkX = x;
    d->checkY = y;
}

// Differs from the base in the TablePerRow form alone; both overrides below use the same
// CellButtons object as the base's methods.
QLVControlStyleDelegate::QLVControlStyleDelegate(QObject *parent)
    : QLVBaseStyleDelegate(CellButtons::TablePerRow, parent)
{
}

bool QLVControlStyleDelegate::buttonEditorEvent(
    QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    // The outcome still goes through the base's applyButtonOutcome, so signals and forwarding work
    // as in other tables.
    return applyButtonOutcome(cellButtons().mouseEvent(event, option, index), event, model, option, index);
}

void QLVControlStyleDelegate::drawButtons(
    QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    cellButtons().paint(painter, option, index);
}
