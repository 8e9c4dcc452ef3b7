/*
 * Ties the automatic-stop values to their keys in the defaults file and works out the coming stop
 * time. One key table serves both the reset and the load, so a key added there takes part in both,
 * and either path ends by setting the date and its seconds together.
 */
#include "config/AutoStopSetting.h"

namespace {
const qint64 oneHourSeconds = 3600;

RecordKeys<AutoStopSetting> autoStopKeys()
{
    using A = AutoStopSetting;
    return {
        fileKey("AutoStop", "IsAuto", &A::bAutoStop, false),
        fileKey("AutoStop", "IsRepeat", &A::bRepeat, false),
        fileKey("AutoStop", "StopMode", &A::eStopMode, 0),
        fileKey("AutoStop", "Complete", &A::eRecordComplete, 0),
        fileKey("AutoStop", "Length", &A::nLength, qint64(0)),
        // A missing stop time reads empty; setDefaults then takes an hour from now.
        fileKey("AutoStop", "StopTime", &A::strStopTime, QString()),
    };
}
} // namespace

void AutoStopSetting::setStopTime(const QDateTime &time)
{
    dtStopTime = time;
    nStopTime = time.toSecsSinceEpoch();
}

void AutoStopSetting::setDefaults()
{
    resetRecord(*this, autoStopKeys());
    setStopTime(QDateTime::currentDateTime().addSecs(oneHourSeconds));
    strStopTime = dtStopTime.toString(Qt::TextDate);
}

void AutoStopSetting::loadFromDefaultFile()
{
    exchangeRecord(*this, autoStopKeys(), DefaultFileKeys::Load);

    const QDateTime now = QDateTime::currentDateTime();
    const QDateTime stored = strStopTime.isEmpty() ? QDateTime() : QDateTime::fromString(strStopTime, Qt::TextDate);
    // Only a time strictly later than now is kept: at a load at 14:00, a stored 14:30 that day
    // stays, while 13:00, 14:00 itself or unreadable text gives 15:00.
    setStopTime(stored.isValid() && now < stored ? stored : now.addSecs(oneHourSeconds));
}
