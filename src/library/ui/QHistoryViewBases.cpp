/*
 * The constructors only pass the parent on to the base classes, for Qt's usual ownership.
 */
#include "library/ui/QHistoryViewBases.h"

QHistoryModel::QHistoryModel(QObject *parent)
    : QBaseDetailsModel(parent)
{
}

QHistorySortModel::QHistorySortModel(QObject *parent)
    : QLVBaseSortModel(parent)
{
}

QHistoryDelegate::QHistoryDelegate(QObject *parent)
    : QLVControlStyleDelegate(parent)
{
}
