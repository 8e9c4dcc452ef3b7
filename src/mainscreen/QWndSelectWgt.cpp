/*
 * Lists the open windows as tiles with pictures and passes the chosen one on. Each show rebuilds
 * the list: initDatas enumerates the windows, makes a record for each and sorts, then
 * OnViewItemRectChange lays the pictures over the tiles. While the list is visible a timer drops
 * closed windows and renews the pictures. m_windows owns the descriptions and m_records the
 * records pointing at them, while the model works on a pointer to m_records. The model must
 * therefore be detached before entries of either list are deleted.
 */
#include "mainscreen/QWndSelectWgt.h"

#include "app/base/AppPaths.h"
#include "app/base/Log.h"
#include "config/CSettingHolder.h"
#include "config/QProjectSetting.h"
#include "platform/X11Windows.h"
#include "record/base/QWindowEnumerator.h"
#include "record/base/QWndInfo.h"
#include "ui/controls/QLVScrollBar.h"
#include "ui/itemdata/IBaseChunk.h"
#include "ui/itemviews/QLVTableView.h"
#include "ui/style/DarkPalette.h"
#include "ui/style/QLVBaseButton.h"
#include "ui/style/SkinFunctions.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <algorithm>

namespace {

const QString kDefaultThumb = QStringLiteral("/image/WindowListWgt/DefaultThumb.png");
constexpr int kListWidth = 546;
constexpr int kListHeight = 382;
constexpr int kButtonBand = 50;
// X11 draws no live thumbnails; the pictures are grabbed again about once a second.
constexpr int kRefreshMs = 1000;

} // namespace

