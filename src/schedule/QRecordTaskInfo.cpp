/*
 * Ties the fields of one recording task to named keys, so that the base class can fill them when a
 * task is read. Both constructors first give the fields their values, from the defaults or from
 * another task, and then bind them, so each object is bound to its own members. Reading runs
 * through the base class first and then brings the stop time to a whole second.
 */
#include "schedule/QRecordTaskInfo.h"

namespace {
const QString kSection = QStringLiteral("COMMON");
}

QRecordTaskInfo::QRecordTaskInfo()
{
    // Both calls are virtual, but inside this constructor they run the versions of this class,
    // even when a class derived from it is being built.
    setDefaults();
    registerKeys();
}

QRecordTaskInfo::QRecordTaskInfo(const QRecordTaskInfo &other)
    : QLVTaskBaseInfo(other)
{
    copyRecordFields(other);
    registerKeys();
}

QRecordTaskInfo::~QRecordTaskInfo() = default;

// A new field must be added here as well as in setDefaults and registerKeys. If it is left out
// here, a copy keeps the value of the member initializer without any error.
void QRecordTaskInfo::copyRecordFields(const QRecordTaskInfo &other)
{
    title = other.title;
    stopType = other.stopType;
    completionType = other.completionType;
    duration = other.duration;
    stopTime = other.stopTime;
    useLoop = other.useLoop;
    loopCount = other.loopCount;
    recordType = other.recordType;
    screenFull = other.screenFull;
    screenRect = other.screenRect;
    screenDisplay = other.screenDisplay;
    recordAudio = other.recordAudio;
    webcamId = other.webcamId;
    webcamName = other.webcamName;
}

bool QRecordTaskInfo::readSettings(const QXMLElement *date)
{
    // When the base read fails, the stop time is not rounded and the caller gets false.
    if (!QLVTaskBaseInfo::readSettings(date))
        return false;
    stopTime = wholeSecondMs(stopTime);
    return true;
}

void QRecordTaskInfo::setDefaults()
{
    title.clear();
    stopType = StopAtStopTime;
    completionType = 0;
    duration = 0;
    stopTime = 0;
    useLoop = false;
    loopCount = 0;
    recordType = 0;
    screenFull = true;
    screenRect = QRect();
    screenDisplay.clear();
    recordAudio = AudioSystem;
    webcamId.clear();
    webcamName.clear();
}

void QRecordTaskInfo::registerKeys()
{
    // The key texts are the file format, spelling included: a changed one no longer matches the
    // value in files already written.
    settings.bind(kSection, QStringLiteral("sc_task_title"), title);
    settings.bind(kSection, QStringLiteral("nc_stop_type"), stopType);
    settings.bind(kSection, QStringLiteral("nc_completion_type"), completionType);
    settings.bind(kSection, QStringLiteral("llc_duration"), duration);
    settings.bind(kSection, QStringLiteral("llc_stopTime"), stopTime);
    settings.bind(kSection, QStringLiteral("bc_use_loop"), useLoop);
    settings.bind(kSection, QStringLiteral("nc_duration_loop"), loopCount);
    settings.bind(kSection, QStringLiteral("nc_record_type"), recordType);
    settings.bind(kSection, QStringLiteral("bc_screen_full"), screenFull);
    settings.bind(kSection, QStringLiteral("rtc_screen_rect"), screenRect);
    settings.bind(kSection, QStringLiteral("sc_screen_dispaly"), screenDisplay);
    settings.bind(kSection, QStringLiteral("nc_record_audio"), recordAudio);
    settings.bind(kSection, QStringLiteral("sc_recotd_webcam_id"), webcamId);
    settings.bind(kSection, QStringLiteral("sc_recotd_webcam_name"), webcamName);
}
