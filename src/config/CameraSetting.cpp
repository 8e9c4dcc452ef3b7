/*
 * Describes the webcam record as one table of keys and uses that table both to reset the record
 * and to load it from the defaults file. Loading resets first, exchanges the keys, then derives
 * the current format from the start format. Both ways of setting the start format finish by
 * remembering it under the initial device's identifier.
 */
#include "config/CameraSetting.h"

#include <QStringList>

namespace {
const char *const kSection = "WebcamSettings";

// "widthxheight"; the file's default "0x0" is not the empty resolution a new record holds.
RecordKey<CameraSetting> resolutionKey()
{
    // Leaves the record alone here, since initFormat has its own entry in cameraKeys that covers
    // the resolution.
    return { [](CameraSetting &) {},
        [](CameraSetting &c, DefaultFileKeys &keys) {
            const QSize size = c.initFormat.resolution;
            QString text = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
            keys.text(kSection, "Resolution", text, QStringLiteral("0x0"));
            if (!keys.loading())
                return;
            // "1280x720" gives 1280 by 720. "1280" and "1280X720" do not split into two parts and
            // give 0 by 0, and a part that is not a number becomes 0.
            const QStringList parts = text.split(QLatin1Char('x'));
            if (parts.size() == 2)
                c.initFormat.setResolution(parts[0].toInt(), parts[1].toInt());
            else
                c.initFormat.setResolution(0, 0);
        } };
}

RecordKeys<CameraSetting> cameraKeys()
{
    using C = CameraSetting;
    // The start format has one entry as a whole and separate ones for the parts kept in the file:
    // pixel format, resolution and frame rate. The flip default differs from the initialiser of
    // bFlipV, so a new record changes when setDefaults runs.
    return {
        defaultOnly(&C::cameraInfo, CameraInfo()),
        defaultOnly(&C::curFormat, CameraSettings()),
        defaultOnly(&C::initFormat, CameraSettings()),
        fileKey(kSection, "Device", &C::strInitDeviceID, QString()),
        fileKey(kSection, "Format", &C::initFormat, &CameraSettings::pixelFormat),
        resolutionKey(),
        fileKey(kSection, "FrameRate", &C::initFormat, &CameraSettings::frameRate),
        fileKey(kSection, "Shape", &C::eShape, 0),
        fileKey(kSection, "FlipH", &C::bFlipH, false),
        // V4L2 cameras deliver their rows top down: out of the box the picture is not mirrored.
        fileKey(kSection, "FlipV", &C::bFlipV, false),
        fileKey(kSection, "Angle", &C::nAngle, 0),
        defaultOnly(&C::nAlignment, 8),
        defaultOnly(&C::nInitFormat, 0),
        defaultOnly(&C::nInitW, 0),
        defaultOnly(&C::nInitH, 0),
        defaultOnly(&C::nInitFramerate, 0),
        defaultOnly(&C::bShowPreview, false),
        defaultOnly(&C::dOverlayLeft, 0.0),
        defaultOnly(&C::dOverlayTop, 0.0),
        defaultOnly(&C::dOverlayScaleW, 0.25),
        defaultOnly(&C::dOverlayScaleH, 0.25),
        defaultOnly(&C::bCameraOn, false),
        defaultOnly(&C::bUseChroma, false),
        defaultOnly(&C::bAutoChroma, false),
        defaultOnly(&C::colorChroma, QColor(0, 255, 0)),
        defaultOnly(&C::nThickness, 10),
        defaultOnly(&C::nTolerace, 5),
    };
}
} // namespace

void CameraSetting::setDefaults()
{
    resetRecord(*this, cameraKeys());
}

void CameraSetting::loadFromDefaultFile()
{
    setDefaults();
    exchangeRecord(*this, cameraKeys(), DefaultFileKeys::Load);
    // A stored shape such as 7 falls back to 0, the rectangle.
    if (eShape != 0 && eShape != 1)
        eShape = 0;
    // Must follow the exchange, because curFormat has no file key of its own. The map is not in
    // the key table; insert adds this device's entry or replaces it.
    curFormat = initFormat;
    formatsByDevice.insert(strInitDeviceID, curFormat);
}

void CameraSetting::applyInitFormat()
{
    // The nInit numbers and strInitDeviceID must be set before this call: the first overwrite
    // initFormat, the second is the map key.
    initFormat.pixelFormat = nInitFormat;
    initFormat.setResolution(nInitW, nInitH);
    initFormat.frameRate = nInitFramerate;
    curFormat = initFormat;
    formatsByDevice.insert(strInitDeviceID, curFormat);
}
