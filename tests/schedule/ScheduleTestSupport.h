// What the schedule tests share: a fixed time zone with daylight-saving time, local times by
// their wall-clock text, tasks made from a name and a start, and a systemctl that only records
// its calls, so no test ever reaches a service manager of this machine.
#pragma once

#include "platform/SystemdUserTimers.h"
#include "schedule/QRecordTaskInfo.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QList>
#include <QStringList>
#include <QTemporaryDir>

#include <ctime>

namespace scheduletest {

// ctest gives every test its own home and XDG folders; a test program started by hand gets a
// temporary one, so its unit files never land in the user's own unit folder.
inline void isolateHome()
{
    if (!qEnvironmentVariableIsEmpty("VIDORRA_TEST_HOME"))
        return;
    static QTemporaryDir home;
    const QByteArray path = home.path().toUtf8();
    qputenv("VIDORRA_TEST_HOME", path);
    qputenv("HOME", path);
    qputenv("XDG_CONFIG_HOME", path + "/.config");
    qputenv("XDG_DATA_HOME", path + "/.local/share");
    qputenv("XDG_CACHE_HOME", path + "/.cache");
    QDir().mkpath(home.path() + QStringLiteral("/runtime"));
    QFile::setPermissions(
        home.path() + QStringLiteral("/runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", path + "/runtime");
}

inline void useBerlinTime()
{
    qputenv("TZ", "Europe/Berlin");
    tzset();
}

// Local wall-clock time "yyyy-MM-dd hh:mm:ss[.zzz]" as ms since the epoch.
inline qint64 localMs(const QString &text)
{
    const QString format = text.contains(QLatin1Char('.')) ? QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")
                                                           : QStringLiteral("yyyy-MM-dd HH:mm:ss");
    const QDateTime time = QDateTime::fromString(text, format);
    Q_ASSERT(time.isValid());
    return time.toMSecsSinceEpoch();
}

inline QString localText(qint64 ms)
{
    return ms == 0 ? QStringLiteral("0")
                   : QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

// A task of the list, owned by whoever it is added to; a repeat mask of 0 runs once.
inline QRecordTaskInfo *makeTask(const QString &name, qint64 startMs, int repeatMask = 0, int state = TaskStateOn)
{
    auto *task = new QRecordTaskInfo;
    task->name = name;
    task->startTime = startMs;
    task->repeatMask = repeatMask;
    task->state = state;
    return task;
}

// Records every call; answers as a running user manager would, or as none. A running manager
// refuses the calls whose first word is refusedVerb.
struct RecordingSystemctl {
    QList<QStringList> calls;
    bool managerRuns = false;
    QString refusedVerb;

    void install()
    {
        isolateHome();
        setSystemctlRunner([this](const QStringList &arguments) {
            calls.append(arguments);
            SystemctlOutcome outcome;
            outcome.started = true;
            outcome.exitCode = managerRuns ? 0 : 1;
            if (!managerRuns)
                outcome.output = "Failed to connect to bus: No medium found";
            else if (!refusedVerb.isEmpty() && arguments.value(0) == refusedVerb) {
                outcome.exitCode = 1;
                outcome.output = "Failed: Access denied";
            }
            return outcome;
        });
    }

    // What every schedule test program does first: Berlin time, and this recorder in place.
    void installInBerlinTime()
    {
        useBerlinTime();
        install();
    }
};

} // namespace scheduletest
