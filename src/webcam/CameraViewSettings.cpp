/*
 * Keeps no state of its own: each call looks the webcam record up again, and with no settings the
 * two changing functions do nothing while the copying one returns its argument as given.
 */
#include "webcam/CameraViewSettings.h"

#include "config/CSettingHolder.h"
#include "config/QProjectSetting.h"

CameraSetting *cameraSettingRecord()
{
    QProjectSetting *settings = currentProjectSetting();
    return settings ? &settings->camera : nullptr;
}

void toggleCameraMirror(bool horizontalButton)
{
    CameraSetting *camera = cameraSettingRecord();
    if (!camera)
        return;
    const bool quarterTurn = camera->nAngle == 90 || camera->nAngle == 270;
    // The horizontal button at 90 degrees gives true == true, so bFlipV toggles; at 0 it gives
    // true == false, so bFlipH does.
    bool &flag = horizontalButton == quarterTurn ? camera->bFlipV : camera->bFlipH;
    flag = !flag;
}

void turnCameraQuarter()
{
    if (CameraSetting *camera = cameraSettingRecord())
        camera->nAngle = (camera->nAngle + 90) % 360;
}

CameraTransformSettings transformSettingsFromCamera(CameraTransformSettings base)
{
    if (const CameraSetting *camera = cameraSettingRecord()) {
        base.flipH = camera->bFlipH;
        base.flipV = camera->bFlipV;
        base.rotation = camera->nAngle;
        base.shape = camera->eShape;
    }
    return base;
}
