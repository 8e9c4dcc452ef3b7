// The timer twins of tasks as systemd sees them: the unit files pass systemd-analyze verify, the
// timer elapses ten seconds before the task (also across midnight and daylight-saving changes),
// switching and removal touch the right files, hostile names stay inside the unit folder, and
// systemctl is only ever the recording stand-in.
#include "ScheduleTestSupport.h"
#include "common/TestSupport.h"

#include "app/base/GlobalHelpers.h"
#include "schedule/QRecordTaskManager.h"
#include "schedule/TaskScheduler.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

using namespace scheduletest;

namespace {

// The same lead is given to the manager and subtracted from the expected run. Keep it a whole
// number of seconds, because nextElapse reads its result to the second.
constexpr qint64 kLeadMs = 10000;

// Standard output and errors come back as one text, so a complaint on either channel is seen. The
// exit code is -1 when the program doesn't start within 10 seconds, doesn't finish within 60 or
// crashes, which keeps these cases apart from a normal exit with 0.
QByteArray runMerged(const QString &program, const QStringList &args, int *exitCode)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, args);
    if (!process.waitForStarted(10000) || !process.waitForFinished(60000)) {
        *exitCode = -1;
        return QByteArray();
    }
    *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return process.readAll();
}

// The suffix includes its dot. The base name comes from the code under test, so the tests built on
// this path can't notice a wrong name; hostileNamesStayInsideTheUnitFolder checks the naming
// itself against systemd-escape.
QString unitPath(const QString &name, const char *suffix)
{
    return userUnitFolder() + QLatin1Char('/') + userTimerBaseName(name) + QLatin1String(suffix);
}

// A link in this folder is what makes systemd start the timer together with timers.target. Its
// presence therefore stands for "switched on" in the tests below.
QString linkPath(const QString &name)
{
    return userUnitFolder() + QStringLiteral("/timers.target.wants/") + userTimerBaseName(name)
        + QStringLiteral(".timer");
}

// "systemd-analyze verify --user" on both units; its whole output (empty when all is well).
QString verifyUnits(const QString &name)
{
    // Callers compare the result with an empty string, so a warning printed along with exit code 0
    // fails the test too.
    int exitCode = -1;
    const QByteArray out = runMerged(QStringLiteral("systemd-analyze"),
        { QStringLiteral("verify"), QStringLiteral("--user"), unitPath(name, ".timer"), unitPath(name, ".service") },
        &exitCode);
    return exitCode == 0 ? QString::fromUtf8(out)
                         : QStringLiteral("exit %1: %2").arg(exitCode).arg(QString::fromUtf8(out));
}

// The key must occur exactly once. With none or several the result is a text such as "<0 lines>"
// or "<2 lines>", which makes the comparison fail and shows the count in its message.
QString unitLine(const QString &file, const QString &key)
{
    const QStringList lines = QString::fromUtf8(testsupport::readFile(file)).split(QLatin1Char('\n'));
    QStringList found;
    for (const QString &line : lines) {
        // Including the equals sign keeps a longer key that starts with the same letters from
        // matching.
        if (line.startsWith(key + QLatin1Char('=')))
            found.append(line.mid(key.size() + 1));
    }
    return found.size() == 1 ? found.first() : QStringLiteral("<%1 lines>").arg(found.size());
}