QWndSelectWgt::QWndSelectWgt(QWidget *parent)
    : QLVWidget(parent)
    , m_btnRefresh(new QLVBaseButton(this))
    , m_btnOK(new QLVBaseButton(this))
    , m_btnCancel(new QLVBaseButton(this))
    , m_listView(new QLVGridListView(this))
    , m_labRefresh(new QLabel(this))
{
    setContentsMargins(10, 10, 10, 28);
    setObjectName(QStringLiteral("QWndSelectWgt"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setFixedSize(kListWidth, kListHeight);
    setWindowTitle(QStringLiteral("Lumivane Vidorra"));
    // The widget filters its own events, which is how eventFilter sees its deactivation.
    installEventFilter(this);
    setUpControls();
    setUpGrid();
    m_refreshTimer = new QTimer(this);
    m_refreshTimer->setInterval(kRefreshMs);
    connect(m_refreshTimer, &QTimer::timeout, this, [this] {
        // Closed windows leave first, so the pass over the pictures meets only those still listed.
        dropClosedWindows();
        OnViewItemRectChange();
    });
}

QWndSelectWgt::~QWndSelectWgt()
{
    // The descriptions first (their pictures lie on the host), then the view with its sort
    // model, delegate, scroll bar and host, before the embedded model goes.
    clearWindows();
    delete m_listView;
}

void QWndSelectWgt::setUpControls()
{
    styleLabel(m_labRefresh, 0, 0, 12, tr("Refresh"), true);
    QPalette palette = m_labRefresh->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    m_labRefresh->setPalette(palette);
    // The label stays hidden; the refresh button carries the same text at the same right edge.
    m_labRefresh->hide();
    styleCommonColorButton(m_btnOK);
    m_btnOK->setText(tr("OK"));
    styleCommonButton(m_btnCancel);
    m_btnCancel->setText(tr("Cancel"));
    QFont font = m_btnRefresh->font();
    font.setPixelSize(12);
    m_btnRefresh->setFont(font);
    m_btnRefresh->setImagePath(resourcePath(QStringLiteral("/image/WindowListWgt/btn_refresh.png")), true);
    m_btnRefresh->setText(tr("Refresh"));
    // The text starts right of the icon; the (nine-patch) button grows with it where the
    // desktop's font is wider than the picture allows for, instead of cutting it short.
    const int textWidth = std::max(42, QFontMetrics(font).horizontalAdvance(m_btnRefresh->text()) + 1);
    m_btnRefresh->setTextRect(QRect(QPoint(28, 0), QSize(textWidth, 15)));
    m_btnRefresh->setTextColors(Qt::white, QColor(122, 254, 237), QColor(29, 198, 176), QColor(102, 102, 102));
    // 28 pixels for the icon, then the text and 2 to spare: the minimum text width of 42 makes a
    // button 72 wide.
    m_btnRefresh->resize(28 + textWidth + 2, 15);
    connect(m_btnCancel, &QAbstractButton::clicked, this, &QWidget::hide);
    connect(m_btnOK, &QAbstractButton::clicked, this, &QWndSelectWgt::OnBtnOK);
    connect(m_btnRefresh, &QAbstractButton::clicked, this, &QWndSelectWgt::OnRefresh);
    m_scrollBar = new QLVScrollBar(Qt::Vertical, m_listView);
    styleScrollBar(m_scrollBar);
}

void QWndSelectWgt::setUpGrid()
{
    m_listView->setStyleSheet(QStringLiteral("QListView{background:%1;}").arg(kPaletteDark.name()));
    // One column: the tile.
    m_model.setHeaderLabels({ QString() });
    m_sortModel = new QWndSortModel(m_listView);
    // Rows are ordered by the explicit sort() calls after each rebuild; setGameMode switches
    // dynamic sorting on for games.
    m_sortModel->setDynamicSortFilter(false);
    m_sortModel->setFilterKeyColumn(-1);
    m_sortModel->setSourceModel(&m_model);
    m_listView->setModel(m_sortModel);
    m_listView->setSortModel(m_sortModel);
    m_listView->setSelectionMode(QAbstractItemView::SingleSelection);
    // The model gets the address of m_records, not a list of its own, so later changes to the list
    // need the detach and attach seen in clearWindows.
    m_model.setRecords(&m_records);
    m_sortModel->sort(0, Qt::AscendingOrder);
    m_sortModel->setRowBackgroundColors(kPaletteDark, kPaletteDark);
    m_sortModel->setHoverColors(Qt::white, QColor(40, 40, 40));
    m_sortModel->setRowTextColors(Qt::white, Qt::white);
    // The paddings of 10, 10, 10 and 28 set below leave 162 - 20 = 142 by 120 - 38 = 82 for the
    // picture. That is the thumbnail size asked of the enumerator and the box the delegate centres
    // its image in, so these numbers must change together.
    m_model.setItemSize(162, 120);

    m_listView->setViewMode(QListView::IconMode);
    m_listView->setMovement(QListView::Static);
    m_listView->setFlow(QListView::LeftToRight);
    m_listView->setWrapping(true);
    m_listView->setSpacing(10);
    m_listView->setLayoutMode(QListView::Batched);
    m_listView->setResizeMode(QListView::Adjust);
    m_listView->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_listView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_listView->installScrollBar(m_scrollBar);
    m_listView->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    m_delegate = new QWndPreviewDelegate(m_listView);
    m_delegate->QBaseIconListDelegate::setTextAlignment(132);
    m_delegate->setSelectionFrameWidth(0);
    m_delegate->setItemPadding(10, 10, 10, 28);
    m_delegate->setHoverFrameWidth(0);
    m_delegate->setSelectionColor(Qt::white);
    m_delegate->setSelectedTextColor(QColor(40, 40, 40));
    m_delegate->QBaseIconListDelegate::setItemMargins(8, 92, 8, 6);
    m_delegate->QLVViewDrawDelegate::setTextMargins(10, 10, 10, 28);
    m_delegate->setTextColor(QColor(0, 0, 0, 1));
    m_delegate->setFillWithoutImage(true);
    m_listView->setItemDelegate(m_delegate);
    m_listView->setStyleDelegate(m_delegate);

    // A child of the viewport, so it is destroyed along with m_listView; pictures registered on it
    // have to be released before that.
    m_thumbHost = new QViewGridDrawWindows(m_listView->viewport());
    m_thumbHost->show();
    m_listView->setOverlayWidget(m_thumbHost);
    // Tiles that move or change size take their pictures along through this signal.
    connect(m_listView, &QLVGridListView::emitItemGeometryChange, this, &QWndSelectWgt::OnViewItemRectChange);
    connect(m_listView, &QAbstractItemView::doubleClicked, this, &QWndSelectWgt::OnDoubleClick);
}

// Does not rebuild the list: which windows appear changes with the next initDatas, so the mode
// should be set before the list is shown.
void QWndSelectWgt::setGameMode(bool game)
{
    m_gameMode = game;
    m_sortModel->setDynamicSortFilter(game);
}

bool QWndSelectWgt::isEmpty() const
{
    return m_windows.isEmpty();
}

void QWndSelectWgt::OnRefresh()
{
    // The game lists are reloaded first because initDatas takes its copies of them from the
    // setting.
    if (QProjectSetting *s = currentProjectSetting())
        s->gameFilter.loadGameLists();
    initDatas();
}

// The model is detached while the records are deleted, so it cannot reach a freed one, and is
// attached again to the empty list. Descriptions and records are deleted separately, as each list
// owns its own objects.
void QWndSelectWgt::clearWindows()
{
    m_model.setRecords(nullptr);
    qDeleteAll(m_windows);
    m_windows.clear();
    for (IBaseChunk *record : m_records)
        delete record;
    m_records.clear();
    m_model.setRecords(&m_records);
}

void QWndSelectWgt::initDatas()
{
    clearWindows();
    const QString defaultThumb = resourcePath(kDefaultThumb);
    // Made on first use and kept for later refreshes.
    if (!m_enumerator) {
        m_enumerator = new QWindowEnumerator(this);
        m_enumerator->setDefaultThumbnail(defaultThumb);
        m_enumerator->setThumbnailSize(142, 82);
    }
    // The descriptions now belong to this widget: each ends up in m_windows or, for a rejected
    // game, is deleted in the loop.
    const QList<QWndInfo *> found = m_enumerator->enumerate();
    writeLog("[UI] Enumerate windows' info count: %d", int(found.size()));
    QList<GameFilterItem> accepted;
    QList<GameFilterItem> abandoned;
    if (QProjectSetting *s = currentProjectSetting()) {
        accepted = s->gameFilter.lstAccepted;
        abandoned = s->gameFilter.lstAbandoned;
    }
    for (int i = 0; i < found.size(); ++i) {
        QWndInfo *info = found.at(i);
        auto *record = new IBaseChunk(false);
        record->setItemType(0);
        // In game mode the item type becomes the sort group: 0 for accepted programs, 1 for those
        // on neither list. Abandoned ones are dropped. The accepted list is asked first, so a
        // window that matches both lists stays. Outside game mode every window keeps type 0 and
        // only the title orders them.
        if (m_gameMode) {
            const GameFilterItem candidate { info->processName(), QString(), info->title() };
            const auto matches = [&](const GameFilterItem &entry) { return entry.matches(candidate); };
            if (std::any_of(accepted.cbegin(), accepted.cend(), matches)) {
                record->setItemType(0);
            } else if (std::any_of(abandoned.cbegin(), abandoned.cend(), matches)) {
                delete info;
                delete record;
                continue;
            } else {
                record->setItemType(1);
            }
        }
        // When registration fails the record gets the default picture, which the delegate then
        // paints into the tile itself.
        if (!info->registerThumbnail(m_thumbHost)) {
            writeLog("[UI] Register thumbnail failed. idx:%d", i);
            record->setImage(defaultThumb);
        }
        record->setName(info->title());
        record->setAttachedObject(info);
        m_records.push_back(record);
        m_windows.append(info);
    }
    m_model.refreshAll();
    // A few dozen windows at most: all rows at once, so the order and the pictures are whole.
    while (m_model.canFetchMore(QModelIndex()))
        m_model.fetchMore(QModelIndex());
    // Sorting comes before the pictures are placed, because it decides which tile belongs to which
    // window.
    m_sortModel->sort(0, Qt::AscendingOrder);
    OnViewItemRectChange();
}

void QWndSelectWgt::OnBtnOK()
{
    const QModelIndex current = m_listView->currentIndex();
    // The view's index counts sorted rows, so it is mapped back to the source model before the
    // record is looked up.
    IBaseChunk *record = current.isValid() ? recordOfIndex(m_sortModel->mapToSource(current)) : nullptr;
    auto *info = record ? static_cast<QWndInfo *>(record->attachedObject()) : nullptr;
    // With nothing selected the list just closes, and neither the setting nor a selection signal
    // is touched.
    if (!info) {
        hide();
        return;
    }
    if (QProjectSetting *s = currentProjectSetting()) {
        // Games and plain windows are stored in separate fields, so choosing one kind leaves the
        // last choice of the other intact.
        if (m_gameMode)
            s->record.gameWindowInfo.assign(*info);
        else
            s->record.windowInfo.assign(*info);
    }
    // Copied before the signal and hide(): a slot may refresh the list, which deletes info, yet
    // both strings are still needed for the game signal.
    const QString title = info->title();
    const QString process = info->processName();
    emit emitSelectedWindow(title, info->rect());
    hide();
    if (m_gameMode)
        emit emitSelectedGameInfo(title + QStringLiteral(", ") + process);
}

void QWndSelectWgt::OnDoubleClick(const QModelIndex &)
{
    OnBtnOK();
}

// A window closed while the list is open leaves it at the next refresh, its tile, name and all:
// the list no longer offers what cannot be recorded. The choice the user has made stays chosen.
void QWndSelectWgt::dropClosedWindows()
{
    const QVector<WId> present = x11TopLevelWindows();
    // Collected first and removed later, so m_windows is not changed while it is being walked.
    QList<QWndInfo *> closed;
    for (QWndInfo *info : qAsConst(m_windows)) {
        if (!present.contains(info->window()))
            closed.append(info);
    }
    // Normally nothing has closed, and the model is then left alone instead of being reset every
    // second.
    if (closed.isEmpty())
        return;
    const QModelIndex current = m_listView->currentIndex();
    // The choice is remembered by its record, since row numbers shift: if B closes among A, B and
    // C with C chosen, C moves from row 2 to row 1 and is selected there at the end.
    IBaseChunk *chosen = current.isValid() ? recordOfIndex(m_sortModel->mapToSource(current)) : nullptr;
    m_model.setRecords(nullptr);
    for (QWndInfo *info : qAsConst(closed)) {
        writeLog("[UI] Window closed, taken off the list: %s", qPrintable(info->title()));
        const auto record = std::find_if(
            m_records.begin(), m_records.end(), [info](IBaseChunk *each) { return each->attachedObject() == info; });
        if (record != m_records.end()) {
            // If the chosen window is itself the closed one, the pointer is cleared before its
            // record is deleted, and no tile is selected again below.
            if (*record == chosen)
                chosen = nullptr;
            delete *record;
            m_records.erase(record);
        }
        m_windows.removeOne(info);
        delete info;
    }
    m_model.setRecords(&m_records);
    m_model.refreshAll();
    while (m_model.canFetchMore(QModelIndex()))
        m_model.fetchMore(QModelIndex());
    m_sortModel->sort(0, Qt::AscendingOrder);
    for (int row = 0; chosen && row < m_sortModel->rowCount(); ++row) {
        const QModelIndex index = m_sortModel->index(row, 0);
        if (recordOfIndex(m_sortModel->mapToSource(index)) == chosen)
            m_listView->setCurrentIndex(index);
    }
    // The last window may just have gone, and then there is nothing left to confirm.
    m_btnOK->setEnabled(!m_windows.isEmpty());
}

// Only tiles in sight are grabbed; the pictures of the others are hidden until they scroll in.
void QWndSelectWgt::OnViewItemRectChange()
{
    QAbstractItemModel *model = m_listView->model();
    if (!model)
        return;
    const QRect viewport = m_listView->viewport()->rect();
    QList<QRect> rects;
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, 0);
        IBaseChunk *record = recordOfIndex(index);
        auto *info = record ? static_cast<QWndInfo *>(record->attachedObject()) : nullptr;
        if (!info)
            continue;
        const QRect item = m_listView->visualRect(index);
        // The tile less its four margins; both points are inclusive corners of the picture's
        // rectangle.
        const QRect r(QPoint(item.left() + m_thumbLeft, item.top() + m_thumbTop),
            QPoint(item.right() - m_thumbRight, item.bottom() - m_thumbBottom));
        // Tiles without a registered thumbnail need no placing, as the delegate paints their still
        // image.
        if (!info->isThumbnailRegistered())
            continue;
        if (!isVisible() || !r.intersects(viewport)) {
            if (QLabel *view = info->thumbnailView())
                view->hide();
            continue;
        }
        // QRect's right() and bottom() are the last pixels inside, so 1 is added to pass the outer
        // edges: a picture 142 wide at left 20 has right() 161 and passes 162.
        if (!info->updateThumbnail(r.left(), r.top(), r.right() + 1, r.bottom() + 1)) {
            // The window went away or was minimised since the list was built.
            if (QLabel *view = info->thumbnailView())
                view->hide();
            continue;
        }
        if (!r.isEmpty())
            rects.append(r);
    }
    // Holds just the rectangles whose pictures were updated in this pass.
    m_thumbHost->setRects(rects);
}

