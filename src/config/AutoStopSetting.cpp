#include "config/AutoStopSetting.h"

namespace {
const qint64 oneHourSeconds = 3600;
}

void AutoStopSetting::setStopTime(const QDateTime &time)
{
    dtStopTime = time;
    nStopTime = time.toSecsSinceEpoch();
}

void AutoStopSetting::setDefaults()
{
    bAutoStop = false;
    bRepeat = false;
    eStopMode = 0;
    eRecordComplete = 0;
    nLength = 0;
    setStopTime(QDateTime::currentDateTime().addSecs(oneHourSeconds));
    strStopTime = dtStopTime.toString(Qt::TextDate);
}

void AutoStopSetting::loadFromDefaultFile()
{
    DefaultFileKeys keys(DefaultFileKeys::Load);
    keys.boolean("AutoStop", "IsAuto", bAutoStop, false);
    keys.boolean("AutoStop", "IsRepeat", bRepeat, false);
    keys.integer("AutoStop", "StopMode", eStopMode, 0);
    keys.integer("AutoStop", "Complete", eRecordComplete, 0);
    keys.integer64("AutoStop", "Length", nLength, 0);
    keys.text("AutoStop", "StopTime", strStopTime, QString());

    const QDateTime now = QDateTime::currentDateTime();
    const QDateTime stored = strStopTime.isEmpty() ? QDateTime() : QDateTime::fromString(strStopTime, Qt::TextDate);
    setStopTime(stored.isValid() && now < stored ? stored : now.addSecs(oneHourSeconds));
}
