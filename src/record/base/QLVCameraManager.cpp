/*
 * Keeps one cached list of the system's cameras, with one virtual camera filtered out, and reports
 * changes to it. Both a refreshing getCameraList and the manager's timer build a fresh list from
 * the backend, settle each entry's availability when probing is enabled, and then replace the
 * cache. Availability comes from the cached entry with the same device name or from briefly
 * starting the camera. Creating the manager empties the cache, so a list fetched earlier is
 * forgotten.
 */
#include "record/base/QLVCameraManager.h"

#include "record/base/CameraBackend.h"
#include "record/base/QLVCamera.h"

#include <QTimer>

namespace {

// A virtual camera that only ever shows this program's own output.
const QLatin1String kHiddenCameraWord("ZodoRizovur");

QList<CameraInfo> s_cachedCameraList;
bool s_cameraProbeEnabled = false;
QLVCameraManager *s_manager = nullptr;

QList<CameraInfo> systemCameras()
{
    QList<CameraInfo> cameras;
    for (const CameraDescription &camera : cameraBackend()->availableCameras()) {
        if (!camera.description.contains(kHiddenCameraWord, Qt::CaseSensitive))
            cameras.append(CameraInfo(camera));
    }
    return cameras;
}

// A camera seen before keeps what its probe found; a new one is probed now.
void takeCachedOrProbe(CameraInfo &camera)
{
    // This looks in the previous list, so callers must replace s_cachedCameraList only after their
    // loop; otherwise a new camera would be found there with its availability not yet settled.
    const int index = findCameraIndexByName(camera.deviceName());
    if (index >= 0) {
        const CameraInfo &cached = s_cachedCameraList.at(index);
        camera.setAvailable(cached.hasDevice() && !cached.isNull() && cached.isAvailable());
    } else {
        probeCamera(camera);
    }
}

} // namespace

QList<CameraInfo> getCameraList(bool refresh)
{
    if (!refresh)
        return s_cachedCameraList;
    QList<CameraInfo> cameras = systemCameras();
    if (s_cameraProbeEnabled) {
        for (CameraInfo &camera : cameras)
            takeCachedOrProbe(camera);
    }
    s_cachedCameraList = cameras;
    return s_cachedCameraList;
}

CameraInfo getDefaultCamera()
{
    const CameraDescription device = cameraBackend()->defaultCamera();
    if (device.deviceName.isEmpty())
        return CameraInfo();
    CameraInfo camera(device);
    if (s_cameraProbeEnabled)
        takeCachedOrProbe(camera);
    return camera;
}

void setCameraProbeEnabled(bool enabled)
{
    s_cameraProbeEnabled = enabled;
}

void probeCamera(CameraInfo &camera)
{
    QLVCamera device(camera);
    const bool wasStarted = device.state() == QLVCamera::Started;
    camera.setAvailable(wasStarted || device.startCamera());
    // A camera that did start is stopped again, so the probe does not leave it running.
    if (device.state() == QLVCamera::Started)
        device.stopCamera();
}

int findCameraIndexByName(const QString &deviceName)
{
    for (int i = 0; i < s_cachedCameraList.size(); ++i) {
        if (s_cachedCameraList.at(i).deviceName() == deviceName)
            return i;
    }
    return -1;
}

QLVCameraManager *QLVCameraManager::instance()
{
    if (!s_manager)
        s_manager = new QLVCameraManager;
    return s_manager;
}

void releaseCameraManager()
{
    delete s_manager;
    s_manager = nullptr;
}

QLVCameraManager::QLVCameraManager()
    : m_timer(new QTimer)
{
    s_cachedCameraList.clear();
    connect(m_timer, &QTimer::timeout, this, &QLVCameraManager::OnTimeout);
}

QLVCameraManager::~QLVCameraManager()
{
    m_timer->stop();
    delete m_timer;
}

bool QLVCameraManager::startPolling()
{
    if (!m_timer)
        return false;
    // Starting a QTimer that is already active restarts its interval, so repeated calls do not add
    // ticks.
    m_timer->start(kPollIntervalMs);
    return true;
}

void QLVCameraManager::stopPolling()
{
    if (m_timer && m_timer->isActive())
        m_timer->stop();
}

bool QLVCameraManager::isPolling() const
{
    return m_timer && m_timer->isActive();
}

void QLVCameraManager::OnTimeout()
{
    QList<CameraInfo> cameras = systemCameras();
    // Equal counts mean either no change or a swap. With probing on and A and B cached, finding B
    // and A returns silently, finding A and C probes both again, and finding A, B and C takes the
    // other branch, where only C is opened.
    if (cameras.size() == s_cachedCameraList.size()) {
        bool allKnown = true;
        for (const CameraInfo &camera : qAsConst(cameras)) {
            if (!s_cachedCameraList.contains(camera)) {
                allKnown = false;
                break;
            }
        }
        if (allKnown)
            return;
        // One camera replaced another: every camera is opened afresh.
        if (s_cameraProbeEnabled) {
            for (CameraInfo &camera : cameras)
                probeCamera(camera);
        }
    } else if (s_cameraProbeEnabled) {
        for (CameraInfo &camera : cameras)
            takeCachedOrProbe(camera);
    }
    s_cachedCameraList = cameras;
    emit emitDevicesChanged(s_cachedCameraList);
}
