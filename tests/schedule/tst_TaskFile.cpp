// The task list file: what xmllint reads from it, how a file with missing and broken parts
// loads, that every change reaches the file at once, and that a damaged file or a failed write
// loses nothing.
#include "ScheduleTestSupport.h"
#include "common/TestSupport.h"

#include "app/base/GlobalHelpers.h"
#include "app/base/Log.h"
#include "config/QXMLElement.h"
#include "schedule/QRecordTaskManager.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

using namespace scheduletest;

namespace {

QString xpath(const QString &file, const QString &expression)
{
    int exitCode = -1;
    const QByteArray out
        = testsupport::runTool(QStringLiteral("xmllint"), { QStringLiteral("--xpath"), expression, file }, &exitCode);
    return exitCode == 0 ? QString::fromUtf8(out).trimmed() : QStringLiteral("<xmllint failed>");
}

} // namespace

class TestTaskFile : public QObject {
    Q_OBJECT
    RecordingSystemctl m_systemctl;
    QTemporaryDir m_dir;

    QString path(const QString &name) const { return m_dir.filePath(name); }

private slots:
    void initTestCase()
    {
        m_systemctl.installInBerlinTime();
        QVERIFY(m_dir.isValid());
        QVERIFY(testsupport::toolExists(QStringLiteral("xmllint")));
    }

