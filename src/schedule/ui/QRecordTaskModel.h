// The task table's model: one row per row record, whose attached object is the task it shows
// (name, start, duration and repeat days); the records belong to the list dialog, the tasks
// to the task manager.
#pragma once

#include "ui/itemviews/QBaseDetailsModel.h"

class QRecordTaskInfo;

class QRecordTaskModel : public QBaseDetailsModel {
    Q_OBJECT
public:
    enum Column { SpacerColumn = 0, NameColumn, StartColumn, DurationColumn, RepeatColumn, StatusColumn, EndColumn };

    explicit QRecordTaskModel(QObject *parent = nullptr);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // "Never", "Every Day" or the short names of the days, Sunday first.
    static QString repeatText(int mask);
    // Local "yyyy-MM-dd hh:mm:ss" for a once-only task, "hh:mm:ss" for a repeating one.
    static QString startText(const QRecordTaskInfo &task);
    // "Stop manually", or the clock text of one recording period.
    static QString durationText(const QRecordTaskInfo &task);
    static QRecordTaskInfo *taskOfIndex(const QModelIndex &index);
};
