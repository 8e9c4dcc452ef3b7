// The automatic stop of a recording (after a length or at a wall-clock time) and what the
// program does after it; the one-off record holds values entered for the coming recording only.
#pragma once

#include "config/KWBaseSetting.h"

#include <QDateTime>
#include <QString>

class AutoStopSetting : public KWBaseSetting {
public:
    void setDefaults() override;
    // A stored stop time that has passed (or does not parse) moves to an hour from now.
    void loadFromDefaultFile();

    int eStopMode = 0; // 0 stop after nLength, 1 stop at dtStopTime
    int eRecordComplete = 0; // after the stop: 0 nothing, 1 exit, 2 sleep, 3 shut down
    bool bAutoStop = false;
    bool bRepeat = false; // false: for the coming recording only
    qint64 nLength = 0; // milliseconds
    QDateTime dtStopTime;
    QString strStopTime; // the defaults file's form of the stop time
    // dtStopTime in seconds since 1970 UTC; 64 bits, so it holds times after 2038.
    qint64 nStopTime = 0;

    // Sets dtStopTime and nStopTime together.
    void setStopTime(const QDateTime &time);
};

class OneOffAutoStopSetting : public AutoStopSetting {
public:
    // Copies the auto-stop values; bOneOffSet stays as it is.
    OneOffAutoStopSetting &operator=(const AutoStopSetting &other)
    {
        AutoStopSetting::operator=(other);
        return *this;
    }

    bool bOneOffSet = false; // the panel stored values for the coming recording only
};
