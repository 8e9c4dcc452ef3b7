/*
 * Shows the formats under a catalogue node as tiles and reports the clicked one. parentNodeChange
 * collects nodes into m_records and hands them to the model; the sort proxy filters and orders
 * them, and the list view paints them through the delegate. Clicks run the other way, from proxy
 * index to record to emitCurNodeChange. The format given to bindFormat is read when a node is
 * shown, so it has to be bound before parentNodeChange for its tile to be selected. The device
 * flag written on each listed node tells the delegate whose icon to draw.
 */
#include "format/ui/QFormatWidget.h"

#include "app/base/AppPaths.h"
#include "format/FormatChunks.h"
#include "format/QLVFormatManager.h"
#include "ui/controls/QLVScrollBar.h"
#include "ui/itemviews/QLVTableView.h"
#include "ui/style/DarkPalette.h"
#include "ui/style/SkinFunctions.h"

#include <QPainter>
#include <QPainterPath>

using namespace MEDIA_FORMAT;

namespace {

const QSize kTileSize(147, 46);
// The icon sits centred in this many pixels at the tile's left; the name starts after them.
constexpr int kIconColumn = 40;
constexpr int kTileRadius = 4;
constexpr int kSpacing = 8;
constexpr int kFontPixels = 12;
const QColor kTileColour(51, 51, 51);
const QColor kTileText(153, 153, 153);
const QColor kLight(255, 255, 255);
const QColor kBlack(0, 0, 0);

// For indexes of the source model only, whose internal pointer is the record. The pointer is cast
// back to IBaseChunk first, since a void pointer can't be cast dynamically; a record of another
// kind then gives null.
QFEBaseChunk *formatNode(const QModelIndex &index)
{
    return dynamic_cast<QFEBaseChunk *>(static_cast<IBaseChunk *>(index.internalPointer()));
}

// For indexes of the proxy, as the view and the delegate get them. Their internal pointer belongs
// to the proxy, so formatNode must not be used on them.
QFEBaseChunk *formatNodeOf(const QModelIndex &proxyIndex)
{
    return dynamic_cast<QFEBaseChunk *>(recordOfIndex(proxyIndex));
}

} // namespace

const QByteArray QFormatWidget::kDeviceKey = QByteArrayLiteral("Device");

QFormatModelEx::QFormatModelEx(QObject *parent)
    : QBaseDetailsModel(parent)
{
    setItemSize(kTileSize.width(), kTileSize.height());
}

int QFormatModelEx::columnCount(const QModelIndex &) const
{
    return 1;
}

QVariant QFormatModelEx::data(const QModelIndex &index, int role) const
{
    const QFEBaseChunk *node = index.isValid() ? formatNode(index) : nullptr;
    if (!node)
        return QBaseDetailsModel::data(index, role);
    switch (role) {
    case Qt::DisplayRole:
        return node->name();
    case Qt::DecorationRole:
        return node->icon();
    // Answered here with an empty value, so that the base model is not asked and the tile gets
    // neither a tip nor a check box.
    case Qt::ToolTipRole:
    case Qt::CheckStateRole:
        return QVariant();
    case Qt::SizeHintRole:
        return itemSize();
    case Qt::UserRole:
        return node->userText1();
    default:
        return QBaseDetailsModel::data(index, role);
    }
}

bool QFormatSortModelEx::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    const QFEBaseChunk *node = sourceModel() ? formatNode(sourceModel()->index(sourceRow, 0, sourceParent)) : nullptr;
    if (node && node->parentChunk() && node->parentChunk()->name() == QLatin1String("Same as source"))
        return false;
    return QFEBaseSortModel::filterAcceptsRow(sourceRow, sourceParent);
}

// The parent's key decides first, which keeps the entries of one device group together: a tile
// with key 9 under a parent with key 1 comes before a tile with key 3 under a parent with key 2.
// In the other lists the tiles share one parent, so their own keys decide.
bool QFormatSortModelEx::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    const QFEBaseChunk *a = left.isValid() ? formatNode(left) : nullptr;
    const QFEBaseChunk *b = right.isValid() ? formatNode(right) : nullptr;
    if (!a || !b || !a->parentChunk() || !b->parentChunk())
        return QFEBaseSortModel::lessThan(left, right);
    if (a->parentChunk()->sortId() != b->parentChunk()->sortId())
        return a->parentChunk()->sortId() < b->parentChunk()->sortId();
    return a->sortId() < b->sortId();
}

