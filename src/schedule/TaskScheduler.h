// The twin of every scheduled task in the user's service manager: a timer that starts this
// program with "-TASK" and the task's name shortly before the task is due, so the program runs
// when the task controller reaches the start. The task list stays the authority: a twin that
// cannot be made changes nothing in it.
#pragma once

#include "schedule/QLVTaskBaseInfo.h"

#include <QString>

// Creates or replaces the timer of the task's name. The task's startTime is already the moment
// the timer elapses (see movedEarlier); the program started is always this one, whatever the
// task's execPath and arguments say. An off task gets a timer that is not enabled.
bool registerScheduledTask(QLVTaskBaseInfo task);
bool deleteScheduledTask(const QString &name);
// Switches an existing timer; a name without a timer changes nothing.
bool setScheduledTaskEnabled(const QString &name, bool enabled);
bool scheduledTaskExists(const QString &name);
// Removes every timer of ours that none of the names has: left behind when the program was
// killed between writing a timer and the task list, they would start it for no task. Returns
// how many went.
int removeTimersOtherThan(const QStringList &names);

// Local date and time "yyyy-MM-ddThh:mm:ss".
QString scheduleTimeText(qint64 ms);

// The copy that is registered: its start leadMs earlier. A repeating task moves on the wall
// clock, and when its time of day crosses midnight its weekdays move with it.
QLVTaskBaseInfo movedEarlier(const QLVTaskBaseInfo &task, qint64 leadMs);
// The timer's OnCalendar value for a registered copy.
QString scheduleCalendarText(const QLVTaskBaseInfo &task);
