// A scheduled task in general: a name, a start, the weekdays it repeats on, an on/off state and
// the command its timer runs, with the rule for its next run. Subclasses bind their own fields
// into the task's setting table, which is what the task file keeps in a task's "Date" element.
#pragma once

#include "config/CBaseSetting.h"

#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QtGlobal>

class QXMLElement;

// Expired: a once-only task whose start has passed. Not run: a once-only task whose start came
// while it could not record (another recording ran, or none of its sources was there); it stays
// so, and the list shows that it made no recording.
enum TaskState { TaskStateOn = 0, TaskStateOff = 1, TaskStateExpired = 2, TaskStateNotRun = 3 };

// Weekday mask: bit 0 Sunday up to bit 6 Saturday; 0 runs once, 127 every day.
constexpr int kEveryDayMask = 0x7f;

// A task's times are kept to the whole second (ms since the epoch, the part of a second dropped):
// the task editor shows and sets them to the second, and a part of a second it does not show
// would shorten the length listed and move the run off the second the user set.
qint64 wholeSecondMs(qint64 ms);

class QLVTaskSetting : public CBaseSetting {
public:
    ~QLVTaskSetting() override;
};

class QLVTaskBaseInfo {
public:
    QLVTaskBaseInfo();
    // A copy carries every field's value and an empty setting table: its bindings would point
    // at the original's fields.
    QLVTaskBaseInfo(const QLVTaskBaseInfo &other);
    QLVTaskBaseInfo &operator=(const QLVTaskBaseInfo &other);
    virtual ~QLVTaskBaseInfo();

    // The bound fields read from, or written into, the element that stands where a settings
    // file's root would stand; false for a null element.
    virtual bool readSettings(const QXMLElement *date);
    virtual bool writeSettings(QXMLElement *date);
    virtual void setDefaults();
    virtual void registerKeys();

    // The first start later than now (a once-only task: its start when not before now), in ms
    // since the epoch, or 0. Weekdays and the time of day are those of the local clock.
    qint64 nextRunTime(qint64 now) const;

    // Name, state, trigger and action of a "Task" element; false for a null element or a name
    // that is empty once trimmed.
    bool readFromElement(const QXMLElement *task);
    void writeToElement(QXMLElement *task) const;

    QString name;
    qint64 startTime = 0;
    int repeatMask = 0;
    int actionType = 0;
    int state = TaskStateOn;
    QString execPath;
    QStringList arguments;
    QLVTaskSetting settings;

private:
    void copyFields(const QLVTaskBaseInfo &other);
};

Q_DECLARE_METATYPE(QLVTaskBaseInfo)