// The next elapse that "systemd-analyze calendar" computes from a base time, in UTC.
QDateTime nextElapse(const QString &calendar, qint64 baseMs)
{
    int exitCode = -1;
    // The base is passed as whole seconds since the epoch, which makes it independent of the zone,
    // while the calendar text itself is read in local time.
    const QString out = QString::fromUtf8(runMerged(QStringLiteral("systemd-analyze"),
        { QStringLiteral("calendar"), QStringLiteral("--base-time=@%1").arg(baseMs / 1000), calendar }, &exitCode));
    // The UTC line is read because it has no double or missing hour on the days the clocks change.
    // For the "once" row, 10:00 CEST less ten seconds, it holds 2024-05-06 07:59:50.
    const QRegularExpressionMatch m
        = QRegularExpression(QStringLiteral("\\(in UTC\\): \\w+ (\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d) UTC"))
              .match(out);
    // An invalid time is returned on failure, which can't equal the expected one, and the tool's
    // output is logged to show why.
    if (exitCode != 0 || !m.hasMatch()) {
        qWarning().noquote() << out;
        return QDateTime();
    }
    QDateTime utc = QDateTime::fromString(m.captured(1), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // The parsed digits are already UTC, but fromString takes them as local time. setTimeSpec
    // keeps the digits and changes only how they are read, where toUTC would move them by the
    // Berlin offset.
    utc.setTimeSpec(Qt::UTC);
    return utc;
}

// Files and links below a folder (folders themselves left out).
QSet<QString> filesBelow(const QString &folder)
{
    QSet<QString> files;
    // The System filter also lists links whose target is gone, so a link left behind after its
    // unit file was deleted still shows up in the set.
    QDirIterator it(
        folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        // isDir follows links, so without the second test a link to a folder would be dropped as
        // if it were the folder itself.
        if (!it.fileInfo().isDir() || it.fileInfo().isSymLink())
            files.insert(it.filePath());
    }
    return files;
}

QLVTaskBaseInfo namedTask(const QString &name)
{
    QLVTaskBaseInfo task;
    task.name = name;
    task.startTime = localMs(QStringLiteral("2024-05-06 10:00:00"));
    // Never run: the registered command is always this program.
    task.execPath = QStringLiteral("/bin/sh");
    // These arguments must not reach a unit file: hostileNamesStayInsideTheUnitFolder expects an
    // ExecStart line made only of the application's path, "-TASK" and the quoted name.
    task.arguments = QStringList { QStringLiteral("-c"), QStringLiteral("touch /tmp/owned") };
    return task;
}

} // namespace

// The tests drive the manager or the free scheduling functions, then look at what they leave
// behind: unit files and links under the home folder, and the systemctl calls kept in m_systemctl.
// The real systemd-analyze and systemd-escape judge the contents and names of the units, while
// systemctl itself is replaced. Many checks compare a listing of the home folder with an earlier
// one, so a test has to delete the timers it makes or later ones start from a different state.
class TestTaskTimers : public QObject {
    Q_OBJECT
    RecordingSystemctl m_systemctl;

    QString home() const { return QDir::homePath(); }

private slots:
    // If one of these checks fails, Qt Test skips all the test functions instead of running them
    // in a wrong environment.
    void initTestCase()
    {
        m_systemctl.installInBerlinTime();
        QVERIFY(testsupport::toolExists(QStringLiteral("systemd-analyze")));
        QVERIFY(!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"));
        // The listings cover only the home folder, so units written outside it would go unnoticed.
        QVERIFY(userUnitFolder().startsWith(home()));
    }

    // Qt Test calls this before each test function and again before each row of a table. The call
    // lists are compared in full, so calls left over from an earlier row would break them. A test
    // that needs an answering manager sets managerRuns itself.
    void init()
    {
        m_systemctl.calls.clear();
        m_systemctl.managerRuns = false;
        m_systemctl.refusedVerb.clear();
    }

    void timerElapsesTenSecondsBeforeTheTask_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("mask");
        // The time from which both the program and systemd look for the next run. It lies before a
        // once-only start, and between two runs for a repeating task.
        QTest::addColumn<QString>("askedAt");
        QTest::newRow("once") << "2024-05-06 10:00:00" << 0 << "2024-05-01 00:00:00";
        QTest::newRow("Mon Wed Fri (42)") << "2024-05-06 10:00:00" << 42 << "2024-05-07 12:00:00";
        // Asked on Wednesday 8 May, the task is next due on Monday 13 May at 00:00:05, so its
        // timer must elapse on Sunday 12 May at 23:59:55.
        QTest::newRow("Monday 00:00:05") << "2024-05-06 00:00:05" << 2 << "2024-05-08 12:00:00";
        QTest::newRow("once 00:00:05") << "2024-05-06 00:00:05" << 0 << "2024-05-01 00:00:00";
        QTest::newRow("Sunday 10:00 after spring forward") << "2024-01-07 10:00:00" << 1 << "2024-03-29 10:00:00";
        // 03:00:05 CEST is 01:00:05 UTC, so the timer is due at 00:59:55 UTC, which is 01:59:55
        // CET, before the skipped hour.
        QTest::newRow("once just after spring forward") << "2024-03-31 03:00:05" << 0 << "2024-03-30 12:00:00";
        // The run on 27 October at 00:00:05 is still in CEST, and the timer falls on Saturday at
        // 23:59:55, or 21:59:55 UTC.
        QTest::newRow("Sunday 00:00:05 on the fall-back day") << "2024-07-07 00:00:05" << 1 << "2024-10-26 12:00:00";
        // The next run is Monday 28 October, already in CET. Its timer elapses on Sunday at
        // 23:59:55, or 22:59:55 UTC, after the clocks have gone back.
        QTest::newRow("Mon Wed Fri 00:00:05 across fall back") << "2024-07-01 00:00:05" << 42 << "2024-10-26 12:00:00";
    }

