// A camera back-end for the webcam settings tests: cameras with a table of V4L2 controls
// (ranges, defaults, companion automatic controls) whose sessions record every control write,
// and frames of four coloured quarters so that mirroring and turning show in the preview.
#pragma once

#include "platform/V4L2Controls.h"
#include "record/base/CameraBackend.h"

#include <QAbstractVideoSurface>
#include <QColor>
#include <QImage>
#include <QMap>
#include <QPainter>
#include <QTimer>
#include <QVideoFrame>
#include <linux/videodev2.h>

namespace fakecamera {

// Quarter colours of every frame: top-left, top-right, bottom-left, bottom-right.
const QColor kTopLeft(255, 0, 0);
const QColor kTopRight(0, 0, 255);
const QColor kBottomLeft(0, 255, 0);
const QColor kBottomRight(255, 255, 255);

struct Control {
    V4L2ControlRange range;
    qint32 value = 0;
};

struct Device {
    CameraDescription description;
    QList<QCameraViewfinderSettings> formats;
    QMap<quint32, Control> controls;
};

struct Write {
    quint32 control;
    qint32 value;
    bool operator==(const Write &o) const { return control == o.control && value == o.value; }
};

inline QCameraViewfinderSettings format(
    int width, int height, int rate, QVideoFrame::PixelFormat pixelFormat = QVideoFrame::Format_RGB32)
{
    QCameraViewfinderSettings s;
    s.setResolution(width, height);
    s.setMinimumFrameRate(rate);
    s.setMaximumFrameRate(rate);
    s.setPixelFormat(pixelFormat);
    return s;
}

inline Control control(qint32 minimum, qint32 maximum, qint32 defaultValue, qint32 value, qint32 step = 1)
{
    Control c;
    c.range.minimum = minimum;
    c.range.maximum = maximum;
    c.range.defaultValue = defaultValue;
    c.range.step = step;
    c.value = value;
    return c;
}

inline QImage quarterImage(const QSize &size)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    const int w = size.width() / 2;
    const int h = size.height() / 2;
    p.fillRect(0, 0, w, h, kTopLeft);
    p.fillRect(w, 0, size.width() - w, h, kTopRight);
    p.fillRect(0, h, w, size.height() - h, kBottomLeft);
    p.fillRect(w, h, size.width() - w, size.height() - h, kBottomRight);
    return image;
}

// The live state of every device is kept by the back-end, so a reopened camera keeps what was
// written to it, as a real device does.
class Backend;

class Session : public CameraSession {
public:
    Session(Backend *backend, int device);
    QCamera::Status status() const override { return m_status; }
    void load() override
    {
        if (m_status == QCamera::UnloadedStatus)
            m_status = QCamera::LoadedStatus;
    }
    // The program starts and stops cameras from a thread of their own; the frames come from the
    // thread the session was made in, as a real device's come from its own.
    void start() override
    {
        m_status = QCamera::ActiveStatus;
        QMetaObject::invokeMethod(&m_timer, [this] { m_timer.start(); });
    }
    void stop() override
    {
        QMetaObject::invokeMethod(&m_timer, [this] { m_timer.stop(); });
        m_status = QCamera::LoadedStatus;
    }
    QList<QCameraViewfinderSettings> supportedViewfinderSettings() const override;
    QCameraViewfinderSettings viewfinderSettings() const override { return m_viewfinder; }
    void setViewfinderSettings(const QCameraViewfinderSettings &settings) override { m_viewfinder = settings; }
    void setViewfinder(QAbstractVideoSurface *surface) override { m_surface = surface; }
    bool hasControls() const override;
    bool queryControl(quint32 id, V4L2ControlRange *range) const override;
    bool readControl(quint32 id, qint32 *value) const override;
    bool writeControl(quint32 id, qint32 value) override;

private:
    Backend *m_backend;
    int m_device;
    QCamera::Status m_status = QCamera::UnloadedStatus;
    QCameraViewfinderSettings m_viewfinder;
    QAbstractVideoSurface *m_surface = nullptr;
    QTimer m_timer;
};

class Backend : public CameraBackend {
public:
    QList<Device> devices;
    int defaultIndex = 0;
    QList<Write> writes;

