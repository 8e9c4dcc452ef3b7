// The task controller on an injected clock with periods of a few hundred milliseconds: starts
// on time and once, loop periods give cuts and then the stop, a pause stretches only its own
// period, a task stopped by hand arms nothing, and long waits are re-armed in short steps.
#include "ScheduleTestSupport.h"
#include "common/TestSupport.h"

#include "schedule/QPauseTimer.h"
#include "schedule/QRecordTaskCtrl.h"
#include "schedule/QRecordTaskManager.h"

#include <QElapsedTimer>
#include <QtTest>

using namespace scheduletest;

namespace {

// Stands in for the main screen: starts the task's recording, pauses around every cut as the
// main screen does, and ends the recording on the stop. Every event is stamped.
class FakeMainScreen : public QObject {
public:
    explicit FakeMainScreen(QRecordTaskCtrl *controller)
        : m_controller(controller)
    {
        m_clock.start();
        connect(controller, &QRecordTaskCtrl::emitExecTaskInfo, this, [this](QRecordTaskInfo *task) {
            events.append({ QStringLiteral("start"), m_clock.elapsed() });
            m_controller->setExecTask(task, -1);
            m_controller->OnRecordStart();
        });
        connect(controller, &QRecordTaskCtrl::emitExecTaskCut, this, [this] {
            events.append({ QStringLiteral("cut"), m_clock.elapsed() });
            m_controller->OnRecordPause();
            m_controller->OnRecordResume();
        });
        connect(controller, &QRecordTaskCtrl::emitExecTaskStop, this, [this] {
            events.append({ QStringLiteral("stop"), m_clock.elapsed() });
            m_controller->OnRecordEnd();
        });
    }

    void recordTask(QRecordTaskInfo *task)
    {
        m_clock.restart();
        events.clear();
        m_controller->setExecTask(task, -1);
        m_controller->OnRecordStart();
    }

    qint64 now() const { return m_clock.elapsed(); }

    QStringList kinds() const
    {
        QStringList list;
        for (const auto &event : events)
            list.append(event.first);
        return list;
    }

    QList<QPair<QString, qint64>> events;

private:
    QRecordTaskCtrl *m_controller;
    QElapsedTimer m_clock;
};

QRecordTaskInfo *loopTask(qint64 periodMs, int periods)
{
    auto *task = new QRecordTaskInfo;
    task->name = QStringLiteral("loop");
    task->stopType = QRecordTaskInfo::StopAfterDuration;
    task->duration = periodMs;
    task->useLoop = periods > 1;
    task->loopCount = periods - 1;
    return task;
}

QTimer *waitTimerOf(QRecordTaskCtrl &controller)
{
    for (QTimer *timer : controller.findChildren<QTimer *>()) {
        if (!qobject_cast<QPauseTimer *>(timer))
            return timer;
    }
    return nullptr;
}

bool anyPeriodTimerActive(QRecordTaskCtrl &controller)
{
    for (QPauseTimer *timer : controller.findChildren<QPauseTimer *>()) {
        if (timer->isActive())
            return true;
    }
    return false;
}

// A wall clock that starts at a chosen moment and runs in real time.
struct MovableClock {
    qint64 origin = 0;
    QElapsedTimer elapsed;
    bool frozen = false;
    qint64 operator()() const { return frozen ? origin : origin + elapsed.elapsed(); }
};

// A controller on a movable clock, standing at the given local time, and a task list that writes
// no file; the controller watches the list once watchManager is called.
struct WaitingController {
    MovableClock clock;
    QRecordTaskManager manager;
    QRecordTaskCtrl controller;

    explicit WaitingController(const QString &now)
    {
        clock.origin = localMs(now);
        clock.frozen = true;
        manager.setTaskFilePath(QString());
        controller.setClock([this] { return clock(); });
    }

    void watchManager() { controller.setManager(&manager); }
};

} // namespace

class TestTaskController : public QObject {
    Q_OBJECT
    RecordingSystemctl m_systemctl;

private slots:
    void initTestCase() { m_systemctl.installInBerlinTime(); }

