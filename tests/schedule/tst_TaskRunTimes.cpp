// Next runs, the next waiting task, expiry and the moved start of a task's timer, as tables in
// a fixed time zone with daylight-saving time (Europe/Berlin: 31 March 2024 02:00 CET became
// 03:00 CEST, 27 October 2024 03:00 CEST became 02:00 CET).
#include "ScheduleTestSupport.h"

#include "schedule/QRecordTaskManager.h"
#include "schedule/TaskScheduler.h"

#include <QtTest>

using namespace scheduletest;

namespace {

// Weekday masks hold one bit per day, counted from Sunday as the lowest: Monday, Wednesday and
// Friday are 2 + 8 + 32 = 42, and 127 is all seven days. A mask of 0 marks a task that runs once,
// at its start time.
constexpr int kSunday = 1, kMonday = 2, kWednesday = 8, kSaturday = 64;

// The text is read as local time, so the zone must be installed before this is called. The task
// comes back as a bare pointer, which the caller must wrap or hand to a manager.
QRecordTaskInfo *task(const QString &name, const QString &start, int mask, int state = TaskStateOn)
{
    return makeTask(name, localMs(start), mask, state);
}

} // namespace

// The tests hand the current time in as an argument, so their results don't depend on the clock of
// the machine. Qt Test pairs a test with the table of the same name plus "_data" and runs it once
// per row. The tables hold plain text, which the tests turn into instants through the installed
// zone. The manager tests have no table: they build one list of tasks and follow it as it changes.
class TestTaskRunTimes : public QObject {
    Q_OBJECT
    RecordingSystemctl m_systemctl;

private slots:
    // Qt Test runs this before the other slots, so the Berlin rules are in force when the first
    // text becomes an instant.
    void initTestCase() { m_systemctl.installInBerlinTime(); }

