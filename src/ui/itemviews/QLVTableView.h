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

class QLVTableView : public QTableView {
    Q_OBJECT
public:
    explicit QLVTableView(QWidget *parent = nullptr);

    void setDetailsModel(QBaseDetailsModel *model);
    void setSortModel(QLVBaseSortModel *model);
    void setStyleDelegate(QLVBaseStyleDelegate *delegate);
    void setToolTipEnabled(bool enabled);
    void setToolTipDelay(int milliseconds);
    void setTextProvider(ViewHoverTracker::TextProvider provider);
    bool isOverCellButton() const;
    int hoverRow() const;
    int hoverColumn() const;

public slots:
    virtual bool isReShowToolTipText(int row, int column);
    virtual QString showToolTipText(const QModelIndex &index);
    void showToolTip(int row, int column);
    void OnToolTipTimer();

signals:
    void emitCurrentChanged(const QModelIndex &current);
    void emitEnterSelect();

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void startDrag(Qt::DropActions supportedActions) override;

private:
    ViewHoverTracker *m_tracker;
};

class QLVListView : public QListView {
    Q_OBJECT
public:
    explicit QLVListView(QWidget *parent = nullptr);

    void setDetailsModel(QBaseDetailsModel *model);
    void setSortModel(QLVBaseSortModel *model);
    void setStyleDelegate(QBaseIconListDelegate *delegate);
    // Tool tips of lists are off until an owner turns them on here.
    void setToolTipEnabled(bool enabled);
    void setToolTipDelay(int milliseconds);
    void setTextProvider(ViewHoverTracker::TextProvider provider);
    bool isOverCellButton() const;
    int hoverRow() const;
    int hoverColumn() const;

public slots:
    virtual QString showToolTipText(const QModelIndex &index);
    void showToolTip(int row, int column);
    void OnToolTipTimer();

signals:
    void emitCurrentChanged(const QModelIndex &current);
    void emitEnterSelect();
    void emitKeyBackspace();

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void startDrag(Qt::DropActions supportedActions) override;

private:
    ViewHoverTracker *m_tracker;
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
