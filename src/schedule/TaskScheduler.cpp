/*
 * Turns a task into a timer of the user's service manager and finds that timer again later.
 * movedEarlier makes a copy that starts ahead of the task, scheduleCalendarText words its time and
 * registerScheduledTask installs it. The timer's base name is worked out from the task's name,
 * which is the one link between the two, so a timer can be switched or deleted only by the name it
 * was registered with.
 */
#include "schedule/TaskScheduler.h"

#include "app/base/GlobalHelpers.h"
#include "app/base/Log.h"
#include "platform/SystemdUserTimers.h"

#include <QDateTime>
#include <QSet>

namespace {

const QString kTaskArgument = QStringLiteral("-TASK");

// Bit i set in the mask becomes bit i + days (mod 7).
int rotateWeekdays(int mask, qint64 days)
{
    // The remainder of a negative number is negative in C++, hence the added 7: for -1 day the
    // shift is (-1 + 7) % 7 = 6, which turns Sunday (bit 0) into Saturday (bit 6).
    const int shift = int(((days % 7) + 7) % 7);
    int rotated = 0;
    for (int bit = 0; bit < 7; ++bit) {
        if (mask & (1 << bit))
            rotated |= 1 << ((bit + shift) % 7);
    }
    return rotated;
}

} // namespace

QString scheduleTimeText(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

QLVTaskBaseInfo movedEarlier(const QLVTaskBaseInfo &task, qint64 leadMs)
{
    QLVTaskBaseInfo moved(task);
    if (task.repeatMask == 0) {
        // A single start is a fixed moment, so plain subtraction is right even across a
        // daylight-saving step.
        moved.startTime = task.startTime - leadMs;
        return moved;
    }
    // The wall-clock time is moved as a plain date and time (UTC has no daylight-saving steps).
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(task.startTime);
    const QDateTime wall = QDateTime(local.date(), local.time(), Qt::UTC).addMSecs(-leadMs);
    moved.startTime = QDateTime(wall.date(), wall.time(), Qt::LocalTime).toMSecsSinceEpoch();
    // With a start on Sunday at 00:01 and a lead of two minutes the copy starts on Saturday at
    // 23:59; daysTo gives -1 and mask 1 becomes 64.
    moved.repeatMask = rotateWeekdays(task.repeatMask & kEveryDayMask, local.date().daysTo(wall.date()));
    return moved;
}

QString scheduleCalendarText(const QLVTaskBaseInfo &task)
{
    const QDateTime start = QDateTime::fromMSecsSinceEpoch(task.startTime);
    if (task.repeatMask == 0)
        return onCalendarOnce(start);
    // A weekly timer takes only the weekdays and the time of day; the date of the start is
    // dropped.
    return onCalendarWeekly(task.repeatMask & kEveryDayMask, start.time());
}

bool registerScheduledTask(QLVTaskBaseInfo task)
{
    if (task.name.isEmpty())
        return false;
    UserTimerUnit unit;
    unit.description = QStringLiteral("Starts the screen recorder for a scheduled recording");
    unit.onCalendar = scheduleCalendarText(task);
    // A persistent systemd timer that came due while the service manager was not running fires
    // once it is started again.
    unit.persistent = true;
    // The file's ExecPath and Arguments are kept but never run: a task file from elsewhere must
    // not choose the program a timer starts.
    unit.command = QStringList { applicationExePath(), kTaskArgument, task.name };
    // Only TaskStateOff leaves the timer disabled; a task in another state is installed enabled.
    const bool registered = installUserTimer(userTimerBaseName(task.name), unit, task.state != TaskStateOff);
    if (!registered)
        writeLog("[UI] The timer of a scheduled task could not be written");
    return registered;
}

bool deleteScheduledTask(const QString &name)
{
    return removeUserTimer(userTimerBaseName(name));
}

bool scheduledTaskExists(const QString &name)
{
    return userTimerExists(userTimerBaseName(name));
}

int removeTimersOtherThan(const QStringList &names)
{
    QSet<QString> wanted;
    // The installed timers are listed by base name, so the task names are converted before
    // comparing. An empty list makes every listed timer superfluous.
    for (const QString &name : names)
        wanted.insert(userTimerBaseName(name));
    int removed = 0;
    for (const QString &baseName : userTimerBaseNames()) {
        if (wanted.contains(baseName))
            continue;
        writeLog("[UI] Timer %s names no task; it is removed", baseName.toUtf8().constData());
        // A timer that cannot be removed is not counted, and the loop goes on with the next.
        if (removeUserTimer(baseName))
            ++removed;
    }
    return removed;
}

bool setScheduledTaskEnabled(const QString &name, bool enabled)
{
    return setUserTimerEnabled(userTimerBaseName(name), enabled);
}