// Makes the window behave like a popup: losing the activation hides it, and the event is consumed
// here.
bool QWndSelectWgt::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == this && event->type() == QEvent::WindowDeactivate) {
        hide();
        return true;
    }
    return QLVWidget::eventFilter(watched, event);
}

void QWndSelectWgt::paintEvent(QPaintEvent *event)
{
    QLVWidget::paintEvent(event);
    QPainter painter(this);
    const int w = width();
    const int h = height();
    painter.fillRect(rect(), kPaletteDark);
    painter.fillRect(QRect(0, h - kButtonBand, w, kButtonBand), QColor(31, 31, 31));
    painter.setPen(QColor(64, 64, 64));
    painter.drawRect(QRect(0, 0, w - 1, h - 1));
}

void QWndSelectWgt::moveEvent(QMoveEvent *event)
{
    QLVWidget::moveEvent(event);
    m_listView->placeOverlay();
}

void QWndSelectWgt::changeEvent(QEvent *event)
{
    QLVWidget::changeEvent(event);
    m_listView->placeOverlay();
}

void QWndSelectWgt::showEvent(QShowEvent *event)
{
    writeLog("[UI] showEvent");
    // The list is filled before the base handles the event, and the OK button's state on the
    // following lines depends on the result.
    initDatas();
    writeLog("[UI] showEvent InitDatas end");
    m_btnOK->setEnabled(!m_windows.isEmpty());
    QLVWidget::showEvent(event);
    updateFrameLayout();
    m_thumbHost->show();
    m_refreshTimer->start();
    // A window manager need not focus a new window; the list must be active so that a click
    // elsewhere deactivates and hides it.
    activateWindow();
    raise();
    // Places the pictures once more after control has returned to the event loop: the view lays
    // its items out in batches, so tile positions may not be final yet.
    QTimer::singleShot(0, this, &QWndSelectWgt::OnViewItemRectChange);
}

