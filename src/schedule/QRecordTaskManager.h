// The list of scheduled recordings: new tasks with their defaults and unique titles, the list
// file in the per-user data folder, and which of a task's sources can be recorded now.
#pragma once

#include "schedule/QLVTaskManagerBase.h"
#include "schedule/QRecordTaskInfo.h"

class QMultiMonitorEnumerator;

class QRecordTaskManager : public QLVTaskManagerBase {
    Q_OBJECT
public:
    // A new task starts this long after it is made and records this long.
    static constexpr qint64 kNewTaskDelayMs = 180000;
    static constexpr qint64 kNewTaskLengthMs = 600000;

    QRecordTaskManager();
    // Marks past tasks and saves the list.
    ~QRecordTaskManager() override;

    // "<application data folder>/record_Task.xml", where the list is saved unless loaded from
    // elsewhere.
    static QString defaultTaskFilePath();

    QLVTaskBaseInfo *createTaskItem() override;
    QString defaultTaskName() override;

    void initNewTask(QRecordTaskInfo *task);
    void initNewTask(QRecordTaskInfo *task, qint64 now);
    QString uniqueTitle(const QString &base) const;
    bool isTitleUsed(const QString &title) const;
    // RecordTypeBit set of the task's sources that can be recorded now; 0 records nothing.
    int checkTaskDevices(QRecordTaskInfo task);

    QMultiMonitorEnumerator *monitorEnumerator() const { return m_monitors; }

private:
    QMultiMonitorEnumerator *m_monitors = nullptr;
};
