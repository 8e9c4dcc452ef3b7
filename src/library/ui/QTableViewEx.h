// The library's table: the tool-tip text of an entry (name, tags, size, resolution, duration and
// date, as the entry has them), a signal for clicks that select nothing, and the screen point of
// a cell for the messages shown next to an entry; a row the keyboard moves to is announced as a
// click on it would be.
#pragma once

#include "ui/itemviews/QLVTableView.h"

class QSortFilterProxyModel;
class QHistoryChunk;

class QTableViewEx : public QLVTableView {
    Q_OBJECT
public:
    explicit QTableViewEx(QWidget *parent = nullptr);

    void setSortModel(QLVBaseSortModel *model);
    QSortFilterProxyModel *sortModel() const { return m_sortModel; }

    QString showToolTipText(const QModelIndex &index) override;
    // The global point half a cell right and down of the cell's top-left corner, mapped through
    // the view itself (not its viewport); (0, 0) without a sort model or for an invalid index.
    QPoint cellCenterGlobal(const QModelIndex &sourceIndex) const;

    // The lines the tool-tip shows for an entry.
    static QString entryToolTip(const QHistoryChunk *chunk);

signals:
    void sigClickInvalidRect();
    // A key (an arrow, Page Up or Down, Home, End, a typed name) made another row current and
    // selected it: the row the user now sees highlighted.
    void sigKeyMovedToRow(const QModelIndex &index);

protected:
    void selectionChanged(const QItemSelection &selected, const QItemSelection &deselected) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QSortFilterProxyModel *m_sortModel = nullptr;
};
