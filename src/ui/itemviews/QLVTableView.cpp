/*
 * Gives the table and the icon list one shared set of hover, tool-tip and keyboard behaviour,
 * written as a template over the Qt view class. Mouse moves run through Qt's handler first and
 * then reach a tracker, which holds the hovered cell and whose timer leads to the tool tip. Return
 * and changes of the current item leave through report methods. The grid list adds an overlay that
 * it keeps over the viewport, and it signals when item positions may have changed, after Qt's own
 * handling.
 */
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
} // namespace

template <class QtView>
QLVHoverItemView<QtView>::QLVHoverItemView(QWidget *parent)
    : QtView(parent)
    , m_tracker(new ViewHoverTracker(this))
{
    this->setAcceptDrops(true);
    this->setMouseTracking(true);
    // Move events arrive at the viewport; without tracking there, they would come only while a
    // mouse button is held and hovering would go unnoticed.
    this->viewport()->setMouseTracking(true);
    this->setFrameShape(QFrame::NoFrame);
    QObject::connect(m_tracker->timer(), &QTimer::timeout, this, [this] { OnToolTipTimer(); });
}

template <class QtView> bool QLVHoverItemView<QtView>::isReShowToolTipText(int row, int column)
{
    return m_tracker->isOtherCell(row, column);
}

template <class QtView> QString QLVHoverItemView<QtView>::showToolTipText(const QModelIndex &index)
{
    return m_tracker->displayText(index);
}

template <class QtView> void QLVHoverItemView<QtView>::showToolTip(int row, int column)
{
    if (!m_tracker->toolTipEnabled() || !this->model())
        return;
    const QModelIndex index = this->model()->index(row, column);
    // Row or column is -1 when the mouse is over no item; the model then gives an invalid index
    // and no tip appears.
    if (!index.isValid())
        return;
    QString text = showToolTipText(index);
    // A provider replaces the view's own text completely: if it returns an empty string, no tip is
    // shown, even when the cell has text.
    if (m_tracker->textProvider())
        text = m_tracker->textProvider()(index);
    if (!text.isEmpty())
        QToolTip::showText(QCursor::pos(), text);
}

template <class QtView> void QLVHoverItemView<QtView>::OnToolTipTimer()
{
    if (m_tracker->toolTipDue())
        showToolTip(m_tracker->hoverRow(), m_tracker->hoverColumn());
}

template <class QtView> void QLVHoverItemView<QtView>::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Double-clicking a cell button must not open the item.
    if (isOverCellButton())
        return;
    QtView::mouseDoubleClickEvent(event);
}

template <class QtView> void QLVHoverItemView<QtView>::mouseMoveEvent(QMouseEvent *event)
{
    QtView::mouseMoveEvent(event);
    const QPoint pos = m_tracker->movePosition(event->pos());
    // The row comes from the position the tracker returns, the column from the raw mouse position.
    // Where there is no item, indexAt is invalid and the value is -1.
    const int row = this->indexAt(pos).row();
    const int column = this->indexAt(event->pos()).column();
    // The comparison is an argument, so it is worked out before mouseMoved runs and still sees the
    // cell hovered until now.
    m_tracker->mouseMoved(row, column, isReShowToolTipText(row, column));
}

template <class QtView> void QLVHoverItemView<QtView>::leaveEvent(QEvent *event)
{
    QtView::leaveEvent(event);
    m_tracker->leave();
}

template <class QtView> void QLVHoverItemView<QtView>::startDrag(Qt::DropActions supportedActions)
{
    QtView::startDrag(supportedActions);
    m_tracker->setDragStarted();
}

template <class QtView> void QLVHoverItemView<QtView>::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) {
        // Skips the view's own handler, which would move the current cell. QWidget leaves the key
        // ignored, so Tab can move the focus to the next widget.
        QWidget::keyPressEvent(event);
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // The key ends here whether or not a row is selected, so Qt's own handling of Return in
        // the view does not run.
        if (hasSelectedRow(this))
            reportEnterSelect();
        return;
    }
    QtView::keyPressEvent(event);
}

template <class QtView>
void QLVHoverItemView<QtView>::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QtView::currentChanged(current, previous);
    // The current index becomes invalid when there is no current item, for example after a model
    // reset; that is not reported.
    if (current.isValid())
        reportCurrentChanged(current);
}

