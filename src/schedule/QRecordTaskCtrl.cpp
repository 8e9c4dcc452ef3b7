/*
 * Waits for the next task's start, then times the recording made for it. refreshAt picks the task
 * and arms waitTimer; when the start comes, OnWaitExecTimer announces the task through
 * emitExecTaskInfo and looks for the one after it. setExecTask only sets the periods of
 * periodTimer and limitTimer, and OnRecordStart sets them going, so it must come after
 * setExecTask. OnRecordEnd disarms the recording half and refreshes the waiting half.
 */
#include "schedule/QRecordTaskCtrl.h"

#include "schedule/QPauseTimer.h"
#include "schedule/QRecordTaskManager.h"

#include <QDateTime>
#include <QDebug>
#include <QTimer>

#include <climits>

QRecordTaskCtrl::QRecordTaskCtrl(QObject *parent)
    : QObject(parent)
    , waitTimer(new QTimer(this))
    , periodTimer(new QPauseTimer(this))
    , limitTimer(new QPauseTimer(this))
    , m_clock([] { return QDateTime::currentMSecsSinceEpoch(); })
{
    qRegisterMetaType<QRecordTaskInfo *>("QRecordTaskInfo*");
    // A coarse timer may fire a little early; the start must never come before its time.
    waitTimer->setTimerType(Qt::PreciseTimer);
    periodTimer->setTimerType(Qt::PreciseTimer);
    limitTimer->setTimerType(Qt::PreciseTimer);
    connect(waitTimer, &QTimer::timeout, this, &QRecordTaskCtrl::OnWaitExecTimer);
    connect(periodTimer, &QTimer::timeout, this, &QRecordTaskCtrl::OnTaskExecTiemr);
    connect(limitTimer, &QTimer::timeout, this, &QRecordTaskCtrl::OnTaskLimitTimer);
}

QRecordTaskCtrl::~QRecordTaskCtrl()
{
    waitTimer->stop();
    // Deleting a child takes it off its parent's list, so QObject does not delete it again; the
    // two other timers are left to QObject.
    delete waitTimer;
    waitTimer = nullptr;
}

void QRecordTaskCtrl::setClock(std::function<qint64()> clock)
{
    m_clock = clock ? std::move(clock) : [] { return QDateTime::currentMSecsSinceEpoch(); };
}

void QRecordTaskCtrl::setManager(QRecordTaskManager *newManager)
{
    if (manager)
        disconnect(manager, nullptr, this, nullptr);
    manager = newManager;
    if (manager)
        connect(manager, &QLVTaskManagerBase::emitTaskListChange, this, &QRecordTaskCtrl::refreshWaitExecTask);
    refreshWaitExecTask();
}

void QRecordTaskCtrl::refreshWaitExecTask()
{
    refreshAt(m_clock());
}

void QRecordTaskCtrl::refreshAt(qint64 now)
{
    if (!manager)
        return;
    waitTimer->stop();
    nextRun = 0;
    recheckAt = 0;
    waitingTask = dynamic_cast<QRecordTaskInfo *>(manager->nextWaitingTask(now));
    if (waitingTask) {
        const qint64 next = waitingTask->nextRunTime(now);
        if (next >= now) {
            nextRun = next;
            emit emitHaveValidTask(true);
            // The clock is read again because the slots of the signal above may have taken time,
            // and because now may lie ahead of the clock when OnWaitExecTimer passes started + 1.
            armWait(next, m_clock());
            return;
        }
        waitingTask = nullptr;
    }
    emit emitHaveValidTask(false);
    emit emitExecReciprocal(0);
    // A repeating task can be on and yet have no next run: one set for Wednesdays only, once its
    // time has passed on a Wednesday. From midnight the next Wednesday is six days ahead, within
    // nextRunTime's reach, so the search is repeated then.
    for (const QLVTaskBaseInfo *task : manager->tasks()) {
        if (task && task->repeatMask != 0 && task->state == TaskStateOn) {
            const QDate tomorrow = QDateTime::fromMSecsSinceEpoch(now).date().addDays(1);
            recheckAt = QDateTime(tomorrow, QTime(0, 0)).toMSecsSinceEpoch();
            armWait(recheckAt, m_clock());
            break;
        }
    }
}

void QRecordTaskCtrl::armWait(qint64 until, qint64 now)
{
    // A long wait is cut into steps, and OnWaitExecTimer compares the clock after each, so a
    // changed system clock is noticed. A time already past gives 0, which fires at the next turn
    // of the event loop.
    waitTimer->start(int(qBound<qint64>(0, until - now, kWaitStepMs)));
}