// OK, Cancel and deactivation all end in hide() and so arrive here. Stopping the timer keeps a
// hidden list from grabbing pictures; the records stay until the next show rebuilds them.
void QWndSelectWgt::hideEvent(QHideEvent *event)
{
    QLVWidget::hideEvent(event);
    m_refreshTimer->stop();
    emit emitHide();
    m_thumbHost->hide();
}

void QWndSelectWgt::relayout()
{
    if (!m_labRefresh)
        return;
    const int w = width();
    const int h = height();
    m_labRefresh->move(w - 21 - m_labRefresh->width(), (34 - m_labRefresh->height()) / 2);
    m_btnRefresh->move(w - 21 - m_btnRefresh->width(), (34 - m_btnRefresh->height()) / 2);
    const int top = h - kButtonBand + (kButtonBand - m_btnCancel->height()) / 2;
    m_btnCancel->move(w - 21 - m_btnCancel->width(), top);
    m_btnOK->move(m_btnCancel->x() - 17 - m_btnOK->width(), top);
    // QRect takes inclusive corners: at 546 by 382 the list runs from (1, 30) to (544, 331), which
    // leaves the one-pixel frame free and ends right above the button band at 332.
    m_listView->setGeometry(QRect(QPoint(1, 30), QPoint(w - 2, h - 51)));
}
