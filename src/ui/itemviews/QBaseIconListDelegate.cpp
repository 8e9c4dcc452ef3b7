/*
 * Paints list tiles in layers and turns mouse events on them into signals. paint lets Qt draw the
 * item first, emits emitPaintIndex and then runs paintTile, whose virtual steps subclasses replace
 * one at a time. editorEvent tries the check box first and hands what is left to CellButtons,
 * whose outcome applyButtonOutcome turns into signals; records are not changed here. Hover row,
 * pointer and press state sit in the CellButtons object, shared by painting and mouse handling.
 * QComboBoxItemDelegate runs a shorter chain of the same steps for combo box rows.
 */
#include "ui/itemviews/QBaseIconListDelegate.h"

#include "ui/itemdata/IBaseChunk.h"
#include "ui/itemviews/ImageFileCache.h"
#include "ui/itemviews/QBaseDetailsModel.h"
#include "ui/itemviews/QLVStyleButton.h"

#include <QAbstractItemView>
#include <QIcon>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>

namespace {
constexpr int kDefaultCheckX = 5;
} // namespace

// The settings behind the setters. None of the setters asks for a repaint, so a change shows when
// the view next paints.
struct QBaseIconListDelegatePrivate {
    explicit QBaseIconListDelegatePrivate(CellButtons::Form form)
        : buttons(form)
    {
    }
    // Hover row, mouse position, over-button flag, hidden buttons, pressed index and press
    // state live with the button rules.
    CellButtons buttons;
    QFont itemFont;
    QMargins itemMargins { 1, 1, 1, 1 };
    int textAlignment = Qt::AlignCenter;
    Qt::TextElideMode elideMode = Qt::ElideRight;
    // Gates only the click in editorEvent; drawCheckBox does not read it.
    bool checkBoxEnabled = true;
    QImage uncheckedImage;
    QImage partialImage;
    QImage checkedImage;
    // -1 stands for the default of 5 here, and for vertical centring in checkY.
    int checkX = kDefaultCheckX;
    int checkY = -1;
    int checkWidth = 0;
    int checkHeight = 0;
    // Widens the area that takes a click beyond the drawn check image.
    QMargins checkClickMargins;
    // Right edge left of the left edge: drawGradient takes that as no gradient.
    QRect gradient { QPoint(0, 0), QPoint(-1, -1) };
    QColor gradientStart { 0, 0, 0, 0 };
    QColor gradientEnd { 0, 0, 0 };
    bool gradientVertical = true;
};

QBaseIconListDelegate::QBaseIconListDelegate(QObject *parent)
    : QBaseIconListDelegate(CellButtons::IconBase, parent)
{
}

// The form is fixed for the life of the delegate; a subclass picks per-row button rules by passing
// another one.
QBaseIconListDelegate::QBaseIconListDelegate(CellButtons::Form form, QObject *parent)
    : QStyledItemDelegate(parent)
    , d(std::make_unique<QBaseIconListDelegatePrivate>(form))
{
}

QBaseIconListDelegate::~QBaseIconListDelegate() = default;

CellButtons &QBaseIconListDelegate::cellButtons()
{
    return d->buttons;
}
const CellButtons &QBaseIconListDelegate::cellButtons() const
{
    return d->buttons;
}

// Dropping the focus state keeps Qt from drawing its focus rectangle over the tile. The caller's
// option is left as it was, and paintTile still needs it for the frame.
QStyleOptionViewItem QBaseIconListDelegate::paintOption(const QStyleOptionViewItem &option)
{
    QStyleOptionViewItem copy(option);
    copy.state &= ~QStyle::State_HasFocus;
    // Loud colours: whatever Qt paints with them must be covered by the tile's own fills.
    copy.palette.setColor(QPalette::All, QPalette::Window, QColor(0, 255, 0));
    copy.palette.setColor(QPalette::All, QPalette::Highlight, QColor(255, 0, 0));
    return copy;
}

void QBaseIconListDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QStyleOptionViewItem copy = paintOption(option);
    QStyledItemDelegate::paint(painter, copy, index);
    // The drawing steps are not const, while Qt calls paint on a const delegate. The signal goes
    // out before the tile's own layers, so a directly connected slot can still influence how they
    // are drawn.
    auto *self = const_cast<QBaseIconListDelegate *>(this);
    emit self->emitPaintIndex(index);
    self->paintTile(painter, copy, option, index);
}

// The order is the stacking: the image covers the background, the gradient darkens the image below
// the text, and buttons and check box end up on top. drawFrame gets the untouched option, with the
// real palette and focus state, while the other steps get the adjusted copy.
void QBaseIconListDelegate::paintTile(
    QPainter *painter, const QStyleOptionViewItem &copy, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    painter->save();
    drawBackground(painter, copy, index);
    // A second save, so that a clip, transform or pen set by an image step does not reach the
    // frame and the layers after it.
    painter->save();
    drawImage(painter, copy, index);
    painter->restore();
    drawFrame(painter, option, index);
    drawGradient(painter, copy, index);
    drawText(painter, copy, index);
    drawButtons(painter, copy, index);
    drawCheckBox(painter, copy, index);
    painter->restore();
}

QSize QBaseIconListDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    return QStyledItemDelegate::sizeHint(option, index);
}

// Used for drawing and for hit testing alike, so the two cannot drift apart. With checkY at -1, an
// image 16 high in a tile 100 high sits 42 below the tile's top.
QRect QBaseIconListDelegate::checkImageRect(const QRect &tile) const
{
    const int x = tile.left() + (d->checkX == -1 ? kDefaultCheckX : d->checkX);
    const int y = tile.top() + (d->checkY == -1 ? (tile.height() - d->checkHeight) / 2 : d->checkY);
    return QRect(x, y, d->checkWidth, d->checkHeight);
}

bool QBaseIconListDelegate::editorEvent(
    QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    IBaseChunk *record = recordOfIndex(index);
    if (index.isValid() && d->checkBoxEnabled && record && record->isCheckable()
        && event->type() == QEvent::MouseButtonPress) {
        // Adding margins grows the rectangle outwards, so the click area can be larger than the
        // picture.
        const QRect area = checkImageRect(option.rect) + d->checkClickMargins;
        if (area.contains(static_cast<QMouseEvent *>(event)->pos())) {
            // Only asks for the change: the receiver has to store the new state in the record.
            // State 2 turns to 0, while 0 and 1 both turn to 2. Returning true keeps this press
            // from reaching a button that lies under the check box.
            emit emitCheckStateChange(index, record->checkState() == 2 ? 0 : 2);
            return true;
        }
    }
    return buttonEditorEvent(event, model, option, index);
}

// Turns the rules' verdict into signals, the button's own before the delegate's. A null clicked
// with clickWidget set emits the delegate's signal alone. False tells the view that the event was
// not used.
bool QBaseIconListDelegate::applyButtonOutcome(const CellButtons::MouseOutcome &outcome, const QModelIndex &index)
{
    if (outcome.passOn)
        return false;
    if (outcome.clicked)
        emit outcome.clicked->emitClickIndex(index);
    if (outcome.clickWidget)
        emit clickWidgt(index);
    return outcome.answer;
}

bool QBaseIconListDelegate::buttonEditorEvent(
    QEvent *event, QAbstractItemModel *, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    return applyButtonOutcome(d->buttons.mouseEvent(event, option, index), index);
}

void QBaseIconListDelegate::setSelectionColor(const QColor &color)
{
    QLVViewDrawDelegate::setSelectionColor(color);
}

void QBaseIconListDelegate::drawFrame(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    QLVViewDrawDelegate::drawFrame(painter, option, index);
}

void QBaseIconListDelegate::drawBackground(
    QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    QLVViewDrawDelegate::drawBackground(painter, option, index);
    // Runs after the base fill, so a subclass can paint over the background without replacing it.
    afterBackground(painter, option, index);
}

