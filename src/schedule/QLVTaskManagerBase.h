// The task list: owns the tasks, keeps their timer twins in step with every change, saves the
// list file after every change and tells listeners through emitTaskListChange.
#pragma once

#include "schedule/QLVTaskBaseInfo.h"

#include <QObject>
#include <QString>

#include <vector>

class QLVTaskManagerBase : public QObject {
    Q_OBJECT
public:
    explicit QLVTaskManagerBase(QObject *parent = nullptr);
    ~QLVTaskManagerBase() override;

    // The manager takes the task; an empty name gets defaultTaskName.
    virtual void addTask(QLVTaskBaseInfo *task);
    // Switches the task and its timer. When the timer cannot be switched, the task keeps the
    // state its timer really has, a log line says why, and the result is false.
    virtual bool enableTask(QLVTaskBaseInfo *task);
    virtual bool disableTask(QLVTaskBaseInfo *task);
    // Takes the task out of the list and deletes it. When its timer cannot be deleted the task
    // stays in the list (its timer may still fire) and the result is false.
    virtual bool removeTask(QLVTaskBaseInfo *task);
    // Registers a task that the caller has changed in place again.
    virtual void modifyTask(QLVTaskBaseInfo *task);
    // Writes the list file (when the list has one) and emits emitTaskListChange.
    virtual void saveAndNotify();
    // Once-only tasks whose start has passed become expired, unless they did not run; no signal.
    virtual void markPastTasks();
    // Deletes every task; their timers stay; no signal.
    virtual void clearTasks();
    // Deletes every task and its timer; one signal.
    virtual void removeAllTasks();
    virtual QLVTaskBaseInfo *createTaskItem() = 0;
    virtual QString defaultTaskName() = 0;

    void markPastTasks(qint64 now);
    // The task's start came and it did not record: a once-only task is marked so (a repeating one
    // waits for its next day as it is); the list is saved and listeners told.
    void markNotRun(QLVTaskBaseInfo *task);

    // Appends the file's tasks and makes it the file the list is saved to. A file that does not
    // parse is moved aside as a ".bad" file first, so the next save cannot overwrite it.
    bool loadTaskList(const QString &path);
    // Removes the timers of ours that no task of the list names; run at start, after the list
    // loaded. Returns how many went.
    int removeOrphanTimers() const;
    // Makes the timer of every task that is on and has none (killed while its timer was being
    // made or removed, or its files deleted): run at start, after the list loaded. Returns how
    // many were made.
    int makeMissingTimers() const;
    // False for an empty path or a failed write (the old file stays, a log line says why).
    bool saveTaskList(const QString &path) const;
    QString taskFilePath() const { return m_filePath; }
    void setTaskFilePath(const QString &path) { m_filePath = path; }

    // The lead time by which a task's timer starts the program before the task, in ms.
    void setReciprocal(qint64 ms);
    qint64 reciprocal() const { return m_reciprocal; }

    // The task that runs next, or null.
    QLVTaskBaseInfo *nextWaitingTask() const;
    QLVTaskBaseInfo *nextWaitingTask(qint64 now) const;

    int taskCount() const { return int(m_tasks.size()); }
    const std::vector<QLVTaskBaseInfo *> &tasks() const { return m_tasks; }

signals:
    void emitTaskListChange();

private:
    // Creates or replaces the task's timer, due the reciprocal before the task.
    void registerTask(const QLVTaskBaseInfo *task) const;
    bool switchTask(QLVTaskBaseInfo *task, bool on);

    std::vector<QLVTaskBaseInfo *> m_tasks;
    qint64 m_reciprocal = 0;
    QString m_filePath;
};