    void timerElapsesTenSecondsBeforeTheTask()
    {
        QFETCH(QString, start);
        QFETCH(int, mask);
        QFETCH(QString, askedAt);
        QRecordTaskManager manager;
        manager.setTaskFilePath(QString());
        manager.setReciprocal(kLeadMs);
        // The row's tag becomes part of the task name, so the spaces, brackets and colons in it go
        // through unit naming as well.
        QRecordTaskInfo *task = makeTask(
            QStringLiteral("Vidorra{%1}").arg(QString::fromLatin1(QTest::currentDataTag())), localMs(start), mask);
        manager.addTask(task);

        QCOMPARE(verifyUnits(task->name), QString());
        const QString calendar = unitLine(unitPath(task->name, ".timer"), QStringLiteral("OnCalendar"));
        const qint64 base = localMs(askedAt);
        const qint64 due = task->nextRunTime(base);
        // This rules out the 0 that nextRunTime gives when there is no run; without it the next
        // comparison would work from a meaningless time.
        QVERIFY(due > base);
        // Two separate calculations must meet here: systemd works out the elapse from the calendar
        // text in the file, and the program works out the run from the start and mask.
        QCOMPARE(nextElapse(calendar, base), QDateTime::fromMSecsSinceEpoch(due - kLeadMs, Qt::UTC));
        // With Persistent=true systemd makes up for an elapse missed while the timer was inactive
        // as soon as the timer is started again.
        QCOMPARE(unitLine(unitPath(task->name, ".timer"), QStringLiteral("Persistent")), QStringLiteral("true"));
        QCOMPARE(unitLine(unitPath(task->name, ".timer"), QStringLiteral("WantedBy")), QStringLiteral("timers.target"));
        QVERIFY(QFileInfo(linkPath(task->name)).isSymLink());
        QCOMPARE(QFileInfo(linkPath(task->name)).symLinkTarget(), unitPath(task->name, ".timer"));
        // No user manager here: one probe, and nothing else is asked of systemctl.
        QCOMPARE(m_systemctl.calls,
            QList<QStringList>(
                { { QStringLiteral("import-environment"), QStringLiteral("DISPLAY"), QStringLiteral("XAUTHORITY") } }));
        // Removing the task takes its units with it, so the next row starts without them.
        manager.removeTask(task);
    }

