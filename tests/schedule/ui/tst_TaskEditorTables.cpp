// The task windows' rules without a display: repeat texts, the weekday picker's text and mask,
// the values the editor stores (loop periods, a repeating task's stop, a custom region, times to
// the second, also from a task file that holds parts of a second), the checks behind OK, the webcam row with and
// without a camera, and the row buttons per state.
#include "TaskUiTestSupport.h"

#include "app/base/GlobalHelpers.h"
#include "common/TestSupport.h"
#include "schedule/QRecordTaskManager.h"
#include "schedule/ui/QMultiSelectComboBox.h"
#include "schedule/ui/QRecordTaskListDlg.h"
#include "schedule/ui/QRecordTaskModel.h"
#include "schedule/ui/QTaskEditDialog.h"
#include "ui/capture/QRecordCropDlg.h"
#include "ui/controls/QLVCheckBox.h"
#include "ui/controls/QLVLineEdit.h"
#include "ui/controls/QLVSDComboBox.h"
#include "ui/controls/QLVSpinBox.h"
#include "ui/itemdata/IBaseChunk.h"
#include "ui/itemviews/QLVBaseSortModel.h"
#include "ui/itemviews/QLVStyleButton.h"

#include <QtTest>

using namespace scheduletest;
using namespace taskui;

namespace {

// The refusal texts are compared word for word with QTaskEditDialog::refusalText(), so a change of
// wording in the dialog has to be made here as well. An empty name and a name already taken share
// this one text.
const QString kNameRefused = QStringLiteral("Task name cannot be empty or the same as the existing task.");
const QString kIntervalRefused = QStringLiteral("The time interval should be at least one second.");
const QString kPastRefused = QStringLiteral("Start time needs to be in the future.");
const QString kStopRefused = QStringLiteral("The stop time must be later than the start time.");

// A task as the manager prepares a new one, starting at the given moment and stopping an hour on.
QRecordTaskInfo *preparedTask(QRecordTaskManager &manager, const QDateTime &start)
{
    // The caller gets a bare pointer and settles its ownership. The tests either wrap it in a
    // unique_ptr or hand it to addTask() and then never delete it themselves.
    auto *task = new QRecordTaskInfo;
    manager.initNewTask(task);
    // These fields are set after initNewTask(), so the test's values stand whatever the manager
    // filled in. Times are milliseconds since the epoch, which puts the stop 3600000 above the
    // start.
    task->recordType = QRecordTaskInfo::RecordScreen;
    task->startTime = start.toMSecsSinceEpoch();
    task->stopTime = start.addSecs(3600).toMSecsSinceEpoch();
    return task;
}

} // namespace

// Each test builds its own manager and editor or list, sets the dialog's controls directly and
// calls its slots by hand, so nothing waits for a user. Qt Test runs the private slots in the
// order they are declared and feeds a slot from the function of the same name ending in _data,
// once per row.
class TestTaskEditorTables : public QObject {
    Q_OBJECT
    RecordingSystemctl m_systemctl;
    // setUpProgram() registers the address of this object as the camera back-end, so it has to
    // live as long as the tests run. Being a member ensures that, and a test can change the list
    // in place without registering it again.
    ListedCameras m_cameras;

private slots:
    void initTestCase() { setUpProgram(m_systemctl, m_cameras); }
    // Runs before each test and each data row. Without it the two cameras that
    // webcamRowNeedsACamera() lists would still be there for the tests after it.
    void init() { m_cameras.cameras.clear(); }

