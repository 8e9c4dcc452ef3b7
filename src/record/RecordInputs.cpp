/*
 * Builds the desktop's set of recording sources, each owned by the returned struct, and leaves the
 * clock as its default construction makes it.
 */
#include "record/RecordInputs.h"

#include "record/DesktopAudioCapture.h"
#include "record/DesktopFrameSource.h"
#include "record/QRecordAudioObject.h"

RecordInputs RecordInputs::desktop()
{
    RecordInputs inputs;
    inputs.screen = std::make_unique<DesktopFrameSource>();
    inputs.systemSound = std::make_unique<DesktopAudioCapture>(QRecordAudioObject::SystemSound);
    inputs.microphone = std::make_unique<DesktopAudioCapture>(QRecordAudioObject::Microphone);
    return inputs;
}
