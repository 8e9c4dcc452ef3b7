// The sort and filter proxy between a details model and its view: plain text comparison,
// a fixed-string filter, a filter by highlight and an exclusion list of filter keys, row
// colours that follow the visible order, and the check-all aggregate of the visible rows.
#pragma once

#include "ui/itemviews/QLVViewModelDrawAttribute.h"

#include <QSortFilterProxyModel>

class IBaseChunk;

class QLVBaseSortModel : public QSortFilterProxyModel, public QLVViewModelDrawAttribute {
    Q_OBJECT
public:
    enum CheckFilter { NoCheckFilter = 0, OnlyHighlighted = 1, OnlyPlain = 2 };

    explicit QLVBaseSortModel(QObject *parent = nullptr);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // Check states of the visible rows: 0 none (or no rows), 1 some, 2 all.
    int aggregateCheckState() const;
    void setExclusionText(const QString &text);
    void setCheckFilter(int filter);

public slots:
    virtual void setAllItemCheck(int state);
    virtual void setAllItemCheck(bool state);
    virtual void itemCheckStateChanged(const QModelIndex &index, int state);
    void setCustomFilterFixedString(const QString &pattern);

public:
    virtual void refreshCheckState();

signals:
    void emitSort(int column, Qt::SortOrder order);
    void itemCheckChange(int state);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;
    IBaseChunk *recordOfProxyIndex(const QModelIndex &index) const;

private:
    QString m_exclusionText;
    int m_checkFilter = NoCheckFilter;
};
