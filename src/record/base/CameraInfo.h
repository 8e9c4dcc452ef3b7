// The value types of a camera and of one camera format, registered with Qt's meta-type
// system so they travel in queued signals and settings.
#pragma once

#include <QList>
#include <QMetaType>
#include <QSize>
#include <QString>

#include <optional>

class QCameraInfo;

// What identifies a camera device: its node (e.g. "/dev/video0") and its readable name.
struct CameraDescription {
    QString deviceName;
    QString description;
};

class CameraInfo {
public:
    CameraInfo() = default;
    explicit CameraInfo(const CameraDescription &device);
    explicit CameraInfo(const QCameraInfo &camera);

    bool operator==(const CameraInfo &other) const;
    bool operator!=(const CameraInfo &other) const { return !(*this == other); }

    // True without a device, with an unnamed device, or when a probe could not open it.
    bool isNull() const;
    bool hasDevice() const { return m_device.has_value(); }
    QString description() const;
    QString deviceName() const;
    bool isAvailable() const { return m_available; }
    void setAvailable(bool available) { m_available = available; }
    // The device record; only valid while hasDevice().
    const CameraDescription &device() const { return *m_device; }

private:
    std::optional<CameraDescription> m_device;
    bool m_available = true;
};

struct CameraSettings {
    QSize resolution { -1, -1 };
    int frameRate = 0; // frames per second, rounded to the nearest whole number
    int pixelFormat = 0; // a QVideoFrame::PixelFormat

    void setResolution(int width, int height) { resolution = QSize(width, height); }
    bool operator==(const CameraSettings &other) const
    {
        return resolution == other.resolution && frameRate == other.frameRate && pixelFormat == other.pixelFormat;
    }
    bool operator!=(const CameraSettings &other) const { return !(*this == other); }
};

// The sizes by ascending area (width x height); sizes of equal area keep their order, so a camera's
// own order decides between 1280x720 and 960x960 as it does between two equal entries.
QList<QSize> sortSizesByArea(QList<QSize> sizes);

Q_DECLARE_METATYPE(CameraInfo)
Q_DECLARE_METATYPE(CameraSettings)

// Registers "CameraInfo", "CameraSettings" and their lists; done once at start-up, safe to repeat.
void registerCameraMetaTypes();