    // The mask has one bit per weekday, beginning with Sunday as 1 and ending with Saturday as 64.
    // Monday and Friday are 2 + 32 = 34, Sunday and Saturday are 1 + 64 = 65, and all seven bits
    // give 127. Zero means the task does not repeat.
    void repeatTexts_data()
    {
        QTest::addColumn<int>("mask");
        QTest::addColumn<QString>("text");
        QTest::newRow("once") << 0 << "Never";
        QTest::newRow("every day") << 127 << "Every Day";
        QTest::newRow("Monday and Friday") << 34 << "Mon Fri";
        QTest::newRow("Sunday and Saturday") << 65 << "Sun Sat";
        QTest::newRow("Tuesday Thursday Saturday") << (4 | 16 | 64) << "Tues Thur Sat";
        QTest::newRow("Wednesday") << 8 << "Wed";
    }
    void repeatTexts()
    {
        QFETCH(int, mask);
        QFETCH(QString, text);
        QCOMPARE(QRecordTaskModel::repeatText(mask), text);

        // The table's repeat column shows the same.
        QRecordTaskInfo task;
        task.repeatMask = mask;
        // A row reaches the model as a chunk with the task attached to it. The task, the chunk and
        // the list are declared before the model, so they are still there when the model is
        // destroyed.
        IBaseChunk row;
        row.setAttachedObject(&task);
        QBaseDetailsModel::Records rows { &row };
        QRecordTaskModel model;
        model.setRecords(&rows);
        QCOMPARE(model.index(0, QRecordTaskModel::RepeatColumn).data().toString(), text);

        // The picker reads the same for that mask, and gives the mask back.
        QMultiSelectComboBox picker;
        // The way back matters as much as the text: the editor stores what mask() returns, so a
        // lost or shifted bit would move the task to another weekday.
        picker.setMask(mask);
        QCOMPARE(picker.mask(), mask);
        QCOMPARE(picker.shownText(), text);
    }

    void pickerFollowsTheTickedBoxes()
    {
        QMultiSelectComboBox picker;
        QCOMPARE(picker.count(), 7);
        QCOMPARE(picker.shownText(), QStringLiteral("Never"));
        QCOMPARE(picker.itemData(0).value<QCmbTaskRepaatItem>().bit, 1);
        QCOMPARE(picker.itemData(6).value<QCmbTaskRepaatItem>().name, QStringLiteral("Saturday"));
        // The later day is ticked first on purpose. Row n stands for bit 1 << n, so rows 5 and 1
        // add up to 32 + 2 = 34, and the text must follow the order of the week, not the order of
        // ticking.
        picker.setItemChecked(5, true); // a box ticked in the popup
        picker.setItemChecked(1, true);
        QCOMPARE(picker.shownText(), QStringLiteral("Mon Fri"));
        QCOMPARE(picker.mask(), 34);
        QCOMPARE(picker.checkedCount(), 2);
        QCOMPARE(picker.toolTip(), QStringLiteral("Mon Fri"));
        for (int row = 0; row < 7; ++row)
            picker.setItemChecked(row, true);
        QCOMPARE(picker.shownText(), QStringLiteral("Every Day"));
        QCOMPARE(picker.mask(), 127);
        // Choosing a row does not put its own name on the face.
        picker.setCurrentIndex(3);
        QCOMPARE(picker.shownText(), QStringLiteral("Every Day"));
        // The spy has to exist before the popup closes, as it records only what is emitted after
        // its creation. Closing is what reports the end of a choice, and it must do so exactly
        // once.
        QSignalSpy finished(&picker, &QMultiSelectComboBox::emitSelectFinish);
        picker.hidePopup();
        QCOMPARE(finished.size(), 1);
    }