    void fileHoldsEveryFieldWhereXmllintFindsIt()
    {
        const QString file = path(QStringLiteral("record_Task.xml"));
        {
            QRecordTaskManager manager;
            QVERIFY(!manager.loadTaskList(file));
            manager.setReciprocal(10000);
            QRecordTaskInfo *once
                = makeTask(QStringLiteral("Vidorra{once}"), localMs(QStringLiteral("2024-05-06 10:00:00")));
            once->arguments << QStringLiteral("-TASK") << once->name;
            once->execPath = QStringLiteral("/opt/a & b/vidorra");
            once->title = QStringLiteral("Morning <news>");
            once->stopType = QRecordTaskInfo::StopAfterDuration;
            once->duration = 600000;
            once->useLoop = true;
            once->loopCount = 2;
            once->recordType = QRecordTaskInfo::RecordScreen | QRecordTaskInfo::RecordSound;
            once->screenRect = QRect(10, 20, 640, 480);
            once->screenDisplay = QStringLiteral("HDMI-1");
            manager.addTask(once);
            QRecordTaskInfo *weekly
                = makeTask(QStringLiteral("Vidorra{weekly}"), localMs(QStringLiteral("2024-05-06 09:00:00")));
            weekly->repeatMask = 42;
            manager.addTask(weekly);
            manager.disableTask(weekly);
        }
        const QByteArray bytes = testsupport::readFile(file);
        QVERIFY(bytes.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\""));
        QVERIFY(bytes.contains("\r\n"));
        const struct {
            const char *expression;
            QString expected;
        } rows[] = {
            { "string(/TaskList/@Reciprocal)", QStringLiteral("10000") },
            { "count(/TaskList/Task)", QStringLiteral("2") },
            { "string(/TaskList/Task[1]/@Name)", QStringLiteral("Vidorra{once}") },
            // Its start has passed: the manager marked it expired when it closed.
            { "string(/TaskList/Task[1]/@StateType)", QStringLiteral("2") },
            { "string(/TaskList/Task[1]/Trigger/@StartTime)",
                QString::number(localMs(QStringLiteral("2024-05-06 10:00:00"))) },
            { "string(/TaskList/Task[1]/Trigger/@RepeatType)", QStringLiteral("0") },
            { "string(/TaskList/Task[1]/Action/@ActionType)", QStringLiteral("0") },
            { "string(/TaskList/Task[1]/Action/@ExecPath)", QStringLiteral("/opt/a & b/vidorra") },
            { "count(/TaskList/Task[1]/Action/Arguments/Item)", QStringLiteral("2") },
            { "string(/TaskList/Task[1]/Action/Arguments/Item[1]/@Argument)", QStringLiteral("-TASK") },
            { "string(/TaskList/Task[1]/Action/Arguments/Item[2]/@Argument)", QStringLiteral("Vidorra{once}") },
            { "count(/TaskList/Task[1]/Date/COMMON/*)", QStringLiteral("14") },
            { "name(/TaskList/Task[1]/Date/COMMON/*[1])", QStringLiteral("sc_task_title") },
            { "name(/TaskList/Task[1]/Date/COMMON/*[14])", QStringLiteral("sc_recotd_webcam_name") },
            { "string(/TaskList/Task[1]/Date/COMMON/sc_task_title)", QStringLiteral("Morning <news>") },
            { "string(/TaskList/Task[1]/Date/COMMON/nc_stop_type)", QStringLiteral("0") },
            { "string(/TaskList/Task[1]/Date/COMMON/llc_duration)", QStringLiteral("600000") },
            { "string(/TaskList/Task[1]/Date/COMMON/bc_use_loop)", QStringLiteral("1") },
            { "string(/TaskList/Task[1]/Date/COMMON/nc_duration_loop)", QStringLiteral("2") },
            { "string(/TaskList/Task[1]/Date/COMMON/nc_record_type)", QStringLiteral("3") },
            { "string(/TaskList/Task[1]/Date/COMMON/rtc_screen_rect)", QStringLiteral("10,20,640,480") },
            { "string(/TaskList/Task[1]/Date/COMMON/sc_screen_dispaly)", QStringLiteral("HDMI-1") },
            { "string(/TaskList/Task[2]/@StateType)", QStringLiteral("1") },
            { "string(/TaskList/Task[2]/Trigger/@RepeatType)", QStringLiteral("42") },
            { "count(/TaskList/Task[2]/Action/Arguments/*)", QStringLiteral("0") },
            { "string(/TaskList/Task[2]/Action/@ExecPath)", QString() },
            { "count(/TaskList/Task[2]/Action/@ExecPath)", QStringLiteral("1") },
            // The defaults of a fresh task: stop at the stop time, whole screen.
            { "string(/TaskList/Task[2]/Date/COMMON/nc_stop_type)", QStringLiteral("1") },
            { "string(/TaskList/Task[2]/Date/COMMON/bc_screen_full)", QStringLiteral("1") },
            { "string(/TaskList/Task[2]/Date/COMMON/rtc_screen_rect)", QStringLiteral("0,0,0,0") },
        };
        for (const auto &row : rows)
            QVERIFY2(xpath(file, QString::fromLatin1(row.expression)) == row.expected,
                qPrintable(QStringLiteral("%1 gave %2")
                               .arg(QLatin1String(row.expression), xpath(file, QLatin1String(row.expression)))));