bool QBaseIconListDelegate::isHoverIndex(const QModelIndex &index) const
{
    return index.isValid() && index.row() == d->buttons.hoverRow;
}

void QBaseIconListDelegate::drawGradient(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &)
{
    // Both corners are relative to the tile and inclusive: a gradient from (0, 80) to (99, 99) in
    // a tile at (10, 200) fills (10, 280) to (109, 299).
    const QRect &g = d->gradient;
    if (g.right() < g.left())
        return;
    const QRect band(QPoint(option.rect.left() + g.left(), option.rect.top() + g.top()),
        QPoint(option.rect.left() + g.right(), option.rect.top() + g.bottom()));
    // QRect's bottom and right lie one short of the true edge, while QRectF's are top plus height
    // and left plus width. In the case above the colours therefore run from 280 to 300, the full
    // height of the band.
    const QRectF area(band.left(), band.top(), band.width(), band.height());
    QLinearGradient gradient = d->gradientVertical
        ? QLinearGradient(area.center().x(), area.top(), area.center().x(), area.bottom())
        : QLinearGradient(area.left(), area.center().y(), area.right(), area.center().y());
    gradient.setColorAt(0, d->gradientStart);
    gradient.setColorAt(1, d->gradientEnd);
    painter->save();
    painter->setPen(Qt::NoPen);
    painter->fillRect(band, gradient);
    painter->restore();
}

void QBaseIconListDelegate::drawText(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    const QString text = index.data(Qt::DisplayRole).toString();
    if (text.isEmpty())
        return;
    const bool selected = option.state & QStyle::State_Selected;
    const bool highlighted = index.data(ItemRoles::HighlightRole).toBool();
    // A highlighted record keeps the model's foreground colour even when selected, so the
    // highlight is not lost in the selection.
    const QColor color
        = selected && !highlighted ? selectedTextColor() : index.data(Qt::ForegroundRole).value<QBrush>().color();
    const QRect rect = option.rect.marginsRemoved(d->itemMargins);
    painter->save();
    // Must come before the elided text is worked out below, since the painter's font metrics
    // follow the font that is set at that moment.
    painter->setFont(d->itemFont);
    painter->setRenderHint(QPainter::TextAntialiasing, true);
    painter->setPen(color);
    painter->drawText(
        rect, d->textAlignment, painter->fontMetrics().elidedText(text, d->elideMode, qMax(0, rect.width())));
    painter->restore();
}

void QBaseIconListDelegate::drawButtons(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    d->buttons.paint(painter, option, index);
}

void QBaseIconListDelegate::drawCheckBox(
    QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    const IBaseChunk *record = recordOfIndex(index);
    if (!record)
        return;
    // Drawn for every record, including those that are not checkable; only the click in
    // editorEvent depends on that.
    drawCheckImage(painter, checkImageRect(option.rect), record->checkState());
}

void QBaseIconListDelegate::drawCheckImage(QPainter *painter, const QRect &rect, int state)
{
    // Any state other than 0 and 1 gets the checked image. A missing image draws nothing, and a
    // present one is scaled to the rectangle.
    const QImage &image = state == 0 ? d->uncheckedImage : (state == 1 ? d->partialImage : d->checkedImage);
    if (!image.isNull())
        painter->drawImage(rect, image);
}

void QBaseIconListDelegate::afterBackground(QPainter *, const QStyleOptionViewItem &, const QModelIndex &) { }

void QBaseIconListDelegate::drawImage(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (!index.isValid())
        return;
    const QImage image = imageForIndex(index);
    // The pointer refers to a local image, so it is good only for the length of this call.
    drawImageInRect(painter, &image, contentRect(option, index), imageMode(), imageParams(option, index));
    drawOverlay(painter, option, index);
}

