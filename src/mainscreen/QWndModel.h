// What stands behind the window picker's grid: the rows (one record per window), their order
// (accepted games first, then by title), the tile painter and the click-through host on which
// the windows' live pictures lie.
#pragma once

#include "ui/itemviews/QBaseDetailsModel.h"
#include "ui/itemviews/QBaseIconListDelegate.h"
#include "ui/itemviews/QLVBaseSortModel.h"

#include <QDialog>
#include <QList>
#include <QRect>

class QWndModel : public QLvDynamicModel {
    Q_OBJECT
public:
    using QLvDynamicModel::QLvDynamicModel;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
};

class QWndSortModel : public QLVBaseSortModel {
    Q_OBJECT
public:
    using QLVBaseSortModel::QLVBaseSortModel;

protected:
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;
};

class QWndPreviewDelegate : public QLVListControlStyleDelegate {
    Q_OBJECT
public:
    using QLVListControlStyleDelegate::QLVListControlStyleDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

// Carries the live pictures over the grid. It takes no pointer input and no focus, so the
// list under it gets every click and stays the active window.
class QViewGridDrawWindows : public QDialog {
    Q_OBJECT
public:
    explicit QViewGridDrawWindows(QWidget *parent = nullptr);

    void setRects(const QList<QRect> &rects);
    QList<QRect> rects() const { return m_rects; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<QRect> m_rects;
};