    void switchingAndRemovalTouchTheRightFiles()
    {
        m_systemctl.managerRuns = true;
        QRecordTaskManager manager;
        manager.setTaskFilePath(QString());
        manager.setReciprocal(kLeadMs);
        QRecordTaskInfo *task
            = makeTask(QStringLiteral("Vidorra{switch}"), localMs(QStringLiteral("2030-01-01 10:00:00")));
        // The unit name is worked out before the first step because the last call list needs it
        // after the task has been removed.
        const QString timer = userTimerBaseName(task->name) + QStringLiteral(".timer");
        const QStringList probe
            = { QStringLiteral("import-environment"), QStringLiteral("DISPLAY"), QStringLiteral("XAUTHORITY") };
        const QStringList reload = { QStringLiteral("daemon-reload") };
        const QSet<QString> pair = { unitPath(task->name, ".timer"), unitPath(task->name, ".service") };
        // Taken before the first registration, so each later difference holds just the files this
        // task has added.
        const QSet<QString> before = filesBelow(home());

        manager.addTask(task);
        QCOMPARE(filesBelow(home()) - before, pair + QSet<QString> { linkPath(task->name) });
        // A new timer is started with "restart" and a switched-on one with "start". Starting a
        // timer that is already active does nothing, so only a restart makes a replaced unit take
        // up its new time. The reload has to come first, or systemd would still work from the old
        // files.
        QCOMPARE(m_systemctl.calls, QList<QStringList>({ probe, reload, { QStringLiteral("restart"), timer } }));

        m_systemctl.calls.clear();
        manager.disableTask(task);
        // Switching off removes only the link. The timer and service files stay, so switching on
        // again just has to put the link back.
        QCOMPARE(filesBelow(home()) - before, pair);
        QCOMPARE(m_systemctl.calls, QList<QStringList>({ probe, reload, { QStringLiteral("stop"), timer } }));

        m_systemctl.calls.clear();
        manager.enableTask(task);
        QCOMPARE(filesBelow(home()) - before, pair + QSet<QString> { linkPath(task->name) });
        QCOMPARE(m_systemctl.calls, QList<QStringList>({ probe, reload, { QStringLiteral("start"), timer } }));

        // A second registration replaces the pair: still one of each, with the new time.
        task->startTime = localMs(QStringLiteral("2030-01-02 10:00:00"));
        // Changing the field alone does nothing to the unit files; modifyTask writes them again.
        // The expected 09:59:50 shows that the lead is applied on this path too.
        manager.modifyTask(task);
        QCOMPARE(filesBelow(home()) - before, pair + QSet<QString> { linkPath(task->name) });
        QCOMPARE(unitLine(unitPath(task->name, ".timer"), QStringLiteral("OnCalendar")),
            QStringLiteral("2030-01-02 09:59:50"));

        // An off task is registered without its link.
        task->state = TaskStateOff;
        manager.modifyTask(task);
        QCOMPARE(filesBelow(home()) - before, pair);

        m_systemctl.calls.clear();
        manager.removeTask(task);
        QCOMPARE(filesBelow(home()) - before, QSet<QString>());
        // The timer is stopped although the task was already off and its link gone.
        QCOMPARE(m_systemctl.calls, QList<QStringList>({ probe, reload, { QStringLiteral("stop"), timer } }));

        // Switching a name without a timer makes none.
        QVERIFY(!setScheduledTaskEnabled(QStringLiteral("unknown"), true));
        QCOMPARE(filesBelow(home()) - before, QSet<QString>());
    }

