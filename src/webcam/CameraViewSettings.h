// The webcam picture's mirror, turn and shape as the settings keep them ("q_camera.bFlipH",
// "bFlipV", "nAngle", "eShape"), and the rules every webcam window's buttons follow to change them.
#pragma once

#include "record/QCameraFrameTransformThread.h"

class CameraSetting;

// The settings object's webcam record; null before the settings exist.
CameraSetting *cameraSettingRecord();

// The button that mirrors "horizontally" mirrors what the user sees: at a quarter turn that is the
// picture's vertical axis. Toggles "bFlipV" at 90 or 270 degrees and "bFlipH" otherwise (the
// vertical button the other one).
void toggleCameraMirror(bool horizontalButton);
// "nAngle" becomes (nAngle + 90) mod 360.
void turnCameraQuarter();
// The settings' mirror, turn and shape over the given transform settings (target kept).
CameraTransformSettings transformSettingsFromCamera(CameraTransformSettings base);
