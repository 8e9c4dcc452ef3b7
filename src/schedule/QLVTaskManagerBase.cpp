/*
 * Carries each change of the task list through three places: the tasks in memory, the timers
 * registered under their names, and the XML file. The name is the only link between a task and its
 * timer, so both must carry the same one. Most changes end in saveAndNotify, whose signal makes
 * QRecordTaskCtrl choose its waiting task again. At start the list is loaded first; only then can
 * removeOrphanTimers and makeMissingTimers compare it with the timers that exist.
 */
#include "schedule/QLVTaskManagerBase.h"

#include "app/base/Log.h"
#include "app/base/SafeFile.h"
#include "config/QXMLElement.h"
#include "schedule/TaskScheduler.h"

#include <QDateTime>
#include <QFileInfo>

#include <algorithm>

QLVTaskManagerBase::QLVTaskManagerBase(QObject *parent)
    : QObject(parent)
{
    qRegisterMetaType<QLVTaskBaseInfo>("QLVTaskBaseInfo");
}

QLVTaskManagerBase::~QLVTaskManagerBase()
{
    clearTasks();
}

// The lead time goes only into what is registered; the task itself, and so the list file, keeps
// the real start. The task must not be null.
void QLVTaskManagerBase::registerTask(const QLVTaskBaseInfo *task) const
{
    registerScheduledTask(movedEarlier(*task, m_reciprocal));
}

void QLVTaskManagerBase::addTask(QLVTaskBaseInfo *task)
{
    if (!task)
        return;
    // The name is cleaned before the file and the timer use it, so both get the same text. The
    // check for an empty name comes second because cleaning may leave nothing.
    task->name = QXMLElement::xmlCharactersOnly(task->name);
    if (task->name.isEmpty())
        task->name = defaultTaskName();
    m_tasks.push_back(task);
    // The file first: killed between the two, the program leaves a task whose timer is missing,
    // never a timer that no task names.
    if (!m_filePath.isEmpty())
        saveTaskList(m_filePath);
    registerTask(task);
    emit emitTaskListChange();
}

int QLVTaskManagerBase::removeOrphanTimers() const
{
    QStringList names;
    // The names collected here are all that protects a timer: with a list not yet loaded, every
    // timer of ours would count as an orphan.
    for (const QLVTaskBaseInfo *task : m_tasks) {
        if (task && !task->name.isEmpty())
            names.append(task->name);
    }
    return removeTimersOtherThan(names);
}

int QLVTaskManagerBase::makeMissingTimers() const
{
    int made = 0;
    for (const QLVTaskBaseInfo *task : m_tasks) {
        // A task that is off may lack a timer without harm, since switchTask makes one when it is
        // next switched.
        if (!task || task->name.isEmpty() || task->state != TaskStateOn || scheduledTaskExists(task->name))
            continue;
        writeLog("[Schedule] task \"%s\" has no timer; it is made anew", task->name.toUtf8().constData());
        if (registerScheduledTask(movedEarlier(*task, m_reciprocal)))
            ++made;
    }
    return made;
}

bool QLVTaskManagerBase::enableTask(QLVTaskBaseInfo *task)
{
    return switchTask(task, true);
}

bool QLVTaskManagerBase::disableTask(QLVTaskBaseInfo *task)
{
    return switchTask(task, false);
}

bool QLVTaskManagerBase::switchTask(QLVTaskBaseInfo *task, bool on)
{
    if (!task || task->name.isEmpty())
        return false;
    // The old state is kept whole because it may be neither on nor off: an expired task whose
    // timer cannot be switched on goes back to expired. The new state is set first so that a timer
    // made anew is registered with it.
    const int before = task->state;
    task->state = on ? TaskStateOn : TaskStateOff;
    // A timer whose files went missing is made anew in the state asked for.
    const bool switched = scheduledTaskExists(task->name) ? setScheduledTaskEnabled(task->name, on)
                                                          : registerScheduledTask(movedEarlier(*task, m_reciprocal));
    if (!switched) {
        task->state = before;
        writeLog("[Schedule] the timer of task \"%s\" could not be switched %s; the task stays as it was",
            task->name.toUtf8().constData(), on ? "on" : "off");
    }
    // Listeners are told after a failure too, so that they can show again the state the task went
    // back to.
    saveAndNotify();
    return switched;
}

bool QLVTaskManagerBase::removeTask(QLVTaskBaseInfo *task)
{
    if (!task || task->name.isEmpty())
        return false;
    const auto it = std::find(m_tasks.begin(), m_tasks.end(), task);
    if (it == m_tasks.end())
        return false;
    // The timer goes first, while the task still holds the name needed to find it and can still
    // stay in the list on failure.
    if (!deleteScheduledTask(task->name)) {
        writeLog("[Schedule] the timer of task \"%s\" could not be deleted; the task stays in the list",
            task->name.toUtf8().constData());
        saveAndNotify();
        return false;
    }
    m_tasks.erase(it);
    // Others may still hold this pointer, as QRecordTaskCtrl does in waitingTask; the signal sent
    // next makes it choose again from the shortened list.
    delete task;
    saveAndNotify();
    return true;
}

