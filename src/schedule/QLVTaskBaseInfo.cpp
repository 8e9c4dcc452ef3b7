/*
 * Moves a task's values to and from its XML element and works out when it next runs. Loading calls
 * readFromElement for the common fields and then readSettings for the bound ones; saving mirrors
 * this with writeToElement and writeSettings, so an element name changed on one side must change
 * on the other. nextRunTime looks at startTime and repeatMask alone and leaves the task's state to
 * its callers.
 */
#include "schedule/QLVTaskBaseInfo.h"

#include "config/QXMLElement.h"

#include <QDateTime>

QLVTaskSetting::~QLVTaskSetting() = default;

// Rounds down on both sides of the epoch: 1999 gives 1000, and -1 has the remainder -1, raised to
// 999, which gives -1000.
qint64 wholeSecondMs(qint64 ms)
{
    constexpr qint64 kSecondMs = 1000;
    const qint64 part = ms % kSecondMs;
    return ms - (part < 0 ? part + kSecondMs : part);
}

QLVTaskBaseInfo::QLVTaskBaseInfo() = default;

QLVTaskBaseInfo::QLVTaskBaseInfo(const QLVTaskBaseInfo &other)
{
    copyFields(other);
}

QLVTaskBaseInfo &QLVTaskBaseInfo::operator=(const QLVTaskBaseInfo &other)
{
    if (this != &other)
        copyFields(other);
    return *this;
}

QLVTaskBaseInfo::~QLVTaskBaseInfo() = default;

// The copy constructor and the assignment both go through here, so a new field must be added here
// to survive a copy.
void QLVTaskBaseInfo::copyFields(const QLVTaskBaseInfo &other)
{
    name = other.name;
    startTime = other.startTime;
    repeatMask = other.repeatMask;
    actionType = other.actionType;
    state = other.state;
    execPath = other.execPath;
    arguments = other.arguments;
}

bool QLVTaskBaseInfo::readSettings(const QXMLElement *date)
{
    if (!date)
        return false;
    settings.readBindings(date);
    return true;
}

bool QLVTaskBaseInfo::writeSettings(QXMLElement *date)
{
    if (!date)
        return false;
    settings.writeBindings(date);
    return true;
}

void QLVTaskBaseInfo::setDefaults() { }

void QLVTaskBaseInfo::registerKeys() { }

qint64 QLVTaskBaseInfo::nextRunTime(qint64 now) const
{
    // A once-only start equal to now still counts, while a repeating one must be later than now.
    if (repeatMask == 0)
        return startTime >= now ? startTime : 0;
    // Days are stepped on the calendar, not by 24 hours, so the time of day holds across a
    // change of daylight-saving time.
    const QDate today = QDateTime::fromMSecsSinceEpoch(now).date();
    const QTime timeOfDay = QDateTime::fromMSecsSinceEpoch(startTime).time();
    const int weekday = today.dayOfWeek(); // 1 Monday .. 7 Sunday
    // Index weekday is today and index 0 the Sunday before it; the last is six days ahead.
    for (int i = 0; i <= weekday + 6; ++i) {
        // On a Wednesday (weekday 3) with only Tuesday set (mask 4), i = 2 is yesterday and not
        // later than now, so i = 9 is taken, six days ahead. With only Wednesday set and its time
        // passed, no day fits and the result is 0 until the date changes.
        if (!(repeatMask & (1 << (i % 7))))
            continue;
        const qint64 candidate = QDateTime(today.addDays(i - weekday), timeOfDay).toMSecsSinceEpoch();
        if (candidate > now)
            return candidate;
    }
    return 0;
}

bool QLVTaskBaseInfo::readFromElement(const QXMLElement *task)
{
    if (!task)
        return false;
    const QString taskName = task->childValue(QStringLiteral("Name")).toString();
    if (taskName.trimmed().isEmpty())
        return false;
    name = taskName;
    state = task->childValue(QStringLiteral("StateType")).toInt();
    if (const QXMLElement *trigger = task->findChild(QStringLiteral("Trigger"))) {
        // A file written before the times were kept to the second may hold a part of one.
        startTime = wholeSecondMs(trigger->childValue(QStringLiteral("StartTime")).toLongLong());
        repeatMask = trigger->childValue(QStringLiteral("RepeatType")).toInt();
    }
    if (const QXMLElement *action = task->findChild(QStringLiteral("Action"))) {
        actionType = action->childValue(QStringLiteral("ActionType")).toInt();
        execPath = action->childValue(QStringLiteral("ExecPath")).toString();
        // Arguments are appended to those the task already holds, so the element is read into a
        // fresh task, as loadTaskList does.
        if (const QXMLElement *list = action->findChild(QStringLiteral("Arguments"))) {
            const int count = list->countChildren(QStringLiteral("Item"));
            for (int i = 0; i < count; ++i)
                arguments.append(
                    list->findNthChild(QStringLiteral("Item"), i)->childValue(QStringLiteral("Argument")).toString());
        }
    }
    return true;
}

void QLVTaskBaseInfo::writeToElement(QXMLElement *task) const
{
    // An unnamed task leaves its element without a name, and readFromElement rejects such an
    // element on the next load.
    if (!task || name.isEmpty())
        return;
    task->addChild(QStringLiteral("Name"), QNodeValue(name));
    task->addChild(QStringLiteral("StateType"), QNodeValue(state));
    QXMLElement *trigger = task->addChild(QStringLiteral("Trigger"), QNodeValue(NodeValueNone));
    trigger->addChild(QStringLiteral("StartTime"), QNodeValue(startTime));
    trigger->addChild(QStringLiteral("RepeatType"), QNodeValue(repeatMask));
    QXMLElement *action = task->addChild(QStringLiteral("Action"), QNodeValue(NodeValueNone));
    action->addChild(QStringLiteral("ActionType"), QNodeValue(actionType));
    action->addChild(QStringLiteral("ExecPath"), QNodeValue(execPath));
    QXMLElement *list = action->addChild(QStringLiteral("Arguments"), QNodeValue(NodeValueNone));
    for (const QString &argument : arguments) {
        QXMLElement *item = list->addChild(QStringLiteral("Item"), QNodeValue(NodeValueNone));
        item->addChild(QStringLiteral("Argument"), QNodeValue(argument));
    }
}
