/*
 * Sorts and filters the rows of a details model and serves as the place where check states are
 * written and summed up. A proxy index is mapped to its source and then to its IBaseChunk record,
 * and check changes go straight into that record. itemCheckStateChanged writes one row and then
 * emits the aggregate over the rows that pass the filter; setAllItemCheck writes those same rows
 * and emits no aggregate.
 */
#include "ui/itemviews/QLVBaseSortModel.h"

#include "ui/itemdata/IBaseChunk.h"
#include "ui/itemviews/QBaseDetailsModel.h"

#include <QBrush>

QLVBaseSortModel::QLVBaseSortModel(QObject *parent)
    : QSortFilterProxyModel(parent)
{
}

IBaseChunk *QLVBaseSortModel::recordOfProxyIndex(const QModelIndex &index) const
{
    return recordOfIndex(mapToSource(index));
}

QVariant QLVBaseSortModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    // Colours use the proxy row, so source row 7 shown first is coloured as row 0 and stripes stay
    // regular after sorting or filtering.
    if (role == Qt::ForegroundRole) {
        const IBaseChunk *record = recordOfProxyIndex(index);
        return QBrush(textForRow(index.row(), record && record->isHighlighted()));
    }
    if (role == Qt::BackgroundRole)
        return QBrush(backgroundForRow(index.row()));
    return QSortFilterProxyModel::data(index, role);
}

bool QLVBaseSortModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    const bool checkRole = role == Qt::CheckStateRole || role == ItemRoles::SilentCheckRole;
    if (!index.isValid() || index.column() != 0 || !checkRole)
        return QSortFilterProxyModel::setData(index, value, role);
    IBaseChunk *record = recordOfProxyIndex(index);
    // The record is written without going through the source model's setData, so the proxy must
    // announce the change itself. A record that is not checkable stays as it is, and the call
    // still returns true.
    if (record && record->isCheckable()) {
        record->setCheckState(value.toInt());
        emit dataChanged(index, index);
    }
    return true;
}

void QLVBaseSortModel::sort(int column, Qt::SortOrder order)
{
    QSortFilterProxyModel::sort(column, order);
    // Sent after the base has sorted, so a listener already sees the new order.
    emit emitSort(column, order);
}

int QLVBaseSortModel::aggregateCheckState() const
{
    const int rows = rowCount();
    if (rows == 0)
        return 0;
    int checked = 0;
    for (int row = 0; row < rows; ++row) {
        const IBaseChunk *record = recordOfProxyIndex(index(row, 0));
        // Any non-zero state counts, partial included: states 2, 1, 0 count 2 of 3 rows and give
        // 1, while 2, 1, 1 give 2.
        checked += record && record->checkState() != 0 ? 1 : 0;
    }
    return checked == rows ? 2 : (checked > 0 ? 1 : 0);
}

void QLVBaseSortModel::setExclusionText(const QString &text)
{
    m_exclusionText = text;
    invalidateFilter();
}

void QLVBaseSortModel::setCheckFilter(int filter)
{
    m_checkFilter = filter;
    invalidateFilter();
}

void QLVBaseSortModel::setAllItemCheck(int state)
{
    const int rows = rowCount();
    for (int row = 0; row < rows; ++row)
        setData(index(row, 0), state, Qt::CheckStateRole);
}

void QLVBaseSortModel::setAllItemCheck(bool state)
{
    setAllItemCheck(state ? 2 : 0);
}

void QLVBaseSortModel::itemCheckStateChanged(const QModelIndex &index, int state)
{
    if (!index.isValid())
        return;
    setData(index, state, Qt::CheckStateRole);
    refreshCheckState();
}

void QLVBaseSortModel::refreshCheckState()
{
    // With no visible rows nothing is emitted, and a listener keeps the last state it was given.
    if (rowCount() > 0)
        emit itemCheckChange(aggregateCheckState());
}

void QLVBaseSortModel::setCustomFilterFixedString(const QString &pattern)
{
    setFilterFixedString(pattern);
    // A new pattern changes which rows are visible, and with them the aggregate.
    refreshCheckState();
}

bool QLVBaseSortModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    // With neither own filter active, the record lookup is skipped and the base's pattern decides
    // alone.
    if (m_checkFilter == NoCheckFilter && m_exclusionText.isEmpty())
        return QSortFilterProxyModel::filterAcceptsRow(sourceRow, sourceParent);
    const IBaseChunk *record = recordOfIndex(sourceModel()->index(sourceRow, 0, sourceParent));
    if (!record)
        return QSortFilterProxyModel::filterAcceptsRow(sourceRow, sourceParent);
    if (m_checkFilter == OnlyHighlighted && !record->isHighlighted())
        return false;
    if (m_checkFilter == OnlyPlain && record->isHighlighted())
        return false;
    // The record is excluded when its key occurs in the exclusion text, not the other way round.
    const QString key = record->filterKey();
    // The empty-key test matters, since QString::contains is true for an empty string and would
    // hide each record without a key. With the text "alpha;beta", the keys "alpha" and "alp" are
    // both excluded.
    if (!key.isEmpty() && !m_exclusionText.isEmpty() && m_exclusionText.contains(key, Qt::CaseSensitive))
        return false;
    return QSortFilterProxyModel::filterAcceptsRow(sourceRow, sourceParent);
}

bool QLVBaseSortModel::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    if (!left.isValid() || !right.isValid())
        return false;
    // Compares as text, so "10" sorts before "9".
    return left.data(sortRole()).toString() < right.data(sortRole()).toString();
}
