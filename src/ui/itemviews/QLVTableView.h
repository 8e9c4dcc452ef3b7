// The item views of the program: a row-selecting table without grid and an icon-mode list.
// Both push the row under the mouse into the models and the delegate, show the text of a
// resting cell as a tool tip, and report Return (and, in the list, Backspace) by signals.
#pragma once

#include <QPointer>

#include "ui/itemviews/ViewHoverTracker.h"

#include <QListView>
#include <QTableView>

class QBaseDetailsModel;
class QBaseIconListDelegate;
class QLVBaseSortModel;
class QLVBaseStyleDelegate;
class QLVScrollBar;

// What the table and the list have over their Qt view alike: the hover tracker's settings, the
// tool tip of a resting cell, the mouse events that feed the tracker, and the keys. A template
// cannot carry signals, so each view turns the two reports below into its own.
template <class QtView> class QLVHoverItemView : public QtView {
public:
    explicit QLVHoverItemView(QWidget *parent);

    void setDetailsModel(QBaseDetailsModel *model) { m_tracker->setDetailsModel(model); }
    void setSortModel(QLVBaseSortModel *model) { m_tracker->setSortModel(model); }
    // Tool tips are off until an owner turns them on here.
    void setToolTipEnabled(bool enabled) { m_tracker->setToolTipEnabled(enabled); }
    void setToolTipDelay(int milliseconds) { m_tracker->setToolTipDelay(milliseconds); }
    void setTextProvider(ViewHoverTracker::TextProvider provider) { m_tracker->setTextProvider(std::move(provider)); }
    bool isOverCellButton() const { return m_tracker->isOverButton(); }
    int hoverRow() const { return m_tracker->hoverRow(); }
    int hoverColumn() const { return m_tracker->hoverColumn(); }

    virtual bool isReShowToolTipText(int row, int column);
    virtual QString showToolTipText(const QModelIndex &index);
    void showToolTip(int row, int column);
    void OnToolTipTimer();

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    // Tab and Shift+Tab move the focus on and back, never from cell to cell; Return (or the keypad's Enter) is reported
    // when at least one whole row is selected.
    void keyPressEvent(QKeyEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;

    ViewHoverTracker *hoverTracker() const { return m_tracker; }
    virtual void reportEnterSelect() = 0;
    virtual void reportCurrentChanged(const QModelIndex &current) = 0;

private:
    ViewHoverTracker *m_tracker;
};

extern template class QLVHoverItemView<QTableView>;
extern template class QLVHoverItemView<QListView>;

class QLVTableView : public QLVHoverItemView<QTableView> {
    Q_OBJECT
public:
    explicit QLVTableView(QWidget *parent = nullptr);

    void setStyleDelegate(QLVBaseStyleDelegate *delegate);

signals:
    void emitCurrentChanged(const QModelIndex &current);
    void emitEnterSelect();

protected:
    void reportEnterSelect() override { emit emitEnterSelect(); }
    void reportCurrentChanged(const QModelIndex &current) override { emit emitCurrentChanged(current); }
};

class QLVListView : public QLVHoverItemView<QListView> {
    Q_OBJECT
public:
    explicit QLVListView(QWidget *parent = nullptr);

    void setStyleDelegate(QBaseIconListDelegate *delegate);

signals:
    void emitCurrentChanged(const QModelIndex &current);
    void emitEnterSelect();
    void emitKeyBackspace();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void reportEnterSelect() override { emit emitEnterSelect(); }
    void reportCurrentChanged(const QModelIndex &current) override { emit emitCurrentChanged(current); }
};

// A grid of tiles that can carry an overlay widget over its viewport (the window picker's
// thumbnails) and says when its items move.
class QLVGridListView : public QLVListView {
    Q_OBJECT
public:
    explicit QLVGridListView(QWidget *parent = nullptr);

    void installScrollBar(QLVScrollBar *scrollBar);
    // Null is ignored. A child overlay covers the viewport; a top-level one is placed at the
    // view's global top-left with the viewport's size.
    void setOverlayWidget(QWidget *overlay);
    QWidget *overlayWidget() const { return m_overlay; }
    void placeOverlay();

signals:
    void emitItemGeometryChange();

protected slots:
    void verticalScrollbarValueChanged(int value) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void updateGeometries() override;

private:
    QPointer<QWidget> m_overlay;
};
