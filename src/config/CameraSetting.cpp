#include "config/CameraSetting.h"

#include <QStringList>

void CameraSetting::setDefaults()
{
    nAlignment = 8;
    eShape = 0;
    bFlipH = false;
    bFlipV = true;
    nAngle = 0;
    cameraInfo = CameraInfo();
    curFormat = CameraSettings();
    initFormat = CameraSettings();
    strInitDeviceID.clear();
    nInitFormat = 0;
    nInitW = 0;
    nInitH = 0;
    nInitFramerate = 0;
    bShowPreview = false;
    dOverlayLeft = 0.0;
    dOverlayTop = 0.0;
    dOverlayScaleW = 0.25;
    dOverlayScaleH = 0.25;
    bCameraOn = false;
    bUseChroma = false;
    bAutoChroma = false;
    colorChroma = QColor(0, 255, 0);
    nThickness = 10;
    nTolerace = 5;
}

void CameraSetting::loadFromDefaultFile()
{
    setDefaults();
    DefaultFileKeys keys(DefaultFileKeys::Load);
    const char *section = "WebcamSettings";
    keys.text(section, "Device", strInitDeviceID, QString());
    keys.integer(section, "Format", initFormat.pixelFormat, 0);

    QString resolution;
    keys.text(section, "Resolution", resolution, QStringLiteral("0x0"));
    const QStringList parts = resolution.split(QLatin1Char('x'));
    if (parts.size() == 2)
        initFormat.setResolution(parts[0].toInt(), parts[1].toInt());
    else
        initFormat.setResolution(0, 0);

    keys.integer(section, "FrameRate", initFormat.frameRate, 0);
    keys.integer(section, "Shape", eShape, 0);
    if (eShape != 0 && eShape != 1)
        eShape = 0;
    keys.boolean(section, "FlipH", bFlipH, false);
    keys.boolean(section, "FlipV", bFlipV, true);
    keys.integer(section, "Angle", nAngle, 0);

    curFormat = initFormat;
    formatsByDevice.insert(strInitDeviceID, curFormat);
}

void CameraSetting::applyInitFormat()
{
    initFormat.pixelFormat = nInitFormat;
    initFormat.setResolution(nInitW, nInitH);
    initFormat.frameRate = nInitFramerate;
    curFormat = initFormat;
    formatsByDevice.insert(strInitDeviceID, curFormat);
}
