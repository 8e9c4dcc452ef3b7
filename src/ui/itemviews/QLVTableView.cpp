#include "ui/itemviews/QLVTableView.h"

#include "ui/controls/QLVScrollBar.h"
#include "ui/itemviews/QBaseIconListDelegate.h"
#include "ui/itemviews/QLVBaseStyleDelegate.h"

#include <QCursor>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTimer>
#include <QToolTip>
#include <QWheelEvent>

namespace {
constexpr int kRowHeight = 27;

// Return is answered when at least one row is wholly selected.
bool hasSelectedRow(QAbstractItemView *view)
{
    QItemSelectionModel *selection = view->selectionModel();
    if (!selection || !view->model())
        return false;
    const int rows = view->model()->rowCount(view->rootIndex());
    for (int row = 0; row < rows; ++row) {
        if (selection->isRowSelected(row, view->rootIndex()))
            return true;
    }
    return false;
}

void showTipText(const QString &text)
{
    if (!text.isEmpty())
        QToolTip::showText(QCursor::pos(), text);
}
} // namespace

QLVTableView::QLVTableView(QWidget *parent)
    : QTableView(parent)
    , m_tracker(new ViewHoverTracker(this))
{
    setAcceptDrops(true);
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    setSelectionBehavior(SelectRows);
    setSelectionMode(ExtendedSelection);
    setDragDropMode(DragDrop);
    verticalHeader()->hide();
    setShowGrid(false);
    setSortingEnabled(true);
    setFrameShape(QFrame::NoFrame);
    verticalHeader()->setDefaultSectionSize(kRowHeight);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_tracker->timer(), &QTimer::timeout, this, &QLVTableView::OnToolTipTimer);
}

void QLVTableView::setDetailsModel(QBaseDetailsModel *model)
{
    m_tracker->setDetailsModel(model);
}
void QLVTableView::setSortModel(QLVBaseSortModel *model)
{
    m_tracker->setSortModel(model);
}

void QLVTableView::setStyleDelegate(QLVBaseStyleDelegate *delegate)
{
    if (!delegate) {
        m_tracker->setDelegateHooks({}, {});
        return;
    }
    QPointer<QLVBaseStyleDelegate> guard(delegate);
    m_tracker->setDelegateHooks(
        [guard](int row) {
            if (guard)
                guard->setHoverRow(row);
        },
        [guard] { return guard && guard->isOverButton(); });
}

void QLVTableView::setToolTipEnabled(bool enabled)
{
    m_tracker->setToolTipEnabled(enabled);
}
void QLVTableView::setToolTipDelay(int milliseconds)
{
    m_tracker->setToolTipDelay(milliseconds);
}
void QLVTableView::setTextProvider(ViewHoverTracker::TextProvider provider)
{
    m_tracker->setTextProvider(std::move(provider));
}
bool QLVTableView::isOverCellButton() const
{
    return m_tracker->isOverButton();
}
int QLVTableView::hoverRow() const
{
    return m_tracker->hoverRow();
}
int QLVTableView::hoverColumn() const
{
    return m_tracker->hoverColumn();
}

bool QLVTableView::isReShowToolTipText(int row, int column)
{
    return m_tracker->isOtherCell(row, column);
}

QString QLVTableView::showToolTipText(const QModelIndex &index)
{
    return m_tracker->displayText(index);
}

void QLVTableView::showToolTip(int row, int column)
{
    if (!m_tracker->toolTipEnabled() || !model())
        return;
    const QModelIndex index = model()->index(row, column);
    if (!index.isValid())
        return;
    QString text = showToolTipText(index);
    if (m_tracker->textProvider())
        text = m_tracker->textProvider()(index);
    showTipText(text);
}

void QLVTableView::OnToolTipTimer()
{
    if (m_tracker->toolTipDue())
        showToolTip(m_tracker->hoverRow(), m_tracker->hoverColumn());
}

void QLVTableView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Double-clicking a cell button must not open the item.
    if (isOverCellButton())
        return;
    QTableView::mouseDoubleClickEvent(event);
}

void QLVTableView::mouseMoveEvent(QMouseEvent *event)
{
    QTableView::mouseMoveEvent(event);
    const QPoint pos = m_tracker->movePosition(event->pos());
    const int row = indexAt(pos).row();
    const int column = indexAt(event->pos()).column();
    m_tracker->mouseMoved(row, column, isReShowToolTipText(row, column));
}

void QLVTableView::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Tab) {
        QWidget::keyPressEvent(event);
        return;
    }
    if (event->key() == Qt::Key_Return) {
        if (hasSelectedRow(this))
            emit emitEnterSelect();
        return;
    }
    QTableView::keyPressEvent(event);
}

void QLVTableView::leaveEvent(QEvent *event)
{
    QTableView::leaveEvent(event);
    m_tracker->leave();
}

void QLVTableView::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    if (current.isValid())
        emit emitCurrentChanged(current);
}

void QLVTableView::startDrag(Qt::DropActions supportedActions)
{
    QTableView::startDrag(supportedActions);
    m_tracker->setDragStarted();
}

QLVListView::QLVListView(QWidget *parent)
    : QListView(parent)
    , m_tracker(new ViewHoverTracker(this))
{
    setAcceptDrops(true);
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    setViewMode(IconMode);
    setFrameShape(QFrame::NoFrame);
    connect(m_tracker->timer(), &QTimer::timeout, this, &QLVListView::OnToolTipTimer);
}

