// A recording object that times every piece of work it does on the GUI thread (its timer events:
// the hand-over, time and wave-data ticks). The pictures are taken on the capture thread, so none
// of these pieces makes a frame; the longest of them is the longest the GUI thread is held.
#pragma once

#include "record/QRecordObject.h"

#include <QElapsedTimer>

#include <vector>

class TimedRecordObject : public QRecordObject {
public:
    std::vector<double> ticks; // every piece of GUI-thread work, in milliseconds

protected:
    void timerEvent(QTimerEvent *event) override
    {
        QElapsedTimer clock;
        clock.start();
        QRecordObject::timerEvent(event);
        ticks.push_back(clock.nsecsElapsed() / 1e6);
    }
};
