/*
 * Follows the mouse over an item view and decides when a resting cell's tool tip is due. The view
 * reports moves to mouseMoved, which restarts the rest clock and passes a new row to the models
 * and the delegate. While the timer runs, its ticks are meant to ask toolTipDue, and leave undoes
 * the hover state.
 */
#include "ui/itemviews/ViewHoverTracker.h"

#include "ui/itemviews/QBaseDetailsModel.h"
#include "ui/itemviews/QLVBaseSortModel.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCursor>
#include <QTimer>
#include <QToolTip>

namespace {
// The rest time is polled, so a tip can come up to about 100 ms after its delay has passed.
constexpr int kPollMs = 100;
}

ViewHoverTracker::ViewHoverTracker(QAbstractItemView *view)
    : QObject(view)
    , m_view(view)
    , m_timer(new QTimer(view))
{
}

void ViewHoverTracker::setDelegateHooks(std::function<void(int)> setHoverRow, std::function<bool()> overButton)
{
    m_delegateHover = std::move(setHoverRow);
    m_overButton = std::move(overButton);
}

void ViewHoverTracker::setDetailsModel(QBaseDetailsModel *model)
{
    m_detailsModel = model;
}
void ViewHoverTracker::setSortModel(QLVBaseSortModel *model)
{
    m_sortModel = model;
}

void ViewHoverTracker::setToolTipEnabled(bool enabled)
{
    m_toolTipEnabled = enabled;
    // The timer runs only while a tip waits for the pointer to rest: a view nobody points at,
    // or one in a hidden window, wakes nothing.
    if (!enabled)
        m_timer->stop();
}

QPoint ViewHoverTracker::movePosition(const QPoint &eventPos)
{
    if (!m_dragStarted)
        return eventPos;
    m_dragStarted = false;
    return m_view->viewport()->mapFromGlobal(QCursor::pos());
}

// A running timer is left alone when the cell changes; restarting m_lastMove is enough to begin
// the wait anew.
void ViewHoverTracker::mouseMoved(int row, int column, bool cellChanged)
{
    if (cellChanged) {
        m_toolTipShown = false;
        m_lastMove.start();
        if (QToolTip::isVisible())
            QToolTip::hideText();
        if (m_toolTipEnabled && !m_timer->isActive())
            m_timer->start(kPollMs);
    }
    updateHoverRow(row);
    m_hoverColumn = column;
}

void ViewHoverTracker::updateHoverRow(int row)
{
    if (row == m_hoverRow)
        return;
    // Without a model only the delegate is told: the stored row stays unchanged and no repaint is
    // requested here.
    if (!m_sortModel && !m_detailsModel) {
        if (m_delegateHover)
            m_delegateHover(row);
        return;
    }
    if (m_sortModel)
        m_sortModel->setHoverRow(row);
    if (m_detailsModel)
        m_detailsModel->setHoverRow(row);
    // The old row is repainted before m_hoverRow is overwritten, or it would keep its hover look.
    repaintRow(m_hoverRow);
    repaintRow(row);
    m_hoverRow = row;
    if (m_delegateHover)
        m_delegateHover(row);
}

void ViewHoverTracker::repaintRow(int row)
{
    QAbstractItemModel *model = m_view->model();
    if (!model || row < 0)
        return;
    for (int column = model->columnCount() - 1; column >= 0; --column)
        m_view->update(model->index(row, column));
}

// The stored cell becomes (-1, -1), so coming back to the same cell counts as a change and can
// show its tip again.
void ViewHoverTracker::leave()
{
    m_timer->stop();
    if (m_sortModel)
        m_sortModel->setHoverRow(-1);
    if (m_delegateHover)
        m_delegateHover(-1);
    if (m_detailsModel)
        m_detailsModel->setHoverRow(-1);
    repaintRow(m_hoverRow);
    m_hoverRow = -1;
    m_hoverColumn = -1;
}

// The timer goes on while the delay has not passed or a popup is open, so the question is asked
// again at the next tick; it stops once the tip is granted.
bool ViewHoverTracker::toolTipDue()
{
    if (m_toolTipShown || !m_lastMove.isValid()) {
        m_timer->stop();
        return false;
    }
    if (m_lastMove.elapsed() <= m_delay)
        return false;
    // A menu opened on the row (a right-click before the tip was due) keeps it: the tip would
    // stand over the menu's first entries.
    if (QApplication::activePopupWidget())
        return false;
    m_toolTipShown = true;
    m_timer->stop();
    return true;
}

// The sort model comes first because a view index then belongs to the proxy and must be mapped to
// its source. With neither model set the text is empty.
QString ViewHoverTracker::displayText(const QModelIndex &index) const
{
    if (!index.isValid())
        return QString();
    if (m_sortModel)
        return m_sortModel->mapToSource(index).data(Qt::DisplayRole).toString();
    if (m_detailsModel)
        return index.data(Qt::DisplayRole).toString();
    return QString();
}