void QLVListView::setDetailsModel(QBaseDetailsModel *model)
{
    m_tracker->setDetailsModel(model);
}
void QLVListView::setSortModel(QLVBaseSortModel *model)
{
    m_tracker->setSortModel(model);
}

void QLVListView::setStyleDelegate(QBaseIconListDelegate *delegate)
{
    if (!delegate) {
        m_tracker->setDelegateHooks({}, {});
        return;
    }
    QPointer<QBaseIconListDelegate> guard(delegate);
    m_tracker->setDelegateHooks(
        [guard](int row) {
            if (guard)
                guard->setHoverRow(row);
        },
        [guard] { return guard && guard->isOverButton(); });
}

void QLVListView::setToolTipEnabled(bool enabled)
{
    m_tracker->setToolTipEnabled(enabled);
}
void QLVListView::setToolTipDelay(int milliseconds)
{
    m_tracker->setToolTipDelay(milliseconds);
}
void QLVListView::setTextProvider(ViewHoverTracker::TextProvider provider)
{
    m_tracker->setTextProvider(std::move(provider));
}
bool QLVListView::isOverCellButton() const
{
    return m_tracker->isOverButton();
}
int QLVListView::hoverRow() const
{
    return m_tracker->hoverRow();
}
int QLVListView::hoverColumn() const
{
    return m_tracker->hoverColumn();
}

QString QLVListView::showToolTipText(const QModelIndex &index)
{
    return m_tracker->displayText(index);
}

void QLVListView::showToolTip(int row, int column)
{
    if (!m_tracker->toolTipEnabled() || !model())
        return;
    const QModelIndex index = model()->index(row, column);
    if (!index.isValid())
        return;
    QString text = showToolTipText(index);
    if (m_tracker->textProvider())
        text = m_tracker->textProvider()(index);
    showTipText(text);
}

void QLVListView::OnToolTipTimer()
{
    if (m_tracker->toolTipDue())
        showToolTip(m_tracker->hoverRow(), m_tracker->hoverColumn());
}

void QLVListView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (isOverCellButton())
        return;
    QListView::mouseDoubleClickEvent(event);
}

void QLVListView::mouseMoveEvent(QMouseEvent *event)
{
    QListView::mouseMoveEvent(event);
    const QPoint pos = m_tracker->movePosition(event->pos());
    const int row = indexAt(pos).row();
    const int column = indexAt(event->pos()).column();
    m_tracker->mouseMoved(row, column, m_tracker->isOtherCell(row, column));
}

void QLVListView::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Tab) {
        QWidget::keyPressEvent(event);
        return;
    }
    if (event->key() == Qt::Key_Return) {
        if (hasSelectedRow(this))
            emit emitEnterSelect();
        return;
    }
    if (event->key() == Qt::Key_Backspace) {
        emit emitKeyBackspace();
        return;
    }
    QListView::keyPressEvent(event);
}

void QLVListView::leaveEvent(QEvent *event)
{
    QListView::leaveEvent(event);
    m_tracker->leave();
}

void QLVListView::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QListView::currentChanged(current, previous);
    if (current.isValid())
        emit emitCurrentChanged(current);
}

void QLVListView::startDrag(Qt::DropActions supportedActions)
{
    QListView::startDrag(supportedActions);
    m_tracker->setDragStarted();
}

QLVGridListView::QLVGridListView(QWidget *parent)
    : QLVListView(parent)
{
}

void QLVGridListView::installScrollBar(QLVScrollBar *scrollBar)
{
    if (!scrollBar)
        return;
    setVerticalScrollBar(scrollBar);
    connect(scrollBar, &QAbstractSlider::actionTriggered, this, &QLVGridListView::verticalScrollbarAction);
    connect(scrollBar, &QAbstractSlider::valueChanged, this, &QLVGridListView::verticalScrollbarValueChanged);
}

void QLVGridListView::setOverlayWidget(QWidget *overlay)
{
    if (!overlay)
        return;
    m_overlay = overlay;
    overlay->installEventFilter(this);
    placeOverlay();
}

void QLVGridListView::placeOverlay()
{
    if (!m_overlay)
        return;
    const QSize size = viewport()->size();
    if (m_overlay->isWindow()) {
        m_overlay->setGeometry(QRect(mapToGlobal(QPoint(0, 0)), size));
        return;
    }
    // A child overlay covers the viewport exactly, so item rectangles are its coordinates.
    QWidget *parent = m_overlay->parentWidget();
    const QPoint local = parent ? parent->mapFromGlobal(viewport()->mapToGlobal(QPoint(0, 0))) : QPoint();
    m_overlay->setGeometry(QRect(local, size));
}

// The overlay lies over the tiles: its wheel turns scroll the list under it.
bool QLVGridListView::eventFilter(QObject *watched, QEvent *event)
{
    if (m_overlay && watched == m_overlay && event->type() == QEvent::Wheel) {
        wheelEvent(static_cast<QWheelEvent *>(event));
        return true;
    }
    return QLVListView::eventFilter(watched, event);
}

void QLVGridListView::resizeEvent(QResizeEvent *event)
{
    QLVListView::resizeEvent(event);
    placeOverlay();
}

void QLVGridListView::showEvent(QShowEvent *event)
{
    QLVListView::showEvent(event);
    placeOverlay();
}

void QLVGridListView::updateGeometries()
{
    QLVListView::updateGeometries();
    emit emitItemGeometryChange();
}

void QLVGridListView::verticalScrollbarValueChanged(int value)
{
    QLVListView::verticalScrollbarValueChanged(value);
    emit emitItemGeometryChange();
}
