// The model of the icon lists: one column of keyed records, each a picture with a caption. The
// record's image is the picture's source and its first user text the value under the user role;
// a list that shows its own pictures (the cursor picker) fills those two.
#pragma once

#include "ui/itemviews/QBaseDetailsModel.h"

class QIconListModel : public QBaseDetailsModel {
    Q_OBJECT
public:
    explicit QIconListModel(QObject *parent = nullptr);

    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    // Caption (also as tool tip), picture source, item size and user text; never a check state.
    // An index without a record gets the base model's answer.
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
};