void QFormatDelegateEx::drawImage(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    const QFEBaseChunk *node = index.isValid() ? formatNodeOf(index) : nullptr;
    if (!node)
        return;
    painter->save();
    const QRect tile = option.rect;
    // The corners outside the rounded path stay visible, so the whole rectangle is painted black
    // before the tile goes over it.
    painter->fillRect(tile, kBlack);
    painter->setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(tile), kTileRadius, kTileRadius);
    bool invert = false;
    if (option.state & QStyle::State_Selected) {
        painter->fillPath(rounded, selectionColor());
    } else {
        painter->fillPath(rounded, index.data(Qt::BackgroundRole).value<QBrush>());
        // The dark glyphs show light on a dark tile; the tile under the pointer is light.
        invert = index.row() != hoverRow();
    }
    // A device entry wears the icon of its device group.
    const QFEBaseChunk *owner = node->getBool(QFormatWidget::kDeviceKey) ? node->parentChunk() : node;
    // Without an icon name, or when the image can't be loaded, the tile is drawn with its
    // background alone.
    const QString name = owner ? owner->icon() : QString();
    QImage icon;
    if (!name.isEmpty() && icon.load(resourcePath() + QStringLiteral("/image/Format/icon/") + name)) {
        if (invert) {
            // InvertRgb leaves alpha untouched, so a black glyph turns white while its transparent
            // surroundings stay transparent.
            icon = icon.convertToFormat(QImage::Format_ARGB32);
            icon.invertPixels(QImage::InvertRgb);
        }
        // Centres the picture by its real size: an 18 by 18 icon lands 11 pixels from the tile's
        // left, (40 - 18) / 2, and 14 from its top, (46 - 18) / 2.
        const QPoint at(
            tile.left() + (kIconColumn - icon.width()) / 2, tile.top() + (tile.height() - icon.height()) / 2);
        painter->drawImage(at, icon);
    }
    painter->restore();
}