        QRecordTaskManager again;
        QVERIFY(again.loadTaskList(file));
        QCOMPARE(again.reciprocal(), qint64(10000));
        QCOMPARE(again.taskCount(), 2);
        const auto *once = dynamic_cast<QRecordTaskInfo *>(again.tasks()[0]);
        QVERIFY(once);
        QCOMPARE(once->title, QStringLiteral("Morning <news>"));
        QCOMPARE(once->screenRect, QRect(10, 20, 640, 480));
        QCOMPARE(once->arguments, QStringList({ QStringLiteral("-TASK"), QStringLiteral("Vidorra{once}") }));
        QCOMPARE(once->loopCount, 2);
        QVERIFY(once->useLoop);
    }

    void fixtureWithMissingAndBrokenPartsLoadsAsDocumented()
    {
        const QString file = path(QStringLiteral("fixture.xml"));
        QVERIFY(testsupport::writeFile(file, R"(<?xml version="1.0" encoding="UTF-8"?>
<AnyRoot Reciprocal="5000">
    <Task StateType="1"><Trigger StartTime="5" RepeatType="1"/></Task>
    <Task Name="   "/>
    <Task Name=" kept as written " StateType=" 1 and more">
        <Trigger StartTime="1714982400000" RepeatType="42"/>
        <Action ActionType="0" ExecPath="/bin/false">
            <Arguments><Item Argument="-TASK"/><Item Argument=" kept as written "/></Arguments>
        </Action>
    </Task>
    <Task Name="partial" StateType="x">
        <Date><COMMON>
            <nc_stop_type>0</nc_stop_type>
            <llc_duration>600000</llc_duration>
            <rtc_screen_rect>1,2,3</rtc_screen_rect>
            <bc_use_loop>FALSE</bc_use_loop>
            <bc_screen_full>0</bc_screen_full>
            <nc_duration_loop>  -7abc</nc_duration_loop>
        </COMMON></Date>
    </Task>
    <Task Name="rectangle"><Date><COMMON><rtc_screen_rect>a,b,c,d</rtc_screen_rect><bc_use_loop>yes</bc_use_loop></COMMON></Date></Task>
</AnyRoot>
)"));
        QRecordTaskManager manager;
        QVERIFY(manager.loadTaskList(file));
        QCOMPARE(manager.reciprocal(), qint64(5000));
        // The task without a name and the blank one are dropped.
        QCOMPARE(manager.taskCount(), 3);

        const auto *noDate = dynamic_cast<QRecordTaskInfo *>(manager.tasks()[0]);
        QCOMPARE(noDate->name, QStringLiteral(" kept as written "));
        QCOMPARE(noDate->state, 1);
        QCOMPARE(noDate->startTime, Q_INT64_C(1714982400000));
        QCOMPARE(noDate->repeatMask, 42);
        QCOMPARE(noDate->execPath, QStringLiteral("/bin/false"));
        QCOMPARE(noDate->arguments, QStringList({ QStringLiteral("-TASK"), QStringLiteral(" kept as written ") }));
        QCOMPARE(noDate->stopType, int(QRecordTaskInfo::StopAtStopTime));
        QVERIFY(noDate->screenFull);
        QVERIFY(noDate->screenRect.isEmpty());

        const auto *partial = dynamic_cast<QRecordTaskInfo *>(manager.tasks()[1]);
        QCOMPARE(partial->state, 0);
        QCOMPARE(partial->startTime, qint64(0));
        QCOMPARE(partial->repeatMask, 0);
        QVERIFY(partial->arguments.isEmpty());
        QCOMPARE(partial->stopType, int(QRecordTaskInfo::StopAfterDuration));
        QCOMPARE(partial->duration, qint64(600000));
        QVERIFY(partial->screenRect.isEmpty());
        QVERIFY(!partial->useLoop);
        QVERIFY(!partial->screenFull);
        QCOMPARE(partial->loopCount, -7);
        // Keys that are missing keep their defaults.
        QCOMPARE(partial->title, QString());
        QCOMPARE(partial->recordAudio, 0);
        QCOMPARE(partial->stopTime, qint64(0));

        const auto *rectangle = dynamic_cast<QRecordTaskInfo *>(manager.tasks()[2]);
        QVERIFY(rectangle->screenRect.isEmpty());
        QVERIFY(rectangle->useLoop);
    }

    void everyChangeReachesTheFileAtOnce()
    {
        const QString file = path(QStringLiteral("changes.xml"));
        QRecordTaskManager manager;
        manager.loadTaskList(file);
        const auto stored = [&file] {
            QRecordTaskManager reader;
            reader.loadTaskList(file);
            QStringList states;
            for (const QLVTaskBaseInfo *task : reader.tasks())
                states.append(QStringLiteral("%1:%2:%3").arg(task->name).arg(task->state).arg(task->repeatMask));
            reader.setTaskFilePath(QString()); // the reader itself must not write
            return states.join(QLatin1Char(' '));
        };
        const qint64 start = QDateTime::currentMSecsSinceEpoch() + 3600000;
        QRecordTaskInfo *first = makeTask(QStringLiteral("first"), start);
        manager.addTask(first);
        QCOMPARE(stored(), QStringLiteral("first:0:0"));
        QRecordTaskInfo *second = makeTask(QStringLiteral("second"), start);
        manager.addTask(second);
        QCOMPARE(stored(), QStringLiteral("first:0:0 second:0:0"));
        second->repeatMask = 127;
        manager.modifyTask(second);
        QCOMPARE(stored(), QStringLiteral("first:0:0 second:0:127"));
        manager.disableTask(first);
        QCOMPARE(stored(), QStringLiteral("first:1:0 second:0:127"));
        manager.enableTask(first);
        QCOMPARE(stored(), QStringLiteral("first:0:0 second:0:127"));
        manager.removeTask(first);
        QCOMPARE(stored(), QStringLiteral("second:0:127"));
        manager.removeAllTasks();
        QCOMPARE(stored(), QString());
    }

    void unparsableFileIsKeptAsideBeforeAnySave()
    {
        const QString folder = path(QStringLiteral("damaged"));
        QVERIFY(QDir().mkpath(folder));
        const QString file = folder + QStringLiteral("/record_Task.xml");
        const QByteArray damaged = "<TaskList Reciprocal=\"10000\"><Task Name=\"half";
        QVERIFY(testsupport::writeFile(file, damaged));
        QRecordTaskManager manager;
        QVERIFY(!manager.loadTaskList(file));
        QCOMPARE(manager.taskCount(), 0);
        manager.addTask(makeTask(QStringLiteral("new"), QDateTime::currentMSecsSinceEpoch() + 60000));
        const QStringList bad = QDir(folder).entryList({ QStringLiteral("record_Task.xml.*.bad") }, QDir::Files);
        QCOMPARE(bad.size(), 1);
        QCOMPARE(testsupport::readFile(folder + QLatin1Char('/') + bad.first()), damaged);
        QCOMPARE(xpath(file, QStringLiteral("string(/TaskList/Task/@Name)")), QStringLiteral("new"));
    }

    // Names with characters XML 1.0 cannot hold keep only the others, in memory and in the file,
    // and the file stays one that every XML reader accepts.
    void namesKeepOnlyCharactersXmlCanHold_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::newRow("control characters")
            << QString("a") + QChar(0x01) + "b" + QChar(0x1f) + QChar(0x7f) << QString("ab") + QChar(0x7f);
        QTest::newRow("escape and null") << QString("x") + QChar(0x1b) + QChar(0) + "y" << QStringLiteral("xy");
        QTest::newRow("non-characters") << QString("n") + QChar(0xFFFE) + QChar(0xFFFF) << QStringLiteral("n");
        QTest::newRow("lone surrogate") << QString("s") + QChar(0xD800) + "t" << QStringLiteral("st");
        QTest::newRow("emoji stays") << QString::fromUtf8("u \xF0\x9F\x8E\xA5")
                                     << QString::fromUtf8("u \xF0\x9F\x8E\xA5");
    }

    void namesKeepOnlyCharactersXmlCanHold()
    {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        const QString file = path(QStringLiteral("names-%1.xml").arg(QTest::currentDataTag()).replace(' ', '-'));
        QRecordTaskManager manager;
        manager.loadTaskList(file);
        QRecordTaskInfo *task = makeTask(typed, QDateTime::currentMSecsSinceEpoch() + 3600000);
        task->title = typed;
        manager.addTask(task);
        QCOMPARE(task->name, kept);
        QCOMPARE(testsupport::xmllintStatus(file), 0);
        QRecordTaskManager reader;
        QVERIFY(reader.loadTaskList(file));
        reader.setTaskFilePath(QString());
        QCOMPARE(reader.taskCount(), 1);
        const auto *read = dynamic_cast<const QRecordTaskInfo *>(reader.tasks().front());
        QVERIFY(read);
        QCOMPARE(read->name, kept);
        QCOMPARE(read->title, kept);
    }

    void failedWriteKeepsTheListAndSaysSo()
    {
        const QString logPath = path(QStringLiteral("task.log"));
        setLogEnabled(true);
        QVERIFY(openLogFile(logPath.toUtf8().constData(), false, true));
        // A parent that is a regular file: the write fails with ENOTDIR even for root.
        const QString blocker = path(QStringLiteral("blocker"));
        QVERIFY(testsupport::writeFile(blocker, "x"));
        QRecordTaskManager manager;
        manager.setTaskFilePath(blocker + QStringLiteral("/record_Task.xml"));
        QSignalSpy changed(&manager, &QLVTaskManagerBase::emitTaskListChange);
        manager.addTask(makeTask(QStringLiteral("unsaved"), QDateTime::currentMSecsSinceEpoch() + 60000));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(manager.taskCount(), 1);
        QVERIFY(!manager.saveTaskList(manager.taskFilePath()));
        manager.setTaskFilePath(QString());
        closeLogFile();
        setLogEnabled(false);
        QVERIFY(testsupport::readFile(logPath).contains("Cannot write the task list"));
    }

    void newTasksStartInThreeMinutesWithUniqueTitles()
    {
        QRecordTaskManager manager;
        manager.setTaskFilePath(QString());
        // Made at 14:00:00 and within that second: the times start on the whole second, as the
        // editor shows them.
        const QStringList moments { QStringLiteral("2024-05-06 14:00:00"), QStringLiteral("2024-05-06 14:00:00.607"),
            QStringLiteral("2024-05-06 14:00:00.999") };
        QStringList titles;
        QStringList names;
        for (int i = 0; i < 3; ++i) {
            auto *task = new QRecordTaskInfo;
            manager.initNewTask(task, localMs(moments[i]));
            QCOMPARE(localText(task->startTime), QStringLiteral("2024-05-06 14:03:00.000"));
            QCOMPARE(localText(task->stopTime), QStringLiteral("2024-05-06 14:13:00.000"));
            QCOMPARE(task->stopType, int(QRecordTaskInfo::StopAtStopTime));
            QCOMPARE(task->arguments, QStringList({ QStringLiteral("-TASK"), task->name }));
            QCOMPARE(task->execPath, applicationExePath());
            titles.append(task->title);
            names.append(task->name);
            manager.addTask(task);
        }
        QCOMPARE(titles, QStringList({ QStringLiteral("task"), QStringLiteral("task 1"), QStringLiteral("task 2") }));
        QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), 3);
        QVERIFY(manager.isTitleUsed(QStringLiteral("task 1")));
        QVERIFY(!manager.isTitleUsed(QStringLiteral("Task 1")));
        QCOMPARE(manager.uniqueTitle(QString()), QStringLiteral("task 3"));
    }

    void copyCarriesTheFieldsAndBindsItsOwn()
    {
        QRecordTaskInfo original;
        original.name = QStringLiteral("n");
        original.title = QStringLiteral("before");
        original.screenRect = QRect(1, 2, 3, 4);
        QRecordTaskInfo copy(original);
        original.title = QStringLiteral("after");
        QXMLElement *date = QXMLElement::create(QStringLiteral("Date"));
        QVERIFY(copy.writeSettings(date));
        QCOMPARE(date->findChild(QStringLiteral("COMMON"))
                     ->findChild(QStringLiteral("sc_task_title"))
                     ->childValue(QString())
                     .toString(),
            QStringLiteral("before"));
        QXMLElement::release(date);
        QCOMPARE(copy.screenRect, QRect(1, 2, 3, 4));
        const QLVTaskBaseInfo base(original);
        QCOMPARE(base.name, QStringLiteral("n"));
        QVERIFY(base.settings.bindings().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestTaskFile)
#include "tst_TaskFile.moc"
