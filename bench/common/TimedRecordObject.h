// A recording object that times every piece of work it does on the GUI thread: its timer events
// and the handling of the server's answers to the frame tick's questions. The piece that handed the
// engine a picture made a frame; a frame tick is the longest the GUI thread is held at a time.
#pragma once

#include "engine/nxc_record.h"
#include "record/QRecordObject.h"

#include <QElapsedTimer>

#include <vector>

class TimedRecordObject : public QRecordObject {
public:
    std::vector<double> frameTicks; // grab answer, composition and push
    std::vector<double> idleTicks; // every other piece: questions asked, time and wave data

protected:
    void timerEvent(QTimerEvent *event) override
    {
        timed([&] { QRecordObject::timerEvent(event); });
    }
    void onServerAnswer() override
    {
        timed([&] { QRecordObject::onServerAnswer(); });
    }

private:
    template <typename Work> void timed(Work work)
    {
        nxc_recorder_stats before {};
        nxc_recorder_get_stats(recorder(), &before);
        QElapsedTimer clock;
        clock.start();
        work();
        const double ms = clock.nsecsElapsed() / 1e6;
        nxc_recorder_stats after {};
        nxc_recorder_get_stats(recorder(), &after);
        (after.frames_pushed > before.frames_pushed ? frameTicks : idleTicks).push_back(ms);
    }
};