void QBaseIconListDelegate::drawOverlay(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    // Runs at every paint of every tile, hence the cache. A model without this role yields an
    // empty path, which loads as an empty image and ends the step.
    const QImage overlay = ImageFileCache::load(index.data(ItemRoles::OverlayPathRole).toString());
    if (overlay.isNull())
        return;
    const QImage scaled = overlay.scaled(option.rect.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    painter->drawImage(option.rect, scaled);
}

void QBaseIconListDelegate::setTextAlignment(int alignment)
{
    d->textAlignment = alignment;
}
int QBaseIconListDelegate::textAlignment() const
{
    return d->textAlignment;
}

void QBaseIconListDelegate::setItemMargins(int left, int top, int right, int bottom)
{
    // Each margin is narrowed to 16 bits, so values beyond 32767 do not come through unchanged.
    d->itemMargins = QMargins(qint16(left), qint16(top), qint16(right), qint16(bottom));
}

QMargins QBaseIconListDelegate::itemMargins() const
{
    return d->itemMargins;
}
void QBaseIconListDelegate::setFont(const QFont &font)
{
    d->itemFont = font;
}
QFont QBaseIconListDelegate::font() const
{
    return d->itemFont;
}
// CellButtons reads the hover row but does not track it, so this has to be called as the pointer
// moves. -1 stands for no row, which keeps hover-only buttons out of sight.
void QBaseIconListDelegate::setHoverRow(int row)
{
    d->buttons.hoverRow = row;
}
int QBaseIconListDelegate::hoverRow() const
{
    return d->buttons.hoverRow;
}
// Mouse events on a cell with a button group overwrite this position. Setting it from outside
// matters for moves that bring no such event, for example when the pointer leaves the view.
void QBaseIconListDelegate::setMousePos(int x, int y)
{
    d->buttons.mousePos = QPoint(x, y);
}
QPoint QBaseIconListDelegate::mousePos() const
{
    return d->buttons.mousePos;
}
void QBaseIconListDelegate::setOverButton(bool over)
{
    d->buttons.overButton = over;
}
bool QBaseIconListDelegate::isOverButton() const
{
    return d->buttons.overButton;
}
// Also stops the buttons from reacting: in the icon-list forms mouseEvent then passes events on.
void QBaseIconListDelegate::setButtonsHidden(bool hidden)
{
    d->buttons.buttonsHidden = hidden;
}
bool QBaseIconListDelegate::buttonsHidden() const
{
    return d->buttons.buttonsHidden;
}
void QBaseIconListDelegate::setPressState(int state)
{
    d->buttons.pressState = state;
}
int QBaseIconListDelegate::pressState() const
{
    return d->buttons.pressState;
}

// The pointer argument is not used; the index is looked up afresh by row and column at top level.
// Being persistent, it follows its row when others are inserted or removed. A null model clears
// it, after which no release counts as a click until the next press.
void QBaseIconListDelegate::setPressedIndex(int row, int column, void *, const QAbstractItemModel *model)
{
    d->buttons.pressedIndex = model ? QPersistentModelIndex(model->index(row, column)) : QPersistentModelIndex();
}

QModelIndex QBaseIconListDelegate::pressedIndex() const
{
    return d->buttons.pressedIndex;
}
bool QBaseIconListDelegate::addButtonGroup(CDelegateButtonGroup *group)
{
    return d->buttons.addButtonGroup(group);
}
int QBaseIconListDelegate::removeButtonGroup(int column)
{
    return d->buttons.removeButtonGroup(column);
}
void QBaseIconListDelegate::setCheckImages(const QImage &unchecked, const QImage &partial, const QImage &checked)
{
    d->uncheckedImage = unchecked;
    d->partialImage = partial;
    d->checkedImage = checked;
}

// This size, not that of the images, sets both the drawn rectangle and the click area. It starts
// at 0 by 0, so it has to be set for the check box to take up any room.
void QBaseIconListDelegate::setCheckImageSize(int width, int height)
{
    d->checkWidth = width;
    d->checkHeight = height;
}

void QBaseIconListDelegate::setCheckClickMargins(int left, int top, int right, int bottom)
{
    d->checkClickMargins = QMargins(left, top, right, bottom);
}

// -1 for x gives the default of 5, -1 for y centres the image vertically.
void QBaseIconListDelegate::setCheckOffset(int x, int y)
{
    d->checkX = x;
    d->checkY = y;
}

// Takes two inclusive corners relative to the tile, not a width and height. An x2 below x1 turns
// the gradient off.
void QBaseIconListDelegate::setGradientRect(int x1, int y1, int x2, int y2)
{
    d->gradient = QRect(QPoint(x1, y1), QPoint(x2, y2));
}

// The per-row behaviour comes from the form passed here: hidden, disabled and hover-only buttons
// are then read from each record's control states.
QLVListControlStyleDelegate::QLVListControlStyleDelegate(QObject *parent)
    : QBaseIconListDelegate(CellButtons::IconPerRow, parent)
{
}

void QLVListControlStyleDelegate::drawButtons(
    QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    cellButtons().paint(painter, option, index);
}

bool QLVListControlStyleDelegate::buttonEditorEvent(
    QEvent *event, QAbstractItemModel *, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    return applyButtonOutcome(cellButtons().mouseEvent(event, option, index), index);
}

// Colours, marking and icon place of combo box rows. The icon's edges are inclusive and relative
// to the row, so 5 to 24 makes it 20 wide.
struct QComboBoxItemDelegatePrivate {
    int itemHeight = 25;
    QColor itemBackground;
    QColor hoverBackground;
    QColor hoverText;
    QColor textColor;
    // Sets the current row apart from the selected one: the first takes the selection colours, the
    // second the hover colours.
    bool markCurrentRow = false;
    int currentRow = 0;
    int iconLeft = 5;
    // -1 centres the icon vertically; iconBottom then gives its height less 2.
    int iconTop = -1;
    int iconRight = 24;
    int iconBottom = 18;
    bool showIcon = true;
};

QComboBoxItemDelegate::QComboBoxItemDelegate(QObject *parent)
    : QBaseIconListDelegate(parent)
    , c(std::make_unique<QComboBoxItemDelegatePrivate>())
{
}

QComboBoxItemDelegate::~QComboBoxItemDelegate() = default;

// Runs neither Qt's own item painting nor the frame, gradient and button steps, and does not emit
// emitPaintIndex. What the row shows is therefore only what these four steps draw.
void QComboBoxItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QStyleOptionViewItem copy = paintOption(option);
    auto *self = const_cast<QComboBoxItemDelegate *>(this);
    painter->save();
    self->drawBackground(painter, copy, index);
    self->drawImage(painter, copy, index);
    self->drawText(painter, copy, index);
    self->drawCheckBox(painter, copy, index);
    painter->restore();
}

