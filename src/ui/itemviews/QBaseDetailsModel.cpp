/*
 * Serves a vector of record pointers, owned elsewhere, as a flat table. Each index carries its
 * record as internal pointer; data, setData and flags work from the index, while display texts and
 * images are left to subclasses. Because the vector is changed from outside, its owner has to
 * report each change through setRecords, appendedLast, updateRow or refreshAll. QLvDynamicModel
 * adds a count of populated rows, so its rowCount can be smaller than recordCount until fetchMore
 * has caught up.
 */
#include "ui/itemviews/QBaseDetailsModel.h"

#include "ui/itemdata/IBaseChunk.h"

#include <QBrush>

namespace {
// Selectable, drop target, user-checkable and enabled; the other columns lack the check.
constexpr Qt::ItemFlags kCheckColumnFlags = Qt::ItemFlags(57);
// 41 is 57 less the 16 of ItemIsUserCheckable.
constexpr Qt::ItemFlags kColumnFlags = Qt::ItemFlags(41);
} // namespace

IBaseChunk *recordOfIndex(const QModelIndex &index)
{
    if (!index.isValid())
        return nullptr;
    // Asks through data rather than internalPointer, since a proxy's index carries the proxy's own
    // pointer while data is passed on to the source model. The void pointer must have been made
    // from an IBaseChunk pointer, not from a subclass pointer, for this cast to be right.
    return static_cast<IBaseChunk *>(index.data(ItemRoles::RecordRole).value<void *>());
}

QBaseDetailsModel::QBaseDetailsModel(QObject *parent)
    : QAbstractItemModel(parent)
{
}

QModelIndex QBaseDetailsModel::index(int row, int column, const QModelIndex &parent) const
{
    if (parent.isValid() || !m_records || row < 0 || row >= recordCount())
        return QModelIndex();
    // The row was checked against the vector, not against rowCount, so QLvDynamicModel also gives
    // valid indexes for records it has not populated yet.
    return createIndex(row, column, (*m_records)[size_t(row)]);
}

QModelIndex QBaseDetailsModel::parent(const QModelIndex &) const
{
    return QModelIndex();
}

int QBaseDetailsModel::rowCount(const QModelIndex &) const
{
    return recordCount();
}

int QBaseDetailsModel::columnCount(const QModelIndex &) const
{
    return m_headerLabels.size();
}

QVariant QBaseDetailsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role == Qt::DisplayRole && orientation == Qt::Horizontal && section >= 0 && section < m_headerLabels.size())
        return m_headerLabels.at(section);
    return QVariant();
}

Qt::ItemFlags QBaseDetailsModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return index.column() == m_checkColumn ? kCheckColumnFlags : kColumnFlags;
}

QVariant QBaseDetailsModel::data(const QModelIndex &index, int role) const
{
    IBaseChunk *record = index.isValid() ? static_cast<IBaseChunk *>(index.internalPointer()) : nullptr;
    if (!record)
        return QVariant();
    switch (role) {
    case Qt::EditRole:
        // Not a value to edit: CellButtons reads this role to draw and treat a cell's buttons as
        // enabled or disabled.
        return record->isColumnEnabled(index.column());
    case Qt::FontRole:
        return font();
    case Qt::BackgroundRole:
        return QBrush(backgroundForRow(index.row()));
    case Qt::ForegroundRole:
        return QBrush(textForRow(index.row(), record->isHighlighted()));
    case Qt::CheckStateRole:
        if (index.column() != m_checkColumn)
            return QVariant();
        // Any state other than 0 reads as checked, so a record in state 1 shows 2 here;
        // updateCheckAllState counts the same way.
        return record->checkState() != 0 ? 2 : 0;
    case ItemRoles::RecordRole:
        return QVariant::fromValue(static_cast<void *>(record));
    case ItemRoles::HighlightRole:
        return record->isHighlighted();
    default:
        return QVariant();
    }
}

bool QBaseDetailsModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    IBaseChunk *record = index.isValid() ? static_cast<IBaseChunk *>(index.internalPointer()) : nullptr;
    const bool checkRole = role == Qt::CheckStateRole || role == ItemRoles::SilentCheckRole;
    if (!record || !checkRole || index.column() != m_checkColumn || !m_records)
        return QAbstractItemModel::setData(index, value, role);
    // A record that is not checkable keeps its state, yet the call still returns true and a
    // CheckStateRole write still announces the aggregate.
    if (record->isCheckable()) {
        record->setCheckState(value.toInt());
        emit dataChanged(index, index);
    }
    if (role == Qt::CheckStateRole)
        updateCheckAllState();
    return true;
}