    // A timer that cannot be switched or deleted is reported, and the task stays as its timer
    // really is: on while the timer still fires, in the list while its timer is there.
    void failedSwitchesAndRemovalsLeaveTheTaskAsItIs()
    {
        m_systemctl.managerRuns = true;
        QRecordTaskManager manager;
        const QString listFile = home() + QStringLiteral("/failed-switch.xml");
        manager.setTaskFilePath(listFile);
        QRecordTaskInfo *task = makeTask(QStringLiteral("stuck"), localMs(QStringLiteral("2030-01-01 10:00:00")));
        const QString link = linkPath(task->name);
        QDir(link).removeRecursively(); // what an interrupted run may have left
        manager.addTask(task);
        QVERIFY(QFileInfo(link).isSymLink());

        // The link cannot be removed: a folder with a file in it stands where the link was.
        QVERIFY(QFile::remove(link));
        QVERIFY(QDir().mkpath(link));
        QVERIFY(testsupport::writeFile(link + QStringLiteral("/kept"), "x"));
        // Each expected warning is announced just before the call that gives it. Qt Test uses up
        // one announcement per message and fails the test if the message doesn't come.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Cannot remove the link")));
        // The failure is checked first in the function that handles the link and then through the
        // manager, which has to pass it on and leave the state alone.
        QVERIFY(!setUserTimerEnabled(userTimerBaseName(task->name), false));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Cannot remove the link")));
        QVERIFY(!manager.disableTask(task));
        QCOMPARE(task->state, int(TaskStateOn));
        QVERIFY(QString::fromUtf8(testsupport::readFile(listFile)).contains(QStringLiteral("stuck")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Cannot remove the link")));
        QVERIFY(!manager.removeTask(task));
        // A failed removal must keep both halves, the task in the list and its timer file on disk.
        // Dropping only the task would leave a timer firing for a task that the user can no longer
        // see.
        QCOMPARE(manager.taskCount(), 1);
        QVERIFY(QFileInfo::exists(unitPath(task->name, ".timer")));
        QVERIFY(QDir(link).removeRecursively());

        // The manager refuses to stop the timer: it keeps firing, so the task stays on.
        QVERIFY(manager.enableTask(task));
        m_systemctl.refusedVerb = QStringLiteral("stop");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^systemctl --user stop .* failed:")));
        QVERIFY(!manager.disableTask(task));
        QCOMPARE(task->state, int(TaskStateOn));

        // Once the manager answers again, the same switch and the removal go through.
        m_systemctl.refusedVerb.clear();
        QVERIFY(manager.disableTask(task));
        QCOMPARE(task->state, int(TaskStateOff));
        QVERIFY(manager.removeTask(task));
        QCOMPARE(manager.taskCount(), 0);
        // The path is built from the written-out name, since the task has left the manager's list
        // by now.
        QVERIFY(!QFileInfo::exists(unitPath(QStringLiteral("stuck"), ".timer")));
        QFile::remove(listFile);
    }

    // A kill at the moment a new task's timer is handed to systemd (the first systemctl call,
    // its unit files already written) finds the task in the file already.
    void taskFileIsWrittenBeforeItsTimer()
    {
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("record_Task.xml"));
        QRecordTaskManager manager;
        // The folder is new, so there is no list to read and the result isn't checked. The call
        // matters because it sets the file that addTask writes to.
        manager.loadTaskList(file);
        const QString name = QStringLiteral("Vidorra{ordered}");
        QStringList fileAtTimer;
        setSystemctlRunner([&](const QStringList &) {
            // Only the first call made once the timer file exists is sampled. A list written later
            // can't hide a wrong order, because the first sample is kept.
            if (fileAtTimer.isEmpty() && QFileInfo::exists(unitPath(name, ".timer")))
                fileAtTimer << testsupport::xpath(file, "string(/TaskList/Task/@Name)");
            return SystemctlOutcome();
        });
        manager.addTask(makeTask(name, localMs(QStringLiteral("2030-01-01 10:00:00"))));
        // The lambda refers to local variables, so the recording runner has to be back in place
        // before this function returns. It is put back before the check below, because a failed
        // QCOMPARE leaves the function at once.
        m_systemctl.install();
        QCOMPARE(fileAtTimer, QStringList { name });
        manager.removeTask(manager.tasks().front());
    }

    // At start the timers of ours that no task of the file names go, files and link; those of
    // the tasks and the user's own units stay.
    void timersWithoutTaskAreRemovedAtStart()
    {
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("record_Task.xml"));
        const QString kept = QStringLiteral("Vidorra{kept}");
        // The second name is 306 characters long and contains slashes. It can't fit into a file
        // name as it is, so cleaning up must also work for a unit whose name was shortened.
        const QStringList orphans
            = { QStringLiteral("Vidorra{orphan}"), QStringLiteral("o/../x") + QString(300, QLatin1Char('y')) };
        {
            QRecordTaskManager writer;
            writer.loadTaskList(file);
            writer.addTask(makeTask(kept, localMs(QStringLiteral("2030-01-01 10:00:00"))));
            writer.setTaskFilePath(QString());
        }
        // Registering directly goes round the manager, so these timers exist while no task in the
        // file has their names.
        for (const QString &orphan : orphans)
            QVERIFY(registerScheduledTask(namedTask(orphan)));
        // This unit lacks the "vidorra-task-" prefix, so removing it would mean deleting something
        // the user made.
        const QString foreign = userUnitFolder() + QStringLiteral("/backup.timer");
        QVERIFY(testsupport::writeFile(foreign, "[Timer]\nOnCalendar=daily\n"));

        QRecordTaskManager manager;
        QVERIFY(manager.loadTaskList(file));
        // The count is per timer and not per file: two orphans give 2, although each has a timer,
        // a service and a link.
        QCOMPARE(manager.removeOrphanTimers(), orphans.size());
        for (const QString &orphan : orphans) {
            QVERIFY(!QFileInfo::exists(unitPath(orphan, ".timer")));
            QVERIFY(!QFileInfo::exists(unitPath(orphan, ".service")));
            // QFileInfo::exists follows a link and is also false for one whose target is gone.
            // Asking isSymLink is what proves that the link itself was deleted.
            QVERIFY(!QFileInfo(linkPath(orphan)).isSymLink());
        }
        QVERIFY(QFileInfo::exists(unitPath(kept, ".timer")));
        QVERIFY(QFileInfo(linkPath(kept)).isSymLink());
        QVERIFY(QFileInfo::exists(foreign));
        // A second pass finds nothing more, so the clean-up can be repeated at each start.
        QCOMPARE(manager.removeOrphanTimers(), 0);
        manager.setTaskFilePath(QString());
        manager.removeAllTasks();
        QFile::remove(foreign);
    }