QSize QComboBoxItemDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The width is a fixed 100 for every item, whatever its text; only the height can be set.
    if (index.isValid())
        return QSize(100, c->itemHeight);
    return QBaseIconListDelegate::sizeHint(option, index);
}

QImage QComboBoxItemDelegate::imageForIndex(const QModelIndex &index) const
{
    const QVariant decoration = index.data(Qt::DecorationRole);
    // The exact type test matters because other types can convert to an icon as well; those go to
    // the base class below.
    if (decoration.canConvert<QIcon>() && decoration.userType() == QMetaType::QIcon) {
        const QIcon icon = decoration.value<QIcon>();
        if (!icon.isNull()) {
            const QList<QSize> sizes = icon.availableSizes();
            // An icon may list no sizes, for instance one that draws itself at any size. It is
            // then asked for the width of the icon area, 24 - 5 + 1 = 20 by default, and a height
            // of 20.
            const QSize size = sizes.isEmpty() ? QSize(c->iconRight - c->iconLeft + 1, 20) : sizes.last();
            return icon.pixmap(size, QIcon::Normal, QIcon::Off).toImage();
        }
    }
    return QBaseIconListDelegate::imageForIndex(index);
}

QRect QComboBoxItemDelegate::contentRect(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    const QRect row = option.rect;
    const int left = row.left() + c->iconLeft;
    const int right = row.left() + c->iconRight;
    if (c->iconTop == -1) {
        // By default the height is 18 + 2 = 20; in a row 25 high the icon starts 2 below the top
        // and its last line is 21 below. The - 1 is needed because QRect counts both corners in.
        const int height = c->iconBottom + 2;
        const int top = row.top() + (row.height() - height) / 2;
        return QRect(QPoint(left, top), QPoint(right, top + height - 1));
    }
    return QRect(QPoint(left, row.top() + c->iconTop), QPoint(right, row.top() + c->iconBottom));
}