void QBaseDetailsModel::setRecords(Records *records)
{
    beginResetModel();
    m_records = records;
    endResetModel();
}

void QBaseDetailsModel::updateCell(int row, int column)
{
    const QModelIndex cell = index(row, column);
    if (cell.isValid())
        emit dataChanged(cell, cell);
}

void QBaseDetailsModel::appendedLast()
{
    const int count = recordCount();
    if (count == 0)
        return;
    // The record is already in the vector when this is called, so the new row is the last one:
    // with 5 records, row 4.
    beginInsertRows(QModelIndex(), count - 1, count - 1);
    endInsertRows();
}

void QBaseDetailsModel::updateRow(int row)
{
    const QModelIndex first = index(row, 0);
    // Without header labels columnCount is 0; the lower bound then gives column 0 instead of -1,
    // which keeps the last index valid.
    const QModelIndex last = index(row, qMax(0, columnCount() - 1));
    if (first.isValid())
        emit dataChanged(first, last);
}

void QBaseDetailsModel::refreshAll()
{
    beginResetModel();
    endResetModel();
}

void QBaseDetailsModel::setHeaderLabels(const QStringList &labels)
{
    // Column changes are announced as a difference at the end: going from 3 labels to 5 inserts
    // columns 3 to 4, and back again removes them. The labels are replaced between begin and end,
    // because columnCount is their number.
    const int oldCount = m_headerLabels.size();
    if (labels.size() > oldCount) {
        beginInsertColumns(QModelIndex(), oldCount, labels.size() - 1);
        m_headerLabels = labels;
        endInsertColumns();
    } else if (labels.size() < oldCount) {
        beginRemoveColumns(QModelIndex(), labels.size(), oldCount - 1);
        m_headerLabels = labels;
        endRemoveColumns();
    } else {
        m_headerLabels = labels;
    }
    if (!labels.isEmpty())
        emit headerDataChanged(Qt::Horizontal, 0, labels.size() - 1);
}

void QBaseDetailsModel::updateCheckAllState()
{
    if (!m_records)
        return;
    int checked = 0;
    for (const IBaseChunk *record : *m_records)
        checked += record && record->checkState() != 0 ? 1 : 0;
    // A null record counts in the total but never as checked, so a vector holding one cannot reach
    // 2. Of three records with one checked the answer is 1.
    const int total = int(m_records->size());
    // An empty vector counts as all checked.
    emit itemCheckChange(checked == total ? 2 : (checked > 0 ? 1 : 0));
}

void QBaseDetailsModel::OnStateChanged(int state)
{
    const int rows = rowCount();
    // rowCount is virtual, so in QLvDynamicModel only the populated rows are changed. Each write
    // uses CheckStateRole and announces the aggregate again.
    for (int row = 0; row < rows; ++row)
        setData(index(row, m_checkColumn), state, Qt::CheckStateRole);
}

void QBaseDetailsModel::OnStateChanged(bool state)
{
    OnStateChanged(state ? 2 : 0);
}

IBaseChunk *QBaseDetailsModel::recordAt(int row) const
{
    if (!m_records || row < 0 || row >= recordCount())
        return nullptr;
    return (*m_records)[size_t(row)];
}

int QBaseDetailsModel::recordCount() const
{
    return m_records ? int(m_records->size()) : 0;
}

QLvDynamicModel::QLvDynamicModel(QObject *parent)
    : QBaseDetailsModel(parent)
{
}

void QLvDynamicModel::setRecords(Records *records)
{
    // Cleared before the reset, so views that ask for rowCount afterwards start from no rows and
    // fetch the first batch of the new vector.
    m_populated = 0;
    QBaseDetailsModel::setRecords(records);
}

int QLvDynamicModel::rowCount(const QModelIndex &) const
{
    return m_populated;
}

bool QLvDynamicModel::canFetchMore(const QModelIndex &) const
{
    return records() && m_populated < recordCount();
}

void QLvDynamicModel::fetchMore(const QModelIndex &parent)
{
    if (!canFetchMore(parent))
        return;
    // With 250 records the batches are 100, 100 and 50, and numberPopulated carries the size of
    // each.
    const int n = qMin(recordCount() - m_populated, kBatch);
    beginInsertRows(QModelIndex(), m_populated, m_populated + n - 1);
    m_populated += n;
    endInsertRows();
    emit numberPopulated(n);
}

void QLvDynamicModel::appendedLast()
{
    const int count = recordCount();
    if (!records() || count == 0 || m_populated != count - 1)
        return;
    beginInsertRows(QModelIndex(), m_populated, m_populated);
    ++m_populated;
    endInsertRows();
}

void QLvDynamicModel::resetPopulation()
{
    m_populated = 0;
    refreshAll();
}
