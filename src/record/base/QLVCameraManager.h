// The process-wide camera list (refreshed on request, new cameras optionally probed by opening
// them) and the manager that polls for cameras coming and going while webcam windows want it.
#pragma once

#include "record/base/CameraInfo.h"

#include <QList>
#include <QObject>

class QTimer;

// A copy of the cached list; refresh builds a new one from the system first.
QList<CameraInfo> getCameraList(bool refresh);
CameraInfo getDefaultCamera();
void setCameraProbeEnabled(bool enabled);
// Opens the camera once: available when it was already running or starts now.
void probeCamera(CameraInfo &camera);
// Index in the cached list of the first camera with that device name, or -1.
int findCameraIndexByName(const QString &deviceName);

class QLVCameraManager : public QObject {
    Q_OBJECT
public:
    static constexpr int kPollIntervalMs = 1000;

    static QLVCameraManager *instance();

    bool startPolling();
    void stopPolling();
    bool isPolling() const;

signals:
    void emitDevicesChanged(const QList<CameraInfo> &cameras);

public slots:
    void OnTimeout();

private:
    QLVCameraManager();
    ~QLVCameraManager() override;
    friend void releaseCameraManager();

    QTimer *m_timer = nullptr;
};

void releaseCameraManager();