QColor QComboBoxItemDelegate::modelBackgroundColor(const QModelIndex &index) const
{
    if (c->markCurrentRow && index.row() == c->currentRow)
        return selectionColor();
    return c->itemBackground;
}

// With marking on, a selected row that is not the current one gets the hover colour over its
// background. The current row already has the selection colour from modelBackgroundColor and is
// left alone.
void QComboBoxItemDelegate::afterBackground(
    QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (c->markCurrentRow && (option.state & QStyle::State_Selected) && index.row() != c->currentRow)
        painter->fillRect(itemRect(option, index), c->hoverBackground);
}

void QComboBoxItemDelegate::drawText(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    const QString text = index.data(Qt::DisplayRole).toString();
    if (text.isEmpty())
        return;
    const bool selected = option.state & QStyle::State_Selected;
    QColor color = selected ? selectedTextColor() : c->textColor;
    // With marking on, the current row takes the selected text colour even when it is not
    // selected, and another selected row takes the hover text colour, matching the backgrounds
    // chosen above.
    if (c->markCurrentRow) {
        if (index.row() == c->currentRow)
            color = selectedTextColor();
        else if (selected)
            color = c->hoverText;
    }
    QRect rect = option.rect.marginsRemoved(itemMargins());
    // Leaves the same gap after the icon as before it: by default the text moves 5 + 24 + 1 = 30
    // to the right of the margin. Rows without an image keep their text at the margin.
    if (c->showIcon && !imageForIndex(index).isNull())
        rect.setLeft(rect.left() + c->iconLeft + c->iconRight + 1);
    painter->save();
    // The view's own font is used here, so setFont has no effect on these rows while the option
    // names a widget.
    if (option.widget)
        painter->setFont(option.widget->font());
    painter->setRenderHint(QPainter::TextAntialiasing, true);
    painter->setPen(color);
    painter->drawText(
        rect, textAlignment(), painter->fontMetrics().elidedText(text, Qt::ElideRight, qMax(0, rect.width())));
    painter->restore();
}

void QComboBoxItemDelegate::setItemBackgroundColor(const QColor &color)
{
    c->itemBackground = color;
}
void QComboBoxItemDelegate::setTextColor(const QColor &color)
{
    c->textColor = color;
}

void QComboBoxItemDelegate::setHoverColors(const QColor &background, const QColor &text)
{
    c->hoverBackground = background;
    c->hoverText = text;
}

void QComboBoxItemDelegate::setItemHeight(int height)
{
    c->itemHeight = height;
}
int QComboBoxItemDelegate::itemHeight() const
{
    return c->itemHeight;
}
void QComboBoxItemDelegate::setMarkCurrentRow(bool on)
{
    c->markCurrentRow = on;
}
int QComboBoxItemDelegate::currentRow() const
{
    return c->currentRow;
}

// With top at -1 the bottom value no longer marks an edge but sets the height, see contentRect.
void QComboBoxItemDelegate::setIconRect(int left, int top, int right, int bottom)
{
    c->iconLeft = left;
    c->iconTop = top;
    c->iconRight = right;
    c->iconBottom = bottom;
}

// Only remembers the row. It changes the look only while marking is on, and the caller has to
// repaint the old and the new row.
void QComboBoxItemDelegate::changeIndex(int row)
{
    c->currentRow = row;
}
