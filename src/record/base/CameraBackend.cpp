/*
 * Chooses where cameras come from and wraps Qt's cameras in the session interface. A caller gets a
 * backend from cameraBackend, picks a description from it and opens that as a session. A backend
 * set by setCameraBackend comes first, then the file camera if its environment variable is set,
 * then Qt. The base session derives its lists of formats, sizes and rates from the viewfinder
 * settings, while the Qt session asks QCamera for them directly.
 */
#include "record/base/CameraBackend.h"
#include "record/base/FileCamera.h"

#include "platform/V4L2Controls.h"

#include <QCameraInfo>

QList<QVideoFrame::PixelFormat> CameraSession::supportedPixelFormats() const
{
    // One format usually recurs with many sizes and rates; each is kept once, in the order first
    // seen.
    QList<QVideoFrame::PixelFormat> formats;
    for (const QCameraViewfinderSettings &s : supportedViewfinderSettings()) {
        if (!formats.contains(s.pixelFormat()))
            formats.append(s.pixelFormat());
    }
    return formats;
}

QList<QSize> CameraSession::supportedResolutions() const
{
    QList<QSize> sizes;
    for (const QCameraViewfinderSettings &s : supportedViewfinderSettings()) {
        if (!sizes.contains(s.resolution()))
            sizes.append(s.resolution());
    }
    return sizes;
}

QList<QCamera::FrameRateRange> CameraSession::supportedFrameRateRanges() const
{
    QList<QCamera::FrameRateRange> ranges;
    for (const QCameraViewfinderSettings &s : supportedViewfinderSettings()) {
        // Two ranges count as the same only if both their minimum and maximum match, so 15-30 and
        // 30-30 are both listed.
        const QCamera::FrameRateRange range(s.minimumFrameRate(), s.maximumFrameRate());
        if (!ranges.contains(range))
            ranges.append(range);
    }
    return ranges;
}

namespace {

// A QCamera for frames and formats, and the device node's V4L2 controls beside it.
class QtCameraSession : public CameraSession {
public:
    // Only a device name that is a path under /dev/ is passed on for V4L2 controls; for other
    // names frames still come through QCamera.
    explicit QtCameraSession(const QCameraInfo &info)
        : m_camera(info)
        , m_controls(info.deviceName().startsWith(QLatin1String("/dev/")) ? info.deviceName() : QString())
    {
    }

    QCamera::Status status() const override { return m_camera.status(); }
    void load() override { m_camera.load(); }
    void start() override { m_camera.start(); }
    void stop() override { m_camera.stop(); }
    // QCamera reports no settings until the camera is loaded, so load has to come before this and
    // the other supported lists.
    QList<QCameraViewfinderSettings> supportedViewfinderSettings() const override
    {
        return m_camera.supportedViewfinderSettings();
    }
    QList<QVideoFrame::PixelFormat> supportedPixelFormats() const override
    {
        return m_camera.supportedViewfinderPixelFormats();
    }
    QList<QSize> supportedResolutions() const override { return m_camera.supportedViewfinderResolutions(); }
    QList<QCamera::FrameRateRange> supportedFrameRateRanges() const override
    {
        return m_camera.supportedViewfinderFrameRateRanges();
    }
    QCameraViewfinderSettings viewfinderSettings() const override { return m_camera.viewfinderSettings(); }
    void setViewfinderSettings(const QCameraViewfinderSettings &settings) override
    {
        m_camera.setViewfinderSettings(settings);
    }
    void setViewfinder(QAbstractVideoSurface *surface) override { m_camera.setViewfinder(surface); }
    bool hasControls() const override { return m_controls.isOpen(); }
    bool queryControl(quint32 id, V4L2ControlRange *range) const override { return m_controls.queryControl(id, range); }
    bool readControl(quint32 id, qint32 *value) const override { return m_controls.readControl(id, value); }
    bool writeControl(quint32 id, qint32 value) override { return m_controls.writeControl(id, value); }

private:
    // QCamera's queries are not const, although they change nothing visible.
    mutable QCamera m_camera;
    V4L2ControlDevice m_controls;
};

class QtCameraBackend : public CameraBackend {
public:
    QList<CameraDescription> availableCameras() override
    {
        QList<CameraDescription> cameras;
        const QList<QCameraInfo> infos = QCameraInfo::availableCameras();
        for (const QCameraInfo &info : infos)
            cameras.append({ info.deviceName(), info.description() });
        return cameras;
    }
    CameraDescription defaultCamera() override
    {
        const QCameraInfo info = QCameraInfo::defaultCamera();
        return { info.deviceName(), info.description() };
    }
    std::unique_ptr<CameraSession> open(const CameraDescription &camera) override
    {
        // The camera is looked up again by its device name alone; the description plays no part.
        // One unplugged since it was listed gives a null info, and so a null session the caller
        // must check for.
        const QCameraInfo info(camera.deviceName.toUtf8());
        if (info.isNull())
            return nullptr;
        return std::make_unique<QtCameraSession>(info);
    }
};

// Not owned: nothing here deletes it, so whoever sets it keeps it alive while it is in use.
CameraBackend *s_backend = nullptr;

} // namespace

CameraBackend *cameraBackend()
{
    // Built on the first call and kept until the program ends, so the returned pointer stays valid
    // between calls.
    static QtCameraBackend qtBackend;
    if (s_backend)
        return s_backend;
    // Machines without a camera (tests, the benchmark) play a file instead, named once per run.
    static const QString filePath = qEnvironmentVariable(kFileCameraVariable);
    if (!filePath.isEmpty()) {
        // Made only when a path is given, and from then on every call without a set backend
        // returns this same object.
        static FileCameraBackend fileBackend(filePath);
        return &fileBackend;
    }
    return &qtBackend;
}

void setCameraBackend(CameraBackend *backend)
{
    // Null brings back the file or Qt choice. Only later calls of cameraBackend see the change; a
    // pointer already handed out stays as it was.
    s_backend = backend;
}