void QRecordTaskCtrl::OnWaitExecTimer()
{
    const qint64 now = m_clock();
    if (!waitingTask) {
        waitTimer->stop();
        if (recheckAt != 0 && now >= recheckAt)
            refreshAt(now);
        else if (recheckAt != 0)
            armWait(recheckAt, now);
        return;
    }
    if (now < nextRun) {
        armWait(nextRun, now);
        return;
    }
    // Kept in a local because a slot that changes the list, for instance through markNotRun, leads
    // to refreshAt, which resets nextRun.
    const qint64 started = nextRun;
    emit emitExecTaskInfo(waitingTask);
    // A task whose start is this very millisecond must not be chosen again.
    refreshAt(qMax(m_clock(), started + 1));
}

void QRecordTaskCtrl::setExecTask(QRecordTaskInfo *task, int limitMs)
{
    periodTimer->stop();
    limitTimer->stop();
    // A period of 0 means not armed: startArmedTimers starts only timers with a positive interval.
    periodTimer->setPeriod(0);
    limitTimer->setPeriod(0);
    periodInterval = 0;
    cutsLeft = 0;
    if (!task)
        return;
    running = true;
    switch (task->stopType) {
    case QRecordTaskInfo::StopByHand:
        // Returns before the limit is set, so a recording stopped by hand has no time limit here.
        return;
    case QRecordTaskInfo::StopAfterDuration:
        periodInterval = task->duration;
        // Counts the parts to record. With loopCount 2 this is 3, lowered to 2 below: the first
        // two timeouts cut, the third finds 0 and stops, which makes three parts of one duration
        // each.
        cutsLeft = task->useLoop ? task->loopCount + 1 : 1;
        break;
    case QRecordTaskInfo::StopAtStopTime:
        if (task->stopTime - task->startTime > 0) {
            // Only the length is used, counted from OnRecordStart: a task from 10:00 to 10:30 that
            // begins recording late still gets its 30 minutes.
            periodInterval = task->stopTime - task->startTime;
            cutsLeft = 1;
        }
        break;
    default:
        break;
    }
    if (periodInterval > 0 && cutsLeft > 0) {
        --cutsLeft;
        // QTimer takes an int, so a period is capped at INT_MAX ms, a little under 25 days.
        periodTimer->setPeriod(int(qMin<qint64>(periodInterval, INT_MAX)));
    }
    if (limitMs > 0)
        limitTimer->setPeriod(limitMs);
    qDebug().noquote() << "QRecordTaskCtrl::setExecTask" << task->title << task->name << cutsLeft << periodInterval;
}

QString QRecordTaskCtrl::clockText() const
{
    return QDateTime::fromMSecsSinceEpoch(m_clock()).toString(QStringLiteral("hh:mm:ss"));
}

void QRecordTaskCtrl::startArmedTimers()
{
    // A timer that runs already keeps its count: restarting it would stretch the period.
    for (QPauseTimer *timer : { periodTimer, limitTimer }) {
        if (timer->interval() > 0 && !timer->isActive())
            timer->start();
    }
}

void QRecordTaskCtrl::OnRecordStart()
{
    if (!running)
        return;
    qDebug().noquote() << "QRecordTaskCtrl::OnRecordStart()" << clockText();
    startArmedTimers();
}

void QRecordTaskCtrl::OnTaskExecTiemr()
{
    qDebug().noquote() << "QRecordTaskCtrl::OnTaskExecTiemr()" << clockText();
    // The stop signal leaves the timers running; OnRecordEnd stops them once the recording has
    // ended.
    if (cutsLeft == 0) {
        emit emitExecTaskStop();
        return;
    }
    --cutsLeft;
    emit emitExecTaskCut();
}

void QRecordTaskCtrl::OnTaskLimitTimer()
{
    // The limit ends the recording however many cuts are left. The signal goes out before
    // OnRecordEnd clears running.
    if (running)
        emit emitExecTaskStop();
    OnRecordEnd();
}

void QRecordTaskCtrl::OnRecordPause()
{
    qDebug().noquote() << "QRecordTaskCtrl::OnRecordPause()" << clockText();
    // Needs no test of running, since QPauseTimer::pause ignores a timer that is not active.
    // Paused time does not count towards either period.
    periodTimer->pause();
    limitTimer->pause();
}

void QRecordTaskCtrl::OnRecordResume()
{
    if (!running)
        return;
    qDebug().noquote() << "QRecordTaskCtrl::OnRecordResume()" << clockText();
    startArmedTimers();
}

void QRecordTaskCtrl::OnRecordEnd()
{
    // The timers keep their intervals after the stop; this flag is what keeps OnRecordStart and
    // OnRecordResume from starting them before the next setExecTask.
    running = false;
    qDebug().noquote() << "QRecordTaskCtrl::OnRecordEnd()" << clockText();
    periodTimer->stop();
    limitTimer->stop();
    periodInterval = 0;
    cutsLeft = 0;
    refreshWaitExecTask();
}
