// The library's own layer over the toolkit's list model, sort proxy and table delegate. They fix
// the class family of the library views and add nothing; every data, filter, order and painting
// decision belongs to the classes derived from them.
#pragma once

#include "ui/itemviews/QBaseDetailsModel.h"
#include "ui/itemviews/QLVBaseSortModel.h"
#include "ui/itemviews/QLVBaseStyleDelegate.h"

class QHistoryModel : public QBaseDetailsModel {
    Q_OBJECT
public:
    explicit QHistoryModel(QObject *parent = nullptr);
};

class QHistorySortModel : public QLVBaseSortModel {
    Q_OBJECT
public:
    explicit QHistorySortModel(QObject *parent = nullptr);
};

class QHistoryDelegate : public QLVControlStyleDelegate {
    Q_OBJECT
public:
    explicit QHistoryDelegate(QObject *parent = nullptr);
};