    void tableTexts()
    {
        QRecordTaskInfo once;
        once.title = QStringLiteral("Lecture");
        once.startTime = QDateTime(QDate(2031, 3, 4), QTime(9, 5, 7)).toMSecsSinceEpoch();
        // 5400000 ms are 90 minutes, which the table must show as 01:30:00. This task keeps its
        // default way of stopping, so its length comes from the stop time minus the start time.
        once.stopTime = once.startTime + 5400000;
        QRecordTaskInfo weekly;
        weekly.title = QStringLiteral("News");
        weekly.repeatMask = 34;
        weekly.startTime = once.startTime;
        weekly.stopType = QRecordTaskInfo::StopAfterDuration;
        // 3723000 ms are 3600 + 120 + 3 seconds, shown as 01:02:03. This task has no stop time
        // set, so the length must come from the duration field. As it repeats, its start is listed
        // as a time of day without a date.
        weekly.duration = 3723000;
        QRecordTaskInfo byHand;
        byHand.stopType = QRecordTaskInfo::StopByHand;
        IBaseChunk rows[3];
        rows[0].setAttachedObject(&once);
        rows[1].setAttachedObject(&weekly);
        rows[2].setAttachedObject(&byHand);
        QBaseDetailsModel::Records list { &rows[0], &rows[1], &rows[2] };
        QRecordTaskModel model;
        model.setRecords(&list);
        QCOMPARE(model.columnCount(), 7);
        QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Name"));
        QCOMPARE(model.headerData(5, Qt::Horizontal).toString(), QStringLiteral("Status"));
        // Looks the cell up afresh on each call. The checks further down change a task's state and
        // expect the new text without handing the records to the model again.
        auto text = [&](int row, int column) { return model.index(row, column).data().toString(); };
        QCOMPARE(text(0, 1), QStringLiteral("Lecture"));
        QCOMPARE(text(0, 2), QStringLiteral("2031-03-04 09:05:07"));
        QCOMPARE(text(0, 3), QStringLiteral("01:30:00"));
        QCOMPARE(text(0, 4), QStringLiteral("Never"));
        QCOMPARE(text(1, 2), QStringLiteral("09:05:07"));
        QCOMPARE(text(1, 3), QStringLiteral("01:02:03"));
        QCOMPARE(text(2, 3), QStringLiteral("Stop manually"));
        QCOMPARE(text(0, 5), QString());
        QCOMPARE(text(0, 6), QString());
        // A task that came due and made no recording says so beside its status.
        once.state = TaskStateNotRun;
        QCOMPARE(text(0, 6), QStringLiteral("Did not run"));
        once.state = TaskStateExpired;
        QCOMPARE(text(0, 6), QString());
        const QModelIndex cell = model.index(0, 1);
        // 129 is Qt::AlignLeft (1) plus Qt::AlignVCenter (128). The invalid check state below it
        // keeps the view from drawing a check box in the cell.
        QCOMPARE(cell.data(Qt::TextAlignmentRole).toInt(), 129);
        QVERIFY(!cell.data(Qt::CheckStateRole).isValid());
        QCOMPARE(cell.data(Qt::FontRole).value<QFont>().pixelSize(), 12);
        QCOMPARE(QRecordTaskModel::taskOfIndex(cell), &once);
    }

