/*
 * Supplies the window grid with its tile data, order and painting, all read from one record per
 * row. The model answers from the record and leaves the rest to its base, and the sort model
 * compares records by type and then name. The delegate paints the tile and, where no thumbnail is
 * registered, a still image. Registered pictures lie on the overlay host instead, which paints
 * nothing itself.
 */
#include "mainscreen/QWndModel.h"

#include "record/base/QWndInfo.h"
#include "ui/itemdata/IBaseChunk.h"
#include "ui/style/DarkPalette.h"

#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int kThumbWidth = 142;
constexpr int kThumbHeight = 82;
constexpr int kThumbOffset = 10;
} // namespace

QVariant QWndModel::data(const QModelIndex &index, int role) const
{
    IBaseChunk *record = index.isValid() ? recordAt(index.row()) : nullptr;
    if (!record)
        return QLvDynamicModel::data(index, role);
    switch (role) {
    case Qt::DisplayRole:
        if (index.column() == 0)
            return record->name();
        break;
    case Qt::DecorationRole:
        // A record without an image hands out its fourth user text instead.
        return record->image().isEmpty() ? record->userText4() : record->image();
    case Qt::ToolTipRole:
        return record->name();
    case Qt::SizeHintRole:
        return itemSize();
    default:
        break;
    }
    return QLvDynamicModel::data(index, role);
}

// The lower item type comes first whatever the names: a type 0 "Zebra" precedes a type 1 "Apple".
// Within a type the comparison is case sensitive, so "Zebra" precedes "apple". Equal names give
// false both ways, as a strict ordering needs.
bool QWndSortModel::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    IBaseChunk *a = recordOfIndex(left);
    IBaseChunk *b = recordOfIndex(right);
    if (a && b) {
        if (a->itemType() != b->itemType())
            return a->itemType() < b->itemType();
        return a->name().compare(b->name(), Qt::CaseSensitive) < 0;
    }
    return QLVBaseSortModel::lessThan(left, right);
}

void QWndPreviewDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    IBaseChunk *record = index.isValid() ? recordOfIndex(index) : nullptr;
    auto *info = record ? static_cast<QWndInfo *>(record->attachedObject()) : nullptr;
    // A row with no window description attached is left unpainted.
    if (!info)
        return;
    if (isHoverIndex(index) || (option.state & QStyle::State_Selected)) {
        painter->save();
        painter->fillRect(option.rect, kPaletteDark);
        painter->setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(option.rect), 2, 2);
        painter->fillPath(path, selectionColor());
        painter->restore();
        // paint() is const by Qt's signature, so the cast is needed to call drawText on a
        // non-const object.
        const_cast<QWndPreviewDelegate *>(this)->drawText(painter, option, index);
    } else {
        QBaseIconListDelegate::paint(painter, option, index);
    }
    // A registered thumbnail is shown by a label on the overlay, so drawing an image here as well
    // would put a second picture beneath it.
    if (info->isThumbnailRegistered() || record->image().isEmpty())
        return;
    const QImage image(record->image());
    if (image.isNull())
        return;
    // The image is centred without scaling: one of 100 by 60 is moved 21 right and 11 down inside
    // the box of 142 by 82.
    const QRect box(option.rect.topLeft() + QPoint(kThumbOffset, kThumbOffset), QSize(kThumbWidth, kThumbHeight));
    painter->drawImage(
        box.left() + (box.width() - image.width()) / 2, box.top() + (box.height() - image.height()) / 2, image);
}

QViewGridDrawWindows::QViewGridDrawWindows(QWidget *parent)
    : QDialog(parent)
{
    // X11 draws no window thumbnails of its own, so the pictures are our own labels and the
    // host can be a plain child of the grid's viewport: it scrolls and stacks with the list and
    // can never take the activation from it. Without a parent it is a click-through window.
    if (parent)
        setWindowFlags(Qt::Widget);
    else
        setWindowFlags(
            Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setMouseTracking(false);
    setFocusPolicy(Qt::NoFocus);
}

// The rectangles are only kept for rects(); nothing here draws from them.
void QViewGridDrawWindows::setRects(const QList<QRect> &rects)
{
    m_rects = rects;
    update();
}

void QViewGridDrawWindows::paintEvent(QPaintEvent *) { }
