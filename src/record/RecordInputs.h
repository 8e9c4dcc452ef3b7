// What a recording reads from and keeps time by: the screen, system sound, the microphone and
// the clock. The program records the desktop's (desktop()); tests put in sources of their own
// and move the time themselves.
#pragma once

#include "record/AudioCapture.h"
#include "record/FrameSource.h"
#include "record/RecordClock.h"

#include <memory>

struct RecordInputs {
    std::unique_ptr<FrameSource> screen;
    std::unique_ptr<AudioCapture> systemSound;
    std::unique_ptr<AudioCapture> microphone;
    RecordClock clock;

    // The X screen, the sound server's system sound and microphone, and the steady clock.
    static RecordInputs desktop();
};