    void setExecTaskPreparesThePeriods_data()
    {
        QTest::addColumn<int>("stopType");
        QTest::addColumn<qint64>("duration");
        QTest::addColumn<bool>("useLoop");
        QTest::addColumn<int>("loopCount");
        QTest::addColumn<qint64>("stopAfterStart");
        QTest::addColumn<qint64>("period");
        QTest::addColumn<int>("cutsLeft");
        QTest::newRow("loop of 3") << 0 << qint64(600000) << true << 2 << qint64(0) << qint64(600000) << 2;
        QTest::newRow("no loop") << 0 << qint64(600000) << false << 5 << qint64(0) << qint64(600000) << 0;
        QTest::newRow("stop time 10 min") << 1 << qint64(0) << false << 0 << qint64(600000) << qint64(600000) << 0;
        QTest::newRow("stop time before start") << 1 << qint64(0) << false << 0 << qint64(-1) << qint64(0) << 0;
        QTest::newRow("duration 0") << 0 << qint64(0) << false << 0 << qint64(0) << qint64(0) << 1;
        QTest::newRow("by hand") << 2 << qint64(600000) << true << 2 << qint64(600000) << qint64(0) << 0;
    }

    void setExecTaskPreparesThePeriods()
    {
        QFETCH(int, stopType);
        QFETCH(qint64, duration);
        QFETCH(bool, useLoop);
        QFETCH(int, loopCount);
        QFETCH(qint64, stopAfterStart);
        QFETCH(qint64, period);
        QFETCH(int, cutsLeft);
        QRecordTaskInfo task;
        task.stopType = stopType;
        task.duration = duration;
        task.useLoop = useLoop;
        task.loopCount = loopCount;
        task.startTime = localMs(QStringLiteral("2024-05-06 10:00:00"));
        task.stopTime = task.startTime + stopAfterStart;
        QRecordTaskCtrl controller;
        controller.setExecTask(&task, -1);
        QVERIFY(controller.isTaskRunning());
        QCOMPARE(controller.periodLength(), period);
        QCOMPARE(controller.periodsLeft(), cutsLeft);
    }

    void loopOfThreeGivesCutCutStop()
    {
        QRecordTaskCtrl controller;
        FakeMainScreen screen(&controller);
        QScopedPointer<QRecordTaskInfo> task(loopTask(300, 3));
        QSignalSpy stopped(&controller, &QRecordTaskCtrl::emitExecTaskStop);
        screen.recordTask(task.data());
        QVERIFY(stopped.wait(testsupport::kDesktopAnswerMs));
        QCOMPARE(screen.kinds(), QStringList({ QStringLiteral("cut"), QStringLiteral("cut"), QStringLiteral("stop") }));
        // Periods are kept on their schedule: the n-th event comes no sooner than n periods after
        // the start. (The gap between two events may be shorter when the first was handled late.)
        for (int n = 1; n <= screen.events.size(); ++n) {
            const qint64 at = screen.events.at(n - 1).second;
            QVERIFY2(at >= n * 300 - 2, qPrintable(QStringLiteral("event %1 at %2 ms").arg(n).arg(at)));
        }
        QVERIFY(!controller.isTaskRunning());
        QVERIFY(!anyPeriodTimerActive(controller));
    }

    void pauseStretchesOnlyItsPeriod()
    {
        // 400 ms periods; paused from 100 ms to 350 ms into the first one. The first cut comes
        // about 650 ms after the start; the later periods are full 400 ms again (not the 300 ms left at the pause,
        // nor shorter for the cut's own pause).
        QRecordTaskCtrl controller;
        FakeMainScreen screen(&controller);
        QScopedPointer<QRecordTaskInfo> task(loopTask(400, 3));
        QSignalSpy stopped(&controller, &QRecordTaskCtrl::emitExecTaskStop);
        screen.recordTask(task.data());
        qint64 pausedAt = 0;
        qint64 resumedAt = 0;
        QTimer::singleShot(100, Qt::PreciseTimer, &controller, [&] {
            pausedAt = screen.now();
            controller.OnRecordPause();
        });
        QTimer::singleShot(350, Qt::PreciseTimer, &controller, [&] {
            resumedAt = screen.now();
            controller.OnRecordResume();
        });
        QVERIFY(stopped.wait(testsupport::kDesktopAnswerMs));
        QCOMPARE(screen.kinds(), QStringList({ QStringLiteral("cut"), QStringLiteral("cut"), QStringLiteral("stop") }));
        const qint64 first = screen.events[0].second;
        QVERIFY2(first >= 400 + (resumedAt - pausedAt) - 5,
            qPrintable(QStringLiteral("cut at %1, paused %2 to %3").arg(first).arg(pausedAt).arg(resumedAt)));
        const qint64 second = screen.events[1].second - first;
        const qint64 third = screen.events[2].second - screen.events[1].second;
        QVERIFY2(second >= 395 && third >= 395, qPrintable(QStringLiteral("%1 %2").arg(second).arg(third)));
        // Only the paused period is longer: the others are not stretched by the pause.
        QVERIFY2(second < 400 + 200 && third < 400 + 200, qPrintable(QStringLiteral("%1 %2").arg(second).arg(third)));
    }