    QList<CameraDescription> availableCameras() override
    {
        QList<CameraDescription> list;
        for (const Device &d : qAsConst(devices))
            list.append(d.description);
        return list;
    }
    CameraDescription defaultCamera() override
    {
        return defaultIndex >= 0 && defaultIndex < devices.size() ? devices.at(defaultIndex).description
                                                                  : CameraDescription();
    }
    std::unique_ptr<CameraSession> open(const CameraDescription &camera) override
    {
        for (int i = 0; i < devices.size(); ++i) {
            if (devices.at(i).description.deviceName == camera.deviceName)
                return std::make_unique<Session>(this, i);
        }
        return nullptr;
    }
    qint32 value(int device, quint32 id) const { return devices.at(device).controls.value(id).value; }
    // The writes of one control, in order.
    QList<qint32> writesOf(quint32 id) const
    {
        QList<qint32> values;
        for (const Write &w : writes) {
            if (w.control == id)
                values.append(w.value);
        }
        return values;
    }
};

inline Session::Session(Backend *backend, int device)
    : m_backend(backend)
    , m_device(device)
{
    const QList<QCameraViewfinderSettings> formats = supportedViewfinderSettings();
    if (!formats.isEmpty())
        m_viewfinder = formats.first();
    m_timer.setInterval(20);
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
        if (!m_surface)
            return;
        const QSize size = m_viewfinder.resolution().isValid() ? m_viewfinder.resolution() : QSize(64, 48);
        m_surface->present(QVideoFrame(quarterImage(size)));
    });
}

inline QList<QCameraViewfinderSettings> Session::supportedViewfinderSettings() const
{
    return m_backend->devices.at(m_device).formats;
}

inline bool Session::hasControls() const
{
    return !m_backend->devices.at(m_device).controls.isEmpty();
}

inline bool Session::queryControl(quint32 id, V4L2ControlRange *range) const
{
    const auto &controls = m_backend->devices.at(m_device).controls;
    if (!controls.contains(id))
        return false;
    *range = controls.value(id).range;
    return true;
}

inline bool Session::readControl(quint32 id, qint32 *value) const
{
    const auto &controls = m_backend->devices.at(m_device).controls;
    if (!controls.contains(id))
        return false;
    *value = controls.value(id).value;
    return true;
}

inline bool Session::writeControl(quint32 id, qint32 value)
{
    m_backend->writes.append({ id, value });
    auto &controls = m_backend->devices[m_device].controls;
    if (!controls.contains(id))
        return false;
    controls[id].value = value;
    return true;
}

// A webcam with the usual controls: brightness 0..255 (default 128, now 100), contrast, white
// balance with its automatic switch on, power line at 50 Hz, focus with automatic focus off,
// exposure in aperture-priority mode, and the low-light priority on; no gain, no pan or tilt.
inline Device typicalWebcam(
    const QString &node = QStringLiteral("/dev/fake0"), const QString &name = QStringLiteral("Fake Webcam"))
{
    Device d;
    d.description = { node, name };
    d.formats = { format(640, 480, 30), format(640, 480, 15), format(320, 240, 30), format(320, 240, 10),
        format(1280, 720, 10), format(160, 120, 30) };
    d.controls.insert(V4L2_CID_BRIGHTNESS, control(0, 255, 128, 100));
    d.controls.insert(V4L2_CID_CONTRAST, control(0, 100, 50, 50));
    d.controls.insert(V4L2_CID_WHITE_BALANCE_TEMPERATURE, control(2800, 6500, 4600, 5000, 10));
    d.controls.insert(V4L2_CID_AUTO_WHITE_BALANCE, control(0, 1, 1, 1));
    d.controls.insert(V4L2_CID_POWER_LINE_FREQUENCY, control(0, 3, 2, 1));
    d.controls.insert(V4L2_CID_FOCUS_ABSOLUTE, control(0, 250, 0, 30, 5));
    d.controls.insert(V4L2_CID_FOCUS_AUTO, control(0, 1, 1, 0));
    d.controls.insert(V4L2_CID_EXPOSURE_ABSOLUTE, control(3, 2047, 250, 250));
    d.controls.insert(
        V4L2_CID_EXPOSURE_AUTO, control(0, 3, V4L2_EXPOSURE_APERTURE_PRIORITY, V4L2_EXPOSURE_APERTURE_PRIORITY));
    d.controls.insert(V4L2_CID_EXPOSURE_AUTO_PRIORITY, control(0, 1, 0, 1));
    return d;
}

} // namespace fakecamera