    // A weekly task from 13:27:00 to 13:28:00 as the program wrote it before its times were kept
    // to the second: its start kept the part of a second of the moment the task was made (.607).
    // It loads with both times to the second and is listed a minute long; the editor opened on it
    // stores them so.
    void aTaskFileWithPartsOfASecondListsTheLengthSet()
    {
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("record_Task.xml"));
        const QDateTime start = laterDay(QTime(13, 27));
        const QDateTime stop = laterDay(QTime(13, 28));
        // The start is written 607 ms late and the stop on the full second. Taken as they are, the
        // two lie 60000 - 607 = 59393 ms apart, which in whole seconds is 00:00:59 and not the
        // minute that was set. RepeatType 8 is the bit for Wednesday.
        QVERIFY(testsupport::writeFile(file,
            QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>
<TaskList Reciprocal="10000">
    <Task Name="Vidorra{weekly}" StateType="0">
        <Trigger StartTime="%1" RepeatType="8" />
        <Action ActionType="0" ExecPath="/usr/bin/vidorra"><Arguments /></Action>
        <Date><COMMON>
            <sc_task_title>Weekly</sc_task_title>
            <nc_stop_type>1</nc_stop_type>
            <llc_stopTime>%2</llc_stopTime>
            <nc_record_type>1</nc_record_type>
        </COMMON></Date>
    </Task>
</TaskList>
)")
                .arg(start.toMSecsSinceEpoch() + 607)
                .arg(stop.toMSecsSinceEpoch())
                .toUtf8()));
        QRecordTaskManager manager;
        manager.setTaskFilePath(QString());
        QVERIFY(manager.loadTaskList(file));
        QCOMPARE(manager.taskCount(), 1);
        // The manager's list is read through a base type, so the cast checks that loading made a
        // recording task. It gives null for another type, and the check below then ends the test
        // before the pointer is used.
        auto *task = dynamic_cast<QRecordTaskInfo *>(manager.tasks().front());
        QVERIFY(task);
        IBaseChunk row;
        row.setAttachedObject(task);
        QBaseDetailsModel::Records rows { &row };
        QRecordTaskModel model;
        model.setRecords(&rows);
        QCOMPARE(model.index(0, QRecordTaskModel::DurationColumn).data().toString(), QStringLiteral("00:01:00"));
        QCOMPARE(task->startTime, start.toMSecsSinceEpoch());
        QCOMPARE(task->stopTime, stop.toMSecsSinceEpoch());

        // The editor's fields show seconds; what they hold beyond is not stored.
        QTaskEditDialog editor;
        editor.loadFromTask(task, false);
        // Puts parts of a second back into both fields after loading, so that saveToTask() itself
        // has to drop them. The loaded task already holds whole seconds and would not show whether
        // saving cuts them off.
        editor.m_timeEditStart->setDateTime(start.addMSecs(607));
        editor.m_timeEditStop->setTime(QTime(13, 28, 0, 400));
        editor.saveToTask(task);
        QCOMPARE(task->startTime, start.toMSecsSinceEpoch());
        QCOMPARE(task->stopTime, stop.toMSecsSinceEpoch());
        QCOMPARE(model.index(0, QRecordTaskModel::DurationColumn).data().toString(), QStringLiteral("00:01:00"));
    }

    void loopPeriodsAreStoredOneLess()
    {
        QRecordTaskManager manager;
        manager.setTaskFilePath(QString());
        // This task is never added to the manager, so the test keeps ownership and frees it
        // through the unique_ptr.
        std::unique_ptr<QRecordTaskInfo> task(preparedTask(manager, laterDay(QTime(10, 0))));
        QTaskEditDialog editor;
        editor.loadFromTask(task.get(), true);
        // click() is used so that the dialog's handlers run as they do for a user. It has no
        // effect on a disabled button, so the duration choice comes first and the loop box after
        // it.
        editor.m_rbDuration->click();
        QVERIFY(editor.m_timeEditDuration->isEnabled());
        QVERIFY(!editor.m_spLoop->isEnabled());
        editor.m_chkLoop->click();
        QVERIFY(editor.m_spLoop->isEnabled());
        QVERIFY(!editor.m_timeEditStop->isEnabled());
        // The field counts the periods to record, while the task stores one less: 3 in the field
        // becomes a loopCount of 2. Loading has to add the one again, or the number would shrink
        // with each edit. The 20 minutes are stored as 1200000 ms.
        editor.m_spLoop->setValue(3);
        editor.m_timeEditDuration->setTime(QTime(0, 20, 0));
        editor.saveToTask(task.get());
        QCOMPARE(task->loopCount, 2);
        QVERIFY(task->useLoop);
        QCOMPARE(task->stopType, int(QRecordTaskInfo::StopAfterDuration));
        QCOMPARE(task->duration, qint64(1200000));

        // A second editor shows that the values come from the task alone and are not left over in
        // the controls of the first.
        QTaskEditDialog again;
        again.loadFromTask(task.get(), false);
        QCOMPARE(again.m_spLoop->value(), 3);
        QVERIFY(again.m_spLoop->isEnabled());
        QVERIFY(again.m_rbDuration->isChecked());
        QCOMPARE(again.m_timeEditDuration->time(), QTime(0, 20, 0));
        // Stopping by hand leaves no completion action to choose.
        again.m_rbStopRecord->click();
        QVERIFY(!again.m_cmbComplete->isEnabled());
        QVERIFY(!again.m_chkLoop->isEnabled());
    }

    void repeatingStopKeepsTheStartsDay()
    {
        QRecordTaskManager manager;
        manager.setTaskFilePath(QString());
        const QDateTime start = laterDay(QTime(22, 0));
        std::unique_ptr<QRecordTaskInfo> task(preparedTask(manager, start));
        // Mask 2 is Monday, so the task repeats. The stored stop lies three days after the start,
        // and a repeating task must not carry that distance into its length.
        task->repeatMask = 2;
        task->stopTime = start.addDays(3).toMSecsSinceEpoch(); // another day, a time before 22:00
        QTaskEditDialog editor;
        editor.loadFromTask(task.get(), true);
        QCOMPARE(editor.m_timeEditStart->displayFormat(), QStringLiteral("hh:mm:ss"));
        // The earliest stop is a minute after the start.
        editor.m_timeEditStop->setTime(QTime(21, 0));
        QCOMPARE(editor.m_timeEditStop->time(), QTime(22, 1));
        // 23:30 lies after the earliest stop of 22:01 and is taken as entered. The saved stop
        // falls on the start's own day, 90 minutes or 5400000 ms after 22:00, although the task
        // came in with a stop on another day.
        editor.m_timeEditStop->setTime(QTime(23, 30));
        editor.saveToTask(task.get());
        QCOMPARE(task->startTime, start.toMSecsSinceEpoch());
        QCOMPARE(task->stopTime - task->startTime, qint64(90 * 60000));
        QCOMPARE(editor.refusalText(), QString());

        // Back to once-only: dates are shown again, and the start keeps its day.
        editor.m_cmbRepeat->setMask(0);
        editor.OnCmbRepeatFinish();
        QCOMPARE(editor.m_timeEditStart->displayFormat(), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        QCOMPARE(editor.m_timeEditStart->dateTime(), start);
    }

    void refusals_data()
    {
        // The change column is a small script of words parted by spaces, which refusals() applies
        // from left to right. An empty refused column means that the editor accepts the values.
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("refused");
        QTest::newRow("as prepared") << ""
                                     << "";
        QTest::newRow("empty name") << "name=" << kNameRefused;
        QTest::newRow("blank name") << "name=   " << kNameRefused;
        QTest::newRow("name of another task") << "name=Night" << kNameRefused;
        // The same name is refused one row above for a new task. Here the edited task is itself
        // the one called Night, and a task must not clash with its own name.
        QTest::newRow("own name when editing") << "edit name=Night"
                                               << "";
        // This row and the next mark the limit: zero seconds are refused and one second is enough.
        QTest::newRow("duration 00:00:00") << "duration=0" << kIntervalRefused;
        QTest::newRow("duration 00:00:01") << "duration=1"
                                           << "";
        // The words stand in the order repeat, start, stop, because the earliest stop allowed
        // depends on the start. With a start of 23:59 a minute later is already 00:00, which as a
        // time of day lies before the start.
        QTest::newRow("weekly start 23:59, stop wrapped to 00:00") << "weekday start=23:59 stop=00:00" << kStopRefused;
        QTest::newRow("a stop after the start") << "stop=60"
                                                << "";
        QTest::newRow("start 23:59, stop wrapped to 00:00") << "start=23:59 stop=00:00" << kStopRefused;
        QTest::newRow("once-only start a minute ago") << "past" << kPastRefused;
        // The same start passes once a weekday is chosen, since a repeating task has further days
        // to run on. Only a once-only start has to lie in the future.
        QTest::newRow("a minute ago on a weekday") << "past weekday"
                                                   << "";
    }
    void refusals()
    {
        QFETCH(QString, change);
        QFETCH(QString, refused);
        QRecordTaskManager manager;
        manager.setTaskFilePath(QString());
        // A second task has to be in the manager before the editor checks names, otherwise the
        // name Night would be free. It starts at another hour than the task under test.
        QRecordTaskInfo *night = preparedTask(manager, laterDay(QTime(1, 0)));
        night->title = QStringLiteral("Night");
        manager.addTask(night);

        const bool editing = change.startsWith(QLatin1String("edit"));
        QRecordTaskInfo *task = editing ? night : preparedTask(manager, laterDay(QTime(10, 0)));
        // When editing, the task was already handed to the manager, so the pointer stays empty and
        // the test does not delete it. A new task is never added and belongs to the test.
        std::unique_ptr<QRecordTaskInfo> owned(editing ? nullptr : task);
        QTaskEditDialog editor;
        editor.setManager(&manager);
        // The second argument tells the editor whether the task is new. It is false for one the
        // manager already has.
        editor.loadFromTask(task, !editing);
        const QStringList words = change.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (const QString &word : words) {
            if (word.startsWith(QLatin1String("name=")))
                editor.m_editName->setText(word.mid(5));
            if (word.startsWith(QLatin1String("duration="))) {
                editor.m_rbDuration->click();
                // The number is a count of seconds from midnight, so duration=1 sets the field to
                // 00:00:01.
                editor.m_timeEditDuration->setTime(QTime(0, 0).addSecs(word.mid(9).toInt()));
            }
            if (word.startsWith(QLatin1String("start=")))
                editor.m_timeEditStart->setTime(QTime::fromString(word.mid(6), QStringLiteral("hh:mm")));
            if (word.startsWith(QLatin1String("stop="))) {
                const QString value = word.mid(5);
                // A value with a colon is a time of day and leaves the date to the field. A plain
                // number is seconds after the start now in the editor: stop=60 with a start at
                // 10:00:00 gives 10:01:00 on the same day.
                if (value.contains(QLatin1Char(':')))
                    editor.m_timeEditStop->setTime(QTime::fromString(value, QStringLiteral("hh:mm")));
                else
                    editor.m_timeEditStop->setDateTime(editor.m_timeEditStart->dateTime().addSecs(value.toInt()));
            }
            if (word == QLatin1String("past"))
                editor.m_timeEditStart->setDateTime(QDateTime::currentDateTime().addSecs(-60));
            if (word == QLatin1String("weekday")) {
                editor.m_cmbRepeat->setMask(8);
                editor.OnCmbRepeatFinish();
            }
        }
        // The text is asked for directly instead of pressing OK, so the test needs no message box
        // to be answered.
        QCOMPARE(editor.refusalText(), refused);
    }

    void regionTextAndMonitorChange()
    {
        QTaskEditDialog editor;
        QCOMPARE(editor.m_cmbScreen->currentIndex(), 0);
        // The four numbers are the left, top, right and bottom edges, with both ends counted in.
        // The width is 309 - 10 + 1 = 300 and the height 219 - 20 + 1 = 200, which the entry's
        // text and the saved rectangle must both show.
        editor.setRegion(10, 20, 309, 219);
        QCOMPARE(editor.m_cmbScreen->currentIndex(), 1);
        QCOMPARE(editor.m_cmbScreen->itemText(1), QStringLiteral("Custom (x:10,y:20, 300 x 200)"));
        QRecordTaskInfo task;
        editor.saveToTask(&task);
        QCOMPARE(task.screenRect, QRect(10, 20, 300, 200));
        QCOMPARE(task.screenDisplay, editor.m_cmbDispaly->currentText());
        // The monitor list is filled with its signals blocked; its face still names the monitor.
        if (editor.m_cmbDispaly->count() > 0) { // no monitors without an X display
            QVERIFY(!editor.m_cmbDispaly->currentText().isEmpty());
            QCOMPARE(editor.m_cmbDispaly->toolTip(), editor.m_cmbDispaly->currentText());
        }
        // Changing the monitor drops the chosen region: the first entry is selected again, the
        // custom entry loses its numbers and region() is empty.
        editor.OnCmbDisplayChnage(0);
        QCOMPARE(editor.m_cmbScreen->currentIndex(), 0);
        QCOMPARE(editor.m_cmbScreen->itemText(1), QStringLiteral("Custom region"));
        QVERIFY(editor.region().isEmpty());
        // The overlay's end of selection stores the rectangle and shows the windows again.
        QSignalSpy shown(&editor, &QTaskEditDialog::emitShowGui);
        // A QRect made from two corner points includes both, so this one is 104 - 5 + 1 = 100 wide
        // and 55 - 6 + 1 = 50 high.
        editor.OnSelectAreaRect(QRect(QPoint(5, 6), QPoint(104, 55)));
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().first().toBool(), true);
        QCOMPARE(editor.m_cmbScreen->itemText(1), QStringLiteral("Custom (x:5,y:6, 100 x 50)"));

        QRect selecting(QPoint(0, 0), QPoint(99, 49));
        QCOMPARE(selectionSizeText(&selecting), QStringLiteral("(100x50)"));
        // With no selection yet the pointer is null, and the size text must then be empty.
        QCOMPARE(selectionSizeText(nullptr), QString());
    }

    void webcamRowNeedsACamera()
    {
        {
            QTaskEditDialog editor;
            QVERIFY(!editor.m_chkWebcam->isEnabled());
            QVERIFY(!editor.m_cmbWebcam->isEnabled());
            // A real mouse event is sent, which a disabled box has to ignore. The point lies near
            // the left edge at half height, because the middle of a wide check box can fall
            // outside the part that reacts to clicks.
            QTest::mouseClick(editor.m_chkWebcam, Qt::LeftButton, {}, QPoint(4, editor.m_chkWebcam->height() / 2));
            QVERIFY(!editor.m_chkWebcam->isChecked());
            // A task stored with its webcam loads without it.
            QRecordTaskInfo task;
            task.recordType = QRecordTaskInfo::RecordWebcam | QRecordTaskInfo::RecordSound;
            editor.loadFromTask(&task, false);
            QVERIFY(!editor.m_chkWebcam->isChecked());
        }
        // The list is filled before the next editor is built, so that editor finds the cameras
        // when it sets up its row. The first editor has gone with its block.
        m_cameras.cameras = { { QStringLiteral("/dev/video0"), QStringLiteral("Desk") },
            { QStringLiteral("/dev/video4"), QStringLiteral("Door") } };
        QTaskEditDialog editor;
        QVERIFY(editor.m_chkWebcam->isEnabled());
        QCOMPARE(editor.m_cmbWebcam->count(), 2);
        QTest::mouseClick(editor.m_chkWebcam, Qt::LeftButton, {}, QPoint(4, editor.m_chkWebcam->height() / 2));
        QVERIFY(editor.m_chkWebcam->isChecked());
        QVERIFY(editor.m_cmbWebcam->isEnabled());
        // The second camera is chosen so that saving the first one by default would be noticed.
        // Both its name and its device id must reach the task.
        editor.m_cmbWebcam->setCurrentIndex(1);
        QRecordTaskInfo task;
        editor.saveToTask(&task);
        // Only the webcam bit is compared, since recordType combines several sources and the
        // others may be set as well.
        QCOMPARE(task.recordType & QRecordTaskInfo::RecordWebcam, int(QRecordTaskInfo::RecordWebcam));
        QCOMPARE(task.webcamName, QStringLiteral("Door"));
        QCOMPARE(task.webcamId, QStringLiteral("/dev/video4"));
        // The camera goes away: the row cannot be ticked any more.
        editor.OnCameraListChanged({});
        QVERIFY(!editor.m_chkWebcam->isChecked());
        QVERIFY(!editor.m_chkWebcam->isEnabled());
    }

    void okNeedsASource()
    {
        QTaskEditDialog editor;
        QRecordTaskInfo task;
        // Sound is the only source, so unticking it leaves nothing to record and OK must go off.
        // Ticking the screen brings OK back and enables the monitor list.
        task.recordType = QRecordTaskInfo::RecordSound;
        editor.loadFromTask(&task, true);
        QVERIFY(editor.m_btnOk->isEnabled());
        editor.m_chkAuido->click();
        QVERIFY(!editor.m_btnOk->isEnabled());
        QVERIFY(!editor.m_cmbAudio->isEnabled());
        editor.m_chkScreen->click();
        QVERIFY(editor.m_btnOk->isEnabled());
        QVERIFY(editor.m_cmbDispaly->isEnabled());
    }

    // On: the on switch; off: the off switch; expired or not run: delete alone enabled. Edit and
    // delete show on the hovered row only.
    void rowButtonsFollowTheTaskState()
    {
        QRecordTaskManager manager;
        manager.setTaskFilePath(QString());
        const QDateTime later = laterDay(QTime(9, 0));
        QRecordTaskInfo *on = preparedTask(manager, later);
        QRecordTaskInfo *off = preparedTask(manager, later);
        off->state = TaskStateOff;
        // An hour ago as a once-only start, with its stop at about now. Nothing marks it until the
        // list is shown, unlike the next task, which the test marks itself.
        QRecordTaskInfo *past = preparedTask(manager, QDateTime::currentDateTime().addSecs(-3600));
        QRecordTaskInfo *notRun = preparedTask(manager, QDateTime::currentDateTime().addSecs(-1800));
        QRecordTaskInfo *weekly = preparedTask(manager, later);
        weekly->repeatMask = kEveryDayMask;
        for (QRecordTaskInfo *task : { on, off, past, notRun, weekly }) {
            task->name = makeTaskId(QStringLiteral("Vidorra"));
            manager.addTask(task);
        }
        // A once-only task whose start came without a recording is marked so; a repeating one
        // waits for its next day as it is.
        QSignalSpy changed(&manager, &QLVTaskManagerBase::emitTaskListChange);
        manager.markNotRun(notRun);
        manager.markNotRun(weekly);
        QCOMPARE(notRun->state, int(TaskStateNotRun));
        QCOMPARE(weekly->state, int(TaskStateOn));
        QCOMPARE(changed.count(), 1);
        QRecordTaskListDlg list;
        list.setManager(&manager);
        QCOMPARE(list.rowCount(), 5);
        QVERIFY(!list.emptyPanel()->isVisibleTo(&list));
        QVERIFY(list.removeAllButton()->isEnabled());
        list.show(); // marks the past once-only task expired, and leaves the one that did not run
        QCOMPARE(past->state, int(TaskStateExpired));
        QCOMPARE(notRun->state, int(TaskStateNotRun));
        // The fields follow the order of the values in the table below. For the expired task and
        // the one that did not run, the off switch is the one shown, but it is disabled.
        struct Expected {
            QRecordTaskInfo *task;
            bool onHidden, offHidden, editEnabled, switchEnabled;
        };
        for (const Expected &e : { Expected { on, false, true, true, true }, Expected { off, true, false, true, true },
                 Expected { past, true, false, false, false }, Expected { notRun, true, false, false, false } }) {
            CellControlStates *states = list.rowOfTask(e.task)->controlStates();
            const CellControlState *remove = states->cellControlState(list.deleteCellButton());
            const CellControlState *edit = states->cellControlState(list.editCellButton());
            const CellControlState *onSwitch = states->cellControlState(list.onCellButton());
            const CellControlState *offSwitch = states->cellControlState(list.offCellButton());
            QVERIFY(!remove->hidden && remove->hoverOnly && remove->enabled);
            QVERIFY(!edit->hidden && edit->hoverOnly);
            QCOMPARE(edit->enabled, e.editEnabled);
            QCOMPARE(onSwitch->hidden, e.onHidden);
            QCOMPARE(offSwitch->hidden, e.offHidden);
            QVERIFY(!onSwitch->hoverOnly && !offSwitch->hoverOnly);
            QCOMPARE(onSwitch->enabled, e.switchEnabled);
            QCOMPARE(offSwitch->enabled, e.switchEnabled);
        }
        // Switching off and on again goes through the manager.
        const QModelIndex first = list.sortModel()->index(0, QRecordTaskModel::StatusColumn);
        // The names tell which button is pressed, not the result. The on button shows while the
        // task is on, so pressing it turns the task off, and the off button turns it on again.
        list.OnBtnOn(first);
        QCOMPARE(on->state, int(TaskStateOff));
        QVERIFY(list.rowOfTask(on)->controlStates()->cellControlState(list.onCellButton())->hidden);
        list.OnBtnOff(first);
        QCOMPARE(on->state, int(TaskStateOn));
        // An expired task is not edited.
        list.OnBtnEditTask(list.sortModel()->index(2, 1));
        QVERIFY(!list.editor()->isVisible());

        // The end of a region selection shows the main window together with the list.
        QWidget mainWindow;
        list.setMainWidget(&mainWindow);
        list.OnShowGui(false);
        QVERIFY(!list.isVisible() && !mainWindow.isVisible());
        list.OnShowGui(true);
        QVERIFY(list.isVisible() && mainWindow.isVisible());
        list.editor()->hide();
        mainWindow.hide();

        // Deleting every task without a question brings the empty panel back.
        settings()->general.bWarningDeleteAllTask = false;
        list.OnRemoveAllTask();
        QCOMPARE(list.rowCount(), 0);
        QCOMPARE(manager.taskCount(), 0);
        QVERIFY(list.emptyPanel()->isVisible());
        QVERIFY(!list.removeAllButton()->isEnabled());
        settings()->general.bWarningDeleteAllTask = true;
    }
};

// Creates the application object before the test object runs, which the widgets and the font
// loading in initTestCase() need. The moc file is included below because the Q_OBJECT class is
// declared in this source file and not in a header.
QTEST_MAIN(TestTaskEditorTables)
#include "tst_TaskEditorTables.moc"