    void pauseTimerRunsTheRemainderOnceThenFullPeriods()
    {
        QPauseTimer timer;
        timer.setTimerType(Qt::PreciseTimer);
        timer.setPeriod(300);
        QSignalSpy fired(&timer, &QTimer::timeout);
        timer.pause(); // not running: nothing to keep
        QCOMPARE(timer.interval(), 300);
        timer.start();
        QTest::qWait(100);
        timer.pause();
        QVERIFY(!timer.isActive());
        const int remainder = timer.interval();
        QVERIFY2(remainder > 0 && remainder <= 200, qPrintable(QString::number(remainder)));
        timer.pause(); // paused twice: the remainder stays
        QCOMPARE(timer.interval(), remainder);
        timer.resume();
        QVERIFY(fired.wait(testsupport::kDesktopAnswerMs));
        QCOMPARE(timer.interval(), 300);
        QVERIFY(timer.isActive());
        timer.stop();
    }

    void stopByHandArmsNothing()
    {
        QRecordTaskCtrl controller;
        FakeMainScreen screen(&controller);
        QRecordTaskInfo task;
        task.stopType = QRecordTaskInfo::StopByHand;
        task.duration = 100;
        task.useLoop = true;
        task.loopCount = 2;
        QSignalSpy stopped(&controller, &QRecordTaskCtrl::emitExecTaskStop);
        screen.recordTask(&task);
        QVERIFY(controller.isTaskRunning());
        QVERIFY(!anyPeriodTimerActive(controller));
        controller.OnRecordPause();
        controller.OnRecordResume();
        QVERIFY(!anyPeriodTimerActive(controller));
        controller.OnRecordEnd();
        QCOMPARE(stopped.count(), 0);
    }

    void recordingThatIsNoTaskArmsNothing()
    {
        QRecordTaskCtrl controller;
        FakeMainScreen screen(&controller);
        QScopedPointer<QRecordTaskInfo> task(loopTask(300, 1));
        screen.recordTask(task.data());
        controller.OnRecordEnd();
        // A later recording of the user's own: its pause and resume start no timer.
        controller.OnRecordStart();
        controller.OnRecordPause();
        controller.OnRecordResume();
        QVERIFY(!controller.isTaskRunning());
        QVERIFY(!anyPeriodTimerActive(controller));
    }

    void waitingTaskStartsOnTimeAndOnce()
    {
        WaitingController waiting(QStringLiteral("2024-05-06 09:59:59"));
        MovableClock &clock = waiting.clock;
        QRecordTaskManager &manager = waiting.manager;
        QRecordTaskCtrl &controller = waiting.controller;
        clock.frozen = false;
        clock.elapsed.start();
        QSignalSpy have(&controller, &QRecordTaskCtrl::emitHaveValidTask);
        QSignalSpy reciprocal(&controller, &QRecordTaskCtrl::emitExecReciprocal);
        waiting.watchManager();
        QCOMPARE(have.takeLast().at(0).toBool(), false);
        QCOMPARE(reciprocal.count(), 1);

        // Added with a start in the future, the task waits at once.
        QRecordTaskInfo *task = makeTask(QStringLiteral("soon"), clock() + 250);
        manager.addTask(task);
        QCOMPARE(have.takeLast().at(0).toBool(), true);
        QCOMPARE(controller.waitingTaskInfo(), task);
        QCOMPARE(controller.nextRunTime(), task->startTime);

        qint64 firedAt = 0;
        QSignalSpy started(&controller, &QRecordTaskCtrl::emitExecTaskInfo);
        connect(&controller, &QRecordTaskCtrl::emitExecTaskInfo, this, [&] { firedAt = clock(); });
        QVERIFY(started.wait(testsupport::kDesktopAnswerMs));
        QVERIFY(firedAt >= task->startTime);
        QCOMPARE(started.takeFirst().at(0).value<QRecordTaskInfo *>(), task);
        // The once-only task has run: nothing waits any more.
        QVERIFY(!controller.waitingTaskInfo());
        QCOMPARE(have.takeLast().at(0).toBool(), false);

        // A clock that stands at the very start millisecond still starts the task once only.
        clock.origin = localMs(QStringLiteral("2024-05-07 10:00:00"));
        clock.frozen = true;
        QRecordTaskInfo *exact = makeTask(QStringLiteral("exact"), clock.origin);
        manager.addTask(exact);
        QCOMPARE(controller.waitingTaskInfo(), exact);
        controller.OnWaitExecTimer();
        QCOMPARE(started.count(), 1);
        QVERIFY(!controller.waitingTaskInfo());
        controller.OnWaitExecTimer();
        QCOMPARE(started.count(), 1);
    }