// The template's bodies are in this source file, so other files can link only against the forms
// instantiated here. A further Qt view class needs its own line.
template class QLVHoverItemView<QTableView>;
template class QLVHoverItemView<QListView>;

QLVTableView::QLVTableView(QWidget *parent)
    : QLVHoverItemView(parent)
{
    // Selecting whole rows is also what lets Return work, since hasSelectedRow ignores partly
    // selected rows.
    setSelectionBehavior(SelectRows);
    setSelectionMode(ExtendedSelection);
    setDragDropMode(DragDrop);
    verticalHeader()->hide();
    // Qt's grid is off because the delegate draws its own line under the rows.
    setShowGrid(false);
    setSortingEnabled(true);
    // The hidden vertical header still sets the row heights.
    verticalHeader()->setDefaultSectionSize(kRowHeight);
    setContextMenuPolicy(Qt::CustomContextMenu);
}

void QLVTableView::setStyleDelegate(QLVBaseStyleDelegate *delegate)
{
    hoverTracker()->setDelegate(delegate);
}

QLVListView::QLVListView(QWidget *parent)
    : QLVHoverItemView(parent)
{
    setViewMode(IconMode);
}

void QLVListView::setStyleDelegate(QBaseIconListDelegate *delegate)
{
    hoverTracker()->setDelegate(delegate);
}

void QLVListView::keyPressEvent(QKeyEvent *event)
{
    // Tab and Return as the table has them; Backspace is the list's own.
    if (event->key() == Qt::Key_Backspace) {
        emit emitKeyBackspace();
        return;
    }
    QLVHoverItemView::keyPressEvent(event);
}

QLVGridListView::QLVGridListView(QWidget *parent)
    : QLVListView(parent)
{
}

// Qt deletes the bar being replaced, and connections made to it do not carry over. The two made
// here lead the new bar to the view's slots; the value slot also emits emitItemGeometryChange.
void QLVGridListView::installScrollBar(QLVScrollBar *scrollBar)
{
    if (!scrollBar)
        return;
    setVerticalScrollBar(scrollBar);
    connect(scrollBar, &QAbstractSlider::actionTriggered, this, &QLVGridListView::verticalScrollbarAction);
    connect(scrollBar, &QAbstractSlider::valueChanged, this, &QLVGridListView::verticalScrollbarValueChanged);
}

// A null widget is ignored, so this call cannot take an overlay away. The event filter is needed
// for the wheel forwarding in eventFilter.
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
        // A top-level window is placed in screen coordinates, hence the global mapping.
        m_overlay->setGeometry(QRect(mapToGlobal(QPoint(0, 0)), size));
        return;
    }
    // A child overlay covers the viewport exactly, so item rectangles are its coordinates.
    QWidget *parent = m_overlay->parentWidget();
    // Goes through screen coordinates because the overlay's parent need not be this view. With the
    // viewport at (300, 200) and the parent at (250, 150) on screen, the overlay goes to (50, 50)
    // in its parent.
    const QPoint local = parent ? parent->mapFromGlobal(viewport()->mapToGlobal(QPoint(0, 0))) : QPoint();
    m_overlay->setGeometry(QRect(local, size));
}

// The overlay lies over the tiles: its wheel turns scroll the list under it.
bool QLVGridListView::eventFilter(QObject *watched, QEvent *event)
{
    if (m_overlay && watched == m_overlay && event->type() == QEvent::Wheel) {
        wheelEvent(static_cast<QWheelEvent *>(event));
        // Answering true keeps the overlay from handling the same turn as well.
        return true;
    }
    return QLVListView::eventFilter(watched, event);
}

void QLVGridListView::resizeEvent(QResizeEvent *event)
{
    QLVListView::resizeEvent(event);
    // Qt's handler runs first, so the overlay takes the viewport's new size.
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
    // Emitted after Qt has recalculated, so that listeners asking for item rectangles get the new
    // ones.
    emit emitItemGeometryChange();
}

void QLVGridListView::verticalScrollbarValueChanged(int value)
{
    QLVListView::verticalScrollbarValueChanged(value);
    emit emitItemGeometryChange();
}
