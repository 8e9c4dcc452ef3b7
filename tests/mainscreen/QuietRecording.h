// The settings of a plain recording from the main screen in tests: the area at the given place
// and size, no countdown, no library after it, no auto-stop and nothing done when it ends.
#pragma once

#include "config/QProjectSetting.h"

#include <QPoint>
#include <QSize>

inline void setQuietRecording(QProjectSetting *s, const QPoint &at, const QSize &size, bool systemAudio)
{
    s->record.posRec = at;
    s->record.szRec = size;
    s->record.bSystemAudio = systemAudio;
    s->record.bMicAudio = false;
    s->general.bShowCount = false;
    s->general.bOpenHistory = false;
    s->autoStop.bAutoStop = false;
    s->autoStop.eRecordComplete = 0;
    s->oneOffAutoStop.bOneOffSet = false;
}