void QFormatDelegateEx::drawText(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    const bool selected = option.state & QStyle::State_Selected;
    const QColor colour = selected ? selectedTextColor() : index.data(Qt::ForegroundRole).value<QBrush>().color();
    painter->save();
    painter->setFont(font());
    painter->setPen(colour);
    // The left item margin is the icon column set in createDelegate, so the name starts 40 pixels
    // into the tile.
    painter->drawText(option.rect.adjusted(itemMargins().left(), 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
        index.data(Qt::DisplayRole).toString());
    painter->restore();
}

void QFormatDelegateEx::drawButtons(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (option.state & QStyle::State_Selected)
        QBaseIconListDelegate::drawButtons(painter, option, index);
}

QFormatWidget::QFormatWidget(QWidget *parent)
    : QBaseFormatView(parent)
{
    setBackgroundColor(Qt::transparent);
    // The model has to exist before the proxy takes it as its source below.
    createModel();

    auto *sort = new QFormatSortModelEx(this);
    sort->setRowBackgroundColors(kTileColour, kTileColour);
    sort->setRowTextColors(kTileText, kTileText);
    sort->setHoverColors(kLight, kPaletteDark);
    sort->setSourceModel(m_model);
    sort->setDynamicSortFilter(true);
    // In Qt, -1 makes the filter look at all columns instead of a single one.
    sort->setFilterKeyColumn(-1);
    // A proxy keeps the source order until sort is called once; with dynamic sorting on, later
    // changes are then ordered as well.
    sort->sort(0, Qt::AscendingOrder);
    m_sortModel = sort;

    m_scrollBar = new QLVScrollBar(Qt::Vertical, this);
    styleScrollBarBlack(m_scrollBar);

    m_view = new QLVListView(this);
    m_view->setStyleSheet(
        QStringLiteral("QListView{background:%1;}QScrollBar:vertical {width:10px;}").arg(kBlack.name()));
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setFlow(QListView::LeftToRight);
    m_view->setWrapping(true);
    m_view->setResizeMode(QListView::Adjust);
    m_view->setSpacing(kSpacing);
    m_view->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_view->setFocusPolicy(Qt::NoFocus);
    m_view->setVerticalScrollBar(m_scrollBar);
    m_view->setDetailsModel(m_model);
    m_view->setModel(m_sortModel);
    m_view->setSortModel(m_sortModel);

    // Comes after the view is made, because the delegate takes the view as parent and starts from
    // its font.
    createDelegate();
    connect(m_view, &QAbstractItemView::clicked, this, &QFormatWidget::OnClickListItem);
}

QFormatWidget::~QFormatWidget() = default;

void QFormatWidget::createModel()
{
    auto *model = new QFormatModelEx(this);
    model->setRecords(&m_records);
    m_model = model;
}

void QFormatWidget::createDelegate()
{
    m_delegate = new QFormatDelegateEx(m_view);
    QFont font = m_view->font();
    font.setFamily(QStringLiteral("Tahoma"));
    font.setPixelSize(kFontPixels);
    m_delegate->setFont(font);
    m_delegate->setItemMargins(kIconColumn, 0, 0, 0);
    // Applies the stored size again, since setIconSize only remembers it while there is no
    // delegate.
    setIconSize(m_iconWidth, m_iconHeight);
    m_delegate->setSelectionColor(kLight);
    m_delegate->setSelectedTextColor(kPaletteDark);
    m_view->setItemDelegate(m_delegate);
    m_view->setStyleDelegate(m_delegate);
}

// Turns the icon size into margins that leave a box of that size in the tile. For 18 by 18 they
// are 11 left, 14 top and bottom, and 147 - 18 - 11 = 118 right. drawImage doesn't use them; it
// centres each picture by its own size.
void QFormatWidget::setIconSize(int width, int height)
{
    m_iconWidth = width;
    m_iconHeight = height;
    if (!m_delegate)
        return;
    const int left = (kIconColumn - width) / 2;
    const int top = (kTileSize.height() - height) / 2;
    m_delegate->setTextMargins(left, top, kTileSize.width() - width - left, top);
}

void QFormatWidget::relayout()
{
    if (m_view)
        m_view->setGeometry(rect());
}

// Fills the list from one catalogue node; null empties it. "Device" is flattened, so the tiles are
// the entries of its groups, two levels down. For other nodes the tiles are the direct children
// that have children themselves.
void QFormatWidget::parentNodeChange(QFEBaseChunk *chunk)
{
    if (!m_model)
        return;
    m_records.clear();
    if (!chunk) {
        m_shownNode = nullptr;
        m_model->setRecords(&m_records);
        return;
    }
    // This branch returns early: shownNode keeps its previous value and no tile is selected.
    if (chunk->name() == QLatin1String("Custom")) {
        for (QFEBaseChunk *child : chunk->children()) {
            if (child->childCount() > 0) {
                child->setBool(kDeviceKey, false);
                m_records.push_back(child);
            }
        }
        m_model->setRecords(&m_records);
        return;
    }
    m_shownNode = chunk;
    if (chunk->name() == QLatin1String("Device")) {
        for (QFEBaseChunk *group : chunk->children()) {
            for (QFEBaseChunk *entry : group->children()) {
                const auto *preset = dynamic_cast<const MediaEncoderChunk *>(entry);
                // Entries that aren't encoder presets pass this test; presets marked as source
                // file or lossless get no tile.
                if (!entry || (preset && (preset->sourceFile || preset->lossless)))
                    continue;
                entry->setBool(kDeviceKey, true);
                m_records.push_back(entry);
            }
        }
    } else {
        for (QFEBaseChunk *type : chunk->children()) {
            const auto *mediaType = dynamic_cast<const QMediaTypeChunk *>(type);
            if (type->childCount() > 0 && !(mediaType && mediaType->sourceFile())) {
                // The flag is kept on the node itself, so it is written for both kinds of list and
                // before the model is told of the new records.
                type->setBool(kDeviceKey, false);
                m_records.push_back(type);
            }
        }
    }
    m_model->setRecords(&m_records);
    // The search for the bound tile walks the proxy's rows, so the model must have the new records
    // by now.
    selectBoundFormat();
}

// Finds the tile name that stands for the bound format; m_bound must not be null. A custom format
// is traced to the first category holding its media type, with "Video" assumed when that can't be
// looked up. If the category is "Device", the tile name is the encoder name without its last word:
// "Tablet HD Copy" gives "Tablet HD", and a name with no space gives "MP4".
QString QFormatWidget::boundTileName() const
{
    if (m_bound->categorie == QLatin1String("Custom")) {
        QString category = QStringLiteral("Video");
        if (m_manager && m_manager->catalogueRoot() && m_bound->encoderNode) {
            for (const QFEBaseChunk *node : m_manager->catalogueRoot()->children()) {
                if (node->hasChildNamed(m_bound->mediaType)) {
                    category = node->name();
                    break;
                }
            }
        }
        if (category != QLatin1String("Device"))
            return m_bound->mediaType;
        const int space = m_bound->encoder.lastIndexOf(QLatin1Char(' '));
        return space < 0 ? QStringLiteral("MP4") : m_bound->encoder.left(space);
    }
    if (m_bound->categorie == QLatin1String("Device"))
        return m_bound->encoder;
    return m_bound->mediaType;
}

// Searches the rows as shown, so a filtered tile isn't found and the first of several equal names
// wins.
int QFormatWidget::rowOf(const QString &name) const
{
    for (int row = 0; row < m_sortModel->rowCount(); ++row) {
        const QFEBaseChunk *node = formatNodeOf(m_sortModel->index(row, 0));
        if (node && node->name() == name)
            return row;
    }
    return -1;
}

void QFormatWidget::selectBoundFormat()
{
    if (!m_bound)
        return;
    const int row = rowOf(boundTileName());
    // Setting the current index doesn't raise the view's clicked signal, so selecting a tile here
    // never reports a node to the page. An unknown name leaves the selection as it was.
    if (row >= 0)
        m_view->selectionModel()->setCurrentIndex(m_sortModel->index(row, 0), QItemSelectionModel::ClearAndSelect);
}

void QFormatWidget::OnClickListItem(QModelIndex index)
{
    // The node can be a preset or a media type, depending on which list is shown, and the receiver
    // has to tell them apart.
    if (QFEBaseChunk *node = formatNodeOf(index))
        emit emitCurNodeChange(node);
}

void QFormatWidget::setListLocation(QString) { }

QString QFormatWidget::currentName() const
{
    const QFEBaseChunk *node = formatNodeOf(m_view->currentIndex());
    return node ? node->name() : QString();
}
