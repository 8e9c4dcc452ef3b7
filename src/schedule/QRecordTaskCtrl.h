// Turns the task list into timed events for the main screen: the start of the task that runs
// next, the cuts between its loop periods and its stop. The period timing pauses with the
// recording.
#pragma once

#include <QObject>
#include <QtGlobal>

#include <functional>

class QPauseTimer;
class QRecordTaskInfo;
class QRecordTaskManager;
class QTimer;

class QRecordTaskCtrl : public QObject {
    Q_OBJECT
public:
    // The wait for a start is re-armed in steps of at most this against the wall clock, so a
    // start weeks ahead, a suspend or a changed clock still fires on time and never early.
    static constexpr qint64 kWaitStepMs = 60000;

    explicit QRecordTaskCtrl(QObject *parent = nullptr);
    ~QRecordTaskCtrl() override;

    void setManager(QRecordTaskManager *manager);
    // Prepares the timing of a task's recording; limitMs > 0 also limits its whole length.
    void setExecTask(QRecordTaskInfo *task, int limitMs);
    bool isTaskRunning() const { return running; }

    // Milliseconds since the epoch; the system clock unless replaced.
    void setClock(std::function<qint64()> clock);

    qint64 nextRunTime() const { return nextRun; }
    QRecordTaskInfo *waitingTaskInfo() const { return waitingTask; }
    qint64 periodLength() const { return periodInterval; }
    int periodsLeft() const { return cutsLeft; }

signals:
    void emitExecReciprocal(qint64 ms);
    void emitHaveValidTask(bool bHave);
    void emitExecTaskInfo(QRecordTaskInfo *task);
    void emitExecTaskCut();
    void emitExecTaskStop();

public slots:
    void OnRecordStart();
    void OnRecordPause();
    void OnRecordResume();
    void OnRecordEnd();
    void OnWaitExecTimer();
    void OnTaskExecTiemr();
    void OnTaskLimitTimer();
    void refreshWaitExecTask();

private:
    // Chooses the waiting task as of the given time.
    void refreshAt(qint64 now);
    void armWait(qint64 until, qint64 now);
    void startArmedTimers();
    QString clockText() const;

    QRecordTaskManager *manager = nullptr;
    qint64 nextRun = 0;
    QRecordTaskInfo *waitingTask = nullptr;
    qint64 periodInterval = 0;
    int cutsLeft = 0;
    QTimer *waitTimer = nullptr;
    QPauseTimer *periodTimer = nullptr;
    QPauseTimer *limitTimer = nullptr;
    bool running = false;
    // With no task waiting but repeating tasks on, the list is looked at again at the next
    // local midnight: a weekday whose time has passed today counts only from tomorrow.
    qint64 recheckAt = 0;
    std::function<qint64()> m_clock;
};
