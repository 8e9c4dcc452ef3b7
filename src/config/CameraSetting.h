// Everything about the webcam: the device and format to open at start, the current device and
// format, mirroring, rotation, shape, the chroma key, where its picture sits over screen
// recordings and the state of the webcam panel.
#pragma once

#include "config/KWBaseSetting.h"
#include "record/base/CameraInfo.h"

#include <QColor>
#include <QMap>
#include <QString>

class CameraSetting : public KWBaseSetting {
public:
    void setDefaults() override;
    // Starts from the defaults, then reads section "WebcamSettings"; the format read becomes the
    // current one and the last one chosen for that device.
    void loadFromDefaultFile();
    // Copies the stored start format (nInit*) into initFormat and makes it current.
    void applyInitFormat();

    CameraInfo cameraInfo;
    CameraSettings curFormat;
    QString strInitDeviceID;
    CameraSettings initFormat;
    int nInitFormat = 0; // the four stored numbers of initFormat
    int nInitW = 0;
    int nInitH = 0;
    int nInitFramerate = 0;
    int nAlignment = 8; // cell 0 to 8 of the preview's nine-cell grid, 255 for any other place
    int eShape = 0; // 0 rectangle, 1 circle
    bool bFlipH = false;
    bool bFlipV = true;
    int nAngle = 0; // degrees
    QMap<QString, CameraSettings> formatsByDevice; // last format chosen per device
    bool bShowPreview = false; // the picture is shown over the screen and drawn into recordings
    double dOverlayLeft = 0.0; // fractions of the frame
    double dOverlayTop = 0.0;
    double dOverlayScaleW = 0.25; // factors of the webcam picture's size
    double dOverlayScaleH = 0.25;
    bool bCameraOn = false;
    bool bUseChroma = false;
    bool bAutoChroma = false;
    QColor colorChroma; // invalid until setDefaults
    int nThickness = 10;
    int nTolerace = 5;
};
