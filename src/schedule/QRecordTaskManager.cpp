/*
 * Builds new recording tasks with default times and a title that no listed recording has, and
 * works out which of a task's sources are present. The constructor reads the monitors and sets the
 * list's path. The destructor marks the past tasks, saves the list and then frees the monitor
 * list.
 */
#include "schedule/QRecordTaskManager.h"

#include "app/base/AppPaths.h"
#include "app/base/GlobalHelpers.h"
#include "app/base/Log.h"
#include "config/CSettingHolder.h"
#include "config/QProjectSetting.h"
#include "record/base/QLVCameraManager.h"
#include "record/base/QMultiMonitorEnumerator.h"

#include <QCoreApplication>
#include <QDateTime>

QRecordTaskManager::QRecordTaskManager()
    : m_monitors(new QMultiMonitorEnumerator)
{
    m_monitors->refresh();
    setTaskFilePath(defaultTaskFilePath());
}

QRecordTaskManager::~QRecordTaskManager()
{
    // Marking comes before saving, so that the file holds the states as they are at exit.
    markPastTasks();
    saveTaskList(taskFilePath());
    writeLog("QRecordTaskManager::~QRecordTaskManager() %s", taskFilePath().toUtf8().constData());
    delete m_monitors;
    m_monitors = nullptr;
}

QString QRecordTaskManager::defaultTaskFilePath()
{
    return appDataPath() + QStringLiteral("/record_Task.xml");
}

QLVTaskBaseInfo *QRecordTaskManager::createTaskItem()
{
    auto *task = new QRecordTaskInfo;
    writeLog("createTaskItem %p", static_cast<void *>(task));
    return task;
}

QString QRecordTaskManager::defaultTaskName()
{
    const QProjectSetting *project = CSettingHolder::instance()->projectSetting();
    // Without a project setting the application's name takes the place of the project title.
    return makeTaskId(project ? project->strTitle : QCoreApplication::applicationName());
}

void QRecordTaskManager::initNewTask(QRecordTaskInfo *task)
{
    initNewTask(task, QDateTime::currentMSecsSinceEpoch());
}

void QRecordTaskManager::initNewTask(QRecordTaskInfo *task, qint64 now)
{
    if (!task)
        return;
    task->name = defaultTaskName();
    task->title = uniqueTitle(QCoreApplication::translate("QRecordTaskManager", "task"));
    // Both times follow from the rounded current time: for 1000000 the start is 1180000 and the
    // stop 1780000, so the task lies three minutes ahead and lasts ten.
    task->startTime = wholeSecondMs(now) + kNewTaskDelayMs;
    task->stopTime = task->startTime + kNewTaskLengthMs;
    // The two arguments are appended, not set, so this is meant for a fresh task; a second call on
    // the same task would add the pair again.
    task->arguments << QStringLiteral("-TASK") << task->name;
    task->execPath = applicationExePath();
}

QString QRecordTaskManager::uniqueTitle(const QString &base) const
{
    // With "task" and "task 1" in use the loop tries both and returns "task 2". An empty base
    // would give titles such as " 1", so a fixed word replaces it.
    const QString stem = base.isEmpty() ? QStringLiteral("task") : base;
    QString title = stem;
    for (int counter = 1; isTitleUsed(title); ++counter)
        title = QStringLiteral("%1 %2").arg(stem).arg(counter);
    return title;
}

bool QRecordTaskManager::isTitleUsed(const QString &title) const
{
    for (const QLVTaskBaseInfo *task : tasks()) {
        // An entry that is not a recording gives null here and is passed over.
        const auto *record = dynamic_cast<const QRecordTaskInfo *>(task);
        if (record && record->title == title)
            return true;
    }
    return false;
}

// The result is a subset of the task's recordType, because a source is looked at only when its bit
// is set: a type of 5 (screen and webcam) with the camera unplugged gives 1.
int QRecordTaskManager::checkTaskDevices(QRecordTaskInfo task)
{
    int available = 0;
    if ((task.recordType & QRecordTaskInfo::RecordScreen) && m_monitors) {
        for (const MonitorInfo *monitor : m_monitors->getMonitorList()) {
            if (monitor->name == task.screenDisplay) {
                available |= QRecordTaskInfo::RecordScreen;
                break;
            }
        }
    }
    if (task.recordType & QRecordTaskInfo::RecordSound) {
        const QProjectSetting *project = CSettingHolder::instance()->projectSetting();
        bool sourceAvailable = false;
        if (project
            && (task.recordAudio == QRecordTaskInfo::AudioSystem || task.recordAudio == QRecordTaskInfo::AudioBoth))
            sourceAvailable = project->bSystemSoundAvailable;
        else if (project && task.recordAudio == QRecordTaskInfo::AudioMicrophone)
            sourceAvailable = project->bMicrophoneAvailable;
        if (sourceAvailable)
            available |= QRecordTaskInfo::RecordSound;
    }
    // The camera must match in both description and device name, so a task with either one empty
    // never gets the webcam bit.
    if ((task.recordType & QRecordTaskInfo::RecordWebcam) && !task.webcamName.isEmpty() && !task.webcamId.isEmpty()) {
        for (const CameraInfo &camera : getCameraList(false)) {
            if (camera.description() == task.webcamName && camera.deviceName() == task.webcamId) {
                available |= QRecordTaskInfo::RecordWebcam;
                break;
            }
        }
    }
    return available;
}
