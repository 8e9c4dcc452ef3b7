/*
 * Serves keyed records as a single column of captioned pictures, answering the roles it knows from
 * the record and passing the others to the base model.
 */
#include "format/ui/QIconListModel.h"

#include "ui/itemdata/IBaseChunk.h"

QIconListModel::QIconListModel(QObject *parent)
    : QBaseDetailsModel(parent)
{
}

int QIconListModel::columnCount(const QModelIndex &) const
{
    return 1;
}

QVariant QIconListModel::data(const QModelIndex &index, int role) const
{
    const auto *record = static_cast<const IBaseChunk *>(index.internalPointer());
    // An invalid index has row -1 and a null pointer, so it ends here before the record is used.
    if (index.row() < 0 || index.column() < 0 || !index.model() || !record)
        return QBaseDetailsModel::data(index, role);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return record->name();
    case Qt::DecorationRole:
        return record->image();
    case Qt::CheckStateRole:
        return QVariant();
    case Qt::SizeHintRole:
        return itemSize();
    case Qt::UserRole:
        return record->userText1();
    default:
        return QBaseDetailsModel::data(index, role);
    }
}