    void longWaitsAreSteppedAndNeverEarly()
    {
        WaitingController waiting(QStringLiteral("2024-05-06 10:00:00"));
        MovableClock &clock = waiting.clock;
        QRecordTaskCtrl &controller = waiting.controller;
        waiting.watchManager();
        // Past what a 32-bit timer can wait.
        QRecordTaskInfo *task = makeTask(QStringLiteral("far"), clock.origin + 40LL * 24 * 3600 * 1000);
        waiting.manager.addTask(task);
        QTimer *wait = waitTimerOf(controller);
        QVERIFY(wait && wait->isActive());
        QCOMPARE(wait->interval(), int(QRecordTaskCtrl::kWaitStepMs));

        QSignalSpy started(&controller, &QRecordTaskCtrl::emitExecTaskInfo);
        // The timer fired early (a step, or a clock set back): it re-arms for what is left.
        clock.origin = task->startTime - 1500;
        controller.OnWaitExecTimer();
        QCOMPARE(started.count(), 0);
        QVERIFY(wait->isActive());
        QCOMPARE(wait->interval(), 1500);
        clock.origin = task->startTime;
        controller.OnWaitExecTimer();
        QCOMPARE(started.count(), 1);
    }

    void switchingOffMakesTheNextTaskWait()
    {
        WaitingController waiting(QStringLiteral("2024-05-06 10:00:00"));
        QRecordTaskManager &manager = waiting.manager;
        QRecordTaskCtrl &controller = waiting.controller;
        waiting.watchManager();
        QRecordTaskInfo *first = makeTask(QStringLiteral("first"), waiting.clock.origin + 60000);
        QRecordTaskInfo *second = makeTask(QStringLiteral("second"), waiting.clock.origin + 120000);
        manager.addTask(second);
        manager.addTask(first);
        QCOMPARE(controller.waitingTaskInfo(), first);
        manager.disableTask(first);
        QCOMPARE(controller.waitingTaskInfo(), second);
        manager.removeTask(second);
        QVERIFY(!controller.waitingTaskInfo());
    }

    void weekdayWhosTimeHasPassedIsTakenUpAfterMidnight()
    {
        WaitingController waiting(QStringLiteral("2024-05-08 09:01:00")); // a Wednesday
        QRecordTaskCtrl &controller = waiting.controller;
        waiting.watchManager();
        QRecordTaskInfo *weekly
            = makeTask(QStringLiteral("wednesdays"), localMs(QStringLiteral("2024-05-01 09:00:00")), 8);
        waiting.manager.addTask(weekly);
        // No next run today; the list is looked at again after midnight.
        QVERIFY(!controller.waitingTaskInfo());
        QTimer *wait = waitTimerOf(controller);
        QVERIFY(wait && wait->isActive());
        controller.OnWaitExecTimer(); // still Wednesday
        QVERIFY(!controller.waitingTaskInfo());
        waiting.clock.origin = localMs(QStringLiteral("2024-05-09 00:00:00"));
        controller.OnWaitExecTimer();
        QCOMPARE(controller.waitingTaskInfo(), weekly);
        QCOMPARE(localText(controller.nextRunTime()), QStringLiteral("2024-05-15 09:00:00.000"));
    }
};

QTEST_GUILESS_MAIN(TestTaskController)
#include "tst_TaskController.moc"
