// What the table and list views share: the cell under the mouse, pushed as the hover row into
// the models and the delegate so that the row is painted hovered and its hover-only buttons
// show, and a tool tip with the cell's text once the mouse has rested on it.
#pragma once

#include <QElapsedTimer>
#include <QModelIndex>
#include <QObject>
#include <QPointer>
#include <functional>

class QAbstractItemView;
class QBaseDetailsModel;
class QLVBaseSortModel;
class QTimer;

class ViewHoverTracker : public QObject {
    Q_OBJECT
public:
    using TextProvider = std::function<QString(const QModelIndex &)>;

    explicit ViewHoverTracker(QAbstractItemView *view);

    // The delegate's hover row and over-button flag, whichever delegate family the view has.
    void setDelegateHooks(std::function<void(int)> setHoverRow, std::function<bool()> overButton);
    // The hooks of a table or tile delegate, dropped when the delegate goes; null drops them now.
    template <class Delegate> void setDelegate(Delegate *delegate)
    {
        if (!delegate) {
            setDelegateHooks({}, {});
            return;
        }
        QPointer<Delegate> guard(delegate);
        setDelegateHooks(
            [guard](int row) {
                if (guard)
                    guard->setHoverRow(row);
            },
            [guard] { return guard && guard->isOverButton(); });
    }
    void setDetailsModel(QBaseDetailsModel *model);
    void setSortModel(QLVBaseSortModel *model);
    bool isOverButton() const { return m_overButton && m_overButton(); }

    void setToolTipEnabled(bool enabled);
    bool toolTipEnabled() const { return m_toolTipEnabled; }
    void setToolTipDelay(int milliseconds) { m_delay = milliseconds; }
    void setTextProvider(TextProvider provider) { m_textProvider = std::move(provider); }
    const TextProvider &textProvider() const { return m_textProvider; }
    QTimer *timer() const { return m_timer; }

    int hoverRow() const { return m_hoverRow; }
    int hoverColumn() const { return m_hoverColumn; }
    bool isOtherCell(int row, int column) const { return row != m_hoverRow || column != m_hoverColumn; }
    // The position of a mouse move: after a drag the event's position is stale, so the
    // cursor's is used once.
    QPoint movePosition(const QPoint &eventPos);
    void setDragStarted() { m_dragStarted = true; }
    // A move to (row, column); cellChanged when it is another cell than the stored one.
    void mouseMoved(int row, int column, bool cellChanged);
    void leave();
    // True once per hover cell, when the mouse has rested longer than the delay.
    bool toolTipDue();
    // The display text of a view index: through the sort model to the source, else the index's own.
    QString displayText(const QModelIndex &index) const;

private:
    void updateHoverRow(int row);
    void repaintRow(int row);

    QAbstractItemView *m_view;
    int m_hoverRow = -1;
    int m_hoverColumn = -1;
    QPointer<QBaseDetailsModel> m_detailsModel;
    QPointer<QLVBaseSortModel> m_sortModel;
    std::function<void(int)> m_delegateHover;
    std::function<bool()> m_overButton;
    bool m_toolTipEnabled = false;
    int m_delay = 1000;
    QTimer *m_timer;
    QElapsedTimer m_lastMove;
    bool m_toolTipShown = false;
    bool m_dragStarted = false;
    TextProvider m_textProvider;
};