    void nextRunTime_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("mask");
        QTest::addColumn<QString>("now");
        // The expected text carries milliseconds, or is "0" when nextRunTime finds no run.
        QTest::addColumn<QString>("expected");
        // 2024-05-08 is a Wednesday.
        QTest::newRow("Mon+Wed asked Wed 08:59 runs that day")
            << "2024-05-01 09:00:00" << (kMonday | kWednesday) << "2024-05-08 08:59:00.000"
            << "2024-05-08 09:00:00.000";
        // For a repeating task a run at exactly the asked time counts as gone: Wednesday 09:00
        // asked at 09:00:00.000 gives Monday. A once-only task asked at its own instant still
        // gives that instant.
        QTest::newRow("Mon+Wed asked at 09:00 exactly runs Monday")
            << "2024-05-01 09:00:00" << (kMonday | kWednesday) << "2024-05-08 09:00:00.000"
            << "2024-05-13 09:00:00.000";
        // The result is 0 and not 15 May, although the task will run again next week. A caller
        // must therefore not read 0 as proof that a repeating task is finished.
        QTest::newRow("only today, time passed: none until tomorrow")
            << "2024-05-01 09:00:00" << kWednesday << "2024-05-08 09:01:00.000"
            << "0";
        // Sunday is the lowest bit of the mask but day 7 for QDate, so this row catches a wrong
        // mapping between the two.
        QTest::newRow("Sunday asked on a Sunday morning")
            << "2024-05-01 09:00:00" << kSunday << "2024-05-12 08:00:00.000"
            << "2024-05-12 09:00:00.000";
        // The search has to pass from the highest bit to the lowest: 22:00 on Saturday 11 May is
        // gone, so the next run is Sunday.
        QTest::newRow("every day asked Saturday night") << "2024-05-01 22:00:00" << 127 << "2024-05-11 23:00:00.000"
                                                        << "2024-05-12 22:00:00.000";
        // Sunday to Saturday is six days ahead, so a search that stops earlier in the week fails
        // here.
        QTest::newRow("Saturday asked Sunday") << "2024-05-01 22:00:00" << kSaturday << "2024-05-12 23:00:00.000"
                                               << "2024-05-18 22:00:00.000";
        QTest::newRow("once at exactly now") << "2024-05-06 10:00:00" << 0 << "2024-05-06 10:00:00.000"
                                             << "2024-05-06 10:00:00.000";
        // Together with the row before, this fixes the edge at one millisecond: the start time
        // itself still counts, and anything after it gives 0.
        QTest::newRow("once one ms later") << "2024-05-06 10:00:00" << 0 << "2024-05-06 10:00:00.001"
                                           << "0";
        // A time of day set in winter keeps its wall-clock time across the change (stepping 24
        // hours from Friday would land at 11:00 CEST on Sunday).
        QTest::newRow("Sunday 10:00 across spring forward")
            << "2024-01-07 10:00:00" << kSunday << "2024-03-29 10:00:00.000"
            << "2024-03-31 10:00:00.000";
        // Adding 48 hours to Friday 10:00 CEST would give 09:00 CET on Sunday, so days have to be
        // counted on the calendar here too.
        QTest::newRow("Sunday 10:00 across fall back") << "2024-07-07 10:00:00" << kSunday << "2024-10-25 10:00:00.000"
                                                       << "2024-10-27 10:00:00.000";
        // The start date, 7 July, is a Sunday and not in the mask. Only its time of day, 01:30, is
        // carried over to Monday 28 October.
        QTest::newRow("Monday after fall back") << "2024-07-07 01:30:00" << kMonday << "2024-10-26 12:00:00.000"
                                                << "2024-10-28 01:30:00.000";
    }

    void nextRunTime()
    {
        QFETCH(QString, start);
        QFETCH(int, mask);
        QFETCH(QString, now);
        QFETCH(QString, expected);
        QScopedPointer<QRecordTaskInfo> info(task(QStringLiteral("t"), start, mask));
        QCOMPARE(localText(info->nextRunTime(localMs(now))), expected);
    }

    void nextWaitingTask()
    {
        QRecordTaskManager manager;
        manager.setTaskFilePath(QString());
        const qint64 now = localMs(QStringLiteral("2024-05-08 08:00:00")); // a Wednesday
        QVERIFY(!manager.nextWaitingTask(now));
        QRecordTaskInfo *expired = task(QStringLiteral("expired"), QStringLiteral("2024-05-07 09:00:00"), 0);
        QRecordTaskInfo *off = task(QStringLiteral("off"), QStringLiteral("2024-05-08 08:30:00"), 0, TaskStateOff);
        QRecordTaskInfo *later = task(QStringLiteral("later"), QStringLiteral("2024-05-08 12:00:00"), 0);
        // The start date lies months back, but the Wednesday bit and the time of day put the next
        // run at 09:00 today.
        QRecordTaskInfo *weekly = task(QStringLiteral("weekly"), QStringLiteral("2024-01-01 09:00:00"), kWednesday);
        QRecordTaskInfo *sameTime = task(QStringLiteral("same"), QStringLiteral("2024-05-08 09:00:00"), 0);
        const struct {
            QRecordTaskInfo *added;
            QRecordTaskInfo *chosen;
        } steps[] = {
            { expired, nullptr }, // a past once-only task never waits
            { off, nullptr }, // an off task is never chosen, however soon
            { later, later }, { weekly, weekly }, // 09:00 today comes before 12:00
            { sameTime, weekly }, // on equal times the earlier task in the list wins
        };
        // The list grows by one task per step, so a changed answer can only come from the task
        // just added.
        for (const auto &step : steps) {
            manager.addTask(step.added);
            QCOMPARE(manager.nextWaitingTask(now), static_cast<QLVTaskBaseInfo *>(step.chosen));
        }
        // Switched on, the 08:30 task comes before both 09:00 tasks. With it and the weekly one
        // off again, the other 09:00 task is chosen ahead of the one at 12:00.
        manager.enableTask(off);
        QCOMPARE(manager.nextWaitingTask(now), static_cast<QLVTaskBaseInfo *>(off));
        manager.disableTask(weekly);
        manager.disableTask(off);
        QCOMPARE(manager.nextWaitingTask(now), static_cast<QLVTaskBaseInfo *>(sameTime));
    }

    void markPastTasks()
    {
        QRecordTaskManager manager;
        manager.setTaskFilePath(QString());
        const qint64 now = localMs(QStringLiteral("2024-05-06 10:00:00"));
        // A task expires only if it has no repeat mask and its start lies before now, whether it
        // is on or off. A start equal to now is not yet past.
        const struct {
            const char *name;
            const char *start;
            int mask;
            int state;
            int expected;
        } rows[] = {
            { "on, passed by 1 ms", "2024-05-06 09:59:59.999", 0, TaskStateOn, TaskStateExpired },
            { "off, passed", "2024-05-06 09:00:00", 0, TaskStateOff, TaskStateExpired },
            { "at exactly now", "2024-05-06 10:00:00", 0, TaskStateOn, TaskStateOn },
            { "ahead", "2024-05-06 10:00:00.001", 0, TaskStateOff, TaskStateOff },
            { "repeating, time passed", "2024-05-01 09:00:00", kMonday, TaskStateOn, TaskStateOn },
            { "repeating and off", "2024-05-01 09:00:00", kSunday, TaskStateOff, TaskStateOff },
        };
        for (const auto &row : rows)
            manager.addTask(task(QLatin1String(row.name), QLatin1String(row.start), row.mask, row.state));
        // The spy is made after the tasks are added, so it counts only signals from markPastTasks,
        // which must change the states without sending one.
        QSignalSpy changed(&manager, &QLVTaskManagerBase::emitTaskListChange);
        manager.markPastTasks(now);
        QCOMPARE(changed.count(), 0);
        // Results are matched to rows by index, which relies on addTask keeping the order in which
        // tasks are added.
        for (size_t i = 0; i < std::size(rows); ++i)
            QVERIFY2(manager.tasks()[i]->state == rows[i].expected, rows[i].name);
        // Row 2 starts exactly now and is still on. The repeating Monday task gives 0, since 09:00
        // today is gone, and the task one millisecond ahead is off.
        QCOMPARE(manager.nextWaitingTask(now), manager.tasks()[2]);
    }

    void timerStartIsMovedEarlier_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("mask");
        QTest::addColumn<QString>("expectedText");
        QTest::addColumn<int>("expectedMask");
        QTest::addColumn<QString>("calendar");
        QTest::newRow("once") << "2024-05-06 10:00:00" << 0 << "2024-05-06T09:59:50" << 0 << "2024-05-06 09:59:50";
        QTest::newRow("once across midnight")
            << "2024-05-06 00:00:05" << 0 << "2024-05-05T23:59:55" << 0 << "2024-05-05 23:59:55";
        // Ten seconds before 10:00 is still the same day, so the mask stays 42.
        QTest::newRow("Mon Wed Fri") << "2024-05-06 10:00:00" << 42 << "2024-05-06T09:59:50" << 42
                                     << "Mon,Wed,Fri *-*-* 09:59:50";
        // A Monday 00:00:05 task is due Sunday 23:59:55, not Monday night.
        QTest::newRow("Monday across midnight")
            << "2024-05-06 00:00:05" << kMonday << "2024-05-05T23:59:55" << kSunday << "Sun *-*-* 23:59:55";
        // Sunday has no lower bit to move to, so its bit 1 has to wrap round to Saturday's 64.
        QTest::newRow("Sunday across midnight")
            << "2024-05-05 00:00:05" << kSunday << "2024-05-04T23:59:55" << kSaturday << "Sat *-*-* 23:59:55";
        // Each day moves back by one: 42, which is 2 + 8 + 32, becomes 21, which is 1 + 4 + 16, or
        // Sunday, Tuesday and Thursday.
        QTest::newRow("Mon Wed Fri across midnight")
            << "2024-05-06 00:00:05" << 42 << "2024-05-05T23:59:55" << 21 << "Sun,Tue,Thu *-*-* 23:59:55";
        QTest::newRow("every day across midnight") << "2024-05-06 00:00:05" << 127 << "2024-05-05T23:59:55" << 127
                                                   << "Sun,Mon,Tue,Wed,Thu,Fri,Sat *-*-* 23:59:55";
        // The instant 10 s before 03:00:05 CEST on the day of the change is 01:59:55 CET.
        QTest::newRow("once across spring forward")
            << "2024-03-31 03:00:05" << 0 << "2024-03-31T01:59:55" << 0 << "2024-03-31 01:59:55";
    }

    void timerStartIsMovedEarlier()
    {
        QFETCH(QString, start);
        QFETCH(int, mask);
        QFETCH(QString, expectedText);
        QFETCH(int, expectedMask);
        QFETCH(QString, calendar);
        QScopedPointer<QRecordTaskInfo> info(task(QStringLiteral("t"), start, mask));
        // The result is a separate task of the base type, and the name must come through unchanged
        // because the unit names are derived from it.
        const QLVTaskBaseInfo moved = movedEarlier(*info, 10000);
        QCOMPARE(scheduleTimeText(moved.startTime), expectedText);
        QCOMPARE(moved.repeatMask, expectedMask);
        QCOMPARE(scheduleCalendarText(moved), calendar);
        QCOMPARE(moved.name, info->name);
    }
};

// Only a QCoreApplication is made, so the tests need no display. The moc include below has to stay
// because the class with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(TestTaskRunTimes)
#include "tst_TaskRunTimes.moc"