// The task is expected to be in the list already: it is not inserted here, and saveTaskList writes
// only the tasks in the list.
void QLVTaskManagerBase::modifyTask(QLVTaskBaseInfo *task)
{
    if (!task || task->name.isEmpty())
        return;
    registerTask(task);
    saveAndNotify();
}

void QLVTaskManagerBase::saveAndNotify()
{
    if (!m_filePath.isEmpty())
        saveTaskList(m_filePath);
    emit emitTaskListChange();
}

void QLVTaskManagerBase::markPastTasks()
{
    markPastTasks(QDateTime::currentMSecsSinceEpoch());
}

void QLVTaskManagerBase::markPastTasks(qint64 now)
{
    for (QLVTaskBaseInfo *task : m_tasks) {
        // For a start of 5000, nextRunTime gives 5000 when now is 5000, so the task stays; at 5001
        // it gives 0, which is below now, and the task expires. A task that is off expires too.
        if (task && !task->name.isEmpty() && task->repeatMask == 0 && task->state != TaskStateNotRun
            && task->nextRunTime(now) < now)
            task->state = TaskStateExpired;
    }
}

void QLVTaskManagerBase::markNotRun(QLVTaskBaseInfo *task)
{
    if (!task || task->repeatMask != 0 || std::find(m_tasks.begin(), m_tasks.end(), task) == m_tasks.end())
        return;
    task->state = TaskStateNotRun;
    saveAndNotify();
}

void QLVTaskManagerBase::clearTasks()
{
    for (QLVTaskBaseInfo *task : m_tasks)
        delete task;
    m_tasks.clear();
}

void QLVTaskManagerBase::removeAllTasks()
{
    for (QLVTaskBaseInfo *task : m_tasks) {
        // A timer that cannot be deleted does not keep its task here, unlike in removeTask; it
        // becomes an orphan for removeOrphanTimers.
        if (task)
            deleteScheduledTask(task->name);
        delete task;
    }
    m_tasks.clear();
    saveAndNotify();
}

bool QLVTaskManagerBase::loadTaskList(const QString &path)
{
    // The path is taken before the file is looked at, so a list that has no file yet is still
    // saved there later.
    m_filePath = path;
    if (path.isEmpty() || !QFileInfo::exists(path))
        return false;
    QXMLElement *root = QXMLElement::loadFromFile(path);
    if (!root) {
        writeLog("[UI] The task list %s does not parse; it is kept aside", path.toUtf8().constData());
        keepDamagedFile(path, EmptyFile::IsDamaged);
        return false;
    }
    // Set directly, because setReciprocal would save the list, overwriting the file before its
    // tasks are read.
    m_reciprocal = root->childValue(QStringLiteral("Reciprocal")).toLongLong();
    const int count = root->countChildren(QStringLiteral("Task"));
    for (int i = 0; i < count; ++i) {
        const QXMLElement *element = root->findNthChild(QStringLiteral("Task"), i);
        QLVTaskBaseInfo *task = createTaskItem();
        if (!task->readFromElement(element)) {
            // A skipped element does not enter the list, so the next save no longer writes it.
            delete task;
            continue;
        }
        task->readSettings(element->findChild(QStringLiteral("Date")));
        m_tasks.push_back(task);
    }
    QXMLElement::release(root);
    return true;
}

bool QLVTaskManagerBase::saveTaskList(const QString &path) const
{
    if (path.isEmpty())
        return false;
    QXMLElement *root = QXMLElement::create(QStringLiteral("TaskList"));
    root->addChild(QStringLiteral("Reciprocal"), QNodeValue(m_reciprocal));
    for (QLVTaskBaseInfo *task : m_tasks) {
        if (!task)
            continue;
        QXMLElement *element = root->addChild(QStringLiteral("Task"), QNodeValue(NodeValueNone));
        task->writeToElement(element);
        task->writeSettings(element->addChild(QStringLiteral("Date"), QNodeValue(NodeValueNone)));
    }
    const bool written = root->saveToFile(path);
    QXMLElement::release(root);
    if (!written)
        writeLog("[UI] Cannot write the task list %s; the file on disk is unchanged", path.toUtf8().constData());
    return written;
}

void QLVTaskManagerBase::setReciprocal(qint64 ms)
{
    if (ms == m_reciprocal)
        return;
    m_reciprocal = ms;
    saveAndNotify();
}

QLVTaskBaseInfo *QLVTaskManagerBase::nextWaitingTask() const
{
    return nextWaitingTask(QDateTime::currentMSecsSinceEpoch());
}

QLVTaskBaseInfo *QLVTaskManagerBase::nextWaitingTask(qint64 now) const
{
    QLVTaskBaseInfo *chosen = nullptr;
    qint64 chosenTime = 0;
    for (QLVTaskBaseInfo *task : m_tasks) {
        // Expired tasks need no test of their state: their start has passed, so nextRunTime gives
        // 0 and they are passed over.
        if (!task || task->state == TaskStateOff)
            continue;
        const qint64 next = task->nextRunTime(now);
        // The first task with a run is taken, and a later one replaces it only when strictly
        // earlier: with now at 1000 and starts of 5000, 3000 and 3000, the second task wins.
        if (!chosen) {
            if (next != 0) {
                chosen = task;
                chosenTime = next;
            }
        } else if (next > now && next < chosenTime) {
            chosen = task;
            chosenTime = next;
        }
    }
    return chosen;
}
