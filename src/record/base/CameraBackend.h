// Where cameras come from: the list of camera devices and an opened camera with its formats,
// frames and device controls. Qt Multimedia (GStreamer) with V4L2 controls by default; tests
// put in their own back-end made of generated frames.
#pragma once

#include "record/base/CameraInfo.h"

#include <QCamera>
#include <QCameraViewfinderSettings>
#include <QList>
#include <QObject>
#include <QVideoFrame>

#include <memory>

class QAbstractVideoSurface;
struct V4L2ControlRange;

class CameraSession {
public:
    virtual ~CameraSession() = default;

    virtual QCamera::Status status() const = 0;
    virtual void load() = 0;
    virtual void start() = 0;
    virtual void stop() = 0;

    virtual QList<QCameraViewfinderSettings> supportedViewfinderSettings() const = 0;
    // The separate lists; by default gathered from the supported settings.
    virtual QList<QVideoFrame::PixelFormat> supportedPixelFormats() const;
    virtual QList<QSize> supportedResolutions() const;
    virtual QList<QCamera::FrameRateRange> supportedFrameRateRanges() const;
    virtual QCameraViewfinderSettings viewfinderSettings() const = 0;
    virtual void setViewfinderSettings(const QCameraViewfinderSettings &settings) = 0;
    // Frames go to the surface while started; null detaches it.
    virtual void setViewfinder(QAbstractVideoSurface *surface) = 0;

    // Device controls by V4L2 control id. hasControls is false when the device offers none.
    virtual bool hasControls() const = 0;
    virtual bool queryControl(quint32 id, V4L2ControlRange *range) const = 0;
    virtual bool readControl(quint32 id, qint32 *value) const = 0;
    virtual bool writeControl(quint32 id, qint32 value) = 0;
};

class CameraBackend {
public:
    virtual ~CameraBackend() = default;
    virtual QList<CameraDescription> availableCameras() = 0;
    // The system's default camera; an empty device name when there is none.
    virtual CameraDescription defaultCamera() = 0;
    // Null when the device cannot be opened.
    virtual std::unique_ptr<CameraSession> open(const CameraDescription &camera) = 0;
};

// The back-end in use: Qt Multimedia unless another was set.
CameraBackend *cameraBackend();
// Not owned; null goes back to Qt Multimedia.
void setCameraBackend(CameraBackend *backend);