    // A task that is on but has no timer (the program killed while the timer was being made or
    // removed, or its files deleted) is given one at the next start, under the name the task file
    // reads back; an off task is left without one. Whatever the name, the task as the file
    // holds it and its timer match.
    void missingTimersOfTasksThatAreOnAreMadeAtStart_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << QStringLiteral("Vidorra{plain}");
        QTest::newRow("spaces around and inside") << QStringLiteral("  two  spaces  ");
        // The name is stored in an XML attribute, where a parser turns plain tabs and line breaks
        // into spaces. A timer named after the original text would then no longer match its task.
        QTest::newRow("tab and line break") << QStringLiteral("tab\there\nand\r\nline");
        // XML 1.0 allows neither U+0007 nor U+FFFE nor half of a surrogate pair, so this name
        // can't be stored unchanged.
        QTest::newRow("characters XML cannot hold") << QStringLiteral("bell\x07 and ") + QChar(0xFFFE) + QChar(0xD800);
        QTest::newRow("longer than a unit name") << QStringLiteral("long ") + QString(300, QLatin1Char('n'));
        QTest::newRow("path and specifiers") << QStringLiteral("../%n $HOME/x");
    }

    void missingTimersOfTasksThatAreOnAreMadeAtStart()
    {
        QFETCH(QString, name);
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("record_Task.xml"));
        {
            QRecordTaskManager writer;
            writer.loadTaskList(file);
            // The task that is on goes in first, so it is the one the reader later finds at the
            // front of its list.
            writer.addTask(makeTask(name, localMs(QStringLiteral("2030-01-01 10:00:00"))));
            writer.addTask(makeTask(
                QStringLiteral("Vidorra{off}"), localMs(QStringLiteral("2030-01-02 10:00:00")), 0, TaskStateOff));
            writer.setTaskFilePath(QString());
        }
        QRecordTaskManager reader;
        QVERIFY(reader.loadTaskList(file));
        QCOMPARE(int(reader.tasks().size()), 2);
        // From here on the name is the one read back, which may differ from the row's name. The
        // timers are looked up by it, as they would be after a real restart.
        const QString stored = reader.tasks().front()->name;
        // The timer made with the task carries the name the file gives back.
        QVERIFY2(scheduledTaskExists(stored), qPrintable(stored));
        // A timer made under the original spelling would count as an orphan here and be removed.
        QCOMPARE(reader.removeOrphanTimers(), 0);
        QVERIFY(scheduledTaskExists(stored));

        // Killed half-way through removing them: the tasks stay in the file, the timers are gone.
        QVERIFY(deleteScheduledTask(stored));
        QVERIFY(deleteScheduledTask(QStringLiteral("Vidorra{off}")));
        QRecordTaskManager next;
        QVERIFY(next.loadTaskList(file));
        next.removeOrphanTimers();
        // Two tasks lack a timer, but only the one that is on is given one, so the count is 1. The
        // second call below gives 0 because nothing is missing any more.
        QCOMPARE(next.makeMissingTimers(), 1);
        QVERIFY(QFileInfo::exists(unitPath(stored, ".timer")));
        QVERIFY(QFileInfo(linkPath(stored)).isSymLink());
        QVERIFY(!scheduledTaskExists(QStringLiteral("Vidorra{off}")));
        QCOMPARE(next.makeMissingTimers(), 0);
        next.setTaskFilePath(QString());
        next.removeAllTasks();
    }

    void withoutManagerTheFilesAreWrittenAndALineSaysSo()
    {
        // init has set managerRuns to false, so the probe gets no answer. That must not count as a
        // failure: the registration still returns true and both files are written.
        QTest::ignoreMessage(
            QtInfoMsg, "No user service manager answers; the timer files are written and run once one starts");
        QVERIFY(registerScheduledTask(namedTask(QStringLiteral("offline"))));
        QVERIFY(QFileInfo::exists(unitPath(QStringLiteral("offline"), ".timer")));
        QVERIFY(QFileInfo::exists(unitPath(QStringLiteral("offline"), ".service")));
        QVERIFY(deleteScheduledTask(QStringLiteral("offline")));
    }

    void hostileNamesStayInsideTheUnitFolder_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("quoted"); // the name's word on the ExecStart line, by hand
        QTest::newRow("quotes") << "say \"hi\" 'there'"
                                << "\"say \\\"hi\\\" 'there'\"";
        QTest::newRow("blanks") << "  two  blanks "
                                << "\"  two  blanks \"";
        // systemd replaces variables in ExecStart even inside double quotes, so each dollar sign
        // has to be doubled to come through as itself.
        QTest::newRow("dollar") << "$HOME ${USER} $$"
                                << "\"$$HOME $${USER} $$$$\"";
        // The percent sign starts a specifier in unit files: a single %n would become the name of
        // the unit.
        QTest::newRow("percent") << "100% %n %i %%"
                                 << "\"100%% %%n %%i %%%%\"";
        QTest::newRow("backslash") << "back\\slash\\"
                                   << "\"back\\\\slash\\\\\"";
        // A raw line break would end the ExecStart line and let the rest of the name be read as a
        // line of its own, so it has to be written as an escape.
        QTest::newRow("newline and tab") << "line\nbreak\ttab\r"
                                         << "\"line\\nbreak\\ttab\\r\"";
        QTest::newRow("control") << QString::fromLatin1("bell\x07") << "\"bell\\x07\"";
        QTest::newRow("parent folders") << "../../../.bashrc"
                                        << "\"../../../.bashrc\"";
        QTest::newRow("absolute") << "/etc/passwd"
                                  << "\"/etc/passwd\"";
        QTest::newRow("leading dot") << ".hidden"
                                     << "\".hidden\"";
        // A semicolon standing alone as an unquoted word separates two commands in ExecStart; in
        // quotes it is an ordinary argument.
        QTest::newRow("semicolon") << ";"
                                   << "\";\"";
        QTest::newRow("colon") << "at 10:00"
                               << "\"at 10:00\"";
        QTest::newRow("dash") << "-rf"
                              << "\"-rf\"";
        QTest::newRow("300 characters") << QString(300, QLatin1Char('x'))
                                        << "\"" + QString(300, QLatin1Char('x')) + "\"";
        QTest::newRow("unicode") << QStringLiteral("Aufnahme ü €") << QStringLiteral("\"Aufnahme ü €\"");
    }

    void hostileNamesStayInsideTheUnitFolder()
    {
        QFETCH(QString, name);
        QFETCH(QString, quoted);
        const QSet<QString> before = filesBelow(home());
        QVERIFY(registerScheduledTask(namedTask(name)));
        const QString base = userTimerBaseName(name);
        // The 8 is the length of ".service", the longer of the two suffixes, and 255 is the usual
        // limit for a file name on Linux.
        QVERIFY(base.size() + 8 <= 255);
        QVERIFY(!base.contains(QLatin1Char('/')));
        // The 300-character name has to be shortened, so its unit name can't equal the full
        // escaped text and only the limits above apply to it.
        if (name.size() < 200) {
            int exitCode = -1;
            // The "--" keeps a name such as "-rf" from being read as an option. The output ends
            // with a line break, which chopped(1) takes off below.
            const QByteArray escaped
                = testsupport::runTool(QStringLiteral("systemd-escape"), { QStringLiteral("--"), name }, &exitCode);
            QCOMPARE(exitCode, 0);
            // systemd-escape keeps ":", which systemd-analyze refuses in a unit file's name.
            const QString expected
                = QString::fromUtf8(escaped).chopped(1).replace(QLatin1Char(':'), QStringLiteral("\\x3a"));
            QCOMPARE(base, QStringLiteral("vidorra-task-") + expected);
        }
        // The set must match exactly, so a name such as "../../../.bashrc" that led to a file
        // elsewhere under the home folder would show up as an extra or missing path.
        QCOMPARE(filesBelow(home()) - before,
            QSet<QString>({ unitPath(name, ".timer"), unitPath(name, ".service"), linkPath(name) }));
        QCOMPARE(verifyUnits(name), QString());
        // The application's path and "-TASK" come before the name, so even "-rf" arrives as the
        // value after the option.
        QCOMPARE(unitLine(unitPath(name, ".service"), QStringLiteral("ExecStart")),
            QStringLiteral("\"%1\" \"-TASK\" %2").arg(applicationExePath(), quoted));
        QVERIFY(deleteScheduledTask(name));
        QCOMPARE(filesBelow(home()) - before, QSet<QString>());
    }

    void unwritableUnitFolderIsReported()
    {
        const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
        // A plain file stands where the configuration folder is expected, so no folder can be made
        // below it.
        const QString blocker = home() + QStringLiteral("/not-a-folder");
        QVERIFY(testsupport::writeFile(blocker, "x"));
        qputenv("XDG_CONFIG_HOME", blocker.toUtf8());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Cannot make the unit folder")));
        // The result is kept and checked only after the variable is restored. A failing QVERIFY
        // returns at once and would leave the tests that follow with the unusable folder.
        const bool registered = registerScheduledTask(namedTask(QStringLiteral("nowhere")));
        qputenv("XDG_CONFIG_HOME", saved);
        QFile::remove(blocker);
        QVERIFY(!registered);
        // Registration has to give up before it reaches systemctl; not even the probe is sent.
        QVERIFY(m_systemctl.calls.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestTaskTimers)
#include "tst_TaskTimers.moc"
